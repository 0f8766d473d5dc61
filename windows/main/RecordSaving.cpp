/*
 * Validates the two entry pages by colouring each checked control's frame, then writes a new or
 * edited record through RestClient, saves the reporting period from the settings page, or deletes
 * the selected record. CheckRecordForm clears InvalidControlName and PageSwitched, checks the drug
 * and supplier boxes first and the detail boxes second, so the page it shows and the control it
 * focuses belong to the first red frame. SaveRecord fills a record from the pages and reloads the
 * list and closes the pages only after the server has stored it.
 */
#include "RecordSaving.h"

#include <QDate>
#include <QLabel>
#include <QTabWidget>
#include <algorithm>
#include <memory>

#include "Application.h"
#include "Errors.h"
#include "MainFrame.h"
#include "MainModes.h"
#include "MessageForm.h"
#include "Model.h"
#include "Options.h"
#include "Program.h"
#include "RecordList.h"
#include "Session.h"
#include "TDataPage.h"
#include "TDrawGrid.h"
#include "TDrugPage.h"
#include "TListPage.h"
#include "TPngSpeedButton.h"
#include "TRzComboBox.h"
#include "TRzDateTimeEdit.h"
#include "TRzEdit.h"
#include "TSettingPage.h"
#include "TextConvert.h"
#include "TfrmMain.h"

std::vector<QWidget*> RequiredFields;
std::vector<QWidget*> OptionalFields;
QString InvalidControlName;

namespace {

// Set by SwitchToPage within one validation.
bool PageSwitched = false;

// Tries one widget class and returns false when the control is not a TBox, so SetFrameColor can
// chain the three classes with || and stop at the first match.
template <class TBox>
bool SetFrameOf(QWidget* control, const QColor& color) {
  auto* box = qobject_cast<TBox*>(control);
  if (!box) return false;
  box->SetFrameColor(color);
  box->SetFrameHotColor(color);
  return true;
}

// Looks the control up in OptionalFields, which InitFieldLists fills; until then every control
// counts as required.
bool IsOptional(QWidget* control) {
  return std::find(OptionalFields.begin(), OptionalFields.end(), control) != OptionalFields.end();
}

// The boxes whose text only counts once a register row is chosen for it.
bool IsChoiceBox(const QWidget* control) {
  return control == frmMain->tsDataLS->edtDrug || control == frmMain->tsDataLS->edtVendor;
}

// These three boxes must hold text that parses as a number, because FillRecord converts them with
// StrToFloat.
bool IsNumberBox(const QWidget* control) {
  const TDataPage& page = *frmMain->tsDataInfo;
  return control == page.edtTotDrugQn || control == page.edtMnfPrice || control == page.edtPrcPrice;
}

// The checks run in this order: empty text (silver when optional, else red), then a choice box
// with no register row (Tag 0), then a number box that does not parse. Anything left is green.
QColor EditColor(TRzEdit* edit, bool optional) {
  if (edit->text().isEmpty()) return optional ? kFrameNeutral : kFrameInvalid;
  // A name typed without a register row behind it would be saved as no
  // drug or supplier at all, and the list could never show the record.
  if (IsChoiceBox(edit) && edit->Tag() == 0) return kFrameInvalid;
  // A lone separator passes the key filter and a paste passes no filter.
  double value = 0;
  // Only the success of the conversion matters here; the parsed value is thrown away.
  if (IsNumberBox(edit) && !TryStrToFloat(edit->text().toStdString(), value)) return kFrameInvalid;
  return kFrameValid;
}

QColor DateColor(TRzDateTimeEdit* edit, bool optional) {
  if (edit->IsEmpty()) return optional ? kFrameNeutral : kFrameInvalid;
  // A text that reads as no date (31.02.2025, an unfinished date) is no date.
  const QDate date = edit->date();
  // Accepted dates run from 1 January 1901 to today, so a date in 1900 or tomorrow's date is red.
  if (!date.isValid() || date.year() < 1901 || date > QDate::currentDate()) return kFrameInvalid;
  return kFrameValid;
}

// Only an empty text is rejected; any text the combo shows is accepted.
QColor ComboColor(TRzComboBox* box, bool optional) {
  if (box->currentText().isEmpty()) return optional ? kFrameNeutral : kFrameInvalid;
  return kFrameValid;
}

// When there is no message form the error is not shown at all.
void ShowError(const QString& caption, const QString& text) {
  if (frmMessage) frmMessage->ShowModalForm(msgtError, caption, text);
}

// StrToFloat can throw EConvertError; SaveRecord catches it around FillRecord.
double NumberOf(const TRzEdit* edit) { return StrToFloat(edit->text().toStdString()); }

// The record's fields from the entry pages and the reporting period.
void FillRecord(TSQLRecs& record) {
  const TfrmMain& f = *frmMain;
  const TDrugPage& drug = *f.tsDataLS;
  const TDataPage& data = *f.tsDataInfo;
  record.MO = CurrentMO;
  record.DrugID = drug.edtDrug->Tag();
  record.Series = data.edtSeries->text().toStdString();
  record.TotDrugQn = NumberOf(data.edtTotDrugQn);
  record.MnfPrice = NumberOf(data.edtMnfPrice);
  record.PrcPrice = NumberOf(data.edtPrcPrice);
  record.VendorID = drug.edtVendor->Tag();
  // The combo indices count from 0 and the stored IDs from 1, so index 0 is stored as ZakupkaID 1.
  record.ZakupkaID = data.cbbZakupka->currentIndex() + 1;
  record.RekvType = data.cbbRekvType->currentText().toStdString();
  record.RekvNum = data.edtRekvNum->text().toStdString();
  record.RekvDate = data.dedtRekvDate->Date();
  record.Month = f.tsSetting->cbbCurrentMonth->currentIndex() + 1;
  // Year index 0 stands for FirstReportingYear, so index 2 is FirstReportingYear + 2.
  record.Year = f.tsSetting->cbbCurrentYear->currentIndex() + FirstReportingYear;
  // Reason is 0 while the combo is hidden, otherwise its index plus 1.
  record.Reason = data.cbbReason->isHidden() ? 0 : data.cbbReason->currentIndex() + 1;
}

// When the selected row cannot be converted, SaveRecord and DeleteRecord get a default-constructed
// record instead of an exception.
std::unique_ptr<TSQLRecs> SelectedRecord() {
  try {
    return TSQLRecs::GetCurrent(SelectedListRow());
  } catch (const EConvertError&) {
    return std::make_unique<TSQLRecs>();
  }
}

}  // namespace

void ReloadRecordList() {
  TfrmMain& f = *frmMain;
  LoadRecordList();
  // Edit and Delete stay enabled only while ListTable has rows; deleting the last record disables
  // both.
  UpdateRecordButtons(ListTable, f.tsList->btnEdit, f.tsList->btnDel);
}

// False when there is no RestClient; otherwise checks the client's last error code.
bool RecordIsGone() { return RestClient && RestClient->LastErrorCode() == 404; }

QString RecordGoneText() {
  return QStringLiteral("Эта запись уже удалена. Список записей обновлен.");
}

void InitFieldLists() {
  const TfrmMain& f = *frmMain;
  RequiredFields = {f.tsDataLS->edtDrug,        f.tsDataInfo->edtSeries,   f.tsDataInfo->edtTotDrugQn,
                    f.tsDataInfo->edtMnfPrice,   f.tsDataInfo->edtPrcPrice, f.tsDataLS->edtVendor,
                    f.tsDataInfo->cbbZakupka,    f.tsDataInfo->cbbRekvType, f.tsDataInfo->edtRekvNum,
                    f.tsDataInfo->dedtRekvDate};
  // The reason combo is the only optional control, so only its frame can turn silver.
  OptionalFields = {f.tsDataInfo->cbbReason};
}

void SetFrameColor(QWidget* control, const QColor& color) {
  SetFrameOf<TRzEdit>(control, color) || SetFrameOf<TRzDateTimeEdit>(control, color) ||
      SetFrameOf<TRzComboBox>(control, color);
}

void SetListFrameColor(const std::vector<QWidget*>& controls, const QColor& color) {
  for (QWidget* control : controls) SetFrameColor(control, color);
}

bool CheckControls(const std::vector<QWidget*>& controls) {
  for (QWidget* control : controls) {
    const bool optional = IsOptional(control);
    QColor color = kFrameValid;
    if (auto* box = qobject_cast<TRzComboBox*>(control))
      color = ComboColor(box, optional);
    else if (auto* edit = qobject_cast<TRzEdit*>(control))
      color = EditColor(edit, optional);
    else if (auto* date = qobject_cast<TRzDateTimeEdit*>(control))
      color = DateColor(date, optional);
    SetFrameColor(control, color);
    // Only the first red control's name is kept, so a later call cannot overwrite it.
    // CheckRecordForm clears the name before its first call.
    if (color == kFrameInvalid && InvalidControlName.isEmpty()) InvalidControlName = control->objectName();
  }
  // The result reflects every call since the name was cleared, not only this list. A red frame in
  // the first call makes the second call return false too.
  return InvalidControlName.isEmpty();
}

void SwitchToPage(QWidget* sheet) {
  frmMain->pcMain->setCurrentWidget(sheet);
  PageSwitched = true;
}

bool CheckRecordForm() {
  TfrmMain& f = *frmMain;
  const TDrugPage& drug = *f.tsDataLS;
  const TDataPage& data = *f.tsDataInfo;
  InvalidControlName.clear();
  PageSwitched = false;
  // The choice boxes are checked first. A red one switches to tsDataLS and sets PageSwitched,
  // which stops the detail check from switching to tsDataInfo.
  const bool choices = CheckControls({drug.edtDrug, drug.edtVendor});
  if (!choices) SwitchToPage(f.tsDataLS);
  const bool details =
      CheckControls({data.edtSeries, data.edtTotDrugQn, data.edtMnfPrice, data.edtPrcPrice, drug.edtVendor,
                     data.cbbZakupka, data.cbbRekvType, data.edtRekvNum, data.dedtRekvDate});
  const bool valid = choices && details;
  if (!valid && !PageSwitched) SwitchToPage(f.tsDataInfo);
  // The reason controls are hidden on every check, whether the form is valid or not.
  data.lblReason->hide();
  data.cbbReason->hide();
  // Focus moves to the bad control only when the warning returns mrCancel.
  if (!valid && frmMessage &&
      frmMessage->ShowModalForm(msgtError, QStringLiteral("Внимание"),
                                QStringLiteral("Все поля должны быть верно заполнены")) == mrCancel) {
    // If no child has that object name, the focus stays where it is.
    if (auto* control = f.findChild<QWidget*>(InvalidControlName)) control->setFocus(Qt::OtherFocusReason);
  }
  return valid;
}

void ClientSaveClick() {
  TfrmMain& f = *frmMain;
  // Mode 0 adds a record, mode 1 edits the selected one and mode 3 stores the settings page; any
  // other mode does nothing.
  switch (CurrentMode) {
    case 0:
    case 1:
      if (CheckRecordForm()) SaveRecord(CurrentMode == 0);
      break;
    case 3:
      SetMOOption("CurrentMonth", f.tsSetting->cbbCurrentMonth->currentIndex() + 1);
      // The month is stored as index plus 1, but the year is stored as the raw combo index.
      SetMOOption("CurrentYear", f.tsSetting->cbbCurrentYear->currentIndex());
      // Hides the settings tab, closes the page, loads the list for the new period and refreshes
      // the title.
      f.pcMain->setTabVisible(f.pcMain->indexOf(f.tsSetting), false);
      ClientCancelClick();
      ReloadRecordList();
      UpdateTitle(QString::fromStdString(AppTitle), static_cast<float>(AppVersion));
      break;
    default:
      break;
  }
}

bool SaveRecord(bool add) {
  std::unique_ptr<TSQLRecs> record = add ? std::make_unique<TSQLRecs>() : SelectedRecord();
  bool stored = false;
  try {
    FillRecord(*record);
    // An add counts as stored only when Add returns nonzero and the record came back with a
    // nonzero ID.
    if (add)
      stored = RestClient && RestClient->Add(*record) != 0 && record->ID != 0;
    else
      // A record another user deleted meanwhile has no ID to update.
      stored = RestClient && record->ID != 0 && RestClient->Update(*record);
  } catch (const EConvertError&) {
    // A number that does not convert while the record is being filled counts as a failed write.
    stored = false;
  }
  if (!stored) {
    // The pages stay open with every value, so that nothing typed is lost.
    ShowError(QStringLiteral("Ошибка!"), add ? QStringLiteral("Ошибка при добавления записи")
                                             : QStringLiteral("Ошибка при изменении записи"));
    return false;
  }
  // The list is reloaded before the pages close, so the stored record is already shown when the
  // list returns.
  ReloadRecordList();
  ClientCancelClick();
  return true;
}

void DeleteRecord() {
  TfrmMain& f = *frmMain;
  // With no table or no rows there is nothing to delete, and no question is asked.
  if (ListTable == nullptr || ListTable->RowCount() == 0) return;
  HideMenu();
  // Only mrOk from the confirmation goes on; without a message form nothing is deleted.
  if (!frmMessage || frmMessage->ShowModalForm(msgtButton, QStringLiteral("Удаление записи"),
                                               QStringLiteral("Вы действительно хотите удалить выбранную запись?")) !=
                         mrOk)
    return;
  const std::unique_ptr<TSQLRecs> record = SelectedRecord();
  if (record->ID != 0 && RestClient) {
    // CallBack runs before Delete, and both use the same descriptor and ID.
    RestClient->CallBack("DELETE", "blob", TSQLRecs::Descriptor(), record->ID);
    RestClient->Delete(TSQLRecs::Descriptor(), record->ID);
  }
  // The list is reloaded even when nothing was deleted, so it shows the server's current rows.
  ReloadRecordList();
  f.tsList->dgList->setFocus(Qt::OtherFocusReason);
}

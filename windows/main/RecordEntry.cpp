/*
 * Ties the drug and supplier boxes of the entry pages to rows of the register. Every key other
 * than Enter or Esc drops the box's choice and looks its trimmed text up again. A match sets the
 * card and the Tag, and the Show functions also set the box text. The three number boxes feed
 * CalcPricePanel through SumCalcs, which paints the price panel. PricePanelExceeded later reads
 * the warning back from that panel's colour. LoadRecordToForm reads the selected row's record and
 * hands it to LoadRecordIntoPages, which fills both pages.
 */
#include "RecordEntry.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>

#include "ControlHelpers.h"
#include "EntryLookups.h"
#include "Errors.h"
#include "KeyFilters.h"
#include "MainFrame.h"
#include "MainLayout.h"
#include "MessageForm.h"
#include "Model.h"
#include "PricePanel.h"
#include "Program.h"
#include "RecordList.h"
#include "RecordSaving.h"
#include "Session.h"
#include "TDataPage.h"
#include "TDrugPage.h"
#include "TRzComboBox.h"
#include "TRzDateTimeEdit.h"
#include "TRzEdit.h"
#include "TRzPanel.h"
#include "TSettingPage.h"
#include "TextConvert.h"
#include "TfrmMain.h"

namespace {

// This colour is also the flag that PricePanelExceeded compares against, so changing it changes
// both.
const QColor kExceededColor(200, 50, 50);
const QColor kCardTextColor(75, 75, 75);

// The application palette's tooltip background, the panel colour when there is no warning.
QColor InfoBackgroundColor() { return QApplication::palette().color(QPalette::ToolTipBase); }

void SetTextColor(QLabel* label, const QColor& color) {
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, color);
  label->setPalette(palette);
}

bool IsEnterOrEsc(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape; }

// toStdString encodes the text as UTF-8.
std::string Utf8(const QString& text) { return text.toStdString(); }

// The box's text without the characters up to 32 at both ends.
QString TrimmedBoxText(const QString& text) {
  // For example, "\t Aspirin \n" gives "Aspirin". A no-break space (160) is above 32, so it stays.
  qsizetype first = 0;
  qsizetype last = text.size();
  while (first < last && text.at(first).unicode() <= 32) ++first;
  while (last > first && text.at(last - 1).unicode() <= 32) --last;
  return text.mid(first, last - first);
}

// The run time's general float text: 15 significant digits, no grouping.
QString NumberText(double value) { return QString::fromStdString(FloatToStr(value)); }

}  // namespace

// For example, "A\n\rB" becomes "A\nB"; a lone "\r" or "\n" is left as it is.
QString CardText(const std::string& text) {
  QString result = QString::fromStdString(text);
  result.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
  return result;
}

void ClearDrugChoice(TDrugPage& page) {
  // Tag 0 means that no register row is chosen.
  page.edtDrug->SetTag(0);
  page.lblDrugInfo->clear();
}

void ClearVendorChoice(TDrugPage& page) {
  page.edtVendor->SetTag(0);
  page.lblVendor->clear();
}

void ShowDrug(TDrugPage& page, const TSQLRZLS& drug) {
  page.lblDrugInfo->setText(CardText(DrugCardText(drug)));
  page.edtDrug->setText(QString::fromStdString(drug.TradeNmR));
  page.edtDrug->SetTag(drug.DrugID);
}

void ShowVendor(TDrugPage& page, const TSQLRZVendor& vendor) {
  page.lblVendor->setText(CardText(VendorCardText(vendor)));
  page.edtVendor->setText(QString::fromStdString(vendor.VendorNm));
  page.edtVendor->SetTag(vendor.VendorID);
}

void edtDrugKeyUp(TDrugPage& page, int key) {
  if (IsEnterOrEsc(key)) return;
  // The choice is dropped before the lookup, so text that no longer matches never keeps the Tag of
  // an earlier match.
  ClearDrugChoice(page);
  const QString trimmed = TrimmedBoxText(page.edtDrug->text());
  if (trimmed.isEmpty()) return;
  TSQLRZLS drug;
  // Text made only of digits is looked up with the digits flag set.
  if (!FindDrugForText(Utf8(trimmed), IsAllDigits(trimmed), drug)) return;
  // The type-ahead never rewrites what the user is typing.
  page.lblDrugInfo->setText(CardText(DrugCardText(drug)));
  page.edtDrug->SetTag(drug.DrugID);
}

void edtVendorKeyUp(TDrugPage& page, int key) {
  if (IsEnterOrEsc(key)) return;
  ClearVendorChoice(page);
  const QString text = page.edtVendor->text();
  const QString trimmed = TrimmedBoxText(text);
  if (trimmed.isEmpty()) return;
  TSQLRZVendor vendor;
  // The text is passed untrimmed here, while the digits test uses the trimmed text.
  if (!FindVendorForText(Utf8(text), IsAllDigits(trimmed), vendor)) return;
  page.lblVendor->setText(CardText(VendorCardText(vendor)));
  page.edtVendor->SetTag(vendor.VendorID);
}

bool ShowDrugByID(TDrugPage& page, int32_t drugID) {
  TSQLRZLS drug;
  if (!RetrieveDrugByID(drugID, drug)) return false;
  ShowDrug(page, drug);
  return true;
}

bool ShowVendorByID(TDrugPage& page, int32_t vendorID) {
  TSQLRZVendor vendor;
  if (!RetrieveVendorByID(vendorID, vendor)) return false;
  ShowVendor(page, vendor);
  return true;
}

void SumCalcKeyUp(TDataPage& page) {
  const auto numbers =
      ReadPriceNumbers(Utf8(page.edtTotDrugQn->text()), Utf8(page.edtMnfPrice->text()), Utf8(page.edtPrcPrice->text()));
  // Until all three boxes hold numbers, the panel keeps showing the last complete calculation.
  if (!numbers) return;
  SumCalcs(page, numbers->Packages, numbers->ManufacturerPrice, numbers->WholesalePrice);
}

void SumCalcs(TDataPage& page, double packages, double manufacturerPrice, double wholesalePrice) {
  const auto panel = CalcPricePanel(packages, manufacturerPrice, wholesalePrice);
  if (!panel) return;
  page.lblPrice->setText(CardText(panel->Text));
  // When exceeded, the text is white on red. Otherwise it is black on the tooltip colour, unlike
  // the grey (75, 75, 75) of a freshly reset panel.
  page.pnlPrice->SetColor(panel->Exceeded ? kExceededColor : InfoBackgroundColor());
  SetTextColor(page.lblPrice, panel->Exceeded ? QColor(Qt::white) : QColor(Qt::black));
}

void ResetPricePanel(TDataPage& page) {
  page.lblPrice->clear();
  page.pnlPrice->SetColor(InfoBackgroundColor());
  SetTextColor(page.lblPrice, kCardTextColor);
}

// True exactly while the panel shows the exceeded colour, that is, when the last SumCalcs since a
// reset found the price exceeded.
bool PricePanelExceeded(const TDataPage& page) { return page.pnlPrice->Color() == kExceededColor; }

void ResetEntryChoices(TDrugPage& drugPage, TDataPage& dataPage) {
  ClearDrugChoice(drugPage);
  ClearVendorChoice(drugPage);
  ResetPricePanel(dataPage);
}

void LoadRecordIntoPages(TDrugPage& drugPage, TDataPage& dataPage, const TSQLRecs& record, QComboBox* monthBox,
                         QComboBox* yearBox) {
  // A drug or supplier the register no longer holds must not leave the
  // box with a choice of an earlier use, which saving would store here.
  if (!ShowDrugByID(drugPage, record.DrugID)) {
    drugPage.edtDrug->clear();
    ClearDrugChoice(drugPage);
  }
  dataPage.edtSeries->setText(QString::fromStdString(record.Series));
  dataPage.edtTotDrugQn->setText(NumberText(record.TotDrugQn));
  dataPage.edtMnfPrice->setText(NumberText(record.MnfPrice));
  dataPage.edtPrcPrice->setText(NumberText(record.PrcPrice));
  if (!ShowVendorByID(drugPage, record.VendorID)) {
    drugPage.edtVendor->clear();
    ClearVendorChoice(drugPage);
  }
  // ZakupkaID counts from 1 and the box from 0, so purchase method 1 selects item 0.
  SelectIndex(dataPage.cbbZakupka, record.ZakupkaID - 1);
  dataPage.cbbRekvType->setCurrentIndex(
      dataPage.cbbRekvType->findText(QString::fromStdString(record.RekvType), Qt::MatchFixedString));
  dataPage.edtRekvNum->setText(QString::fromStdString(record.RekvNum));
  SetDateOrClear(dataPage.dedtRekvDate, record.RekvDate);
  if (monthBox) SelectIndex(monthBox, record.Month - 1);
  // The month box counts from 0, so month 3 selects index 2. The year index counts from
  // FirstReportingYear, so a year two after it selects index 2.
  if (yearBox) SelectIndex(yearBox, record.Year - FirstReportingYear);
  // Reason 0 means none: the label and the box are hidden and nothing is selected. Reason n
  // selects item n - 1.
  const bool reason = record.Reason != 0;
  dataPage.lblReason->setVisible(reason);
  dataPage.cbbReason->setVisible(reason);
  SelectIndex(dataPage.cbbReason, reason ? record.Reason - 1 : -1);
  // A stored zero manufacturer price has no markup; the panel must not keep
  // the text of another record then.
  ResetPricePanel(dataPage);
  SumCalcs(dataPage, record.TotDrugQn, record.MnfPrice, record.PrcPrice);
}

bool LoadRecordToForm() {
  TfrmMain& f = *frmMain;
  std::unique_ptr<TSQLRecs> record;
  try {
    record = TSQLRecs::GetCurrent(SelectedListRow());
  } catch (const EConvertError&) {
    // A row that cannot be converted is treated like a missing answer.
    record.reset();
  }
  // An empty record would fill the form with zeros and no period.
  if (!record || record->ID == 0) {
    // The server answered that the record is not there: another user
    // deleted it since the list was loaded. The list then drops the row,
    // as after deleting a record that was gone already.
    if (record && RecordIsGone()) {
      // Without a message form the warning is skipped, but the list is still reloaded.
      if (frmMessage) frmMessage->ShowModalForm(msgtError, QStringLiteral("Внимание"), RecordGoneText());
      ReloadRecordList();
    } else {
      ShowServerNotAnswering();
    }
    return false;
  }
  // The record's month and year go into the settings page's period boxes.
  LoadRecordIntoPages(*f.tsDataLS, *f.tsDataInfo, *record, f.tsSetting->cbbCurrentMonth,
                      f.tsSetting->cbbCurrentYear);
  return true;
}

/*
 * Runs the main window's lifecycle steps. At creation it fills the year, month and reference
 * boxes, selects the saved reporting period and copies it to the export page. After login it fits
 * the window to the work area, gives the statistics boxes the same period and then sets up the
 * record list. Activation refits the window and rebuilds the title from the settings page's month
 * and year boxes, so those boxes must be filled first. Every routine reaches the window through
 * frmMain, which must already exist.
 */
#include "MainFrame.h"

#include <QDate>
#include <QLabel>
#include <QScreen>
#include <QStackedWidget>
#include <QTabWidget>

#include "Animations.h"
#include "Application.h"
#include "ControlHelpers.h"
#include "Errors.h"
#include "Formatting.h"
#include "KeyboardLayout.h"
#include "LanguageSetting.h"
#include "MainModes.h"
#include "MessageForm.h"
#include "Model.h"
#include "Options.h"
#include "Program.h"
#include "RecordInfo.h"
#include "RecordList.h"
#include "RecordSaving.h"
#include "ReferenceLists.h"
#include "Session.h"
#include "SortOrder.h"
#include "SqlBuilders.h"
#include "TDataPage.h"
#include "TDrawGrid.h"
#include "TExportPage.h"
#include "THelpPage.h"
#include "TAboutPage.h"
#include "TListPage.h"
#include "TPngSpeedButton.h"
#include "TReportPage.h"
#include "TRzComboBox.h"
#include "TRzEdit.h"
#include "TSettingPage.h"
#include "TSideMenu.h"
#include "TStatisticsPage.h"
#include "TfrmMain.h"

namespace {

// Background of the required fields' list, applied once at creation.
const QColor kRequiredColor(160, 210, 255);
// A title label wider than this also gets the title as its tool tip.
constexpr int kTitleHintWidth = 580;

void FillFromTable(std::unique_ptr<TSQLRecord> record, QComboBox* box) {
  std::vector<std::string> names;
  // Collects the record's "Name" values; ownership of the record passes on to
  // FillStringsFromTable.
  FillStringsFromTable(std::move(record), names, "Name", false, "");
  // Old items are cleared, so a second fill replaces the list instead of appending to it.
  box->clear();
  for (const std::string& name : names) box->addItem(QString::fromStdString(name));
}

}  // namespace

int IntegerMOOption(const std::string& name, int32_t defaultValue) {
  try {
    return ValueToInt(GetMOOption(name, defaultValue));
  } catch (const EConvertError&) {
    // -1 makes SelectIndex leave the box without a selection.
    return -1;
  }
}

// Example: a box of 12 items given 12 or -2 gets -1, which means no selection.
void SelectIndex(QComboBox* box, int index) { box->setCurrentIndex(index >= 0 && index < box->count() ? index : -1); }

QStringList ReportingYears() {
  QStringList years;
  // If the clock's year is before FirstReportingYear, last equals that year and the list holds
  // only that one year.
  const int last = std::max(FirstReportingYear, QDate::currentDate().year());
  for (int year = FirstReportingYear; year <= last; ++year) years << QString::number(year);
  return years;
}

void ClientFormCreate() {
  TfrmMain& f = *frmMain;
  // The interface language is Russian; nothing else reads the choice, so it
  // is kept for this run only.
  LanguageCode = QStringLiteral("ru");

  const QStringList years = ReportingYears();
  for (QComboBox* box : {static_cast<QComboBox*>(f.tsSetting->cbbCurrentYear),
                         static_cast<QComboBox*>(f.tsExport->cbbExpYear),
                         static_cast<QComboBox*>(f.tsStatistics->cbbStatYear),
                         static_cast<QComboBox*>(f.tsReport->cbbRepYear)}) {
    box->addItems(years);
    // Only the settings box gets a selection below; the export box copies it later and the
    // statistics box copies it after login.
    box->setCurrentIndex(-1);
  }
  // The stored option is used as an index into the year list, so the default 0 is the first
  // reporting year.
  SelectIndex(f.tsSetting->cbbCurrentYear, IntegerMOOption("CurrentYear", 0));

  QString indicator;
  SetKeyboardLayout(LANG_RUSSIAN_ID, indicator);

  ShowListTabOnly();
  f.pcMain->setCurrentWidget(f.tsList);
  f.tsList->pcButtons->setCurrentWidget(f.tsList->tsClient);

  f.tsHelp->lblHelp->setText(HelpText());

  const std::pair<TPngSpeedButton*, int> tags[] = {
      {f.tsList->btnAdd, 0},        {f.tsList->btnEdit, 1}, {f.tsList->btnDel, 2},
      {f.pnlMenu->btnSetting, 3},   {f.pnlMenu->btnAbout, 4}, {f.pnlMenu->btnStatistics, 5},
      {f.pnlMenu->btnHelp, 6},      {f.tsList->btnInfoAdmin, 7}, {f.pnlMenu->btnExport, 8}};
  for (const auto& [button, tag] : tags) button->SetTag(tag);

  FillFromTable(std::make_unique<TSQLZakupka>(), f.tsDataInfo->cbbZakupka);
  FillFromTable(std::make_unique<TSQLReason>(), f.tsDataInfo->cbbReason);

  // The month box must be filled before SelectIndex, or every index would be out of range.
  FillMonthComboBox(f.tsSetting->cbbCurrentMonth);
  // The option is stored from 1, with this month as the default. Subtracting one gives the index:
  // a stored 3 selects index 2, while a stored 0 or an unreadable -1 leaves no selection.
  SelectIndex(f.tsSetting->cbbCurrentMonth, IntegerMOOption("CurrentMonth", QDate::currentDate().month()) - 1);

  // Runs after both settings boxes are selected, so the export page starts on the same period.
  f.tsExport->cbbExpMonth->setCurrentIndex(f.tsSetting->cbbCurrentMonth->currentIndex());
  f.tsExport->cbbExpYear->setCurrentIndex(f.tsSetting->cbbCurrentYear->currentIndex());

  f.tsList->edtMO->setText(AllOrganisationsText());

  // The pressed button and the current sheet are set together so they agree when the page first
  // opens.
  f.tsExport->btnExportOP->SetDown(true);
  f.tsExport->pcExpDateType->setCurrentWidget(f.tsExport->tsExpOP);

  InitFieldLists();
  SetListBackgroundColor(RequiredFields, kRequiredColor);

  OrderByClause = ToggleSortDirection(OrderByClause, " ORDER BY r.id ?");
}

void ClientAfterLogin() {
  FitToWorkArea();
  // The statistics boxes take the settings period here, not at creation.
  CopyCurrentPeriod(frmMain->tsStatistics->cbbStatMonth, frmMain->tsStatistics->cbbStatYear);
  InitRecordList();
}

void FitToWorkArea() {
  const QScreen* screen = frmMain->screen();
  // A window that is on no screen keeps its geometry.
  if (!screen) return;
  frmMain->setGeometry(screen->availableGeometry());
}

void ClientOnActivate() {
  FitToWorkArea();
  // AppVersion is narrowed to float for UpdateTitle.
  UpdateTitle(QString::fromStdString(AppTitle), static_cast<float>(AppVersion));
}

void UpdateTitle(const QString& title, float version) {
  TfrmMain& f = *frmMain;
  // The text is the title, the version suffix, ", ", the month name, a space and the year, taken
  // from the settings page's current boxes.
  const QString text = title + QString::fromStdString(FormatVersionSuffix(version)) + QStringLiteral(", ") +
                       f.tsSetting->cbbCurrentMonth->currentText() + QStringLiteral(" ") +
                       f.tsSetting->cbbCurrentYear->currentText();
  // This is set before the early return, so a wide label gets the tool tip even when the title is
  // unchanged.
  if (f.lblInfo->width() > kTitleHintWidth) f.lblInfo->setToolTip(text);
  // An unchanged title skips all the writes below.
  if (ApplicationTitle() == text) return;
  SetApplicationTitle(text);
  f.setWindowTitle(text);
  f.tsAbout->lblPO->setText(text);
  f.lblInfo->setText(text);
  // The message window may not exist yet.
  if (frmMessage) frmMessage->setWindowTitle(text);
}

void ClientOnShow() {
  // The grid gets focus only when the list page is current.
  if (frmMain->pcMain->currentWidget() == frmMain->tsList) frmMain->tsList->dgList->setFocus(Qt::OtherFocusReason);
}

void ClientOnClose() {
  // Fades the opacity to 0; AnimateAlpha is given a callback that closes the form.
  AnimateAlpha(frmMain, 0, [](QWidget* form) { form->close(); });
}

void CopyCurrentPeriod(QComboBox* monthBox, QComboBox* yearBox) {
  // Copies indexes, not texts, so the target boxes must list the same items in the same order as
  // the settings boxes.
  monthBox->setCurrentIndex(frmMain->tsSetting->cbbCurrentMonth->currentIndex());
  yearBox->setCurrentIndex(frmMain->tsSetting->cbbCurrentYear->currentIndex());
}

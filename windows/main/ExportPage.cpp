#include "ExportPage.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QStackedWidget>

#include "Application.h"
#include "Execute.h"
#include "ExportLayout.h"
#include "Exports.h"
#include "MessageForm.h"
#include "TExportPage.h"
#include "TReportPage.h"
#include "TRzComboBox.h"
#include "TRzDateTimeEdit.h"
#include "TRzEdit.h"
#include "TStatisticsPage.h"
#include "TextConvert.h"
#include "TfrmMain.h"

namespace {

// The hourglass while it lives; the cursor comes back when it goes, also
// when an exception leaves the export.
class TBusyCursor {
 public:
  TBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TBusyCursor() { QApplication::restoreOverrideCursor(); }
  TBusyCursor(const TBusyCursor&) = delete;
  TBusyCursor& operator=(const TBusyCursor&) = delete;
};

// A template that cannot be opened is told in a plain message box, before
// "Данные отсутствуют".
void InstallTemplateMessage() {
  SetExcelMessageHandler([](const std::string& text) { ShowMessage(QString::fromStdString(text)); });
}

bool PeriodSheetShown(const TfrmMain& f) { return f.tsExport->pcExpDateType->currentWidget() == f.tsExport->tsExpOP; }

// Runs the export built for frmMain, when there is one.
void RunExportOf(std::string (*build)(TfrmMain&)) {
  if (!frmMain) return;
  TfrmMain* f = frmMain;
  RunExport([f, build] { return build(*f); });
}

}  // namespace

void RunExport(const TExportCall& call) {
  InstallTemplateMessage();
  std::string path;
  try {
    TBusyCursor busy;
    path = call();
  } catch (const EServerQueryError&) {
    // Saved nothing like an empty period, but the user must not take the
    // period for one: the reason comes first, as the list tells it.
    ShowServerNotAnswering();
  } catch (const std::exception& error) {
    ShowApplicationException(error);
    return;
  }
  try {
    if (path.empty())
      ShowMessage(kNoDataText);
    else
      ExecuteFile(QString::fromStdString(path), QString(), QString());
  } catch (const EOSError& error) {
    // The file is there all the same; the user needs to know where to
    // find it, not the system's English reason.
    if (error.ErrorCode == ENoAssociatedProgram)
      ShowMessage(SavedButNotOpenedText(QString::fromStdString(path)));
    else
      ShowApplicationException(error);
  } catch (const std::exception& error) {
    ShowApplicationException(error);
  }
}

QString SavedButNotOpenedText(const QString& path) {
  return QStringLiteral("Файл сохранен:\n%1\n\nПрограмма для открытия файлов этого типа не найдена, откройте его "
                        "сами.")
      .arg(QDir::toNativeSeparators(path));
}

void SelectExportDateMode(QWidget* sender) {
  if (!frmMain) return;
  QStackedWidget* pages = frmMain->tsExport->pcExpDateType;
  const int index = DateModeTabOrder(sender);
  if (index >= 0 && index < pages->count()) pages->setCurrentIndex(index);
}

uint16_t ExportMonth(const QComboBox* box) { return static_cast<uint16_t>(box->currentIndex() + 1); }

uint16_t ExportYear(const QComboBox* box) { return static_cast<uint16_t>(StrToInt(box->currentText().toStdString())); }

std::string BuildDrugListFile(TfrmMain& f) {
  return ExportDrugList(ExportMonth(f.tsExport->cbbExpMonth), ExportYear(f.tsExport->cbbExpYear));
}

std::string BuildDrugListByDatesFile(TfrmMain& f) {
  return ExportDrugListByCreation(f.tsExport->dedtExpBegin->Date(), f.tsExport->dedtExpEnd->Date());
}

std::string BuildExceededListFile(TfrmMain& f) {
  return ExportDrugListAllMO(ExportMonth(f.tsExport->cbbExpMonth), ExportYear(f.tsExport->cbbExpYear), true);
}

std::string BuildComparisonFile(TfrmMain& f) {
  return ExportComparison(ExportMonth(f.tsExport->cbbExpMonth), ExportMonth(f.tsExport->cbbBetween),
                          ExportYear(f.tsExport->cbbExpYear));
}

std::string BuildUploadFile(TfrmMain& f) {
  return ExportUploadCSV(ExportMonth(f.tsExport->cbbExpMonth), ExportYear(f.tsExport->cbbExpYear), false);
}

std::string BuildUploadFileSkipExceeded(TfrmMain& f) {
  return ExportUploadCSV(ExportMonth(f.tsExport->cbbExpMonth), ExportYear(f.tsExport->cbbExpYear), true);
}

std::string BuildStatisticsFile(TfrmMain& f) {
  return ExportDrugStatistics(ExportMonth(f.tsStatistics->cbbStatMonth), ExportYear(f.tsStatistics->cbbStatYear),
                              f.tsStatistics->edtDrugStat->Tag());
}

std::string BuildReportFile(TfrmMain& f) {
  return ExportRecordCount(ExportMonth(f.tsReport->cbbRepMonth), ExportYear(f.tsReport->cbbRepYear));
}

void btnDateSelectClick(QWidget* sender) { SelectExportDateMode(sender); }

void btnExportExcelListClick() {
  if (!frmMain) return;
  RunExportOf(PeriodSheetShown(*frmMain) ? BuildDrugListFile : BuildDrugListByDatesFile);
}

// The list of all organisations is made for a reporting period only.
void btnExportCSVOptNacOverClick() {
  if (frmMain && PeriodSheetShown(*frmMain)) RunExportOf(BuildExceededListFile);
}

void btnExportBetweenClick() { RunExportOf(BuildComparisonFile); }

void btnExportCSVClick() { RunExportOf(BuildUploadFile); }

void btnExportCSVSkipOptNacClick() { RunExportOf(BuildUploadFileSkipExceeded); }

void btnStatClick() { RunExportOf(BuildStatisticsFile); }

void btnReportClick() { RunExportOf(BuildReportFile); }

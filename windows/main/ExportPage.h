#pragma once
// The export handlers of the export, statistics and report pages, the
// date-mode switch of the export page, and RunExport, which every export
// goes through.

#include <QString>
#include <functional>
#include <string>

class QComboBox;
class QWidget;
class TfrmMain;

// An export: returns the full path of the file it saved, or "" when it saved
// nothing. It reads the page's boxes when it runs.
using TExportCall = std::function<std::string()>;

inline const QString kNoDataText = QStringLiteral("Данные отсутствуют");

// Runs the export under the busy cursor, which comes back however the export
// ends; then opens the saved file with its associated program, or says
// "Данные отсутствуют", after the message window's error that the server
// does not answer when the export's query got no answer. An error of the
// export or of the opening is shown and goes no further; a file that no
// program opens is said to be saved, with its path.
void RunExport(const TExportCall& call);
// What the user reads when the saved file has no program to open it.
QString SavedButNotOpenedText(const QString& path);

// Shows the sheet of pcExpDateType whose index is the pressed button's tab
// order: 0 the reporting period, 1 the range of dates.
void SelectExportDateMode(QWidget* sender);

// The reporting month of a month box (its position + 1) and the year of a
// year box (its text as a number; a box without a year throws EConvertError).
uint16_t ExportMonth(const QComboBox* box);
uint16_t ExportYear(const QComboBox* box);

// The exports of the buttons, reading frmMain's boxes.
std::string BuildDrugListFile(TfrmMain& f);
std::string BuildDrugListByDatesFile(TfrmMain& f);
std::string BuildExceededListFile(TfrmMain& f);
std::string BuildComparisonFile(TfrmMain& f);
std::string BuildUploadFile(TfrmMain& f);
std::string BuildUploadFileSkipExceeded(TfrmMain& f);
std::string BuildStatisticsFile(TfrmMain& f);
std::string BuildReportFile(TfrmMain& f);

// The handlers the pages' buttons are bound to.
void btnDateSelectClick(QWidget* sender);
void btnExportExcelListClick();
void btnExportCSVOptNacOverClick();
void btnExportBetweenClick();
void btnExportCSVClick();
void btnExportCSVSkipOptNacClick();
void btnStatClick();
void btnReportClick();

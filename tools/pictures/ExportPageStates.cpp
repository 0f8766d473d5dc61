// Pictures of the export page in its two date modes, and of the statistics
// and report pages, which no control of the window opens.

#include <QTabWidget>

#include "ExportPage.h"
#include "MainModes.h"
#include "PictureStates.h"
#include "TExportPage.h"
#include "TPngSpeedButton.h"
#include "TReportPage.h"
#include "TfrmMain.h"

namespace {

// Shows a page the way a mode shows one: its tab alone, in the task look.
void ShowPage(QWidget* page, const QString& caption) {
  QTabWidget* pages = frmMain->pcMain;
  for (int i = 0; i < pages->count(); ++i) pages->setTabVisible(i, pages->widget(i) == page);
  pages->setCurrentWidget(page);
  EnterPanel(caption, false);
}

}  // namespace

static const TPictureStateRegistration registered{
    {"47-export-dates",
     [] {
       ClientControl(8);
       frmMain->tsExport->btnExportDates->click();
     },
     [] { frmMain->tsExport->btnExportOP->click(); }},
    {"48-report", [] { ShowPage(frmMain->tsReport, QStringLiteral("Отчеты")); }},
};

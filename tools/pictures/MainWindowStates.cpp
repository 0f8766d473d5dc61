// Pictures of the main window's list page, search panel, side menu and the
// task pages its modes open.

#include <QTabWidget>

#include "MainModes.h"
#include "PictureStates.h"
#include "RecordList.h"
#include "TDrawGrid.h"
#include "TListPage.h"
#include "TRzEdit.h"
#include "TfrmMain.h"

namespace {

// Opens the search panel with the text's first character, then types the
// rest: the release of each key searches.
void Search(const QString& text) {
  ToggleSearchPanel(text.left(1));
  frmMain->tsList->edtSearch->setText(text);
  ClientSearchKeyUp();
}

}  // namespace

static const TPictureStateRegistration registered{
    {"10-list", [] {}},
    {"11-list-first-row", [] { frmMain->tsList->dgList->SetRow(1); }},
    {"20-search", [] { Search(QStringLiteral("АЛП")); }},
    {"21-search-by-number", [] { Search(frmMain->tsList->dgList->CellText(0, 3)); }},
    {"30-side-menu", [] { ToggleMenu(); }},
    {"40-add", [] { ClientControl(0); }},
    {"41-add-data", [] {
       ClientControl(0);
       frmMain->pcMain->setCurrentIndex(2);
     }},
    {"42-edit", [] { ClientControl(1); }},
    {"43-settings", [] { ClientControl(3); }},
    {"44-about", [] { ClientControl(4); }},
    {"45-help", [] { ClientControl(6); }},
    {"46-record-info", [] { ClientControl(7); }},
    {"47-export", [] { ClientControl(8); }},
    {"48-statistics", [] { ClientControl(5); }},
};

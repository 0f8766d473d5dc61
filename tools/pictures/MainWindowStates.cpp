// Pictures of the main window's list page, search panel, side menu and the
// task pages its modes open.

#include <QTabWidget>

#include "MainModes.h"
#include "PictureStates.h"
#include "RecordList.h"
#include "TDrawGrid.h"
#include "TListPage.h"
#include "TfrmMain.h"

static const TPictureStateRegistration registered{
    {"10-list", [] {}},
    {"11-list-first-row", [] { frmMain->tsList->dgList->SetRow(1); }},
    {"20-search", [] { ToggleSearchPanel(QStringLiteral("А")); }},
    {"21-search-by-number", [] {
       ToggleSearchPanel(QStringLiteral("1"));
       ClientSearchKeyUp();
     }},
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

// Pictures of the sort popup opened under the sort button, before any pick
// and with the arrow of a picked key.

#include "PictureStates.h"
#include "SortOrder.h"
#include "TPngSpeedButton.h"
#include "sortmenu/TfrmMenuSort.h"

static const TPictureStateRegistration registered{
    {"15-sort-popup", [] { ToggleSortMenu(); }},
    {"16-sort-popup-picked",
     [] {
       // A pick from the open popup closes it; the next press shows the arrow.
       ToggleSortMenu();
       SettleWindows();
       frmMenuSort->btnOrderByRekvDate->click();
       SettleWindows();
       ToggleSortMenu();
     },
     // Back to the ascending order by number for the states that follow.
     [] {
       frmMenuSort->btnOrderByNumber->click();
       SettleWindows();
       ToggleSortMenu();
       SettleWindows();
       frmMenuSort->btnOrderByNumber->click();
     }},
};

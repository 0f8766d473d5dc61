#include "SortOrder.h"

#include "Animations.h"
#include "MainModes.h"
#include "RecordList.h"
#include "Resources.h"
#include "SqlBuilders.h"
#include "TListPage.h"
#include "TPngSpeedButton.h"
#include "TRzPanel.h"
#include "TfrmMain.h"
#include "sortmenu/TfrmMenuSort.h"

std::string OrderByClause;

namespace {

// Where the popup rests below the main window's top edge: faded out, and
// where the fade-in would slide it (the fade cancels that slide).
constexpr int kHiddenTop = 115;
constexpr int kShownTop = 128;
// The page holder's left margin, between the window's edge and the button page.
constexpr int kHolderMargin = 5;

bool EndsWithAsc(const std::string& clause) {
  static const std::string asc = " ASC";
  return clause.size() >= asc.size() && clause.compare(clause.size() - asc.size(), asc.size(), asc) == 0;
}

}  // namespace

void SetSortGlyph(TPngSpeedButton* button) {
  if (!button) return;
  button->SetGlyph(LoadPngResource(EndsWithAsc(OrderByClause) ? QStringLiteral("sort_up")
                                                                : QStringLiteral("sort_down")));
}

void SetSortOrder(quint8 key) {
  if (!frmMenuSort) return;
  const QPixmap none = LoadPngResource(QStringLiteral("sort_none"));
  for (TPngSpeedButton* button : frmMenuSort->SortButtons()) button->SetGlyph(none);
  if (key < SortTemplates.size()) {
    OrderByClause = ToggleSortDirection(OrderByClause, SortTemplates[key]);
    SetSortGlyph(frmMenuSort->SortButton(key));
  }
  frmMenuSort->pnlHolder->update();
  ToggleSortMenu();
  LoadRecordList();
}

bool SortMenuFullyShown() { return frmMenuSort && AlphaBlendValue(frmMenuSort) == 255; }

void ToggleSortMenu() {
  if (!frmMain || !frmMenuSort) return;
  TPngSpeedButton* btnSort = frmMain->tsList->btnSort;
  const bool fadedOut = AlphaBlendValue(frmMenuSort) == 0;
  SetButtonDown(btnSort, fadedOut);

  const int mainLeft = frmMain->x();
  const int mainTop = frmMain->y();
  const int left = mainLeft + btnSort->x() + btnSort->width() / 2 - frmMenuSort->width() / 2 + kHolderMargin;
  int top = frmMenuSort->y();
  if (top != mainTop + kHiddenTop && top != mainTop + kShownTop) top = mainTop + kHiddenTop;
  frmMenuSort->move(left, top);

  if (fadedOut) {
    AnimateMove(frmMenuSort, mainTop + kShownTop, 1);
    AnimateAlpha(frmMenuSort, 255);
  } else {
    AnimateMove(frmMenuSort, mainTop + kHiddenTop, 1);
    AnimateAlpha(frmMenuSort, 0);
  }
}

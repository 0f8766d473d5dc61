#include "SortOrder.h"

#include <QPointer>
#include <array>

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

// The pressed button of the order the list was last loaded in; none until
// a pick has loaded one, when the layout's pressed button stands for it.
QPointer<TPngSpeedButton> ShownOrderButton;

TPngSpeedButton* DownSortButton() {
  for (TPngSpeedButton* button : frmMenuSort->SortButtons())
    if (button->Down()) return button;
  return nullptr;
}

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
  const std::string shownClause = OrderByClause;
  std::array<QPixmap, 4> shownGlyphs;
  for (size_t i = 0; i < shownGlyphs.size(); ++i) shownGlyphs[i] = frmMenuSort->SortButtons()[i]->Glyph();

  const QPixmap none = LoadPngResource(QStringLiteral("sort_none"));
  for (TPngSpeedButton* button : frmMenuSort->SortButtons()) button->SetGlyph(none);
  if (key < SortTemplates.size()) {
    OrderByClause = ToggleSortDirection(OrderByClause, SortTemplates[key]);
    SetSortGlyph(frmMenuSort->SortButton(key));
  }
  frmMenuSort->pnlHolder->update();
  ToggleSortMenu();
  if (LoadRecordList()) {
    ShownOrderButton = DownSortButton();
    return;
  }
  // The list kept its rows in the order they were loaded; the direction, the
  // arrows and the pressed button go back to telling that order, so the next
  // pick flips the direction of what the user sees.
  OrderByClause = shownClause;
  for (size_t i = 0; i < shownGlyphs.size(); ++i) frmMenuSort->SortButtons()[i]->SetGlyph(shownGlyphs[i]);
  if (TPngSpeedButton* shown = ShownOrderButton ? ShownOrderButton.data() : frmMenuSort->btnOrderByNumber)
    shown->SetDown(true);
  frmMenuSort->pnlHolder->update();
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

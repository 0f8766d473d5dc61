// The sort popup: the picks and their alternating direction, the arrows, the
// list order the server returns, the popup's place, its fades, the pointer
// rules, and the hidden popup letting the pointer through.

#include <gtest/gtest.h>

#include <QCursor>
#include <QWindow>

#include "Animations.h"
#include "AnimationEngine.h"
#include "DesktopCompositing.h"
#include "MainModes.h"
#include "PagesFixture.h"
#include "Resources.h"
#include "ResultTable.h"
#include "TListPage.h"
#include "TPngSpeedButton.h"
#include "TRzPanel.h"
#include "TSideMenu.h"

namespace {

// The name of the sort picture a button shows, "?" for any other.
QString GlyphName(const TPngSpeedButton* button) {
  // Both the button's glyph and each resource are converted to ARGB32 before comparing, so
  // pictures with the same pixels but different stored formats still compare equal. The three
  // names are tried in order and the first match is returned.
  const QImage glyph = button->Glyph().toImage().convertToFormat(QImage::Format_ARGB32);
  for (const char* name : {"sort_none", "sort_up", "sort_down"})
    if (LoadPngResource(QString::fromLatin1(name)).toImage().convertToFormat(QImage::Format_ARGB32) == glyph)
      return QString::fromLatin1(name);
  return QStringLiteral("?");
}

// The record IDs of the loaded list, top to bottom.
std::vector<TID> ListedIDs() {
  std::vector<TID> ids;
  // With no list table loaded the result is empty, which never equals an expected order of four
  // IDs.
  if (!ListTable) return ids;
  const int field = ListTable->FieldIndexID();
  // Row indexes run from 1 to RowCount inclusive, and each ID cell's text is parsed with
  // std::stoll, which throws on text that holds no number.
  for (int row = 1; row <= ListTable->RowCount(); ++row) ids.push_back(std::stoll(ListTable->GetString(row, field)));
  return ids;
}

}  // namespace

// Seeds four records before each test and keeps their IDs in insertion order, so expected list
// orders can be written as positions into Ids.
class SortMenuTest : public PagesFixture {
 protected:
  // Four records whose order differs by every key: by number 1..4; by name
  // Б, А, Г, Д; by manufacturer price 50, 200, 10, 100; by contract date
  // the 10th, 1st, 20th and 5th.
  void SetUp() override {
    PagesFixture::SetUp();
    // Stops when the base setup failed fatally, so no records are added to a fixture that is not
    // ready.
    if (HasFatalFailure()) return;
    const struct {
      const char* Name;
      double MnfPrice;
      int Day;
    } rows[] = {{"БЕТА", 50, 10}, {"АЛЬФА", 200, 1}, {"ГАММА", 10, 20}, {"ДЕЛЬТА", 100, 5}};
    // The counter is pre-incremented, so the drugs get IDs 301 to 304 and each record points at
    // the drug added just before it.
    int32_t drugID = 300;
    for (const auto& row : rows) {
      TSQLRZLS drug;
      drug.DrugID = ++drugID;
      drug.TradeNmR = row.Name;
      drug.InnR = "МНН";
      drug.DosageR = "1 МГ";
      AddDrug(drug);
      TSQLRecs record;
      record.DrugID = drugID;
      record.MnfPrice = row.MnfPrice;
      // The retail price is the manufacturer price times 1.1, e.g. 50 gives 55.
      record.PrcPrice = row.MnfPrice * 1.1;
      record.TotDrugQn = 1;
      record.RekvDate = DateOf(kYear, kMonth, row.Day);
      // Ids[0] is the record of "БЕТА" (price 50, day 10), Ids[1] that of "АЛЬФА", and so on down
      // the rows table.
      Ids.push_back(AddRecs(record));
    }
  }

  // Turns positions into IDs, e.g. {3, 2, 1, 0} lists the four records from last added to first.
  std::vector<TID> InOrder(std::initializer_list<int> positions) const {
    std::vector<TID> ids;
    for (int position : positions) ids.push_back(Ids[position]);
    return ids;
  }

  // Waiting for alpha 255 makes sure the next click lands on a fully shown popup rather than one
  // still fading in.
  void OpenPopup() {
    QTest::mouseClick(Main->tsList->btnSort, Qt::LeftButton);
    QTRY_COMPARE(AlphaBlendValue(Sort.get()), 255);
  }

  std::vector<TID> Ids;
};

// The starting state counts as an ascending pick by number, so the list equals Ids in insertion
// order, the number button is down and yet no button shows an arrow.
TEST_F(SortMenuTest, AfterLoginTheListIsAscendingByNumberAndNoButtonShowsAnArrow) {
  CreateWindows();

  EXPECT_EQ(OrderByClause, " ORDER BY r.id ASC");
  EXPECT_EQ(ListedIDs(), Ids);
  for (TPngSpeedButton* button : Sort->SortButtons()) EXPECT_EQ(GlyphName(button), "sort_none") << button->objectName().toStdString();
  EXPECT_TRUE(Sort->btnOrderByNumber->Down());
  EXPECT_EQ(AlphaBlendValue(Sort.get()), 0);
  // It stays on the screen where the desktop can draw it see-through.
  EXPECT_EQ(Sort->isVisible(), DesktopCanBlendWindows());
}

// The direction alternates across picks whatever the key: the first pick by number gives DESC
// because the start was ASC. Date DESC orders the days 20, 10, 5, 1, i.e. positions 2, 0, 3, 1;
// name ASC orders А, Б, Г, Д, i.e. 1, 0, 2, 3; price DESC orders 200, 100, 50, 10, i.e. 1, 3, 0,
// 2.
TEST_F(SortMenuTest, EveryPickFlipsTheDirectionWhicheverKeyIsPicked) {
  CreateWindows();
  const struct {
    int Key;
    const char* Clause;
    const char* Glyph;
    std::vector<TID> Order;
  } picks[] = {
      {0, " ORDER BY r.id DESC", "sort_down", InOrder({3, 2, 1, 0})},
      {0, " ORDER BY r.id ASC", "sort_up", InOrder({0, 1, 2, 3})},
      {3, " ORDER BY RekvDate DESC, TradeNmR DESC, InnR DESC, DosageR DESC", "sort_down", InOrder({2, 0, 3, 1})},
      {1, " ORDER BY TradeNmR ASC, InnR ASC, DosageR ASC", "sort_up", InOrder({1, 0, 2, 3})},
      {2, " ORDER BY r.MnfPrice DESC, TradeNmR DESC, InnR DESC, DosageR DESC", "sort_down", InOrder({1, 3, 0, 2})},
  };
  for (const auto& pick : picks) {
    // Labels every failure with the expected clause, so the failing step of the sequence can be
    // told apart.
    SCOPED_TRACE(pick.Clause);
    OpenPopup();
    // The key index picks a button: 0 number, 1 name, 2 manufacturer price, 3 contract date, as
    // the expected clauses show.
    QTest::mouseClick(Sort->SortButton(pick.Key), Qt::LeftButton);

    EXPECT_EQ(OrderByClause, pick.Clause);
    EXPECT_EQ(ListedIDs(), pick.Order);
    for (TPngSpeedButton* button : Sort->SortButtons()) {
      const bool picked = button == Sort->SortButton(pick.Key);
      EXPECT_EQ(GlyphName(button), picked ? pick.Glyph : "sort_none") << button->objectName().toStdString();
      EXPECT_EQ(button->Down(), picked) << button->objectName().toStdString();
    }
    // The pick hides the popup and releases the sort button.
    QTRY_COMPARE(AlphaBlendValue(Sort.get()), 0);
    EXPECT_FALSE(Main->tsList->btnSort->Down());
    EXPECT_EQ(Main->pcMain->currentWidget(), Main->tsList);
  }
}

TEST_F(SortMenuTest, AKeyOutsideTheFourClearsTheArrowsAndKeepsTheOrder) {
  CreateWindows();
  OpenPopup();
  QTest::mouseClick(Sort->btnOrderByDrug, Qt::LeftButton);
  QTRY_COMPARE(AlphaBlendValue(Sort.get()), 0);
  ASSERT_EQ(GlyphName(Sort->btnOrderByDrug), "sort_down");

  // Key 4 matches none of the four buttons. The clause keeps the descending direction left by the
  // name pick but sorts by name alone, every arrow is cleared, and the list reads Д, Г, Б, А, i.e.
  // positions 3, 2, 0, 1.
  SetSortOrder(4);

  EXPECT_EQ(OrderByClause, " ORDER BY TradeNmR DESC, InnR DESC, DosageR DESC");
  for (TPngSpeedButton* button : Sort->SortButtons()) EXPECT_EQ(GlyphName(button), "sort_none");
  EXPECT_EQ(ListedIDs(), InOrder({3, 2, 0, 1}));
}

TEST_F(SortMenuTest, APickWhoseReloadFailsKeepsTheDirectionArrowAndButtonOfTheListShown) {
  CreateWindows();
  const std::string byDateDown = " ORDER BY RekvDate DESC, TradeNmR DESC, InnR DESC, DosageR DESC";
  OpenPopup();
  QTest::mouseClick(Sort->btnOrderByRekvDate, Qt::LeftButton);
  ASSERT_EQ(OrderByClause, byDateDown);
  ASSERT_TRUE(QTest::qWaitFor([this] { return AlphaBlendValue(Sort.get()) == 0; }));
  // Stopping the server makes every later reload fail, so the state left by the date pick must
  // survive both picks below.
  Server.Stop();

  // Another key, then the same key: neither list comes.
  for (TPngSpeedButton* picked : {Sort->btnOrderByDrug, Sort->btnOrderByRekvDate}) {
    SCOPED_TRACE(picked->objectName().toStdString());
    // Each failed pick is expected to add exactly one entry to Showings.
    const size_t shown = Showings.size();
    OpenPopup();
    QTest::mouseClick(picked, Qt::LeftButton);

    EXPECT_EQ(Showings.size(), shown + 1);  // the server does not answer
    EXPECT_EQ(OrderByClause, byDateDown);
    // Even the second pick of the date key, which would otherwise flip the direction, leaves the
    // descending date order 2, 0, 3, 1.
    EXPECT_EQ(ListedIDs(), InOrder({2, 0, 3, 1}));
    for (TPngSpeedButton* button : Sort->SortButtons()) {
      const bool byDate = button == Sort->btnOrderByRekvDate;
      EXPECT_EQ(GlyphName(button), byDate ? "sort_down" : "sort_none") << button->objectName().toStdString();
      EXPECT_EQ(button->Down(), byDate) << button->objectName().toStdString();
    }
    // Waits for the fade-out so that the next round starts from a hidden popup.
    ASSERT_TRUE(QTest::qWaitFor([this] { return AlphaBlendValue(Sort.get()) == 0; }));
  }
}

TEST_F(SortMenuTest, AFailedFirstPickKeepsTheStartingOrderAndLook) {
  CreateWindows();
  Server.Stop();
  OpenPopup();
  QTest::mouseClick(Sort->btnOrderByMnfPrice, Qt::LeftButton);

  // A failed first pick shows one message and leaves the clause, the list, the arrows and the
  // pressed number button as they were after login.
  ASSERT_EQ(Showings.size(), 1u);
  EXPECT_EQ(OrderByClause, " ORDER BY r.id ASC");
  EXPECT_EQ(ListedIDs(), Ids);
  for (TPngSpeedButton* button : Sort->SortButtons()) EXPECT_EQ(GlyphName(button), "sort_none");
  EXPECT_TRUE(Sort->btnOrderByNumber->Down());
  EXPECT_FALSE(Sort->btnOrderByMnfPrice->Down());
}

TEST_F(SortMenuTest, ThePopupOpensUnderTheSortButtonAndLetsThePointerThroughOnlyWhenHidden) {
  CreateWindows();
  TPngSpeedButton* btnSort = Main->tsList->btnSort;
  ASSERT_EQ(Sort->size(), QSize(249, 177));
  // While hidden, the popup window is transparent for input, so the pointer reaches whatever lies
  // below it; showing clears the flag and hiding sets it again.
  ASSERT_TRUE(Sort->windowHandle()->flags().testFlag(Qt::WindowTransparentForInput));

  ToggleSortMenu();
  EXPECT_TRUE(btnSort->Down());
  // The popup is centred horizontally on the sort button and shifted 5 pixels right, in screen
  // terms of the main window; for a 249-wide popup the half width is 124 by integer division.
  const int left = Main->x() + btnSort->x() + btnSort->width() / 2 - Sort->width() / 2 + 5;
  EXPECT_EQ(Sort->pos(), QPoint(left, Main->y() + 115));
  QTRY_COMPARE(AlphaBlendValue(Sort.get()), 255);
  EXPECT_FALSE(Sort->windowHandle()->flags().testFlag(Qt::WindowTransparentForInput));
  EXPECT_TRUE(SortMenuFullyShown());

  ToggleSortMenu();
  EXPECT_FALSE(btnSort->Down());
  QTRY_COMPARE(AlphaBlendValue(Sort.get()), 0);
  EXPECT_TRUE(Sort->windowHandle()->flags().testFlag(Qt::WindowTransparentForInput));
  EXPECT_EQ(Sort->isVisible(), DesktopCanBlendWindows());
  // Hiding does not move the popup; it keeps the position it was shown at.
  EXPECT_EQ(Sort->pos(), QPoint(left, Main->y() + 115));
}

TEST_F(SortMenuTest, ASecondPressWhileThePopupFadesInHidesItAgain) {
  CreateWindows();
  ToggleSortMenu();
  // Waiting for alpha above 0 and then asserting it is below 255 places the second press in the
  // middle of the fade-in.
  QTRY_VERIFY(AlphaBlendValue(Sort.get()) > 0);
  ASSERT_LT(AlphaBlendValue(Sort.get()), 255);

  QTest::mouseClick(Main->tsList->btnSort, Qt::LeftButton);

  // Waits for the animation to stop, then checks that it ended at 0 rather than finishing the
  // fade-in to 255.
  QTRY_VERIFY(!IsAnimating(Sort.get()));
  EXPECT_EQ(AlphaBlendValue(Sort.get()), 0);
  EXPECT_FALSE(Main->tsList->btnSort->Down());
}

TEST_F(SortMenuTest, TheSideMenuHidesTheShownPopupFirst) {
  CreateWindows();
  OpenPopup();

  // The side menu button fades the popup out before the side panel slides to MenuOpenLeft, and the
  // sort order stays as it was.
  QTest::mouseClick(Main->tsList->btnMenu, Qt::LeftButton);

  QTRY_COMPARE(AlphaBlendValue(Sort.get()), 0);
  QTRY_COMPARE(Main->pnlMenu->x(), MenuOpenLeft());
  EXPECT_EQ(OrderByClause, " ORDER BY r.id ASC");
}

TEST_F(SortMenuTest, LeavingThePanelForAButtonKeepsThePopupLeavingThePopupHidesIt) {
  CreateWindows();
  OpenPopup();

  // The cursor is still over a popup button when the panel reports Leave, so no fade starts and
  // alpha stays at 255.
  QCursor::setPos(Sort->btnOrderByMnfPrice->mapToGlobal(Sort->btnOrderByMnfPrice->rect().center()));
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(Sort->pnlHolder, &leave);
  EXPECT_FALSE(IsAnimating(Sort.get()));
  EXPECT_EQ(AlphaBlendValue(Sort.get()), 255);

  // The strip above the panel belongs to the popup as well.
  QCursor::setPos(Sort->ClientArea->mapToGlobal(QPoint(2, 2)));
  // The point (2, 2) of ClientArea lies outside the holder panel but inside the popup, so this
  // Leave keeps it shown too.
  QCoreApplication::sendEvent(Sort->pnlHolder, &leave);
  EXPECT_EQ(AlphaBlendValue(Sort.get()), 255);

  // A point 40 pixels past the popup's right edge is outside it, so the same Leave fades the popup
  // out and releases the sort button without changing the order.
  QCursor::setPos(Sort->mapToGlobal(QPoint(Sort->width() + 40, Sort->height() / 2)));
  QCoreApplication::sendEvent(Sort->pnlHolder, &leave);
  QTRY_COMPARE(AlphaBlendValue(Sort.get()), 0);
  EXPECT_FALSE(Main->tsList->btnSort->Down());
  EXPECT_EQ(OrderByClause, " ORDER BY r.id ASC");
}

// The grid binding under the mouse and the keyboard, and what it paints.

#include <QApplication>
#include <QElapsedTimer>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QSignalSpy>
#include <tuple>

#include "GridFixture.h"

namespace {

// Types text key by key, as a keyboard of any layout would.
void Type(QWidget* widget, const QString& text) {
  // Each character goes as a press and a release with Key_unknown and the character as the event's
  // text, so Cyrillic letters reach the grid's search as a keyboard layout would send them.
  for (const QChar c : text) QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Keys that reach a widget.
class KeyRecorder : public QObject {
 public:
  // The key code of every KeyPress the filter sees, in the order they came.
  std::vector<int> Keys;

 protected:
  // Returning false lets each key go on to the watched object; the recorder only looks.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) Keys.push_back(static_cast<QKeyEvent*>(event)->key());
    return false;
  }
};

// Hides the tool tip, which fades out for a moment after it is told to.
void HideHint() {
  QToolTip::hideText();
  // qWaitFor polls with its default timeout; the expectation fails if the tip is still on screen
  // by then.
  EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }));
}

using GridHintTest = GridFixture;

// The grid formats what the hint shows: with "0.00" the price 7 on row 3 reads "7,00", and the
// date 2016-02-15 reads "15.02.2016".
TEST_F(GridHintTest, CtrlRightAndMiddleClicksShowTheCellTextAsAHint) {
  Bind(RecordTable());
  Grid->SetCustomFormat(2, QStringLiteral("0.00"));
  // Column counts from 0 and Row from 1, as CellCentre takes them; SelectedAfter is the grid's row
  // after the click.
  const struct {
    Qt::MouseButton Button;
    Qt::KeyboardModifiers Modifiers;
    int Column, Row;
    const char* Hint;
    int SelectedAfter;
  } cases[] = {
      {Qt::RightButton, {}, 1, 2, "ГЕПАРИН", 1},
      {Qt::MiddleButton, {}, 2, 3, "7,00", 1},
      {Qt::LeftButton, Qt::ControlModifier, 4, 2, "15.02.2016", 2},
      {Qt::RightButton, Qt::ControlModifier, 0, 3, "2", 2},
  };
  // The cases run in order and the selection carries over: only the Ctrl+left click moves it, to
  // row 2, and the Ctrl+right click on row 3 then leaves it there.
  for (const auto& c : cases) {
    // The tip is hidden first so that the checks below see the tip this click opened, not the one
    // left over from the previous case.
    HideHint();
    ClickCell(c.Column, c.Row, c.Button, c.Modifiers);
    EXPECT_TRUE(QToolTip::isVisible()) << c.Hint;
    EXPECT_EQ(QToolTip::text(), QString::fromUtf8(c.Hint));
    EXPECT_EQ(Grid->Row(), c.SelectedAfter) << c.Hint;
  }
}

TEST_F(GridHintTest, APlainClickSelectsTheRowAndShowsNoHint) {
  Bind(RecordTable());
  HideHint();
  ClickCell(1, 3);
  EXPECT_EQ(Grid->Row(), 3);
  EXPECT_FALSE(QToolTip::isVisible());
}

TEST_F(GridHintTest, OnTheHeaderTheHintTextHookAnswers) {
  // Row 0 stands for the header here; returning false declines, and the grid then uses its own
  // text.
  Grid->OnHintText = [](const ResultTable&, int column, int row, QString& text) {
    if (row != 0) return false;
    text = QStringLiteral("Полный заголовок %1").arg(column);
    return true;
  };
  Bind(RecordTable());
  ClickHeader(1, Qt::RightButton);
  EXPECT_EQ(QToolTip::text(), QStringLiteral("Полный заголовок 1"));
  HideHint();
  ClickHeader(2, Qt::LeftButton, Qt::ControlModifier);
  EXPECT_EQ(QToolTip::text(), QStringLiteral("Полный заголовок 2"));
  // -1 is the sort column while nothing is sorted, so the header click only showed the hint.
  EXPECT_EQ(Grid->SortColumn(), -1) << "a Ctrl-click on a header does not sort";
  // Data cells fall back to their own text when the hook declines.
  ClickCell(1, 1, Qt::RightButton);
  EXPECT_EQ(QToolTip::text(), QStringLiteral("АСПИРИН"));
}

TEST_F(GridHintTest, WithoutAHintHookTheHeaderShowsItsTitle) {
  // Only OnValueText is set: it renames the header to "ТРН", and with no hint hook the header's
  // hint shows that title.
  Grid->OnValueText = [](const ResultTable&, int, int row, QString& text) {
    if (row != 0) return false;
    text = QStringLiteral("ТРН");
    return true;
  };
  Bind(RecordTable());
  ClickHeader(1, Qt::MiddleButton);
  EXPECT_EQ(QToolTip::text(), QStringLiteral("ТРН"));
}

TEST_F(GridHintTest, TheHintDisappearsAfterFourSeconds) {
  Bind(RecordTable());
  QElapsedTimer clock;
  clock.start();
  ClickCell(1, 1, Qt::RightButton);
  ASSERT_TRUE(QToolTip::isVisible());
  // The 15 s limit only leaves room past the four seconds; the lower bound below checks the hint
  // was not hidden early.
  EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 15000));
  // The tool tip's timer is a coarse one, which may fire up to 5 % early.
  EXPECT_GE(clock.elapsed(), 3800);
}

TEST_F(GridHintTest, HoveringShowsTheTitleOfATruncatedHeaderUnlessTurnedOff) {
  Bind(RecordTable());
  // Column 1 is cut to 12 pixels so "TradeNmR" cannot fit, while column 0 is widened to 200 so its
  // title is whole; only the cut title should give a hint.
  Grid->horizontalHeader()->resizeSection(0, 200);
  Grid->horizontalHeader()->resizeSection(1, 12);
  const struct {
    bool NotShown;
    int Column;
    bool Expected;
  } cases[] = {{false, 1, true}, {true, 1, false}, {false, 0, false}, {true, 0, false}};
  for (const auto& c : cases) {
    HideHint();
    Grid->FieldTitleTruncatedNotShownAsHint = c.NotShown;
    QWidget* viewport = Grid->horizontalHeader()->viewport();
    // Four pixels inside the section's left edge and below the header's top, so the point is on
    // that column's title.
    const QPoint at(Grid->horizontalHeader()->sectionViewportPosition(c.Column) + 4, 4);
    // A ToolTip help event is what the header gets when the pointer rests on it; sending it
    // directly skips the hover delay.
    QHelpEvent hover(QEvent::ToolTip, at, viewport->mapToGlobal(at));
    QApplication::sendEvent(viewport, &hover);
    EXPECT_EQ(QToolTip::isVisible(), c.Expected) << "column " << c.Column << (c.NotShown ? ", hints off" : "");
    if (c.Expected) {
      EXPECT_EQ(QToolTip::text(), QStringLiteral("TradeNmR"));
    }
  }
}

using GridKeyTest = GridFixture;

TEST_F(GridKeyTest, TypedCharactersSearchTheRowsIncrementally) {
  // The input interval is application-wide, so it is saved here and put back at the end for the
  // tests that follow.
  const int interval = QApplication::keyboardInputInterval();
  Bind(RecordTable());
  Grid->setFocus();
  const struct {
    int From;
    const char* Typed;
    int Found;
  } cases[] = {
      {2, "АН", 3},        // the first text column, the number column being digits
      {2, "АС", 1},        // a longer text goes on from the row found, wrapping
      {1, "ге", 2},        // any letter case
      {1, "ГЕПАРИНЫ", 2},  // no match for the longer text: the row stays
      {3, "Я", 3},
  };
  for (const auto& c : cases) {
    Grid->SetRow(c.From);
    const QString typed = QString::fromUtf8(c.Typed);
    // The first key after a pause starts a new search, quick ones go on with it.
    QApplication::setKeyboardInputInterval(0);
    Type(Grid.get(), typed.left(1));
    QApplication::setKeyboardInputInterval(60000);
    Type(Grid.get(), typed.mid(1));
    EXPECT_EQ(Grid->Row(), c.Found) << c.Typed;
  }
  QApplication::setKeyboardInputInterval(interval);
}

TEST_F(GridKeyTest, EachNewSearchStartsBelowTheSelectedRowAndSortedColumnsAreSearched) {
  const int interval = QApplication::keyboardInputInterval();
  QApplication::setKeyboardInputInterval(0);  // every key starts a new search
  Bind(RecordTable());
  Grid->setFocus();
  // The new search begins below row 1: row 2 is ГЕПАРИН, row 3 АНАЛЬГИН matches; the next "А"
  // starts below row 3 and wraps to АСПИРИН on row 1.
  Type(Grid.get(), QStringLiteral("А"));
  EXPECT_EQ(Grid->Row(), 3);
  Type(Grid.get(), QStringLiteral("А"));
  EXPECT_EQ(Grid->Row(), 1);
  // After the sort the search follows the rows as shown: "1" finds 10 on row 2, then the next
  // search from below it finds 100 on row 3.
  Grid->SortByColumn(3);  // 2.5, 10, 100
  Type(Grid.get(), QStringLiteral("1"));
  EXPECT_EQ(Grid->Row(), 2);
  Type(Grid.get(), QStringLiteral("1"));
  EXPECT_EQ(Grid->Row(), 3);
  QApplication::setKeyboardInputInterval(interval);
}

TEST_F(GridKeyTest, AnOwnerKeyHandlerTakesTheCharactersInsteadOfTheSearch) {
  QWidget parent;
  // A parent with a key filter shows which keys the grid passes on after its handler has seen
  // them.
  Grid->setParent(&parent);
  KeyRecorder parentKeys;
  parent.installEventFilter(&parentKeys);
  parent.show();
  std::vector<QChar> taken;
  Grid->OnKeyPress = [&](QChar key) { taken.push_back(key); };
  Bind(RecordTable());
  Grid->setFocus();
  Type(Grid.get(), QStringLiteral("Г"));
  // The typed Г goes to the handler alone, so no search moves the selection from row 1.
  EXPECT_EQ(Grid->Row(), 1);
  QTest::keyClick(Grid.get(), Qt::Key_Return);
  QTest::keyClick(Grid.get(), Qt::Key_Escape);
  // The handler gets Return as '\r' and Escape as 0x1b, besides the typed letter.
  EXPECT_EQ(taken, (std::vector<QChar>{QChar(0x0413), QChar('\r'), QChar(0x1b)}));
  EXPECT_EQ(parentKeys.Keys, (std::vector<int>{Qt::Key_Return, Qt::Key_Escape})) << "Enter and Esc go on";
  QTest::keyClick(Grid.get(), Qt::Key_Down);
  EXPECT_EQ(Grid->Row(), 2) << "the arrows still move the selection";
  // The parent is a local widget and would delete its children when it goes out of scope, while
  // Grid's unique_ptr also owns the grid; unparenting first leaves one owner.
  Grid->setParent(nullptr);
}

using GridMouseTest = GridFixture;

TEST_F(GridMouseTest, ADoubleClickOnTheCellsIsReported) {
  Bind(RecordTable());
  QSignalSpy doubleClicks(Grid.get(), &TSQLTableToGrid::DblClick);
  // The double click also selects the row under the pointer.
  QTest::mouseDClick(Grid->viewport(), Qt::LeftButton, {}, CellCentre(1, 2));
  EXPECT_EQ(doubleClicks.count(), 1);
  EXPECT_EQ(Grid->Row(), 2);
}

TEST_F(GridMouseTest, AClickBelowTheLastRowKeepsTheSelection) {
  Bind(RecordTable());
  Grid->SetRow(2);
  // Five pixels above the viewport's bottom, in the 240-pixel-high grid, lies below the three
  // rows.
  QTest::mouseClick(Grid->viewport(), Qt::LeftButton, {}, QPoint(20, Grid->viewport()->height() - 5));
  EXPECT_EQ(Grid->Row(), 2);
  // The selection model counts rows from 0, so its row 1 is the grid's row 2.
  EXPECT_TRUE(Grid->selectionModel()->isRowSelected(1, {}));
}

using GridPaintTest = GridFixture;

TEST_F(GridPaintTest, TheBackgroundHookColoursEachCellAndSeesTheSelectedRow) {
  std::vector<std::tuple<int, int, bool>> asked;
  const TSQLTableToGrid* sender = nullptr;
  Grid->OnDrawCellBackground = [&](const TSQLTableToGrid& grid, int column, int row, bool selected, QColor& color) {
    sender = &grid;
    asked.emplace_back(column, row, selected);
    // Returning without a colour leaves the default: here the highlight for the selected row's
    // column 2.
    if (column == 2 && selected) return;  // the plain highlight
    if (grid.RowMeaning(row) == 1)
      color = selected ? QColor(200, 100, 200) : QColor(250, 150, 250);
    else if (column == 1)
      color = selected ? QColor(255, 225, 155) : QColor(255, 240, 205);
    else if (selected)
      color = QColor(192, 192, 192);
    else if (row % 2 == 0)
      color = QColor(240, 240, 240);
  };
  // Row 2, ГЕПАРИН, has Nark "1", so its cells get the pink of meaning 1 whatever the column.
  Grid->OnRowMeaning = [](const ResultTable& table, int row) { return table.GetString(row, "Nark") == "1" ? 1 : 0; };
  Bind(RecordTable());
  Grid->SetRow(3);
  Grid->Resize();
  // The viewport's own picture uses the same coordinates as visualRect, which PaintedColour relies
  // on.
  const QImage picture = Grid->viewport()->grab().toImage();
  SavePicture("coloured");

  EXPECT_EQ(sender, Grid.get());
  const QColor base = Grid->palette().color(QPalette::Base);
  const QColor highlight = Grid->palette().color(QPalette::Active, QPalette::Highlight);
  // Traced: row 1, column 3 is odd, unselected and not column 1, so the hook sets nothing and the
  // base colour shows.
  const struct {
    int Column, Row;
    QColor Expected;
  } cases[] = {
      {0, 1, base},                   {1, 1, QColor(255, 240, 205)}, {3, 1, base},
      {0, 2, QColor(250, 150, 250)},  {1, 2, QColor(250, 150, 250)}, {2, 2, QColor(250, 150, 250)},
      {0, 3, QColor(192, 192, 192)},  {1, 3, QColor(255, 225, 155)}, {2, 3, highlight},
  };
  for (const auto& c : cases)
    EXPECT_EQ(PaintedColour(picture, c.Column, c.Row), c.Expected) << c.Column << ", " << c.Row;
  for (const auto& [column, row, selected] : asked) {
    // The hook is asked about data rows 1 to 3 only, and calls it selected just on row 3.
    EXPECT_TRUE(row >= 1 && row <= 3);
    EXPECT_EQ(selected, row == 3) << column << ", " << row;
  }
}

// A table with no rows still gets one painted row, numbered 1 and marked selected, and the hook
// colours it.
TEST_F(GridPaintTest, AnEmptyTablesRowIsPaintedAndAskedAboutToo) {
  std::vector<std::tuple<int, int, bool>> asked;
  Grid->OnDrawCellBackground = [&](const TSQLTableToGrid&, int column, int row, bool selected, QColor& color) {
    asked.emplace_back(column, row, selected);
    color = QColor(10, 20, 30);
  };
  Bind(MakeTable({"id", "name"}, {}));
  Grid->Resize();
  const QImage picture = Grid->viewport()->grab().toImage();
  EXPECT_EQ(PaintedColour(picture, 1, 1), QColor(10, 20, 30));
  ASSERT_FALSE(asked.empty());
  for (const auto& [column, row, selected] : asked) {
    EXPECT_EQ(row, 1);
    EXPECT_TRUE(selected);
  }
}

TEST_F(GridPaintTest, BooleanColumnsShowACheckBoxTickedWhenTheCellReadsTrue) {
  auto table = MakeTable({"name", "flag"}, {{"да", "1"}, {"нет", "0"}, {"пусто", std::nullopt}, {"слово", "true"}});
  table->SetFieldType("flag", ColumnType::Boolean, 4);
  Bind(std::move(table));
  Grid->Resize(300);
  // Selecting row 4 keeps the highlight off rows 1 to 3, so dark pixels there come from the tick
  // alone.
  Grid->SetRow(4);
  SavePicture("checkboxes");
  const QImage picture = Grid->viewport()->grab().toImage();
  // The tick: dark pixels around the middle of the cell.
  auto dark = [&](int row) {
    const QPoint middle = Grid->visualRect(Grid->Model()->index(row - 1, 1)).center();
    int count = 0;
    // A 9 by 9 square of 81 pixels around the cell's centre; lightness under 100 counts as dark.
    for (int dx = -4; dx <= 4; ++dx)
      for (int dy = -4; dy <= 4; ++dy)
        if (picture.pixelColor((middle + QPoint(dx, dy)) * picture.devicePixelRatio()).lightness() < 100) ++count;
    return count;
  };
  // More than five dark pixels is taken as a tick, while "0" and a null cell show none.
  EXPECT_GT(dark(1), 5);
  EXPECT_EQ(dark(2), 0);
  EXPECT_EQ(dark(3), 0);
  // CellText takes the column first, then the row from 1: the flag of row 1 still reads "1".
  EXPECT_EQ(Grid->CellText(1, 1), QStringLiteral("1")) << "hints and searches still see the text";
}

}  // namespace

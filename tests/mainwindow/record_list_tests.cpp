// The record list against the real server: the query of the organisation's
// period, the colours of its rows, the header captions, the selection after
// a reload, the counter and buttons, the search and a failed query.

#include <gtest/gtest.h>

#include <QAbstractSlider>
#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QPointer>

#include "AnimationEngine.h"
#include "GrayOut.h"
#include "ListPainting.h"
#include "MainModes.h"
#include "MainWindowFixture.h"
#include "RecordList.h"
#include "ResultTable.h"
#include "SortOrder.h"
#include "TDrawGrid.h"
#include "TSQLTableModel.h"
#include "TSideMenu.h"
#include "TListPage.h"
#include "TPngSpeedButton.h"
#include "TRzEdit.h"
#include "TRzPanel.h"
#include "TextArrival.h"

namespace {

constexpr int kMonth = 3;
constexpr int kYear = 2024;

// The painted colour of a cell, read from a picture of the grid.
QColor CellColor(TDrawGrid* grid, int column, int row) {
  const QImage picture = grid->viewport()->grab().toImage();
  const QRect cell = grid->visualRect(grid->model()->index(row - 1, column));
  return picture.pixelColor(cell.left() + 1, cell.top() + 1);
}

}  // namespace

class RecordListTest : public MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    if (HasFatalFailure()) return;
    StorePeriod(kMonth, kYear);
  }

  TDrawGrid* Grid() const { return Main->tsList->dgList; }

  // IDs of the grid's data rows, top to bottom.
  std::vector<std::string> ShownIDs() const {
    std::vector<std::string> ids;
    for (int row = 1; row <= ListTable->RowCount(); ++row) ids.push_back(Grid()->CellText(0, row).toStdString());
    return ids;
  }
};

TEST_F(RecordListTest, ListsTheOrganisationsRecordsOfThePeriodInRecordOrder) {
  const TID first = AddRecord({"АСПИРИН"}, kMonth, kYear);
  AddRecord({"ДРУГОЙ МЕСЯЦ"}, kMonth + 1, kYear);
  AddRecord({"ДРУГОЙ ГОД"}, kMonth, kYear - 1);
  const TID second = AddRecord({"БЕТАЛОК"}, kMonth, kYear);
  CreateMainWindow();

  EXPECT_EQ(ShownIDs(), (std::vector<std::string>{std::to_string(first), std::to_string(second)}));
  EXPECT_EQ(Main->lblCountInfo->text(), QStringLiteral("Кол-во записей: 2"));
  EXPECT_TRUE(Find("btnEdit")->isEnabled());
  EXPECT_TRUE(Find("btnDel")->isEnabled());
  // The first load selects the last row.
  EXPECT_EQ(Grid()->Row(), 2);
  // Prices and the markup with two decimals, the quantity as it is.
  EXPECT_EQ(Grid()->CellText(lcMnfPrice, 1), QStringLiteral("100,00"));
  EXPECT_EQ(Grid()->CellText(lcMarkup, 1), QStringLiteral("10,00"));
  EXPECT_EQ(Grid()->CellText(lcQuantity, 1), QStringLiteral("5"));
}

TEST_F(RecordListTest, HeaderCaptionsOfTheListAndThePickLists) {
  AddRecord({"АСПИРИН"}, kMonth, kYear);
  CreateMainWindow();
  const QStringList expected = {QStringLiteral("№"), QStringLiteral("ТРН"), QStringLiteral("МНН"),
                                QStringLiteral("Дозировка"), QStringLiteral("Серия"),
                                QStringLiteral("Цена производственная без НДС"),
                                QStringLiteral("Цена организации без НДС"), QStringLiteral("Кол-во упаковок"),
                                QStringLiteral("Оптовая наценка"), QStringLiteral("Контракт от"),
                                QStringLiteral("Наркотик")};
  for (int column = 0; column < expected.size(); ++column)
    EXPECT_EQ(Grid()->CellText(column, 0), expected[column]) << column;

  // The pick-list's tables are told apart by their column count.
  struct Case {
    int Columns;
    int Column;
    const char* Caption;
  };
  for (const Case& c : {Case{3, 2, "Полное наименование"}, Case{4, 1, "ИНН"}, Case{10, 9, "Штрих код"},
                        Case{10, 0, "№РЗН"}}) {
    ResultTable lookup(std::vector<std::string>(static_cast<size_t>(c.Columns), "f"), {});
    QString text;
    EXPECT_TRUE(GetGridHeaderText(lookup, c.Column, 0, text));
    EXPECT_EQ(text, QString::fromUtf8(c.Caption)) << c.Columns;
  }
  // The same captions are the headers' hints (a Ctrl-click shows them in full).
  EXPECT_EQ(Grid()->Model()->HintText(lcPrcPrice, 0), QStringLiteral("Цена организации без НДС"));
  EXPECT_TRUE(Grid()->FieldTitleTruncatedNotShownAsHint);

  QString text = QStringLiteral("unchanged");
  EXPECT_FALSE(GetGridHeaderText(*ListTable, 1, 1, text));
  EXPECT_EQ(text, QStringLiteral("unchanged"));
}

TEST_F(RecordListTest, RowsAreColouredByWhatTheyMean) {
  // Rows 1..6 in record order; row 6 ends selected.
  AddRecord({"ПРЕВЫШЕНИЕ", false, 49.99, 59.74}, kMonth, kYear);      // markup 19.5 over 19
  AddRecord({"НАРКОТИК", true, 100, 125}, kMonth, kYear);             // 25 within the narcotic 30
  AddRecord({"СКИДКА", false, 100, 90}, kMonth, kYear);               // negative markup
  AddRecord({"БЕЗ ЦЕНЫ", false, 0, 10}, kMonth, kYear);                // no markup to compute
  AddRecord({"ОБЫЧНЫЙ", false, 100, 110}, kMonth, kYear);
  AddRecord({"НАРКОТИК СВЕРХ", true, 100, 131}, kMonth, kYear);       // over the narcotic 30
  CreateMainWindow();
  ShowMainWindow();
  ASSERT_EQ(ListTable->RowCount(), 6);

  const QColor white = Grid()->palette().color(QPalette::Base);
  const QColor red(200, 100, 100), green(170, 240, 170), blue(225, 235, 255), violet(250, 150, 250),
      cream(255, 240, 205), even(240, 240, 240);
  struct Case {
    int Row;
    int Column;
    QColor Color;
  };
  const Case cases[] = {
      {1, lcID, red},        {1, lcTradeName, red},   {1, lcMarkup, red},
      {2, lcID, violet},     {2, lcTradeName, violet}, {2, lcMarkup, green},
      {3, lcID, white},      {3, lcTradeName, cream}, {3, lcMarkup, blue},
      {4, lcID, even},       {4, lcTradeName, cream}, {4, lcMarkup, green},
      {5, lcSeries, white}, {5, lcTradeName, cream}, {5, lcMarkup, green},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CellColor(Grid(), c.Column, c.Row), c.Color) << "row " << c.Row << ", column " << c.Column;

  // The selected row: over the limit in every cell.
  ASSERT_EQ(Grid()->Row(), 6);
  for (int column : {lcID, lcTradeName, lcMarkup}) EXPECT_EQ(CellColor(Grid(), column, 6), QColor(200, 50, 50));
  // Selected rows of the other kinds.
  const Case selected[] = {{2, lcTradeName, QColor(200, 100, 200)}, {2, lcMarkup, QColor(120, 190, 120)},
                           {3, lcMarkup, QColor(175, 185, 205)},    {3, lcTradeName, QColor(255, 225, 155)},
                           {5, lcID, QColor(192, 192, 192)}};
  for (const Case& c : selected) {
    Grid()->SetRow(c.Row);
    EXPECT_EQ(CellColor(Grid(), c.Column, c.Row), c.Color) << "selected row " << c.Row << ", column " << c.Column;
  }
}

TEST(ListRowMeaningTest, CellsThatAreNoWholeNumberReadAsZero) {
  struct Case {
    const char* Name;
    std::optional<std::string> MnfPrice;
    std::optional<std::string> Markup;
    const char* Narcotic;
    int Meaning;
  };
  const Case cases[] = {
      {"plain", "100", "10.00", "0", 0},
      {"over the limit", "49.99", "19.5", "0", rmOverLimit},
      {"negative", "100", "-5", "0", rmNegativeMarkup},
      {"narcotic within", "100", "25", "1", rmNarcotic},
      {"narcotic over", "100", "31", "1", rmNarcotic | rmOverLimit},
      {"empty markup", "100", "", "0", rmEmptyMarkup},
      {"missing markup", "100", std::nullopt, "0", rmEmptyMarkup},
      // A number followed by other characters is no number: the row is not
      // judged by the digits in front.
      {"trailing letters", "100", "45abc", "0", rmEmptyMarkup},
      {"not a number", "100", "nan", "0", rmEmptyMarkup},
      {"infinite", "100", "inf", "0", rmEmptyMarkup},
  };
  for (const Case& c : cases) {
    std::vector<std::optional<std::string>> row(11, std::string("x"));
    row[lcMnfPrice] = c.MnfPrice;
    row[lcMarkup] = c.Markup;
    row[lcNarcotic] = std::string(c.Narcotic);
    const ResultTable table(std::vector<std::string>(11, "f"), {row});
    EXPECT_EQ(ListRowMeaning(table, 1), c.Meaning) << c.Name;
  }
}

TEST_F(RecordListTest, ReloadSelectsTheLastRowAfterAnAddAndKeepsTheRowOtherwise) {
  for (const char* name : {"А", "Б", "В", "Г"}) AddRecord({name}, kMonth, kYear);
  CreateMainWindow();
  ASSERT_EQ(Grid()->Row(), 4);

  // An edit (or any other action) keeps the row number.
  CurrentMode = 1;
  Grid()->SetRow(2);
  AddRecord({"Д"}, kMonth, kYear);
  ASSERT_TRUE(LoadRecordList());
  EXPECT_EQ(Grid()->Row(), 2);

  // After an add the new last row is chosen.
  CurrentMode = 0;
  AddRecord({"Е"}, kMonth, kYear);
  ASSERT_TRUE(LoadRecordList());
  EXPECT_EQ(Grid()->Row(), 6);

  // A row beyond a shorter list becomes its last row.
  CurrentMode = 2;
  Grid()->SetRow(6);
  Main->tsSetting->cbbCurrentMonth->setCurrentIndex(kMonth);  // the month with one record
  ASSERT_TRUE(LoadRecordList());
  EXPECT_EQ(Grid()->Row(), 1);
}

TEST_F(RecordListTest, EmptyListShowsOneEmptyRowZeroAndDisabledButtons) {
  AddRecord({"ДРУГОЙ МЕСЯЦ"}, kMonth + 1, kYear);
  CreateMainWindow();
  ShowMainWindow();

  EXPECT_EQ(ListTable->RowCount(), 0);
  EXPECT_EQ(Grid()->RowCount(), 2);
  EXPECT_EQ(Grid()->Row(), 1);
  EXPECT_EQ(Main->lblCountInfo->text(), QStringLiteral("Кол-во записей: 0"));
  EXPECT_FALSE(Find("btnEdit")->isEnabled());
  EXPECT_FALSE(Find("btnDel")->isEnabled());
  // Without rows the column names give the widths: the narcotic column shows.
  EXPECT_GT(Grid()->horizontalHeader()->sectionSize(lcNarcotic), 0);

  Main->tsSetting->cbbCurrentMonth->setCurrentIndex(kMonth);
  ASSERT_TRUE(LoadRecordList());
  EXPECT_EQ(Grid()->horizontalHeader()->sectionSize(lcNarcotic), 0);
  EXPECT_EQ(Main->lblCountInfo->text(), QStringLiteral("Кол-во записей: 1"));
}

TEST_F(RecordListTest, FailedQueryKeepsTheRowsAndSaysTheServerDoesNotAnswer) {
  AddRecord({"АСПИРИН"}, kMonth, kYear);
  CreateMainWindow();
  ASSERT_EQ(ListTable->RowCount(), 1);
  Server.Stop();

  EXPECT_FALSE(LoadRecordList());

  ASSERT_EQ(Showings.size(), 1u);
  EXPECT_EQ(Showings[0].Caption, QStringLiteral("Ошибка!"));
  EXPECT_EQ(Showings[0].Text, QString::fromStdString(GetServerNotAnsweringText()));
  EXPECT_EQ(ListTable->RowCount(), 1);
  EXPECT_EQ(Grid()->CellText(lcTradeName, 1), QStringLiteral("АСПИРИН"));
  EXPECT_EQ(Main->lblCountInfo->text(), QStringLiteral("Кол-во записей: 1"));
}

class RecordSearchTest : public RecordListTest {
 protected:
  void SetUp() override {
    RecordListTest::SetUp();
    if (HasFatalFailure()) return;
    // Rows 1..5 in record order.
    IDs = {AddRecord({"ПАРАЦЕТАМОЛ", false, 100, 110, "П100"}, kMonth, kYear),
           AddRecord({"АСПИРИН КАРДИО", false, 100, 110, "К77"}, kMonth, kYear),
           AddRecord({"АСПИРИН", false, 100, 110, "X12Y"}, kMonth, kYear),
           AddRecord({"БЕТАЛОК 5 МГ", false, 100, 110, "Б1"}, kMonth, kYear),
           AddRecord({"ЦИТРАМОН", false, 100, 110, "Ц9"}, kMonth, kYear)};
    OtherPeriodID = AddRecord({"АСПИРИН ДРУГОЙ"}, kMonth + 1, kYear);
    CreateMainWindow();
    ASSERT_EQ(ListTable->RowCount(), 5);
    Grid()->SetRow(1);
  }

  std::vector<TID> IDs;
  TID OtherPeriodID = 0;
};

TEST_F(RecordSearchTest, FindsByNumberByNamePrefixAndByNameWithSeries) {
  struct Case {
    QString Text;
    int Row;  // the row selected afterwards; the search starts at row 1
  };
  const Case cases[] = {
      {QString::number(IDs[3]), 4},
      {QStringLiteral(" %1 ").arg(IDs[4]), 5},
      // A number of another period is not searched there: the selection stays.
      {QString::number(OtherPeriodID), 1},
      // The alphabetically first trade name that begins with the text.
      {QStringLiteral("АСП"), 3},
      {QStringLiteral("АСПИРИН К"), 2},
      {QStringLiteral("асп"), 3},
      // The series after "+" is searched inside the record's series.
      {QStringLiteral("АСП+12"), 3},
      {QStringLiteral("АСП+77"), 2},
      {QStringLiteral("АСП+99"), 1},
      // Digits with letters are a trade name, not a failed number.
      {QStringLiteral("БЕТАЛОК 5"), 4},
      {QStringLiteral("5 МГ"), 1},
      // Blank texts and a blank name find nothing.
      {QStringLiteral("   "), 1},
      {QStringLiteral(" +12"), 1},
      {QStringLiteral("ЯЯЯ"), 1},
  };
  for (const Case& c : cases) {
    Grid()->SetRow(1);
    SearchRecord(c.Text);
    EXPECT_EQ(Grid()->Row(), c.Row) << c.Text.toStdString();
  }
}

TEST_F(RecordListTest, TheListAndSearchQueriesToTheCharacter) {
  CreateMainWindow();
  const std::string select =
      "select r.id, ls.TradeNmR, ls.InnR, ls.DosageR, r.Series, r.MnfPrice, r.PrcPrice, r.TotDrugQn, "
      "round(((r.PrcPrice / r.MnfPrice - 1) * 100), 2) as OptNac, r.RekvDate, ls.Nark "
      "FROM Recs r inner join RZLS ls on r.DrugID = ls.DrugID";
  // Values are inlined in the framework's parameter form, texts quoted.
  const std::string period =
      "r.mo = :(" + std::to_string(MOID) + "): AND r.Month = :(3): AND r.Year = :('2024'):";

  EXPECT_EQ(RecordListSQL(), select + " WHERE " + period + " ORDER BY r.id ASC");

  struct Case {
    QString Text;
    std::string Sql;
  };
  // The number search runs against the list's direction.
  const Case cases[] = {
      {QStringLiteral("12"), "select id from recs r  WHERE " + period + " AND id = :(12): ORDER BY r.id DESC"},
      {QStringLiteral("асп"), select + " WHERE " + period + " AND ls.TradeNmR LIKE :('АСП%'): ORDER BY ls.TradeNmR"},
      {QStringLiteral("АСП К+12"), select + " WHERE " + period +
                                      " AND ls.TradeNmR LIKE :('АСП К%'): AND r.Series LIKE :('%12%'): ORDER BY ls.TradeNmR"},
      {QStringLiteral("АСП+ "), select + " WHERE " + period + " AND ls.TradeNmR LIKE :('АСП%'): ORDER BY ls.TradeNmR"},
      {QStringLiteral("Д'АР"), select + " WHERE " + period + " AND ls.TradeNmR LIKE :('Д''АР%'): ORDER BY ls.TradeNmR"},
      {QStringLiteral("  "), ""},
      {QStringLiteral(" +12"), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(SearchRecordSQL(c.Text), c.Sql) << c.Text.toStdString();

  // After a pick of descending order, the list follows it and the number
  // search turns ascending.
  OrderByClause = " ORDER BY r.id DESC";
  EXPECT_EQ(RecordListSQL(), select + " WHERE " + period + " ORDER BY r.id DESC");
  EXPECT_EQ(SearchRecordSQL(QStringLiteral("7")),
            "select id from recs r  WHERE " + period + " AND id = :(7): ORDER BY r.id ASC");
}

TEST_F(RecordSearchTest, TypingInTheListOpensTheSearchBoxAndEscClosesIt) {
  ShowMainWindow();
  Grid()->setFocus();
  TRzPanel* panel = Main->tsList->pnlSearch;
  const int resting = SearchPanelRestingTop();
  ASSERT_EQ(panel->y(), resting);

  TypeText(Grid(), QStringLiteral("А"));
  TRzEdit* search = Main->tsList->edtSearch;
  EXPECT_TRUE(search->hasFocus());
  EXPECT_EQ(search->text(), QStringLiteral("А"));
  QTRY_COMPARE(panel->y(), resting - panel->height());

  TypeText(search, QStringLiteral("СП"));
  EXPECT_EQ(Grid()->Row(), 3);
  TypeText(search, QStringLiteral("+77"));
  EXPECT_EQ(Grid()->Row(), 2);

  // Typing while the side menu is out sends the menu back.
  ToggleMenu();
  QTRY_COMPARE(Main->pnlMenu->x(), MenuOpenLeft());
  TypeText(search, QStringLiteral("7"));
  QTRY_COMPARE(Main->pnlMenu->x(), MenuParkedLeft());

  QTest::keyClick(search, Qt::Key_Escape);
  EXPECT_TRUE(Grid()->hasFocus());
  QTRY_COMPARE(panel->y(), resting);
  EXPECT_EQ(Grid()->Row(), 2);
}

TEST_F(RecordSearchTest, TheFirstLetterTypedOnTheListOpensTheSearchInUpperCase) {
  ShowMainWindow();
  TRzPanel* panel = Main->tsList->pnlSearch;
  TRzEdit* search = Main->tsList->edtSearch;
  const int resting = SearchPanelRestingTop();
  const std::pair<QString, QString> typed[] = {{QStringLiteral("а"), QStringLiteral("А")},
                                               {QStringLiteral("ё"), QStringLiteral("Ё")},
                                               {QStringLiteral("щ"), QStringLiteral("Щ")},
                                               {QStringLiteral("b"), QStringLiteral("B")},
                                               {QStringLiteral("Ж"), QStringLiteral("Ж")},
                                               {QStringLiteral("7"), QStringLiteral("7")}};
  for (const auto& [key, shown] : typed) {
    SCOPED_TRACE(key.toStdString());
    Grid()->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->y() == resting; }));
    TypeText(Grid(), key);
    EXPECT_TRUE(search->hasFocus());
    EXPECT_EQ(search->text(), shown);
    EXPECT_EQ(search->cursorPosition(), 1);
    QTest::keyClick(search, Qt::Key_Escape);
  }
}

namespace {

// Each key goes where the window system sends it: into the main window, to
// its control that has the focus (also while another window is the active
// one, as an X server without a window manager sends keys to the window
// under the pointer). The release goes to the control that has the focus
// after the press.
void KeyToFocus(QWidget* window, Qt::Key key, const QString& text = QString()) {
  QPointer<QWidget> pressed = window->focusWidget();
  ASSERT_NE(pressed, nullptr) << "key " << key;
  QTest::sendKeyEvent(QTest::Press, pressed, key, text, Qt::NoModifier);
  QWidget* released = window->focusWidget() ? window->focusWidget() : pressed.data();
  if (released) QTest::sendKeyEvent(QTest::Release, released, key, text, Qt::NoModifier);
}

void TypeToFocus(QWidget* window, const QString& text) {
  for (const QChar c : text) KeyToFocus(window, Qt::Key_unknown, QString(c));
}

}  // namespace

TEST_F(RecordSearchTest, AfterASearchEnterAndEscTheKeysBelongToTheListAgain) {
  ShowMainWindow();
  TRzPanel* panel = Main->tsList->pnlSearch;
  const int resting = SearchPanelRestingTop();
  struct Case {
    QString Typed;
    int Row;  // the row the search selects
  };
  const Case cases[] = {{QString::number(IDs[3]), 4}, {QStringLiteral("БЕТ"), 4}, {QStringLiteral("асп"), 3}};
  // The main window active, then another window active: no focus event
  // reaches the main window's controls then.
  QWidget other;
  for (const bool active : {true, false}) {
    SCOPED_TRACE(active ? "main window active" : "another window active");
    if (!active) {
      other.show();
      other.activateWindow();
      ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    }
    Grid()->setFocus();
    for (const Case& c : cases) {
      SCOPED_TRACE(c.Typed.toStdString());
      ASSERT_TRUE(QTest::qWaitFor([&] { return panel->y() == resting && !IsAnimating(panel); }));
      Grid()->SetRow(1);
      ASSERT_EQ(Main->focusWidget(), Grid());
      TypeToFocus(Main.get(), c.Typed);
      ASSERT_EQ(Grid()->Row(), c.Row);
      KeyToFocus(Main.get(), Qt::Key_Return, QStringLiteral("\r"));
      ASSERT_EQ(Main->pcMain->currentWidget(), static_cast<QWidget*>(Main->tsDataLS));
      KeyToFocus(Main.get(), Qt::Key_Escape, QStringLiteral("\x1b"));

      EXPECT_EQ(Main->pcMain->currentWidget(), static_cast<QWidget*>(Main->tsList));
      EXPECT_EQ(Main->focusWidget(), static_cast<QWidget*>(Grid()));
      // The panel rests out of sight once every slide has ended.
      EXPECT_TRUE(QTest::qWaitFor([&] { return !IsAnimating(panel); }));
      EXPECT_EQ(panel->y(), resting);
      KeyToFocus(Main.get(), Qt::Key_Down);
      EXPECT_EQ(Grid()->Row(), c.Row + 1);
      KeyToFocus(Main.get(), Qt::Key_Up);
      EXPECT_EQ(Grid()->Row(), c.Row);
    }

    // Delete asks at the first press.
    Showings.clear();
    KeyToFocus(Main.get(), Qt::Key_Delete, QStringLiteral("\x7f"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !Message->isVisible() && !GrayOutForms; }));
    ASSERT_EQ(Showings.size(), 1u);
    EXPECT_EQ(Showings[0].Caption, QStringLiteral("Удаление записи"));
  }
}

// Text that arrives in the search box at once searches as typing it does:
// the list moves to the record the box names, and Enter opens that record.
// Each way searches once; a key that gives several characters searches at
// its release, as every typed key does.
TEST_F(RecordSearchTest, ArrivingTextSearchesAsTypingItDoes) {
  ShowMainWindow();
  TRzPanel* panel = Main->tsList->pnlSearch;
  TRzEdit* search = Main->tsList->edtSearch;
  const int resting = SearchPanelRestingTop();
  const QString names[] = {QStringLiteral("ПАРАЦЕТАМОЛ"), QStringLiteral("АСПИРИН КАРДИО"),
                           QStringLiteral("АСПИРИН"), QStringLiteral("БЕТАЛОК 5 МГ"), QStringLiteral("ЦИТРАМОН")};
  struct Case {
    QString Typed;  // typed on the list, then one Backspace
    QString Arriving;
    QString Shown;  // the box's text then
    int Row;        // the row selected then; Enter opens its record
  };
  // The records of the new database have one-digit numbers, so one
  // Backspace leaves the leading zero.
  ASSERT_LT(IDs[4], 10);
  const Case cases[] = {
      // A number with one digit replaced (the leading zero keeps the box a
      // number); the number box drops what is not a digit.
      {"0" + QString::number(IDs[4]), "x" + QString::number(IDs[3]) + " ", "0" + QString::number(IDs[3]), 4},
      // A name completed; the name box raises lower case and drops Latin
      // letters and ";".
      {QStringLiteral("АСП"), QStringLiteral("пирин к;x"), QStringLiteral("АСПИРИН К"), 2},
      {QStringLiteral("Ц"), QStringLiteral("бет"), QStringLiteral("БЕТ"), 4},
  };
  for (const TArrival way : kEveryArrival) {
    // Shift+Insert is the list page's Insert key, also while searching (below).
    if (!ArrivalAvailable(way) || way == TArrival::ShiftInsert) continue;
    for (const Case& c : cases) {
      SCOPED_TRACE(ArrivalName(way) + ": " + c.Typed.toStdString() + ", Backspace, " + c.Arriving.toStdString());
      ASSERT_TRUE(QTest::qWaitFor([&] { return panel->y() == resting && !IsAnimating(panel); }));
      Grid()->setFocus();
      Grid()->SetRow(1);
      TypeToFocus(Main.get(), c.Typed);
      KeyToFocus(Main.get(), Qt::Key_Backspace, QStringLiteral("\b"));
      ASSERT_EQ(Main->focusWidget(), static_cast<QWidget*>(search));
      const int rowBefore = Grid()->Row();
      ASSERT_NE(rowBefore, c.Row);

      const int64_t requests = RestClient->RequestCount();
      DeliverText(search, way, c.Arriving);
      EXPECT_EQ(search->text().toStdString(), c.Shown.toStdString());
      // No delay between the text and its search, as between a key and its.
      EXPECT_EQ(Grid()->Row(), c.Row);
      // One search a key release when typed, else one in all.
      const int64_t searches = way == TArrival::Typed ? c.Arriving.size() : 1;
      EXPECT_EQ(RestClient->RequestCount() - requests, searches);

      KeyToFocus(Main.get(), Qt::Key_Return, QStringLiteral("\r"));
      ASSERT_EQ(Main->pcMain->currentWidget(), static_cast<QWidget*>(Main->tsDataLS));
      EXPECT_EQ(Main->tsDataLS->edtDrug->text().toStdString(), names[c.Row - 1].toStdString());
      KeyToFocus(Main.get(), Qt::Key_Escape, QStringLiteral("\x1b"));
      ASSERT_EQ(Main->pcMain->currentWidget(), static_cast<QWidget*>(Main->tsList));
    }
  }

  // A paste while the side menu is out sends the menu back, as a key does.
  ASSERT_TRUE(QTest::qWaitFor([&] { return panel->y() == resting && !IsAnimating(panel); }));
  Grid()->setFocus();
  TypeToFocus(Main.get(), QStringLiteral("Б"));
  ToggleMenu();
  QTRY_COMPARE(Main->pnlMenu->x(), MenuOpenLeft());
  DeliverText(search, TArrival::PasteSlot, QStringLiteral("ЕТ"));
  QTRY_COMPARE(Main->pnlMenu->x(), MenuParkedLeft());

  // Deleting text with the box's context menu searches the text that is
  // left, as Backspace does.
  ASSERT_EQ(search->text().toStdString(), "БЕТ");
  Grid()->SetRow(1);
  search->setSelection(1, 2);
  QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(5, 5), search->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(search, &menuEvent);
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_NE(menu, nullptr);
  QAction* remove = nullptr;
  for (QAction* action : menu->actions())
    if (action->text() == QCoreApplication::translate("QLineEdit", "Delete")) remove = action;
  ASSERT_NE(remove, nullptr);
  remove->trigger();
  menu->close();
  EXPECT_EQ(search->text().toStdString(), "Б");
  EXPECT_EQ(Grid()->Row(), 4);

  // Shift+Insert opens the add page, as Insert does anywhere on the list page.
  KeyToFocus(Main.get(), Qt::Key_Escape, QStringLiteral("\x1b"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return panel->y() == resting && !IsAnimating(panel); }));
  TypeToFocus(Main.get(), QStringLiteral("Ц"));
  ASSERT_EQ(Main->focusWidget(), static_cast<QWidget*>(search));
  QApplication::clipboard()->setText(QStringLiteral("ИТ"));
  QPointer<QWidget> pressed = Main->focusWidget();
  QTest::sendKeyEvent(QTest::Press, pressed, Qt::Key_Insert, QString(), Qt::ShiftModifier);
  QTest::sendKeyEvent(QTest::Release, Main->focusWidget(), Qt::Key_Insert, QString(), Qt::ShiftModifier);
  EXPECT_EQ(CurrentMode, 0);
  EXPECT_EQ(Main->pcMain->currentWidget(), static_cast<QWidget*>(Main->tsDataLS));
}

// Esc in the search box hands the list its keys back, whether or not the
// main window is the active one.
TEST_F(RecordSearchTest, EscInTheSearchBoxHidesThePanelAlsoInAnInactiveWindow) {
  ShowMainWindow();
  QWidget other;
  other.show();
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  TRzPanel* panel = Main->tsList->pnlSearch;
  const int resting = SearchPanelRestingTop();
  Grid()->setFocus();
  Grid()->SetRow(1);
  TypeToFocus(Main.get(), QStringLiteral("БЕТ"));
  ASSERT_EQ(Main->focusWidget(), static_cast<QWidget*>(Main->tsList->edtSearch));
  ASSERT_EQ(Grid()->Row(), 4);
  // Delete edits the search text.
  Showings.clear();
  KeyToFocus(Main.get(), Qt::Key_Backspace, QStringLiteral("\b"));
  KeyToFocus(Main.get(), Qt::Key_Delete, QStringLiteral("\x7f"));
  EXPECT_TRUE(Showings.empty());

  KeyToFocus(Main.get(), Qt::Key_Escape, QStringLiteral("\x1b"));
  EXPECT_EQ(Main->focusWidget(), static_cast<QWidget*>(Grid()));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !IsAnimating(panel); }));
  EXPECT_EQ(panel->y(), resting);
  KeyToFocus(Main.get(), Qt::Key_Down);
  EXPECT_EQ(Grid()->Row(), 5);
}

TEST_F(RecordSearchTest, DoubleClickEditsUnlessTheGridWasScrolledSideways) {
  ShowMainWindow();
  const QRect cell = Grid()->visualRect(Grid()->model()->index(1, lcTradeName));
  auto doubleClick = [&] { QTest::mouseDClick(Grid()->viewport(), Qt::LeftButton, {}, cell.center()); };

  TrackHorizontalScroll(QAbstractSlider::SliderSingleStepAdd);
  CurrentMode = 4;
  doubleClick();
  EXPECT_EQ(CurrentMode, 4);
  EXPECT_EQ(Main->pcMain->currentWidget(), Main->tsList);

  // Dragging the thumb clears the mark.
  TrackHorizontalScroll(QAbstractSlider::SliderMove);
  doubleClick();
  EXPECT_EQ(CurrentMode, 1);
  EXPECT_EQ(Main->pcMain->currentWidget(), Main->tsDataLS);
}

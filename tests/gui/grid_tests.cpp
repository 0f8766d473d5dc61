// The grid binding: rows and selection, cell texts, sorting and column widths.

#include <QThreadPool>
#include <QAbstractItemModel>
#include <QSignalSpy>

#include "FormatSettings.h"
#include "GridFixture.h"

namespace {

using GridBindingTest = GridFixture;

// The header counts as grid row 0, so three records give a grid row count of 4 while the model,
// which holds only data rows, reports 3; Row() is the grid row number, so the first data row is 1,
// which is model row 0, and all six of its cells are selected.
TEST_F(GridBindingTest, ShowsOneGridRowPerTableRowBelowTheHeaderAndSelectsTheFirst) {
  Bind(RecordTable());
  EXPECT_EQ(Grid->RowCount(), 4);
  EXPECT_EQ(Grid->Model()->rowCount(), 3);
  EXPECT_EQ(Grid->Model()->columnCount(), 6);
  EXPECT_EQ(Grid->Row(), 1);
  EXPECT_TRUE(Grid->selectionModel()->isRowSelected(0, {}));
  EXPECT_EQ(Grid->selectionModel()->selectedIndexes().size(), 6) << "the whole row is selected";
}

// An empty table still gets one blank data row (grid count 2, model count 1) so there is a row to
// select; its cells are empty and even the Boolean column gives no check state on it.
TEST_F(GridBindingTest, AnEmptyTableShowsOneEmptySelectedRow) {
  auto table = MakeTable({"id", "TradeNmR", "Nark"}, {});
  table->SetFieldType("Nark", ColumnType::Boolean, 0);
  Bind(std::move(table));
  EXPECT_EQ(Grid->RowCount(), 2);
  EXPECT_EQ(Grid->Model()->rowCount(), 1);
  EXPECT_EQ(Grid->Row(), 1);
  EXPECT_TRUE(Grid->selectionModel()->isRowSelected(0, {}));
  for (int column = 0; column < 3; ++column) {
    EXPECT_EQ(Grid->CellText(column, 1), QString());
    EXPECT_FALSE(Grid->Model()->index(0, column).data(Qt::CheckStateRole).isValid());
  }
}

// SetTable(nullptr) returns false and changes nothing: the bound table, the row count and the
// selected grid row 2 are all as before.
TEST_F(GridBindingTest, WithoutATableTheBindingIsRefusedAndThePreviousOneStays) {
  Bind(RecordTable());
  Grid->SetRow(2);
  ResultTable* bound = Grid->Table();
  EXPECT_FALSE(Grid->SetTable(nullptr));
  EXPECT_EQ(Grid->Table(), bound);
  EXPECT_EQ(Grid->RowCount(), 4);
  EXPECT_EQ(Grid->Row(), 2);
}

// The per-table settings are reset by the second Bind, but the OnValueText hook set before the
// first Bind still answers for the header afterwards.
TEST_F(GridBindingTest, ANewTableDropsTheAlignmentFormatsAndSortOrderButKeepsTheHooks) {
  // The hook answers only for the header (row 0) and returns false for data rows, so their normal
  // text is used.
  Grid->OnValueText = [](const ResultTable&, int, int row, QString& text) {
    if (row != 0) return false;
    text = QStringLiteral("Заголовок");
    return true;
  };
  Bind(RecordTable());
  Grid->SetAlign(2, Qt::AlignRight);
  Grid->SetCustomFormat(2, QStringLiteral("0.00"));
  Grid->SortByColumn(1);
  Grid->SetRow(3);

  Bind(RecordTable());
  EXPECT_EQ(Grid->Model()->Align(2) & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
  // With the custom format gone, the price shows as its stored text with a point, not as a
  // formatted number with a comma.
  EXPECT_EQ(Grid->CellText(2, 1), QStringLiteral("49.99"));
  EXPECT_EQ(Grid->SortColumn(), -1);
  EXPECT_EQ(Grid->Row(), 1);
  EXPECT_EQ(Grid->CellText(0, 0), QStringLiteral("Заголовок"));
}

// SetRow clamps to the data rows 1..3: 0 and -5 give 1; 4 and 100 give 3.
TEST_F(GridBindingTest, SetRowKeepsTheSelectionWithinTheDataRows) {
  Bind(RecordTable());
  const struct {
    int Asked, Selected;
  } cases[] = {{2, 2}, {3, 3}, {0, 1}, {-5, 1}, {4, 3}, {100, 3}};
  for (const auto& c : cases) {
    Grid->SetRow(c.Asked);
    EXPECT_EQ(Grid->Row(), c.Selected) << "asked for row " << c.Asked;
  }
}

// Each Bind must dispose of the previous table's objects: after 50 more binds the child object
// count is unchanged and exactly one model remains.
TEST_F(GridBindingTest, ReplacingTheTableManyTimesLeavesNothingBehind) {
  Bind(RecordTable());
  const auto children = Grid->findChildren<QObject*>().size();
  for (int i = 0; i < 50; ++i) Bind(RecordTable());
  EXPECT_EQ(Grid->findChildren<QObject*>().size(), children);
  EXPECT_EQ(Grid->findChildren<TSQLTableModel*>().size(), 1);
}

// Long tables, each sharing its cells with a copy kept elsewhere (as the
// client keeps its last long list), replaced one after another: the grid
// shows the newest, the copies stay whole.
TEST_F(GridBindingTest, LongTablesReplacedInTurnLeaveTheirCopiesWhole) {
  std::vector<ResultTable> copies;
  for (int round = 0; round < 6; ++round) {
    TRows rows;
    for (int i = 0; i < 6000; ++i)
      rows.push_back({std::to_string(round * 10000 + i), "ПРЕПАРАТ С ДЛИННЫМ НАЗВАНИЕМ " + std::to_string(i), "1.5",
                      std::string(40, 'x')});
    auto table = MakeTable({"id", "TradeNmR", "MnfPrice", "Note"}, std::move(rows));
    // The copy is taken before the table is moved into the grid, so the grid's sort below must not
    // reorder or damage the copy.
    copies.push_back(*table);
    Bind(std::move(table));
    // Typing column 0 as Integer makes the ids sort as numbers; SortFields with false sorts
    // descending, so row 1 then holds the largest id, round*10000 + 5999.
    Grid->Table()->SetFieldType(0, ColumnType::Integer);
    Grid->Table()->SortFields(0, false);
    EXPECT_EQ(Grid->Table()->GetString(1, 0), std::to_string(round * 10000 + 5999));
  }
  // Waits for any work queued on the global thread pool to finish, so the copies are checked only
  // after it has run.
  QThreadPool::globalInstance()->waitForDone();
  for (int round = 0; round < 6; ++round) {
    ASSERT_EQ(copies[round].RowCount(), 6000);
    // Each copy keeps its original order: row 1 holds the round's first id, and row 6000 holds the
    // last name.
    EXPECT_EQ(copies[round].GetString(1, 0), std::to_string(round * 10000));
    EXPECT_EQ(copies[round].GetString(6000, 1), "ПРЕПАРАТ С ДЛИННЫМ НАЗВАНИЕМ 5999");
  }
}

using GridTextTest = GridFixture;

// Column 0 gets the custom format "0.00", column 1 has no type and shows its text as stored,
// column 2 is a DateTime and column 3 a Boolean; a value that does not parse, like "abc" or "не
// дата", is shown unchanged, and null or empty shows as empty.
TEST_F(GridTextTest, FormatsCellsByTheirColumnsTypeAndCustomFormat) {
  auto table = MakeTable({"Price", "Plain", "Date", "Flag"},
                         {{"49.99", "49.99", "2016-03-01T00:00:00", "1"},
                          {"5", "5", "2016-03-01T14:30:00", "0"},
                          {"-1.006", "x", "", "true"},
                          {"abc", std::nullopt, "не дата", "false"},
                          {"1234567.891", "", std::nullopt, std::nullopt}});
  // As in the width tests, the last argument is the forced width weight that Resize uses: 7 for
  // the date column, 0 for the flag column.
  table->SetFieldType("Date", ColumnType::DateTime, 7);
  table->SetFieldType("Flag", ColumnType::Boolean, 0);
  Bind(std::move(table));
  Grid->SetCustomFormat(0, QStringLiteral("0.00"));

  const struct {
    int Column, Row;
    const char* Shown;
  } cases[] = {
      {0, 1, "49,99"},      {0, 2, "5,00"},       {0, 3, "-1,01"},        {0, 4, "abc"},
      {0, 5, "1234567,89"}, {1, 1, "49.99"},      {1, 4, ""},             {2, 1, "01.03.2016"},
      {2, 2, "01.03.2016 14:30"}, {2, 3, ""},     {2, 4, "не дата"},      {2, 5, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Grid->CellText(c.Column, c.Row), QString::fromUtf8(c.Shown)) << c.Column << ", " << c.Row;

  // Boolean columns show a check box and no text.
  const Qt::CheckState checks[] = {Qt::Checked, Qt::Unchecked, Qt::Checked, Qt::Unchecked, Qt::Unchecked};
  for (int row = 1; row <= 5; ++row) {
    const QModelIndex cell = Grid->Model()->index(row - 1, 3);
    EXPECT_EQ(cell.data(Qt::CheckStateRole).value<Qt::CheckState>(), checks[row - 1]) << "row " << row;
    EXPECT_FALSE(cell.data(Qt::DisplayRole).isValid());
  }
}

// The number of zeros after the point sets the decimals, so "0" rounds 2.5 to 3.
// FormatSettings.DecimalSeparator is read each time a cell is drawn, and an empty format shows the
// stored text "2.5" whatever the separator is.
TEST_F(GridTextTest, TheDecimalsFollowTheFormatAndTheUsersLocale) {
  Bind(MakeTable({"Value"}, {{"2.5"}}));
  // FormatSettings is global, so it is restored at the end to keep the comma setting for the tests
  // that follow.
  const TFormatSettings saved = FormatSettings;
  const struct {
    const char* Format;
    char Separator;
    const char* Shown;
  } cases[] = {{"0.00", ',', "2,50"}, {"0.000", ',', "2,500"}, {"0", ',', "3"}, {"0.00", '.', "2.50"}, {"", ',', "2.5"}};
  for (const auto& c : cases) {
    FormatSettings.DecimalSeparator = c.Separator;
    Grid->SetCustomFormat(0, QString::fromLatin1(c.Format));
    EXPECT_EQ(Grid->CellText(0, 1), QString::fromLatin1(c.Shown)) << '"' << c.Format << '"';
  }
  FormatSettings = saved;
}

// The hook gets the bound table, the column and the grid row, where row 0 is the header; returning
// false lets the grid fall back to its own text.
TEST_F(GridTextTest, TheValueTextHookAnswersForHeadersAndCellsUnlessItDeclines) {
  std::vector<std::pair<int, int>> asked;
  const ResultTable* askedTable = nullptr;
  Grid->OnValueText = [&](const ResultTable& table, int column, int row, QString& text) {
    askedTable = &table;
    asked.emplace_back(column, row);
    if (row == 0) {
      text = QStringLiteral("Столбец %1").arg(column);
      return true;
    }
    if (column == 1 && row == 2) {
      text = QStringLiteral("свой текст");
      return true;
    }
    return false;
  };
  Bind(RecordTable());
  EXPECT_EQ(Grid->Model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Столбец 1"));
  EXPECT_EQ(askedTable, Grid->Table());
  EXPECT_EQ(Grid->CellText(1, 2), QStringLiteral("свой текст"));
  // For cell (1, 1) the hook declines, so the table's own value is shown, yet the hook was still
  // asked, as the next check shows.
  EXPECT_EQ(Grid->CellText(1, 1), QStringLiteral("АСПИРИН"));
  EXPECT_NE(std::find(asked.begin(), asked.end(), std::make_pair(1, 1)), asked.end());
}

TEST_F(GridTextTest, WithoutAHookTheHeaderShowsTheColumnNames) {
  Bind(RecordTable());
  EXPECT_EQ(Grid->Model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("id"));
  EXPECT_EQ(Grid->Model()->headerData(5, Qt::Horizontal).toString(), QStringLiteral("Nark"));
  // The grid has no row header, so vertical header data is invalid.
  EXPECT_FALSE(Grid->Model()->headerData(0, Qt::Vertical).isValid());
}

// SetAlign changes only the horizontal part of the alignment; every column is vertically centred,
// and columns without a setting stay left aligned.
TEST_F(GridTextTest, AlignmentIsPerColumn) {
  Bind(RecordTable());
  Grid->SetAlign(2, Qt::AlignRight);
  EXPECT_EQ(Grid->Model()->index(0, 2).data(Qt::TextAlignmentRole).value<Qt::Alignment>(),
            Qt::AlignRight | Qt::AlignVCenter);
  EXPECT_EQ(Grid->Model()->index(0, 1).data(Qt::TextAlignmentRole).value<Qt::Alignment>(),
            Qt::AlignLeft | Qt::AlignVCenter);
}

// RowMeaning takes grid row numbers; the header (0) and the rows past the end (4) give 0 without
// calling the hook. Model row 1 is grid row 2 and exposes the same value through RowMeaningRole.
TEST_F(GridTextTest, TheRowMeaningHookIsReportedForDataRowsOnly) {
  Grid->OnRowMeaning = [](const ResultTable& table, int row) { return table.GetString(row, "Nark") == "1" ? 7 : 0; };
  Bind(RecordTable());
  EXPECT_EQ(Grid->RowMeaning(1), 0);
  EXPECT_EQ(Grid->RowMeaning(2), 7);
  EXPECT_EQ(Grid->Model()->index(1, 0).data(TSQLTableModel::RowMeaningRole).toInt(), 7);
  EXPECT_EQ(Grid->RowMeaning(0), 0);
  EXPECT_EQ(Grid->RowMeaning(4), 0);
}

using GridSortTest = GridFixture;

// The first click on a column sorts ascending, and each further click on the same column reverses
// the order.
TEST_F(GridSortTest, AHeaderClickSortsTheLoadedRowsAndASecondClickReverses) {
  Bind(RecordTable());
  ClickHeader(1);
  EXPECT_EQ(Column("TradeNmR"), (std::vector<std::string>{"АНАЛЬГИН", "АСПИРИН", "ГЕПАРИН"}));
  EXPECT_TRUE(Grid->SortAscending());
  ClickHeader(1);
  EXPECT_EQ(Column("TradeNmR"), (std::vector<std::string>{"ГЕПАРИН", "АСПИРИН", "АНАЛЬГИН"}));
  EXPECT_FALSE(Grid->SortAscending());
  ClickHeader(1);
  EXPECT_TRUE(Grid->SortAscending());
  // Another column starts ascending again.
  ClickHeader(1);
  ClickHeader(3);
  EXPECT_EQ(Column("TotDrugQn"), (std::vector<std::string>{"2.5", "10", "100"}));
  EXPECT_EQ(Grid->SortColumn(), 3);
}

// A column whose texts all parse as numbers is sorted numerically even without a type, so "10"
// comes after "9"; ISO date texts already sort correctly as text.
TEST_F(GridSortTest, NumbersSortAsNumbersAlsoInColumnsWithoutAType) {
  const struct {
    int Column;
    std::vector<std::string> Ascending;
  } cases[] = {
      {0, {"2", "9", "10"}},                 // the number column has no type
      {2, {"7", "49.99", "120.5"}},          // nor the prices
      {4, {"2016-01-20T00:00:00", "2016-02-15T00:00:00", "2016-03-01T00:00:00"}},
  };
  for (const auto& c : cases) {
    Bind(RecordTable());
    Grid->SortByColumn(c.Column);
    EXPECT_EQ(Column(Grid->Table()->FieldName(c.Column)), c.Ascending) << "column " << c.Column;
  }
  // A column of numbers and words sorts as text.
  Bind(MakeTable({"Series"}, {{"9"}, {"10A"}, {"10"}}));
  Grid->SortByColumn(0);
  // "10A" is not a number, so the whole column sorts as text: "10" < "10A" < "9".
  EXPECT_EQ(Column("Series"), (std::vector<std::string>{"10", "10A", "9"}));
}

// Sorting reorders the table itself, so grid rows and table rows keep the same numbers. The
// selection stays on grid row 2, which now holds id "9" (ids sort 2, 9, 10), and the row meaning
// moves with the row's contents.
TEST_F(GridSortTest, GridRowsStayTableRowsAfterASortAndTheRowNumberStaysSelected) {
  Grid->OnRowMeaning = [](const ResultTable& table, int row) { return table.GetString(row, "Nark") == "1" ? 1 : 0; };
  Bind(RecordTable());
  Grid->SetRow(2);
  ClickHeader(0);
  EXPECT_EQ(Grid->Row(), 2);
  EXPECT_EQ(Grid->Table()->GetString(Grid->Row(), "id"), "9");
  for (int row = 1; row <= 3; ++row) {
    EXPECT_EQ(Grid->CellText(0, row).toStdString(), Grid->Table()->GetString(row, "id"));
    EXPECT_EQ(Grid->RowMeaning(row), Grid->Table()->GetString(row, "id") == "10" ? 1 : 0);
  }
}

// With no table, the sort is ignored and SortColumn stays -1. On an empty table the sort keeps the
// filler row, and a column past the end (5) is ignored, leaving column 0 as the sort column.
TEST_F(GridSortTest, ASortOfAnEmptyTableOrNoTableDoesNothing) {
  Grid->SortByColumn(0);
  EXPECT_EQ(Grid->SortColumn(), -1);
  Bind(MakeTable({"id"}, {}));
  Grid->SortByColumn(0);
  EXPECT_EQ(Grid->RowCount(), 2);
  Grid->SortByColumn(5);
  EXPECT_EQ(Grid->SortColumn(), 0);
}

using GridWidthTest = GridFixture;

TEST_F(GridWidthTest, ResizeSpreadsTheWidthByMeanContentLengthAndForcedSizes) {
  // Weights: id mean 1 -> 2; name 4; price mean 2.5 -> 2 (whole characters);
  // date forced 7; flag forced 0.
  auto table = MakeTable({"id", "name", "price", "date", "flag"},
                         {{"1", "АБВГ", "1.5", "2016-03-01T00:00:00", "1"}, {"2", "ДЕЁЖ", "10", "", "0"}});
  table->SetFieldType("date", ColumnType::DateTime, 7);
  table->SetFieldType("flag", ColumnType::Boolean, 0);
  Bind(std::move(table));
  // The weights total 2+4+2+7+0 = 15, so 1500 pixels give 100 per weight unit.
  Grid->Resize(1500);
  const int expected[] = {200, 400, 200, 700, 0};
  for (int column = 0; column < 5; ++column)
    EXPECT_EQ(Grid->horizontalHeader()->sectionSize(column), expected[column]) << "column " << column;
}

// Without rows the weights come from the column names' lengths, 2, 8 and 4, and the Boolean's
// forced 0 is not used; they total 14, so 1400 gives 100 per unit.
TEST_F(GridWidthTest, WithoutRowsTheColumnNamesCount) {
  auto table = MakeTable({"id", "TradeNmR", "Nark"}, {});
  table->SetFieldType("Nark", ColumnType::Boolean, 0);
  Bind(std::move(table));
  Grid->Resize(1400);
  // Weights 2 (at least), 8 and 4: the flag column gets a width now.
  EXPECT_EQ(Grid->horizontalHeader()->sectionSize(0), 200);
  EXPECT_EQ(Grid->horizontalHeader()->sectionSize(1), 800);
  EXPECT_EQ(Grid->horizontalHeader()->sectionSize(2), 400);
}

// With no width given, Resize spreads the viewport width minus 4; the weights 2 and 6 give a
// quarter and three quarters.
TEST_F(GridWidthTest, ByDefaultTheClientWidthLessFourPixelsIsSpread) {
  Bind(MakeTable({"a", "b"}, {{"xx", "xxxxxx"}}));
  Grid->Resize();
  const int room = Grid->viewport()->width() - 4;
  EXPECT_EQ(Grid->horizontalHeader()->sectionSize(0), room / 4);
  EXPECT_EQ(Grid->horizontalHeader()->sectionSize(1), room * 3 / 4);
}

// A Resize() called before the grid is shown is applied again once it is shown, so the widths use
// the shown viewport, 200 pixels per column for a 404-pixel interior.
TEST_F(GridWidthTest, ResizedBeforeItIsShownTheGridSpreadsItsShownWidth) {
  TSQLTableToGrid grid;
  grid.SetTable(MakeTable({"a", "b"}, {{"xx", "xx"}}));
  grid.Resize();
  grid.resize(404 + 2 * grid.frameWidth(), 200);
  grid.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
  const int room = grid.viewport()->width() - 4;
  EXPECT_EQ(grid.horizontalHeader()->sectionSize(0), room / 2);
  EXPECT_EQ(grid.horizontalHeader()->sectionSize(1), room / 2);
}

// The explicit 2500 given after the default Resize() wins: when the grid is shown later the two
// columns stay at 1250, not the shown width.
TEST_F(GridWidthTest, AGivenWidthIsKeptWhenTheGridIsShownLater) {
  TSQLTableToGrid grid;
  grid.SetTable(MakeTable({"a", "b"}, {{"xx", "xx"}}));
  grid.resize(300, 200);
  grid.Resize();
  grid.Resize(2500);
  grid.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
  EXPECT_EQ(grid.horizontalHeader()->sectionSize(0), 1250);
  EXPECT_EQ(grid.horizontalHeader()->sectionSize(1), 1250);
}

}  // namespace

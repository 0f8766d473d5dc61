// The organisation's month list and creation-range list, and the list of
// every organisation, written against the real server and read back with
// openpyxl.

#include "ExportFixture.h"

#include <functional>

#include "ExportError.h"

namespace {

using DrugListTest = ExportFixture;
using AllMOListTest = ExportFixture;

// Reads March 2024's month list back through openpyxl. Rows are found by the series text in column
// H, so the checks hold whatever order the server returned the records in.
TEST_F(DrugListTest, TheMonthListColumnByColumn) {
  const std::string path = ExportDrugList(3, 2024);
  ASSERT_EQ(path, ExportPath + "Список ЛС " + Today() + ".xlsx");
  const auto book = ReadBackWithOpenpyxl(path);
  EXPECT_EQ(ReadBackValue(book, "C1"), "Торговое наименование") << "the template's header stays";
  const auto rows = ReadBackRowsBy(book, "H", 2);
  ASSERT_EQ(rows.size(), 5u) << "the organisation's records of the month only";
  // Column A numbers the rows. Collecting the numbers into a set checks that they run 1 to 5
  // without tying any number to a particular series.
  std::set<int> numbers;
  for (const auto& [series, row] : rows) numbers.insert(ReadBackValue(book, Addr("A", row)).get<int>());
  EXPECT_EQ(numbers, (std::set<int>{1, 2, 3, 4, 5}));

  // The row number is kept as text so each address is just the column letter plus it; if S1 sits
  // on row 4, column B is read at "B4".
  const std::string r = std::to_string(rows.at("S1"));
  // The expected figures agree with one another: the markup 25,00% is (50 − 40) / 40, and the cost
  // 660 is 12 packages × 55.
  const std::vector<std::pair<std::string, nlohmann::json>> s1 = {
      {"B", "4600000000011"}, {"C", "АНАЛЬГИН"}, {"D", "МЕТАМИЗОЛ НАТРИЯ"}, {"E", "Н"}, {"F", "500 мг"},
      {"G", 10},              {"I", 12},         {"J", 40},                 {"K", 50},    {"L", 55},
      {"M", 660},             {"N", "25,00%"},   {"O", "Пульс"},            {"P", "Аукцион"},
      {"Q", "Договор №15 ОТ 05.03.2024"}};
  // Values are compared as JSON, so a number must come back from openpyxl as a number and a text
  // such as "25,00%" as that exact string. 10 and "10" would not match.
  for (const auto& [column, value] : s1) EXPECT_EQ(ReadBackValue(book, column + r), value) << column;
  // "type" and "format" come from the dump's entry for the cell; "n" is openpyxl's numeric data
  // type.
  EXPECT_EQ(ReadBackCell(book, "G" + r)["type"], "n");
  EXPECT_EQ(ReadBackCell(book, "M" + r)["format"], "#,##0.00") << "data cells take their column's look";

  // In row S2 the narcotic flag is "Д", and the document details stop after "ОТ ", so an empty
  // date part still leaves the prefix text in the cell.
  const std::string morphine = std::to_string(rows.at("S2"));
  EXPECT_EQ(ReadBackValue(book, "E" + morphine), "Д");
  EXPECT_EQ(ReadBackValue(book, "Q" + morphine), "Контракт №7 ОТ ");
  // The series S"3 holds a double quote, so this row also checks that such a text survives the
  // write and the read back.
  const std::string aspirin = std::to_string(rows.at("S\"3"));
  EXPECT_EQ(ReadBackValue(book, "G" + aspirin), 0) << "a pack quantity with letters reads as 0";
  EXPECT_EQ(ReadBackValue(book, "N" + aspirin), "0,00%");
  // S4 has no manufacturer's price: its markup cell stays empty, while its cost is still written.
  const std::string priceless = std::to_string(rows.at("S4"));
  EXPECT_TRUE(ReadBackValue(book, "N" + priceless).is_null()) << "no manufacturer's price, no markup";
  EXPECT_EQ(ReadBackValue(book, "M" + priceless), 11);
}

// Builds midnight of the given day of March 2024. The encoder's result is not checked here, so a
// day it rejects leaves 0.
TDateTime MarchDay(int d) {
  TDateTime value = 0;
  TryEncodeDateTime({2024, 3, d}, value);
  return value;
}

// The creation-range list has its own column layout; the series sits in G here, where the month
// list has it in H.
TEST_F(DrugListTest, TheCreationRangeTakesTheWholeLastDay) {
  const std::string path = ExportDrugListByCreation(MarchDay(1), MarchDay(10));
  ASSERT_EQ(path, ExportPath + "Список ЛС " + Today() + ".xlsx");
  const auto book = ReadBackWithOpenpyxl(path);
  const auto rows = ReadBackRowsBy(book, "G", 2);
  ASSERT_TRUE(rows.count("S1"));
  const std::string r = std::to_string(rows.at("S1"));
  const std::vector<std::pair<std::string, nlohmann::json>> s1 = {
      {"B", "4600000000011"}, {"C", "АНАЛЬГИН"}, {"D", "МЕТАМИЗОЛ НАТРИЯ"}, {"E", "500 мг"}, {"F", 10},
      {"H", 12},              {"K", 600},        {"L", 25},                 {"M", "Пульс"},  {"N", "Аукцион"},
      {"O", "Договор №15 ОТ 05.03.2024"}};
  for (const auto& [column, value] : s1) EXPECT_EQ(ReadBackValue(book, column + r), value) << column;
  // Unlike the month list, this list writes the prices as strings. The cell is compared with the
  // server's own text for S1, fetched by a direct query, rather than with a formatted number.
  EXPECT_EQ(ReadBackCell(book, "I" + r)["type"], "s") << "the prices stay the server's texts";
  EXPECT_EQ(ReadBackValue(book, "I" + r), RestClient->ExecuteList("select MnfPrice from Recs where Series = 'S1'")
                                              ->GetString(1, 0));

  // Created: S1 1 March 00:00:00, S"3 10 March 00:00:00, S2 10 March
  // 23:59:59, S4 20 March 00:00:00, S5 1 April 00:00:00.
  struct Case {
    // Both bounds go through MarchDay, so each is midnight of that day. The export itself must
    // stretch the last one to the day's end.
    int From, To;  // days of March
    std::set<std::string> Listed;
  };
  // Each case is chosen to hit an edge of the range. Records at 00:00:00 and 23:59:59 of the last
  // day are in. A record at the next day's midnight is out, whether that day is 20 March or 1
  // April.
  const std::vector<Case> cases = {
      {1, 10, {"S1", "S\"3", "S2"}},        // the last day's first and last second are in
      {10, 10, {"S\"3", "S2"}},             // one day, whole
      {11, 19, {}},                          // the next day's midnight is out
      {19, 31, {"S4"}},                      // and so is S5's, 1 April's
      {20, 20, {"S4"}},
  };
  // Every case writes the same file of the day over the previous one. An empty path means the
  // range had no records and is taken as an empty set.
  for (const Case& c : cases) {
    const std::string saved = ExportDrugListByCreation(MarchDay(c.From), MarchDay(c.To));
    std::set<std::string> listed;
    if (!saved.empty())
      for (const auto& [series, row] : ReadBackRowsBy(ReadBackWithOpenpyxl(saved), "G", 2)) listed.insert(series);
    EXPECT_EQ(listed, c.Listed) << c.From << "-" << c.To;
  }
  // All cases wrote one file name. One file left shows that each list replaced the one before it
  // instead of being saved beside it.
  EXPECT_EQ(ExportFileCount(), 1) << "the later list of the day replaces the earlier";

  // A first date after the last: nothing, and the day's file stays as it was.
  EXPECT_EQ(ExportDrugListByCreation(MarchDay(20), MarchDay(1)), "");
  // path names the same file as every case, so it now holds the last case's only row, S4. Still
  // reading one row shows that the reversed range wrote nothing over it.
  EXPECT_EQ(ReadBackRowsBy(ReadBackWithOpenpyxl(path), "G", 2).size(), 1u);
}

// Checks the creation-range list's header and column looks, then its print set-up, then the month
// list's header for contrast.
TEST_F(DrugListTest, TheCreationRangeListHasCaptionsAndLooksOfItsOwnColumns) {
  const auto book = ReadBackWithOpenpyxl(ExportDrugListByCreation(MarchDay(1), MarchDay(1)));
  const std::vector<std::string> captions = {
      "№",           "Штрих-код",         "Торговое наименование", "Международное наименование", "Дозировка",
      "Количество в упаковке", "Серия", "Количество упаковок",   "Цена производителя",         "Оптовая цена",
      "Стоимость без НДС",     "Оптовая наценка, %", "Поставщик", "Способ закупки", "Реквизиты документа"};
  // The column letter is 'A' + i, which covers captions A to O; this form only works while there
  // are no more than 26 captions.
  for (size_t i = 0; i < captions.size(); ++i) {
    const std::string column(1, static_cast<char>('A' + i));
    EXPECT_EQ(ReadBackValue(book, column + "1"), captions[i]) << column;
    EXPECT_TRUE(ReadBackCell(book, column + "1")["bold"].get<bool>()) << column << ": the template's header look";
  }
  // 15 columns are exactly the 15 captions. Empty P1 and Q1 and no width entry for P show that
  // nothing is carried over from a wider template.
  EXPECT_EQ(book["sheets"][0]["max_column"], 15) << "no caption over an empty column";
  EXPECT_TRUE(ReadBackValue(book, "P1").is_null());
  EXPECT_TRUE(ReadBackValue(book, "Q1").is_null());
  EXPECT_FALSE(book["sheets"][0]["widths"].contains("P"));

  // Each value under its caption, in a column made for it.
  const auto rows = ReadBackRowsBy(book, "G", 2);
  ASSERT_EQ(rows.size(), 1u);
  const std::string r = std::to_string(rows.at("S1"));
  EXPECT_EQ(ReadBackValue(book, "E" + r), "500 мг");
  // The dosage wraps, and the two prices are right-aligned even though they are strings.
  EXPECT_TRUE(ReadBackCell(book, "E" + r)["wrap"].get<bool>()) << "a dosage wraps";
  for (const char* price : {"I", "J"}) EXPECT_EQ(ReadBackCell(book, price + r)["horizontal"], "right") << price;
  EXPECT_EQ(ReadBackCell(book, "K" + r)["format"], "#,##0.00");
  // The markup is a number in this list with "0.00". In the month list it is a text such as
  // "25,00%".
  EXPECT_EQ(ReadBackCell(book, "L" + r)["format"], "0.00") << "the markup is a number here";
  EXPECT_EQ(ReadBackValue(book, "N" + r), "Аукцион");
  EXPECT_NE(ReadBackCell(book, "N" + r)["horizontal"], "right") << "the purchase method is text";
  EXPECT_TRUE(ReadBackCell(book, "N" + r)["wrap"].get<bool>());
  // The purchase method must get a wide text column. A column sized like the markup's would cut
  // "Аукцион" short.
  const auto& widths = book["sheets"][0]["widths"];
  EXPECT_GT(widths["N"].get<double>(), widths["L"].get<double>()) << "the method's column is a text column's width";

  // The template's print set-up goes with it.
  const auto& print = book["sheets"][0]["print"];
  // These are the dump's print fields: rows repeated on each page, pages fitted across, and the
  // page order.
  EXPECT_EQ(print["title_rows"], "$1:$1");
  EXPECT_EQ(print["fit_width"], 2);
  EXPECT_EQ(print["order"], "overThenDown");

  // The month list keeps the template's header over its 17 columns.
  const auto month = ReadBackWithOpenpyxl(ExportDrugList(3, 2024));
  EXPECT_EQ(ReadBackValue(month, "E1"), "Наркотическое");
  EXPECT_EQ(ReadBackValue(month, "Q1"), "Реквизиты документа");
}

// For all four lists, checks that the pack quantity and package count are numeric cells in the
// General format with values 10 and 12.
TEST_F(DrugListTest, QuantitiesShowWholeNumbersWithoutASeparatorInEveryList) {
  // The pack quantity and the package count of each list, by column letters.
  // The two lists of the organisation share a file: each is read as it is made.
  struct Case {
    std::string Name;
    std::function<std::string()> Export;
    std::string Series, Pack, Packages;
  };
  // Each case names the series, pack and package columns of its own export. The month list and the
  // range list share a file name, so each book is read right after its own export.
  const std::vector<Case> cases = {
      {"month list", [] { return ExportDrugList(3, 2024); }, "H", "G", "I"},
      {"all organisations", [] { return ExportDrugListAllMO(3, 2024, false); }, "I", "H", "J"},
      {"comparison", [] { return ExportComparison(3, 1, 2024); }, "K", "J", "L"},
      {"creation range", [] { return ExportDrugListByCreation(MarchDay(1), MarchDay(1)); }, "G", "F", "H"},
  };
  for (const Case& c : cases) {
    const std::string path = c.Export();
    ASSERT_FALSE(path.empty()) << c.Name;
    const auto book = ReadBackWithOpenpyxl(path);
    // at() throws if S1 is not found, which fails the case instead of reading a wrong row.
    const std::string r = std::to_string(ReadBackRowsBy(book, c.Series, 2).at("S1"));
    for (const std::string& column : {c.Pack, c.Packages}) {
      const auto& cell = ReadBackCell(book, column + r);
      EXPECT_EQ(cell["type"], "n") << c.Name << " " << column;
      // General shows 12 as 12 and 2.5 as 2.5; "0.##" would show "12,".
      EXPECT_EQ(cell["format"], "General") << c.Name << " " << column;
    }
    EXPECT_EQ(ReadBackValue(book, c.Pack + r), 10) << c.Name;
    EXPECT_EQ(ReadBackValue(book, c.Packages + r), 12) << c.Name;
  }
}

// Makes the save fail in two ways and expects EExportError whose text ends with the reason, in one
// sentence.
TEST_F(DrugListTest, AFailedSaveSaysWhyInOneRussianSentence) {
  struct Case {
    std::string Name;
    std::function<void(const std::string& path)> Block;
    std::string Reason;
  };
  // Built from ExportPath before any case changes it, so it always names the file in the real
  // export folder.
  const std::string path = ExportPath + "Список ЛС " + Today() + ".xlsx";
  const std::vector<Case> cases = {
      {"a folder of the file's name", [](const std::string& p) { std::filesystem::create_directory(p); },
       "на его месте находится папка с тем же именем"},
      {"no export folder", [this](const std::string&) { ExportPath += "нет такой папки/"; },
       "папки, в которую он сохраняется, нет"},
  };
  for (const Case& c : cases) {
    // ExportPath is reset at the start of each case because the second case appends a missing
    // folder to it. remove_all then clears the folder the first case left where the file goes.
    ExportPath = Export_->Path().string() + "/";
    std::filesystem::remove_all(path);
    c.Block(path);
    // Built after Block has run, so for the missing-folder case the expected message names the
    // path inside the missing folder.
    const std::string target = ExportPath + "Список ЛС " + Today() + ".xlsx";
    // Only EExportError is caught; any other exception leaves the test as an error, and a return
    // without throwing is reported as a failure.
    try {
      ExportDrugList(3, 2024);
      ADD_FAILURE() << c.Name << ": saved";
    } catch (const EExportError& error) {
      EXPECT_EQ(std::string(error.what()), "Не удалось сохранить файл «" + target + "»: " + c.Reason + ".") << c.Name;
    }
  }
}

// Limits the range to 20 March, where S4 is the only record created, so its one row can be checked
// on its own.
TEST_F(DrugListTest, TheCreationRangeListLeavesTheMarkupOfAPricelessRecordEmpty) {
  TDateTime day = 0;
  TryEncodeDateTime({2024, 3, 20}, day);
  const auto book = ReadBackWithOpenpyxl(ExportDrugListByCreation(day, day));
  const auto rows = ReadBackRowsBy(book, "G", 2);
  ASSERT_EQ(rows.size(), 1u);
  const std::string r = std::to_string(rows.at("S4"));
  EXPECT_TRUE(ReadBackValue(book, "L" + r).is_null()) << "no manufacturer's price, no markup";
  EXPECT_EQ(ReadBackValue(book, "K" + r), 10) << "the cost is written all the same";
  // The wholesale price is compared with the server's own text for S4, as this list keeps prices
  // as the server sent them.
  EXPECT_EQ(ReadBackValue(book, "J" + r), RestClient->ExecuteList("select PrcPrice from Recs where Series = 'S4'")
                                              ->GetString(1, 0));
}

// Checks that an empty month writes no file, that the range list replaces the month list of the
// same day, and what happens when the template cannot be read.
TEST_F(DrugListTest, NoRowsNoTemplateAndTheMonthListReplacingTheRangeList) {
  EXPECT_EQ(ExportDrugList(6, 2024), "");
  EXPECT_EQ(ExportFileCount(), 0);
  ASSERT_FALSE(ExportDrugList(3, 2024).empty());
  // Both exports use "Список ЛС" plus today's date, so one file remains after the two.
  ASSERT_FALSE(ExportDrugListByCreation(MarchDay(1), MarchDay(31)).empty());
  EXPECT_EQ(ExportFileCount(), 1);
  // DataPath now points at the export folder, so the template is looked for there. The export
  // returns empty, and one message names "Список ЛС.xlsx" under that path.
  DataPath = Export_->Path().string() + "/";
  EXPECT_EQ(ExportDrugList(3, 2024), "");
  // Messages_ holds what the template layer reported. The expected text is matched exactly,
  // including the \r\n before the path.
  ASSERT_EQ(Messages_.size(), 1u);
  EXPECT_EQ(Messages_[0], "Ошибка при работе с excel файлом, возможно он открыть.\r\n" + DataPath + "Список ЛС.xlsx");
}

// Compares the exceeded-only list with the full list of all organisations for March 2024.
TEST_F(AllMOListTest, OnlyExceededListsOverLimitRecordsOfEveryOrganisation) {
  const std::string full = ExportDrugListAllMO(3, 2024, false);
  ASSERT_EQ(full, ExportPath + "Список ЛС МО 03 " + Today() + ".xlsx");
  const auto all = ReadBackWithOpenpyxl(full);
  const auto allRows = ReadBackRowsBy(all, "I", 2);
  ASSERT_EQ(allRows.size(), 8u) << "every organisation's records of the month";

  const std::string path = ExportDrugListAllMO(3, 2024, true);
  // The full list and the exceeded list share one name, so the second export replaced the first
  // and only one file is left.
  ASSERT_EQ(path, full);
  EXPECT_EQ(ExportFileCount(), 1);
  const auto book = ReadBackWithOpenpyxl(path);
  const auto rows = ReadBackRowsBy(book, "I", 2);
  // S6: 19% is the limit itself; S2: a narcotic 25% within its 30%; S4: no
  // manufacturer's price, not judged over.
  std::vector<std::string> listed;
  // rows is a std::map, so listed comes out in series order, not sheet order. That is why the
  // expected vector is sorted.
  for (const auto& [series, row] : rows) listed.push_back(series);
  EXPECT_EQ(listed, (std::vector<std::string>{"S1", "S5", "S7"}));
  std::set<int> sheetRows;
  for (const auto& [series, row] : rows) {
    sheetRows.insert(row);
    const std::string r = std::to_string(row);
    // Column A is the record's number from the full list, not a new count, so S7 keeps the number
    // it had among all eight rows.
    EXPECT_EQ(ReadBackValue(book, "A" + r), ReadBackValue(all, Addr("A", allRows.at(series))))
        << "column 1 keeps the record's place in the full answer";
    EXPECT_EQ(ReadBackValue(book, "O" + r), "Д");
    // In the exceeded list, every row is over its limit, so only the narcotic fill shows, and no
    // row is red.
    EXPECT_EQ(ReadBackCell(book, "A" + r)["fill"], series == "S7" ? nlohmann::json("FF00FF") : nlohmann::json())
        << series << ": narcotic rows magenta, no row red";
  }
  // The three rows fill sheet rows 2 to 4 without the gaps that the filtered-out records might
  // leave.
  EXPECT_EQ(sheetRows, (std::set<int>{2, 3, 4})) << "no gaps";
  const std::string s7 = std::to_string(rows.at("S7"));
  const std::vector<std::pair<std::string, nlohmann::json>> expected = {
      {"B", "Центральная районная больница"}, {"F", "Д"},  {"H", 5},        {"J", 2},       {"K", 100},
      {"L", 135},                             {"M", 270}, {"N", "35,00%"}, {"P", "Протек"}, {"Q", "Прямая закупка"},
      {"R", "Договор №2 ОТ 01.03.2024"}};
  for (const auto& [column, value] : expected) EXPECT_EQ(ReadBackValue(book, column + s7), value) << column;
  // R is the 18th column, so a fill there shows the whole row is coloured, not just column A.
  EXPECT_EQ(ReadBackCell(book, "R" + s7)["fill"], "FF00FF") << "the whole row of 18 columns";
}

// In the full list, an over-limit row is red and a narcotic row within its limit is magenta. S7 is
// both narcotic and over, and it is red.
TEST_F(AllMOListTest, TheFullListColoursOverLimitRedAndNarcoticMagenta) {
  const auto book = ReadBackWithOpenpyxl(ExportDrugListAllMO(3, 2024, false));
  const auto rows = ReadBackRowsBy(book, "I", 2);
  // nullptr means that openpyxl found no fill on the cell.
  const std::map<std::string, nlohmann::json> fills = {
      {"S1", "FF0000"}, {"S2", "FF00FF"}, {"S\"3", nullptr}, {"S4", nullptr},
      {"S5", "FF0000"}, {"S6", nullptr},  {"S7", "FF0000"},  {"S8", nullptr}};
  for (const auto& [series, fill] : fills) {
    const std::string r = std::to_string(rows.at(series));
    EXPECT_EQ(ReadBackCell(book, "A" + r)["fill"], fill) << series;
    EXPECT_EQ(ReadBackCell(book, "R" + r)["fill"], fill) << series;
  }
  // 19,00% equals the limit and so is not over it. S4 without a manufacturer's price has no markup
  // and is also not over.
  EXPECT_EQ(ReadBackValue(book, Addr("N", rows.at("S6"))), "19,00%");
  EXPECT_EQ(ReadBackValue(book, Addr("O", rows.at("S6"))), "Н") << "a markup at its limit is not over it";
  EXPECT_TRUE(ReadBackValue(book, Addr("N", rows.at("S4"))).is_null());
  EXPECT_EQ(ReadBackValue(book, Addr("O", rows.at("S4"))), "Н");
}

// A list of none over the limit would be a header and two blank pages, and
// it would take the place of an earlier list of the day.
TEST_F(AllMOListTest, NoRecordsOrNoneOverTheLimitGiveNoFileAndKeepTheEarlierOne) {
  // June has no records: the exceeded list returns empty and writes nothing.
  EXPECT_EQ(ExportDrugListAllMO(6, 2024, true), "");
  EXPECT_EQ(ExportFileCount(), 0);
  const std::string name = "Список ЛС МО 11 " + Today() + ".xlsx";
  ASSERT_EQ(ExportDrugListAllMO(11, 2024, false), ExportPath + name);
  // Keeps the full list's bytes so the later comparison can show that the empty exceeded export
  // left the file untouched.
  const std::string before = Export_->Read(name);
  EXPECT_EQ(ExportDrugListAllMO(11, 2024, true), "") << "November has no record over its limit";
  EXPECT_EQ(ExportFileCount(), 1);
  // The file is compared byte for byte, so even a rewrite with the same cells would fail this
  // check.
  EXPECT_TRUE(Export_->Read(name) == before) << "the earlier list is kept";
}

}  // namespace

// The drug statistics and the count of records per organisation against the
// real server: rows, kinds, the markup as computed, the total row's formula,
// merge, fill and borders, the names.

#include "ExportFixture.h"

namespace {

using StatisticsTest = ExportFixture;
using RecordCountTest = ExportFixture;

// Drug 101 in March 2024 has three records, of series S1, S4 and S5 as the query below asks,
// filling rows 6 to 8 under the header at row 5; their order is not fixed, so each row is found
// again by its wholesale-price text.
TEST_F(StatisticsTest, ADrugBoughtThreeTimesFillsRowsSixToEight) {
  const std::string path = ExportDrugStatistics(3, 2024, 101);
  ASSERT_EQ(path, ExportPath + "Статистика " + Today() + ".xlsx");
  const auto book = ReadBackWithOpenpyxl(path);
  EXPECT_EQ(ReadBackValue(book, "A1"), "Статистика закупок лекарственного препарата");
  EXPECT_EQ(ReadBackValue(book, "A5"), "Медицинская организация");
  // A max_row of 8 shows that nothing is written below the three records.
  EXPECT_EQ(book["sheets"][0]["max_row"], 8);
  std::map<std::string, int> rows;  // by wholesale price text
  for (int row = 6; row <= 8; ++row) {
    EXPECT_EQ(ReadBackValue(book, Addr("A", row)), "ГБ №1");
    // The price is a string cell, so its text can equal the server's text exactly and serve as the
    // key at the end of the loop.
    EXPECT_EQ(ReadBackCell(book, Addr("B", row))["type"], "s") << "the price as the server's text";
    EXPECT_EQ(ReadBackValue(book, Addr("D", row)), "Фармстандарт");
    EXPECT_EQ(ReadBackValue(book, Addr("E", row)), "Пульс");
    rows[ReadBackValue(book, Addr("B", row)).get<std::string>()] = row;
  }
  // Two records with the same price text would share one key, and the map would hold fewer than
  // three.
  ASSERT_EQ(rows.size(), 3u);
  const auto server = RestClient->ExecuteList("select PrcPrice from Recs where Series in ('S1','S4','S5')");
  ASSERT_NE(server, nullptr);
  for (int n = 1; n <= server->RowCount(); ++n) EXPECT_TRUE(rows.count(server->GetString(n, 0)));
  const auto markupOf = [&](const std::string& price) { return ReadBackValue(book, Addr("C", rows.at(price))); };
  // Markup is judged from the manufacturer's and wholesale prices: 80 and 100 give (100 − 80) / 80
  // = 25%.
  EXPECT_EQ(markupOf(server->GetString(1, 0)), 25.0);
  EXPECT_EQ(markupOf(server->GetString(3, 0)), 25.0) << "80 and 100 give 25";
  // A missing manufacturer's price leaves the cell empty (null), not 0.
  EXPECT_TRUE(markupOf(server->GetString(2, 0)).is_null()) << "no manufacturer's price, no markup";

  // An unknown drug and a month without purchases give "", and the file count of 1 shows that
  // neither writes a file.
  EXPECT_EQ(ExportDrugStatistics(3, 2024, 999), "");
  EXPECT_EQ(ExportDrugStatistics(1, 2024, 102), "");
  EXPECT_EQ(ExportFileCount(), 1);
}

// Rows 2 to 4 hold a running number, the organisation and its count, in no fixed order, so counts
// are compared as a map.
TEST_F(RecordCountTest, ThreeOrganisationsAndTheirTotalRow) {
  const std::string path = ExportRecordCount(3, 2024);
  ASSERT_EQ(path, ExportPath + "отчет " + Today() + ".xlsx");
  const auto book = ReadBackWithOpenpyxl(path);
  std::map<std::string, int> counts;
  for (int row = 2; row <= 4; ++row) {
    EXPECT_EQ(ReadBackValue(book, Addr("A", row)), row - 1);
    counts[ReadBackValue(book, Addr("B", row)).get<std::string>()] = ReadBackValue(book, Addr("C", row)).get<int>();
  }
  EXPECT_EQ(counts, (std::map<std::string, int>{{"ГБ №1", 5}, {"ЦРБ", 2}, {"Поликлиника", 1}}));

  // The total is a formula over the data rows, not a number written in.
  const auto total = ReadBackCell(book, "C5");
  EXPECT_EQ(total["value"], "=SUM(C2:C4)");
  EXPECT_TRUE(total["bold"].get<bool>());
  EXPECT_TRUE(total["hidden"].get<bool>());
  EXPECT_EQ(book["sheets"][0]["merges"], nlohmann::json::array({"A5:B5"}));
  const auto label = ReadBackCell(book, "A5");
  EXPECT_EQ(label["value"], "Итого");
  EXPECT_TRUE(label["bold"].get<bool>());
  EXPECT_EQ(label["horizontal"], "left");
  EXPECT_EQ(label["vertical"], "center");
  EXPECT_TRUE(label["wrap"].get<bool>());
  // Only the total row is filled; the last data row, C4, has no fill.
  for (const char* address : {"A5", "C5"}) EXPECT_EQ(ReadBackCell(book, address)["fill"], "FFFFE1") << address;
  EXPECT_TRUE(ReadBackCell(book, "C4")["fill"].is_null());
  // Header, data and total cells each carry a thin border on all four sides.
  for (const char* address : {"A1", "B1", "C1", "A2", "B3", "C4", "A5", "C5"})
    EXPECT_EQ(ReadBackCell(book, address)["border"], nlohmann::json::array({"thin", "thin", "thin", "thin"}))
        << address;
  EXPECT_EQ(ReadBackValue(book, "A1"), "№") << "the template's header stays";

  // What a program that shows the stored result sees before recalculating.
  Workbook again;
  ASSERT_EQ(again.Open(path), Workbook::kOpened);
  // The cached result is 8 = 5 + 2 + 1.
  EXPECT_EQ(std::get<CellFormula>(again.Sheet(1)->Find(5, 3)->Value).Result, 8.0);
}

TEST_F(RecordCountTest, OneOrganisationAndNoneAtAll) {
  const auto book = ReadBackWithOpenpyxl(ExportRecordCount(11, 2024));
  // With a single organisation the range starts and ends at row 2, and the total row moves up to
  // row 3.
  EXPECT_EQ(ReadBackValue(book, "C3"), "=SUM(C2:C2)");
  EXPECT_EQ(ReadBackValue(book, "A3"), "Итого");
  EXPECT_EQ(book["sheets"][0]["max_row"], 3);
  ASSERT_EQ(ExportFileCount(), 1);
  // Month 6 has no records: "" is returned and no second file appears.
  EXPECT_EQ(ExportRecordCount(6, 2024), "");
  EXPECT_EQ(ExportFileCount(), 1) << "no rows leave the day's file untouched";
  ASSERT_FALSE(ExportRecordCount(3, 2024).empty());
  // The name depends only on the day, so a later count the same day overwrites the file.
  EXPECT_EQ(ExportFileCount(), 1) << "the later count of the day replaces the earlier";
}

}  // namespace

// The comparison of two months against the real server: the first month's
// columns, the second month looked up per row in the chosen year, the
// highest manufacturer's price among several records, prices of 0 counting
// as not found, the names.

#include "ExportFixture.h"

namespace {

using ComparisonTest = ExportFixture;

TEST_F(ComparisonTest, MarchBesideJanuaryOfTheChosenYear) {
  const int64_t before = RestClient->RequestCount();
  const std::string path = ExportComparison(3, 1, 2024);
  ASSERT_EQ(path, ExportPath + "Сравнение 03, 01 " + Today() + ".xlsx");
  EXPECT_EQ(RestClient->RequestCount() - before, 1 + 6) << "one query and one lookup per drug and organisation";
  const auto book = ReadBackWithOpenpyxl(path);
  const auto rows = ReadBackRowsBy(book, "K", 2);
  ASSERT_EQ(rows.size(), 8u);

  // S1: the organisation bought the drug twice in January; the lookup
  // carries the record with the highest manufacturer's price (45, 50, 2).
  const int r = rows.at("S1");
  const std::vector<std::pair<std::string, nlohmann::json>> s1 = {
      {"A", "101"},  {"D", "ГБ №1"},  {"E", "4600000000011"}, {"F", "АНАЛЬГИН"},  {"G", "МЕТАМИЗОЛ НАТРИЯ"},
      {"H", "Н"},    {"I", "500 мг"}, {"J", 10},             {"L", 12},          {"M", 40},
      {"N", 45},     {"O", 50},       {"P", 50},             {"Q", 600},         {"R", 100},
      {"S", "25,00%"}, {"T", "11,11%"}, {"U", "Д"},          {"V", "Н"},         {"W", "Пульс"},
      {"X", "Аукцион"}, {"Y", "Договор №15 ОТ 05.03.2024"}};
  for (const auto& [column, value] : s1) EXPECT_EQ(ReadBackValue(book, Addr(column, r)), value) << column;
  EXPECT_EQ(ReadBackValue(book, Addr("B", r)), ReadBackValue(book, Addr("B", rows.at("S2"))));
  EXPECT_NE(ReadBackValue(book, Addr("B", r)), ReadBackValue(book, Addr("B", rows.at("S6"))));

  // Not bought in January (S2, S7, S8), bought with a wholesale price of 0
  // (S"3), or bought by this organisation only in another year (S6): the
  // second month's columns stay empty, the first month's are filled.
  for (const char* series : {"S2", "S\"3", "S6", "S7", "S8"}) {
    for (const char* column : {"N", "P", "R", "T", "V"})
      EXPECT_TRUE(ReadBackValue(book, Addr(column, rows.at(series))).is_null()) << series << column;
    EXPECT_FALSE(ReadBackValue(book, Addr("U", rows.at(series))).is_null()) << series;
  }
  // No manufacturer's price in the first month: no markup, not over the limit.
  EXPECT_TRUE(ReadBackValue(book, Addr("S", rows.at("S4"))).is_null());
  EXPECT_EQ(ReadBackValue(book, Addr("U", rows.at("S4"))), "Н");
  EXPECT_EQ(ReadBackValue(book, Addr("N", rows.at("S4"))), 45);
}

TEST_F(ComparisonTest, JanuaryAgainstJanuaryAndAcrossYears) {
  const std::string path = ExportComparison(1, 1, 2024);
  ASSERT_EQ(path, ExportPath + "Сравнение 01, 01 " + Today() + ".xlsx");
  auto book = ReadBackWithOpenpyxl(path);
  auto rows = ReadBackRowsBy(book, "K", 2);
  ASSERT_EQ(rows.size(), 3u);
  for (const char* series : {"J1", "J2"}) EXPECT_EQ(ReadBackValue(book, Addr("N", rows.at(series))), 45) << series;
  EXPECT_EQ(ReadBackValue(book, Addr("S", rows.at("J3"))), "-100,00%");
  EXPECT_TRUE(ReadBackValue(book, Addr("N", rows.at("J3"))).is_null());

  // The chosen year is the year of both months, whichever it is.
  book = ReadBackWithOpenpyxl(ExportComparison(1, 1, 2025));
  rows = ReadBackRowsBy(book, "K", 2);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(ReadBackValue(book, Addr("N", rows.at("Y1"))), 50);
  EXPECT_EQ(ReadBackValue(book, Addr("T", rows.at("Y1"))), "10,00%");
  EXPECT_EQ(ExportFileCount(), 1) << "the name holds the months, not the year";
}

TEST_F(ComparisonTest, AFirstMonthWithoutRecordsGivesNoFile) {
  EXPECT_EQ(ExportComparison(6, 1, 2024), "");
  EXPECT_EQ(ExportFileCount(), 0);
  EXPECT_EQ(ComparisonLookupSql(101, 7, 1, 2024),
            "select Max(r.MnfPrice) as MnfPrice, r.PrcPrice, r.TotDrugQn  FROM Recs r  WHERE drugid = :(101): and mo "
            "= :(7): and month = :(1): and year = :(2024):");
}

}  // namespace

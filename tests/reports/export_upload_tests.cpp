// The upload file against the real server: every column, the quoting, the
// code page, the skip mode with its limits and a zero price, the name, and a
// second export replacing the first.

#include "ExportFixture.h"

#include "TextWriter.h"
#include "Worksheet.h"

namespace {

using UploadTest = ExportFixture;

// Every column name is quoted, separated by semicolons, and the line ends with CRLF.
std::string Header() {
  return "\"DrugID\";\"Segment\";\"Year\";\"Month\";\"Series\";\"TotDrugQn\";\"MnfPrice\";\"PrcPrice\";\"RtlPrice\";"
         "\"Funds\";\"VendorID\";\"Remark\";\"SrcOrg\"\r\n";
}

// The lines of the file after the header, by series, in Windows-1251.
std::map<std::string, std::string> LinesBySeries(const std::string& text) {
  std::map<std::string, std::string> lines;
  // Lines start after the header's CRLF; each data line ends with CRLF, so end always finds one.
  size_t start = text.find("\r\n") + 2;
  while (start < text.size()) {
    const size_t end = text.find("\r\n", start);
    const std::string line = text.substr(start, end - start);
    size_t field = 0;
    // Each step jumps past the next ';', so four steps land on the fifth field: in
    // "\"101\";\"2\";\"2024\";\"3\";\"S1\";…" field points at the quote before S1. The key keeps
    // its quotes.
    for (int i = 0; i < 4; ++i) field = line.find(';', field) + 1;
    const std::string series = line.substr(field, line.find(';', field) - field);
    // A repeated series keeps only the last of its lines.
    lines[series] = line;
    start = end + 2;
  }
  return lines;
}

TEST_F(UploadTest, AllRecordsOfTheMonthByteForByte) {
  const std::string path = ExportUploadCSV(3, 2024, false);
  // The name is built from the month and year without padding, e.g. 3.2024 and 11.2024.
  EXPECT_EQ(path, ExportPath + "Выгрузка 3.2024.csv");
  const std::string text = Export_->Read("Выгрузка 3.2024.csv");
  EXPECT_EQ(text.substr(0, Header().size()), Header());
  const auto lines = LinesBySeries(text);
  // Series S"3 is written with its quote doubled; Remark and SrcOrg are empty and unquoted, which
  // gives the trailing ";;".
  const std::map<std::string, std::string> expected = {
      {"\"S1\"", "\"101\";\"2\";\"2024\";\"3\";\"S1\";\"12.00\";\"40.00\";\"0.00\";\"0.00\";\"660.00\";\"501\";;"},
      {"\"S2\"", "\"102\";\"2\";\"2024\";\"3\";\"S2\";\"3.00\";\"40.00\";\"0.00\";\"0.00\";\"165.00\";\"502\";;"},
      {"\"S\"\"3\"", "\"103\";\"2\";\"2024\";\"3\";\"S\"\"3\";\"3.00\";\"100.00\";\"0.00\";\"0.00\";\"330.00\";\"501\";;"},
      {"\"S4\"", "\"101\";\"2\";\"2024\";\"3\";\"S4\";\"1.00\";\"0.00\";\"0.00\";\"0.00\";\"11.00\";\"501\";;"},
      {"\"S5\"", "\"101\";\"2\";\"2024\";\"3\";\"S5\";\"1.00\";\"80.00\";\"0.00\";\"0.00\";\"110.00\";\"501\";;"}};
  EXPECT_EQ(lines, expected) << "only the organisation's records of the month";
  EXPECT_TRUE(text.ends_with(";;\r\n"));
  // The file carries no UTF-8 byte-order mark.
  EXPECT_EQ(text.find("\xEF\xBB\xBF"), std::string::npos);
}

// Skip mode keeps the same file name as a full export.
TEST_F(UploadTest, SkipModeLeavesOutOverLimitAndPricelessRecordsWithoutGaps) {
  const std::string path = ExportUploadCSV(3, 2024, true);
  ASSERT_EQ(path, ExportPath + "Выгрузка 3.2024.csv");
  const std::string text = Export_->Read("Выгрузка 3.2024.csv");
  const auto lines = LinesBySeries(text);
  // S1: 25% over the 19% of its band; S4: no manufacturer's price; S5: 25%
  // over 16.5%. S2 is narcotic: 25% keeps within its own 30%.
  std::vector<std::string> kept;
  for (const auto& [series, line] : lines) kept.push_back(series);
  // Map order puts "\"S\"\"3\"" before "\"S2\"", because '"' sorts below '2'.
  EXPECT_EQ(kept, (std::vector<std::string>{"\"S\"\"3\"", "\"S2\""}));
  // Three '\n' mean exactly the header and two lines; a skipped record left as an empty line would
  // add one.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3) << "header and two lines, no empty ones";
}

TEST_F(UploadTest, ASecondExportReplacesTheFirstAndEveryMonthHasItsName) {
  ASSERT_FALSE(ExportUploadCSV(3, 2024, false).empty());
  // The skip-mode export of the same month overwrites the full one, so one file remains and it
  // holds two lines.
  ASSERT_FALSE(ExportUploadCSV(3, 2024, true).empty());
  EXPECT_EQ(ExportFileCount(), 1);
  EXPECT_EQ(LinesBySeries(Export_->Read("Выгрузка 3.2024.csv")).size(), 2u);
  EXPECT_EQ(ExportUploadCSV(11, 2024, false), ExportPath + "Выгрузка 11.2024.csv");
  EXPECT_EQ(ExportFileCount(), 2);
}

TEST_F(UploadTest, NoRecordsNoServerOrNoTemplateGiveNoFile) {
  // A month without records returns "" and writes no file.
  EXPECT_EQ(ExportUploadCSV(6, 2024, false), "");
  const int64_t before = RestClient->RequestCount();
  DataPath = Export_->Path().string() + "/nowhere/";
  EXPECT_EQ(ExportUploadCSV(3, 2024, false), "");
  // The template is opened before any query, so a missing template sends no request.
  EXPECT_EQ(RestClient->RequestCount(), before) << "no query without a template";
  ASSERT_EQ(Messages_.size(), 1u);
  EXPECT_EQ(Messages_[0], "Ошибка при работе с excel файлом, возможно он открыть.\r\n" + DataPath + "Выгрузка.xlsx");
  // DataPath is restored so that the next call fails only because the server is gone.
  DataPath = TEMPLATE_DIR;
  // No server to ask is no month without records.
  RestClient.reset();
  // A missing server throws rather than returning "", which would read the same as an empty month.
  EXPECT_THROW(ExportUploadCSV(3, 2024, false), EServerQueryError);
  EXPECT_EQ(ExportFileCount(), 0);
}

// Every record of May is over its limit: an upload without them would be the
// header alone and would take the place of the month's earlier file.
TEST_F(UploadTest, EveryRecordLeftOutSavesNothingAndKeepsTheEarlierFile) {
  ASSERT_EQ(ExportUploadCSV(5, 2024, false), ExportPath + "Выгрузка 5.2024.csv");
  const std::string before = Export_->Read("Выгрузка 5.2024.csv");
  // May has one record; skip mode leaves it out, and the earlier file's bytes stay as they were.
  EXPECT_EQ(LinesBySeries(before).size(), 1u);
  EXPECT_EQ(ExportUploadCSV(5, 2024, true), "");
  EXPECT_EQ(ExportFileCount(), 1);
  EXPECT_EQ(Export_->Read("Выгрузка 5.2024.csv"), before);
}

TEST_F(UploadTest, AnUnwritableExportFolderIsAnErrorNotAPath) {
  ExportPath = Export_->Path().string() + "/missing folder/";
  try {
    ExportUploadCSV(3, 2024, false);
    ADD_FAILURE() << "saved";
  } catch (const EExportError& error) {
    EXPECT_EQ(std::string(error.what()), "Не удалось сохранить файл «" + ExportPath +
                                             "Выгрузка 3.2024.csv»: папки, в которую он сохраняется, нет.");
  }
  ExportPath = Export_->Path().string() + "/";
  // A folder with the file's own name stands at the target path.
  std::filesystem::create_directory(ExportPath + "Выгрузка 3.2024.csv");
  try {
    ExportUploadCSV(3, 2024, false);
    ADD_FAILURE() << "saved over a folder";
  } catch (const EExportError& error) {
    EXPECT_EQ(std::string(error.what()), "Не удалось сохранить файл «" + ExportPath +
                                             "Выгрузка 3.2024.csv»: на его месте находится папка с тем же именем.");
  }
}

TEST(UploadRowsTest, NumbersAsA32BitFloatHoldsThemAndTextsInTheCodePage) {
  ResultTable table({"DrugID", "Series", "TotDrugQn", "MnfPrice", "PrcPrice", "VendorID", "Nark"},
                    {{"7", "Серия «А» 中", "2.5", "1234567.89", "abc", std::nullopt, "1"}});
  Workbook book;
  Worksheet& sheet = book.AddSheet("S");
  // With skip off no record is left out; data goes to row 2.
  EXPECT_EQ(WriteUploadRows(table, sheet, 3, 2024, false), 0);
  // A 32-bit float holds 1234567.89 as 1234567.875 (its step there is 0.125), which prints with
  // two decimals as 1234567.88.
  EXPECT_EQ(std::get<std::string>(sheet.Find(2, 7)->Value), "1234567.88");
  EXPECT_EQ(std::get<std::string>(sheet.Find(2, 6)->Value), "2.50");
  // Column 10 comes out as 0.00 when PrcPrice is "abc".
  EXPECT_EQ(std::get<std::string>(sheet.Find(2, 10)->Value), "0.00") << "a price that is no number reads as 0";
  // A null VendorID becomes an empty cell.
  EXPECT_EQ(std::get<std::string>(sheet.Find(2, 11)->Value), "");
  // The cell holds the series as given; the comparison is made on its Windows-1251 bytes.
  EXPECT_EQ(ToWindows1251(std::get<std::string>(sheet.Find(2, 5)->Value)), "\xD1\xE5\xF0\xE8\xFF \xAB\xC0\xBB ?");
}

// The limits are strict and judged on the markup rounded to cents; a
// narcotic drug answers to its own limit only.
TEST(UploadRowsTest, SkipModeJudgesEachRecordByItsOwnLimit) {
  struct Case {
    const char* Series;
    const char *Mnf, *Prc, *Nark;
    bool Kept;
  };
  // Limits shown by the cases: 40 at 47.6 is 19%, 100 at 116.5 is 16.5%, 500 at 570 is 14%, and a
  // narcotic at 130 is 30%. 47.6016 gives 19.004%, which rounds to 19.00 and stays. 116.6, 570.5
  // and 130.01 exceed theirs.
  const std::vector<Case> cases = {
      {"low band over", "40", "50", "0", false},         {"narcotic within", "40", "50", "1", true},
      {"low band at limit", "40", "47.6", "0", true},    {"rounded to the limit", "40", "47.6016", "0", true},
      {"mid band at limit", "100", "116.5", "0", true},  {"mid band over", "100", "116.6", "0", false},
      {"high band at limit", "500", "570", "0", true},   {"high band over", "500", "570.5", "0", false},
      {"narcotic at limit", "100", "130", "1", true},    {"narcotic over", "100", "130.01", "1", false},
      {"no manufacturer price", "0", "10", "0", false},  {"no price at all", "", "", "0", false},
  };
  std::vector<std::vector<std::optional<std::string>>> rows;
  for (const Case& c : cases) rows.push_back({"1", c.Series, "1", c.Mnf, c.Prc, "501", c.Nark});
  const ResultTable table({"DrugID", "Series", "TotDrugQn", "MnfPrice", "PrcPrice", "VendorID", "Nark"}, rows);
  for (const bool skip : {false, true}) {
    Workbook book;
    Worksheet& sheet = book.AddSheet("S");
    sheet.Cells(1, 1).SetText("header");
    std::vector<std::string> expected, written;
    for (const Case& c : cases)
      if (!skip || c.Kept) expected.push_back(c.Series);
    // The return value is the count left out: 0 with skip off, and 7 of the 12 cases with skip on.
    EXPECT_EQ(WriteUploadRows(table, sheet, 3, 2024, skip), static_cast<int>(cases.size() - expected.size()));
    // Reading stops at the first row without a series, so a gap would cut the list short and fail
    // the comparison.
    for (int row = 2; sheet.Find(row, 5); ++row) written.push_back(std::get<std::string>(sheet.Find(row, 5)->Value));
    EXPECT_EQ(written, expected) << (skip ? "skip" : "all") << ": the kept rows follow each other from row 2";
    // The used range ends at the last kept row, so nothing is left written below it.
    EXPECT_EQ(sheet.UsedRange()->LastRow, static_cast<int>(expected.size()) + 1);
  }
}

TEST(UploadRowsTest, EveryRecordOverItsLimitLeavesTheHeaderLineAlone) {
  const ResultTable table({"DrugID", "Series", "TotDrugQn", "MnfPrice", "PrcPrice", "VendorID", "Nark"},
                          {{"1", "A", "1", "40", "50", "501", "0"}, {"2", "B", "1", "0", "5", "501", "1"}});
  Workbook book;
  Worksheet& sheet = book.AddSheet("S");
  sheet.Cells(1, 1).SetText("DrugID");
  sheet.Cells(1, 2).SetText("Series");
  EXPECT_EQ(WriteUploadRows(table, sheet, 3, 2024, true), 2);
  // Only the header line remains; no empty data line follows it.
  EXPECT_EQ(SemicolonText(sheet), "\"DrugID\";\"Series\"\r\n");
}

}  // namespace

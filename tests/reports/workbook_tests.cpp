// The workbook layer: addresses and total formulas, templates opened, every
// cell kind and look written and saved, read back by our reader and by
// openpyxl, the semicolon text, and the failures.

#include <gtest/gtest.h>

#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <map>
#include <tuple>

#include "ExcelModule.h"
#include "RowHeights.h"
#include "ReadBack.h"
#include "ScopedTempDir.h"
#include "TextWriter.h"

namespace {

// Installs a message handler for as long as the object lives, collecting each message text in
// Messages. It only sees messages sent after it is constructed, so a test must create it just
// before the call whose messages it counts.
struct MessageCatcher {
  MessageCatcher() {
    SetExcelMessageHandler([this](const std::string& text) { Messages.push_back(text); });
  }
  // The handler lambda captures this, so it is cleared here; a message sent after destruction
  // would otherwise be pushed into a vector that no longer exists.
  ~MessageCatcher() { SetExcelMessageHandler(nullptr); }
  std::vector<std::string> Messages;
};

// The name is appended straight to TEMPLATE_DIR with no separator added, so that macro must
// already end with one.
std::string Template(const std::string& name) { return std::string(TEMPLATE_DIR) + name + ".xlsx"; }

TEST(WorkbookAddressTest, ColumnLettersAndCellAddresses) {
  // Pairs of column number and expected letters: 26 is Z, 27 starts the two-letter run at AA, 53
  // is BA. Columns 676 and 700 expect an empty string, so the letters are produced only up to 675
  // (YY).
  const std::vector<std::pair<int, std::string>> letters = {
      {1, "A"}, {26, "Z"}, {27, "AA"}, {52, "AZ"}, {53, "BA"}, {78, "BZ"}, {675, "YY"}, {676, ""}, {700, ""}};
  for (const auto& [column, text] : letters) EXPECT_EQ(GetColumnLetters(column), text) << column;
  // Row comes first and column second: (12, 28) is column AB on row 12, giving AB12.
  EXPECT_EQ(GetCellAddress(1, 1), "A1");
  EXPECT_EQ(GetCellAddress(12, 28), "AB12");
  EXPECT_EQ(GetCellAddress(5, 3), "C5");
}

TEST(WorkbookAddressTest, TotalFormulaDownAColumnAndAlongARow) {
  Workbook book;
  Worksheet& sheet = book.AddSheet("S");
  // Rows 2 to 6 of column C hold their own row numbers, 2+3+4+5+6 = 20, which is the stored result
  // checked below.
  for (int row = 2; row <= 6; ++row) sheet.Cells(row, 3).SetInteger(row);
  // Arguments: function, target row 7 and column 3, then the first and last row of the range;
  // false sums down the column above the target.
  PutTotalFormula(sheet, "SUM", 7, 3, 2, 6, false);
  const Cell* total = sheet.Find(7, 3);
  ASSERT_NE(total, nullptr);
  const auto& formula = std::get<CellFormula>(total->Value);
  EXPECT_EQ(formula.Text, "=SUM(C2:C6)");
  EXPECT_EQ(formula.Result, 20.0);
  EXPECT_TRUE(book.Styles().Style(total->StyleId).Font.Bold);
  // The total cell gets a bold style with its formula hidden, which the openpyxl read-back later
  // sees as "hidden".
  EXPECT_TRUE(book.Styles().Style(total->StyleId).FormulaHidden);

  // With true the range runs along the target's row instead: row 4, columns 2 to 8, giving B4:H4.
  PutTotalFormula(sheet, "SUM", 4, 9, 2, 8, true);
  EXPECT_EQ(std::get<CellFormula>(sheet.Find(4, 9)->Value).Text, "=SUM(B4:H4)");
  // A range of one cell is still written with both ends, C2:C2, not as a single address.
  PutTotalFormula(sheet, "SUM", 3, 3, 2, 2, false);
  EXPECT_EQ(std::get<CellFormula>(sheet.Find(3, 3)->Value).Text, "=SUM(C2:C2)");
}

TEST(WorkbookTemplateTest, EveryTemplateOpensWithItsHeaderOnTheActiveFirstSheet) {
  // Each entry: template name, header row, last used column and the first header caption. Only the
  // statistics template has its header lower, on row 5.
  const std::vector<std::tuple<std::string, int, int, std::string>> templates = {
      {"Выгрузка", 1, 13, "DrugID"},     {"Список ЛС", 1, 17, "№"},    {"Список ЛС МО", 1, 18, "№"},
      {"Сравнение", 1, 25, "Код препарата"}, {"Статистика", 5, 5, "Медицинская организация"},
      {"отчет", 1, 3, "№"}};
  for (const auto& [name, headerRow, columns, first] : templates) {
    std::unique_ptr<Workbook> book;
    ASSERT_TRUE(OpenExcelWorkbook(book, Template(name))) << name;
    // Sheets are numbered from 1, and each template must open with its first sheet active.
    ASSERT_EQ(book->ActiveSheetIndex(), 1) << name;
    Worksheet* sheet = book->Sheet(1);
    ASSERT_NE(sheet, nullptr);
    // UsedRange is empty for a sheet with nothing in it. Its last row equal to the header row
    // means the template carries no data rows below the header.
    const auto used = sheet->UsedRange();
    ASSERT_TRUE(used) << name;
    EXPECT_EQ(used->LastRow, headerRow) << name;
    EXPECT_EQ(used->LastColumn, columns) << name;
    EXPECT_EQ(std::get<std::string>(sheet->Find(headerRow, 1)->Value), first) << name;
    EXPECT_TRUE(book->Styles().Style(sheet->Find(headerRow, 1)->StyleId).Font.Bold) << name;
    // The last header column must carry a column format with an explicit width.
    ASSERT_NE(sheet->FindColumnFormat(columns), nullptr) << name;
    EXPECT_TRUE(sheet->FindColumnFormat(columns)->Width) << name;
  }
}

TEST(WorkbookTemplateTest, EveryTemplatePrintsOnA4ReadablyWithItsHeaderOnEveryPage) {
  // One expected print setup: orientation, how many pages wide the sheet is fitted to, and which
  // row repeats as the title.
  struct Case {
    std::string Name;
    bool Landscape;
    int PagesWide, HeaderRow;
  };
  const std::vector<Case> cases = {{"Список ЛС", true, 2, 1},  {"Список ЛС МО", true, 2, 1}, {"Сравнение", true, 3, 1},
                                   {"Статистика", true, 1, 5}, {"отчет", false, 1, 1}};
  for (const Case& c : cases) {
    // The template is read by openpyxl through the helper, and the result is taken as JSON.
    const auto read = ReadBackWithOpenpyxl(Template(c.Name));
    const auto& print = read["sheets"][0]["print"];
    EXPECT_EQ(print["paper"], 9) << c.Name << ": A4";
    EXPECT_EQ(print["orientation"], c.Landscape ? "landscape" : "portrait") << c.Name;
    EXPECT_TRUE(print["fit"].get<bool>()) << c.Name;
    EXPECT_EQ(print["fit_width"], c.PagesWide) << c.Name;
    EXPECT_EQ(print["fit_height"], 0) << c.Name << ": as many pages down as the rows need";
    if (c.PagesWide > 1) {
      EXPECT_EQ(print["order"], "overThenDown") << c.Name << ": the parts of the same rows one after the other";
    }
    const std::string row = std::to_string(c.HeaderRow);
    EXPECT_EQ(print["title_rows"], "$" + row + ":$" + row) << c.Name << ": the header on every page";

    // Shrunk to its pages across (the default margins leave 0.7 inch each
    // side, a column prints 7 points a character at 100 %), the 10-point
    // data font stays at 7.5 points or more.
    double columns = 0;
    // Each width in characters becomes points as width × 7 × 0.75. A 20-character column, for
    // example, counts 105 points.
    for (const auto& [letter, width] : read["sheets"][0]["widths"].items()) columns += width.get<double>() * 7 * 0.75;
    // Printable width is the paper width minus 1.4 inches of margins, in points, times the pages
    // across. Landscape over two pages gives (11.69 − 1.4) × 72 × 2 ≈ 1481.8 points.
    const double printable = ((c.Landscape ? 11.69 : 8.27) - 1.4) * 72 * c.PagesWide;
    // The scale is capped at 1, so narrow sheets are not enlarged. The check passes while the
    // total column width stays at or below the printable width divided by 0.75, about 1975.7
    // points in the two-page landscape case.
    EXPECT_GE(10 * std::min(1.0, printable / columns), 7.5) << c.Name;
  }
}

TEST(WorkbookTemplateTest, TheRegistersLongestValuesFitTheirColumns) {
  // Values of the demonstration register, and how many lines each may take:
  // a single word (the longest of names and organisations) must never break.
  const std::multimap<std::string, std::pair<std::string, int>> samples = {
      {"Штрих-код", {"4618700000000", 1}},
      {"Торговое наименование", {"АЦЕТИЛСАЛИЦИЛОВАЯ", 1}},
      {"Торговое наименование", {"ИНСУЛИН РАСТВОРИМЫЙ [ЧЕЛОВЕЧЕСКИЙ ГЕННО-ИНЖЕНЕРНЫЙ]", 3}},
      {"Международное наименование", {"ГИДРОХЛОРОТИАЗИД", 1}},
      {"Международное наименование", {"ИНСУЛИН РАСТВОРИМЫЙ [ЧЕЛОВЕЧЕСКИЙ ГЕННО-ИНЖЕНЕРНЫЙ]", 3}},
      {"Дозировка", {"100 МКГ/ДОЗА, 200 ДОЗ", 2}},
      {"Дозировка", {"4000 анти-Ха МЕ/0,4 мл", 2}},
      {"Серия", {"ЛП661830", 1}},
      {"Поставщик", {"ООО ЭНСКИЙ ФАРМАЦЕВТИЧЕСКИЙ СКЛАД", 2}},
      {"Производитель", {"АО \"Чудской эндокринный завод\"", 2}},
      {"Способ закупки", {"ЗАКУПКА У ЕДИНСТВЕННОГО ПОСТАВЩИКА", 2}},
      {"Реквизиты документа", {"КОНТРАКТ №693/26 ОТ 07.12.2026", 2}},
      {"Медицинская организация", {"ГБУЗ ЭГБ №1", 1}},
      {"Стоимость с НДС", {"1 234 567,89", 1}},
      {"Стоимость без НДС", {"1 234 567,89", 1}},
      {"Цена производителя", {"123 456,78", 1}},
  };
  // The list of every organisation names them in full.
  const std::vector<std::pair<std::string, int>> fullNames = {
      {"ЗДРАВООХРАНЕНИЯ", 1},
      {"ГОСУДАРСТВЕННОЕ БЮДЖЕТНОЕ УЧРЕЖДЕНИЕ ЗДРАВООХРАНЕНИЯ «НОВОСПАССКАЯ ЦЕНТРАЛЬНАЯ РАЙОННАЯ БОЛЬНИЦА»", 4}};
  // Counts every caption and sample pair actually checked. Staying above 40 shows the captions
  // still match the sample keys; a renamed caption would otherwise drop its checks without
  // failing.
  int checked = 0;
  // The literals are copied into std::string, so the == comparisons below compare text rather than
  // pointers.
  for (const std::string name : {"Список ЛС", "Список ЛС МО", "Сравнение", "Статистика", "отчет"}) {
    std::unique_ptr<Workbook> book;
    ASSERT_TRUE(OpenExcelWorkbook(book, Template(name))) << name;
    const Worksheet& sheet = *book->Sheet(1);
    const int header = name == "Статистика" ? 5 : 1;
    for (int column = 1; column <= sheet.UsedRange()->LastColumn; ++column) {
      const std::string caption = std::get<std::string>(sheet.Find(header, column)->Value);
      // Relies on every used column of these templates having a column format with a width.
      const double width = *sheet.FindColumnFormat(column)->Width;
      // The multimap gives every sample listed for the caption, in the order written. A caption
      // with no samples gives no cases.
      auto values = samples.equal_range(caption);
      std::vector<std::pair<std::string, int>> cases;
      for (auto it = values.first; it != values.second; ++it) cases.push_back(it->second);
      // In this template the organisation column is checked against the full names instead of the
      // short ones.
      if (name == "Список ЛС МО" && caption == "Медицинская организация") cases = fullNames;
      for (const auto& [text, lines] : cases) {
        // The last argument is the font size in points, the same 10-point data font used by the
        // print check.
        EXPECT_LE(WrappedLineCount(text, width, 10), lines) << name << " / " << caption << ": " << text;
        ++checked;
      }
      // Texts that take more than one line wrap.
      if (!cases.empty() && cases.back().second > 1) {
        // Only the last case of the caption decides, because for equal keys the multimap keeps
        // insertion order. For the trade name that is the three-line sample.
        EXPECT_TRUE(book->Styles().Style(sheet.FindColumnFormat(column)->StyleId).WrapText) << name << " / " << caption;
      }
    }
  }
  EXPECT_GT(checked, 40);
}

TEST(RowHeightTest, WrappedTextsGiveTheirRowTheLinesTheyNeed) {
  // Each entry: text, column width and expected line count. An empty text still takes one line, a
  // newline forces a break, and at width 2.71 each single letter of "a b c ..." takes a line of
  // its own.
  const std::vector<std::tuple<std::string, double, int>> counts = {
      {"", 10, 1},
      {"АНАЛЬГИН", 26.71, 1},
      {"ЗАКУПКА У ЕДИНСТВЕННОГО ПОСТАВЩИКА", 30.71, 2},
      {"ЗАКУПКА У ЕДИНСТВЕННОГО ПОСТАВЩИКА", 60, 1},
      {"АЦЕТИЛСАЛИЦИЛОВАЯ", 8.71, 3},  // a word longer than the line runs on
      {"первая\nвторая", 26.71, 2},
      {"a b c d e f g h", 2.71, 8},
  };
  for (const auto& [text, width, lines] : counts) EXPECT_EQ(WrappedLineCount(text, width, 10), lines) << text << " " << width;
  // The third argument is the font size; at 14 points the same text and width need more than the
  // two lines it takes at 10.
  EXPECT_GT(WrappedLineCount("ЗАКУПКА У ЕДИНСТВЕННОГО ПОСТАВЩИКА", 30.71, 14), 2) << "a larger font takes more lines";

  Workbook book;
  Worksheet& sheet = book.AddSheet("S");
  CellStyle wrap;
  wrap.WrapText = true;
  // Columns 1 and 3 share an interned wrapping style; column 2 uses style 0, so its text does not
  // wrap.
  sheet.SetColumnFormat(1, ColumnFormat{12.71, book.Styles().Intern(wrap), false});
  sheet.SetColumnFormat(2, ColumnFormat{12.71, 0, false});
  sheet.SetColumnFormat(3, ColumnFormat{12.71, book.Styles().Intern(wrap), false});
  const std::string method = "ЗАКУПКА У ЕДИНСТВЕННОГО ПОСТАВЩИКА";
  sheet.Cells(1, 1).SetText(method);  // a header row of its own height
  // Row 1 is given a fixed height of 42 before fitting.
  sheet.SetRowFormat(1, RowFormat{42, false});
  sheet.Cells(2, 1).SetText("КОРОТКО");
  sheet.Cells(3, 1).SetText(method);
  sheet.Cells(3, 3).SetText("ОДНА СТРОКА");
  sheet.Cells(4, 2).SetText(method);  // not wrapped: runs on or is cut, one line
  sheet.Cells(5, 1).SetText(method);  // merged over three columns
  sheet.RCRange(5, 1, 5, 3).Merge();
  // The checks below show row 1 keeping its own height of 42, while the later rows are fitted from
  // their wrapped cells.
  FitWrappedRows(sheet, 1);
  EXPECT_EQ(sheet.FindRowFormat(1)->Height, 42);
  // A short text fits on one line, so no row format is added and the row keeps the default height.
  EXPECT_EQ(sheet.FindRowFormat(2), nullptr);
  const int lines = WrappedLineCount(method, 12.71, 10);
  EXPECT_GE(lines, 3);
  ASSERT_NE(sheet.FindRowFormat(3), nullptr);
  // The height is lines × 12.75 points; three lines would give 38.25. The one-line text in column
  // 3 of the same row does not lower it, since the tallest cell decides.
  EXPECT_EQ(sheet.FindRowFormat(3)->Height, lines * 12.75);
  // Column 2 does not wrap, so its long text adds no row format.
  EXPECT_EQ(sheet.FindRowFormat(4), nullptr);
  ASSERT_NE(sheet.FindRowFormat(5), nullptr);
  // The merged cell is measured over the sum of its three column widths, 38.13, including the
  // non-wrapping column 2.
  EXPECT_EQ(sheet.FindRowFormat(5)->Height, WrappedLineCount(method, 3 * 12.71, 10) * 12.75);
}

TEST(WorkbookTemplateTest, AWorkbookOfAnotherProducerReadsWhole) {
  ScopedTempDir dir;
  const std::string path = (dir.Path() / "other.xlsx").string();
  // Runs an external Python script that writes a workbook to the given path, so the reader is
  // checked against a file it did not write itself. The paths are single-quoted for the shell.
  const std::string command = std::string(DEBIAN_PYTHON) + " '" XLSX_MAKE "' '" + path + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  Workbook book;
  // Open returns a status code rather than a bool; LastError holds the reason when it is not
  // kOpened.
  ASSERT_EQ(book.Open(path), Workbook::kOpened) << book.LastError();
  ASSERT_EQ(book.SheetCount(), 2);
  // The active sheet is taken from the file, here the second one, not assumed to be the first.
  EXPECT_EQ(book.ActiveSheetIndex(), 2);
  EXPECT_EQ(book.Sheet(2)->Name(), "Второй");
  const Worksheet& sheet = *book.Sheet(1);
  EXPECT_EQ(sheet.Name(), "Шаблон");
  EXPECT_EQ(std::get<std::string>(sheet.Find(1, 1)->Value), "Заголовок");
  const CellStyle& header = book.Styles().Style(sheet.Find(1, 1)->StyleId);
  EXPECT_TRUE(header.Font.Bold);
  EXPECT_EQ(header.Font.Name, "Arial");
  EXPECT_EQ(header.Font.Size, 12);
  // Colours read from a file are held as 0xRRGGBB.
  EXPECT_EQ(header.Font.Color, 0x0000FFu);
  EXPECT_EQ(header.FillColor, 0xFFFF00u);
  EXPECT_EQ(header.Horizontal, HorizontalAlign::Center);
  EXPECT_EQ(header.Vertical, VerticalAlign::Center);
  EXPECT_TRUE(header.WrapText);
  const CellStyle& framed = book.Styles().Style(sheet.Find(1, 2)->StyleId);
  EXPECT_EQ(framed.Left.Line, BorderLine::Thin);
  EXPECT_EQ(framed.Bottom.Line, BorderLine::Medium);
  // Numbers come back as double even when they are whole, as 7 shows.
  EXPECT_EQ(std::get<double>(sheet.Find(2, 1)->Value), 12.5);
  EXPECT_EQ(std::get<double>(sheet.Find(2, 2)->Value), 7);
  EXPECT_EQ(std::get<CellFormula>(sheet.Find(2, 3)->Value).Text, "=A2+B2");
  EXPECT_EQ(std::get<bool>(sheet.Find(3, 1)->Value), true);
  ASSERT_EQ(sheet.Merges().size(), 1u);
  // CellArea is first row, first column, last row, last column: row 4, columns 1 to 3 is A4:C4.
  EXPECT_EQ(sheet.Merges()[0], (CellArea{4, 1, 4, 3}));
  EXPECT_EQ(sheet.FindColumnFormat(1)->Width, 30);
  EXPECT_EQ(sheet.FindRowFormat(2)->Height, 25);

  // Saved again, the second sheet stays the active one.
  const std::string again = (dir.Path() / "again.xlsx").string();
  // SaveAs returns false on failure and leaves the reason in LastError.
  ASSERT_TRUE(book.SaveAs(again)) << book.LastError();
  const auto read = ReadBackWithOpenpyxl(again);
  EXPECT_EQ(read["active"], "Второй");
  EXPECT_EQ(ReadBackCell(read, "A1")["fill"], "FFFF00");
  EXPECT_EQ(ReadBackCell(read, "C2")["value"], "=A2+B2");
  // The merge written by our own save is seen by openpyxl with the same range it had in the other
  // producer's file.
  EXPECT_EQ(read["sheets"][0]["merges"], nlohmann::json::array({"A4:C4"}));
}

TEST(WorkbookTemplateTest, MissingUnreadableAndForeignFilesShowTheMessage) {
  ScopedTempDir dir;
  const std::string notAWorkbook = (dir.Path() / "Выгрузка.xlsx").string();
  // Plain semicolon text under a workbook name: it can be read but is not a workbook.
  dir.Write("Выгрузка.xlsx", "DrugID;Series\r\n");
  const std::string damaged = (dir.Path() / "damaged.xlsx").string();
  {
    std::ifstream in(Template("отчет"), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The first half of a real template is readable but truncated, and is expected to be reported
    // as not a workbook rather than unreadable.
    dir.Write("damaged.xlsx", bytes.substr(0, bytes.size() / 2));
  }
  // A directory carrying a workbook name fails as unreadable, the same as a missing file.
  std::filesystem::create_directory(dir.Path() / "folder.xlsx");
  const std::vector<std::pair<std::string, int>> cases = {
      {(dir.Path() / "missing.xlsx").string(), Workbook::kCannotRead},
      {(dir.Path() / "folder.xlsx").string(), Workbook::kCannotRead},
      {notAWorkbook, Workbook::kNotAWorkbook},
      {damaged, Workbook::kNotAWorkbook}};
  for (const auto& [path, code] : cases) {
    // A bare Workbook reports each failure as its own code and is left with no sheets.
    Workbook plain;
    EXPECT_EQ(plain.Open(path), code) << path;
    EXPECT_EQ(plain.SheetCount(), 0);
    MessageCatcher catcher;
    std::unique_ptr<Workbook> book;
    EXPECT_FALSE(OpenExcelWorkbook(book, path));
    ASSERT_NE(book, nullptr) << "the caller always holds a workbook";
    // On failure the workbook handed back has no sheets, and Sheet(1) returns null rather than
    // failing.
    EXPECT_EQ(book->Sheet(1), nullptr);
    ASSERT_EQ(catcher.Messages.size(), 1u);
    // Exactly one message: a fixed text, then "\r\n", then the path that failed.
    EXPECT_EQ(catcher.Messages[0], "Ошибка при работе с excel файлом, возможно он открыть.\r\n" + path);
  }
}

// Writes every kind of value and look into a copy of a template.
void FillSample(Worksheet& sheet) {
  // A2 = 42 and A3 = 8 feed the total in A4, so the saved formula result should be 50. Row 1 keeps
  // the template's header.
  sheet.Cells(2, 1).SetInteger(42);
  sheet.Cells(2, 2).SetText("Текст \"в кавычках\"");
  sheet.Cells(2, 3).SetNumber(1234.5678);
  sheet.Cells(2, 4).SetText("=1+2");  // a text, never a formula
  sheet.Cells(3, 1).SetInteger(8);
  PutTotalFormula(sheet, "SUM", 4, 1, 2, 3, false);
  // The merge is made before the text is set, and the text goes into B4, the top-left cell of the
  // merge.
  sheet.RCRange(4, 2, 4, 3).Merge();
  sheet.Cells(4, 2).SetText("Итого");
  SetRangeBold(sheet.Cells(4, 2), true);
  SetRangeAlignment(sheet.Cells(4, 2), xlHAlignLeft);
  // Row 4 is filled with 0xE1FFFF, which reads back as FFFFE1; the argument's first and last bytes
  // swap on the way into the style.
  SetRangeFillColor(sheet.RCRange(4, 1, 4, 3), 0xE1FFFF);
  // Every cell of A1:C4 gets a thin line on all four sides, as the read-back loop over six of
  // those cells checks.
  SetRangeBorders(sheet.RCRange(1, 1, 4, 3));
  sheet.RCRange(3, 2, 3, 3).SetFillColorIndex(7);
  // The font colour is given in the order it reads back, 0000FF, unlike the range fill above.
  sheet.Cells(3, 3).SetFontColor(0x0000FF);
  SetRangeAlignment(sheet.Cells(3, 2), xlHAlignCenter);
}

TEST(WorkbookSaveTest, EveryCellKindAndLookSurvivesBothReaders) {
  ScopedTempDir dir;
  std::unique_ptr<Workbook> book;
  ASSERT_TRUE(OpenExcelWorkbook(book, Template("отчет")));
  FillSample(*book->Sheet(1));
  const std::string path = (dir.Path() / "отчет 01.01.2025.xlsx").string();
  ASSERT_TRUE(book->SaveAs(path)) << book->LastError();

  // Our own reader.
  Workbook again;
  ASSERT_EQ(again.Open(path), Workbook::kOpened) << again.LastError();
  const Worksheet& sheet = *again.Sheet(1);
  EXPECT_EQ(std::get<std::string>(sheet.Find(1, 2)->Value), "Медицинская организация");
  EXPECT_EQ(std::get<double>(sheet.Find(2, 1)->Value), 42);
  EXPECT_EQ(std::get<double>(sheet.Find(2, 3)->Value), 1234.5678);
  EXPECT_EQ(std::get<std::string>(sheet.Find(2, 4)->Value), "=1+2");
  // Comparing the whole CellFormula also checks the stored result, 42 + 8 = 50.
  EXPECT_EQ(std::get<CellFormula>(sheet.Find(4, 1)->Value), (CellFormula{"=SUM(A2:A3)", 50.0}));
  ASSERT_EQ(sheet.Merges().size(), 1u);
  EXPECT_EQ(sheet.Merges()[0], (CellArea{4, 2, 4, 3}));
  const CellStyle& total = again.Styles().Style(sheet.Find(4, 2)->StyleId);
  EXPECT_TRUE(total.Font.Bold);
  EXPECT_EQ(total.FillColor, 0xFFFFE1u);
  EXPECT_EQ(total.Horizontal, HorizontalAlign::Left);
  // Vertical centring and wrapping are not set by FillSample, so they come from the template's
  // column style.
  EXPECT_EQ(total.Vertical, VerticalAlign::Center);
  EXPECT_TRUE(total.WrapText);
  EXPECT_EQ(total.Bottom.Line, BorderLine::Thin);
  // The width read back equals the one in the workbook that was saved.
  EXPECT_EQ(sheet.FindColumnFormat(2)->Width, book->Sheet(1)->FindColumnFormat(2)->Width);
  // The template prints portrait, one page wide, its header on every page,
  // and keeps the header in view.
  const PageSetup expectedPage{false, 9, 1, 0, 1, 0, 1, 1};
  // The setup is checked both on the opened template and on the saved copy, so saving keeps it
  // unchanged.
  EXPECT_EQ(book->Sheet(1)->Page(), expectedPage);
  EXPECT_EQ(sheet.Page(), expectedPage);

  // openpyxl.
  const auto read = ReadBackWithOpenpyxl(path);
  // The active sheet keeps the template's own sheet name.
  EXPECT_EQ(read["active"], "Лист1");
  const auto header = ReadBackCell(read, "B1");
  EXPECT_EQ(header["value"], "Медицинская организация");
  EXPECT_TRUE(header["bold"].get<bool>());
  // The header fill comes from the template and survives the save.
  EXPECT_EQ(header["fill"], "D9E1F2");
  EXPECT_EQ(ReadBackCell(read, "A2")["value"], 42);
  EXPECT_EQ(ReadBackCell(read, "B2")["value"], "Текст \"в кавычках\"");
  EXPECT_EQ(ReadBackCell(read, "C2")["value"], 1234.5678);
  // openpyxl types D2 as a string, "s", while the real total in A4 is typed "f".
  EXPECT_EQ(ReadBackCell(read, "D2")["type"], "s");
  EXPECT_EQ(ReadBackCell(read, "D2")["value"], "=1+2");
  const auto formula = ReadBackCell(read, "A4");
  EXPECT_EQ(formula["value"], "=SUM(A2:A3)");
  EXPECT_EQ(formula["type"], "f");
  EXPECT_TRUE(formula["bold"].get<bool>());
  // The hidden flag is set by PutTotalFormula, which FillSample calls.
  EXPECT_TRUE(formula["hidden"].get<bool>());
  EXPECT_EQ(formula["fill"], "FFFFE1");
  const auto label = ReadBackCell(read, "B4");
  EXPECT_EQ(label["value"], "Итого");
  EXPECT_EQ(label["horizontal"], "left");
  EXPECT_EQ(label["vertical"], "center");
  EXPECT_TRUE(label["wrap"].get<bool>());
  EXPECT_EQ(read["sheets"][0]["merges"], nlohmann::json::array({"B4:C4"}));
  EXPECT_EQ(ReadBackCell(read, "C3")["fill"], "FF00FF");
  EXPECT_EQ(ReadBackCell(read, "C3")["color"], "0000FF");
  EXPECT_EQ(ReadBackCell(read, "B3")["horizontal"], "center");
  for (const char* address : {"A1", "C1", "A2", "B3", "C3", "A4"})
    EXPECT_EQ(ReadBackCell(read, address)["border"], nlohmann::json::array({"thin", "thin", "thin", "thin"}))
        << address;
  // The template's width is kept exactly, down to the fraction openpyxl reports.
  EXPECT_EQ(read["sheets"][0]["widths"]["B"], 40.7109375);
  EXPECT_EQ(read["sheets"][0]["heights"]["1"], 42.0);
  // Data cells take the look of their template column.
  EXPECT_EQ(ReadBackCell(read, "A2")["font"], "Arial");
  // Column A's template style also brings the integer number format "0".
  EXPECT_EQ(ReadBackCell(read, "A2")["format"], "0");
}

TEST(WorkbookSaveTest, ASaveReplacesTheFileAndAFailedSaveIsAnError) {
  ScopedTempDir dir;
  const std::string path = (dir.Path() / "book.xlsx").string();
  // Two fresh workbooks save to the same path in turn; the second must replace the first.
  for (int value : {1, 2}) {
    std::unique_ptr<Workbook> book;
    ASSERT_TRUE(OpenExcelWorkbook(book, Template("отчет")));
    book->Sheet(1)->Cells(2, 1).SetInteger(value);
    ASSERT_TRUE(book->SaveAs(path)) << book->LastError();
  }
  EXPECT_EQ(ReadBackCell(ReadBackWithOpenpyxl(path), "A2")["value"], 2);
  // The directory then holds only the saved file, so any intermediate file used during saving is
  // gone.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1) << "no temporary file is left";

  Workbook book;
  book.AddSheet("S").Cells(1, 1).SetText("x");
  // The folder in the path does not exist and is not created, so both saves fail with a message.
  EXPECT_FALSE(book.SaveAs((dir.Path() / "no such folder" / "book.xlsx").string()));
  EXPECT_FALSE(book.LastError().empty());
  EXPECT_FALSE(book.SaveAsText((dir.Path() / "no such folder" / "book.csv").string()));
  EXPECT_FALSE(book.LastError().empty());
}

TEST(WorkbookSaveTest, NumbersAWorkbookCannotHoldLeaveTheirCellEmptyAndTheFileWhole) {
  ScopedTempDir dir;
  Workbook book;
  Worksheet& sheet = book.AddSheet("S");
  // Infinities and NaN cannot be stored as cell numbers; 1e308 can. The two 1e308 values in A4:A5
  // sum past the double maximum of about 1.8e308 to infinity, so the total's result overflows as
  // well.
  const std::vector<double> values = {std::numeric_limits<double>::infinity(),
                                      -std::numeric_limits<double>::infinity(),
                                      std::numeric_limits<double>::quiet_NaN(), 1e308, 1e308};
  for (size_t i = 0; i < values.size(); ++i) sheet.Cells(static_cast<int>(i) + 1, 1).SetNumber(values[i]);
  // Its stored result overflows as well.
  PutTotalFormula(sheet, "SUM", 7, 1, 4, 5, false);
  const std::string path = (dir.Path() / "book.xlsx").string();
  ASSERT_TRUE(book.SaveAs(path)) << book.LastError();
  const auto read = ReadBackWithOpenpyxl(path);
  // The unstorable numbers leave empty cells, while the rest of the file still opens.
  for (const char* address : {"A1", "A2", "A3"}) EXPECT_TRUE(ReadBackValue(read, address).is_null()) << address;
  EXPECT_EQ(ReadBackValue(read, "A4"), 1e308);
  // The formula text survives even though its result could not be stored.
  EXPECT_EQ(ReadBackValue(read, "A7"), "=SUM(A4:A5)");
}

TEST(WorkbookTextTest, TheUsedAreaAsQuotedSemicolonTextInWindows1251) {
  Workbook book;
  Worksheet& sheet = book.AddSheet("S");
  // Row 1 is three texts with an embedded quote. Row 2 holds an integer, a character outside the
  // code page and an empty text. Row 3 has only a number in column 2.
  sheet.Cells(1, 1).SetText("Код");
  sheet.Cells(1, 2).SetText("Имя \"ООО\"");
  sheet.Cells(1, 3).SetText("Пусто");
  sheet.Cells(2, 1).SetInteger(2024);
  sheet.Cells(2, 2).SetText("中 №5");
  sheet.Cells(2, 3).SetText("");
  sheet.Cells(3, 2).SetNumber(1.5);
  // Every non-empty value is quoted with inner quotes doubled; empty or missing cells give nothing
  // between the semicolons. Integers are written plainly and decimals with a comma ("1,5"). Every
  // row spans the three used columns and ends in "\r\n".
  EXPECT_EQ(SemicolonText(sheet), "\"Код\";\"Имя \"\"ООО\"\"\";\"Пусто\"\r\n\"2024\";\"中 №5\";\r\n;\"1,5\";\r\n");
  // Conversion to Windows-1251 happens after the text is built, on the whole string.
  const std::string bytes = ToWindows1251(SemicolonText(sheet));
  EXPECT_EQ(bytes.substr(0, 6), "\"\xCA\xEE\xE4\";");
  // The literal is split after "\xB9" so that the digit 5 is not read as part of the hex escape;
  // "\xFF" "b" below is split for the same reason.
  EXPECT_NE(bytes.find("\"? \xB9" "5\""), std::string::npos) << "a character outside the code page becomes ?";
  EXPECT_EQ(ToWindows1251("a\xFF" "b"), "a?b") << "broken UTF-8 does not stop the file";

  ScopedTempDir dir;
  const std::string path = (dir.Path() / "x.csv").string();
  ASSERT_TRUE(book.SaveAsText(path)) << book.LastError();
  // SaveAsText writes exactly the converted semicolon text, byte for byte.
  EXPECT_EQ(dir.Read("x.csv"), bytes);
}

}  // namespace

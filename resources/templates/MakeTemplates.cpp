// Writes the export templates into the folder given on the command line: one
// workbook per export, its first sheet holding the header the export writes
// under, the column widths and the look of the data cells.

#include <xlsxwriter.h>

#include <cstdio>
#include <string>
#include <vector>

#include "FileSizeLimit.h"

namespace {

// Text wraps within its column's width; Mark: a centred Д or Н; Percent: a
// markup or price text, right-aligned like the numbers.
enum class Kind { Text, Integer, Number, Money, Mark, Percent };

struct Column {
  const char* Caption;
  double Width;
  Kind Type;
};

struct Template {
  const char* Name;
  std::vector<Column> Columns;
  // Rows above the header (a title and blank rows); the header is the row after them.
  const char* Title = nullptr;
  const char* Subtitle = nullptr;
  int HeaderRow = 0;  // 0-based
  // Points; the comparison's two-month captions need four lines.
  double HeaderHeight = 42;
  // How a printout is laid out: A4 in this orientation, shrunk (never
  // enlarged) to this many pages across. A list wider than one page keeps
  // its text readable over two or three pages instead of shrinking to one.
  bool Landscape = true;
  int PagesWide = 1;
};

const char* kFont = "Arial";

lxw_format* DataFormat(lxw_workbook* book, Kind kind) {
  lxw_format* format = workbook_add_format(book);
  format_set_font_name(format, kFont);
  format_set_font_size(format, 10);
  format_set_align(format, LXW_ALIGN_VERTICAL_TOP);
  switch (kind) {
    case Kind::Integer: format_set_num_format(format, "0"); break;
    case Kind::Money: format_set_num_format(format, "#,##0.00"); break;
    // General: 20 stays 20 and 2.5 stays 2.5 (0.## would show "20,").
    case Kind::Number: break;
    case Kind::Mark: format_set_align(format, LXW_ALIGN_CENTER); break;
    case Kind::Percent: format_set_align(format, LXW_ALIGN_RIGHT); break;
    case Kind::Text: format_set_text_wrap(format); break;
  }
  return format;
}

bool Write(const std::string& folder, const Template& t) {
  const std::string path = folder + "/" + t.Name + ".xlsx";
  lxw_workbook* book = workbook_new(path.c_str());
  if (!book) return false;
  lxw_worksheet* sheet = workbook_add_worksheet(book, "Лист1");

  lxw_format* header = workbook_add_format(book);
  format_set_font_name(header, kFont);
  format_set_font_size(header, 10);
  format_set_bold(header);
  format_set_text_wrap(header);
  format_set_align(header, LXW_ALIGN_CENTER);
  format_set_align(header, LXW_ALIGN_VERTICAL_CENTER);
  format_set_border(header, LXW_BORDER_THIN);
  format_set_pattern(header, LXW_PATTERN_SOLID);
  format_set_bg_color(header, 0xD9E1F2);

  for (size_t i = 0; i < t.Columns.size(); ++i) {
    const auto c = static_cast<lxw_col_t>(i);
    worksheet_set_column(sheet, c, c, t.Columns[i].Width, DataFormat(book, t.Columns[i].Type));
    worksheet_write_string(sheet, static_cast<lxw_row_t>(t.HeaderRow), c, t.Columns[i].Caption, header);
  }
  worksheet_set_row(sheet, static_cast<lxw_row_t>(t.HeaderRow), t.HeaderHeight, nullptr);
  const auto last = static_cast<lxw_col_t>(t.Columns.size() - 1);
  if (t.Title) {
    lxw_format* title = workbook_add_format(book);
    format_set_font_name(title, kFont);
    format_set_font_size(title, 14);
    format_set_bold(title);
    format_set_align(title, LXW_ALIGN_CENTER);
    worksheet_merge_range(sheet, 0, 0, 0, last, t.Title, title);
    worksheet_set_row(sheet, 0, 24, nullptr);
  }
  if (t.Subtitle) {
    lxw_format* subtitle = workbook_add_format(book);
    format_set_font_name(subtitle, kFont);
    format_set_font_size(subtitle, 10);
    format_set_italic(subtitle);
    format_set_align(subtitle, LXW_ALIGN_CENTER);
    worksheet_merge_range(sheet, 1, 0, 1, last, t.Subtitle, subtitle);
  }
  worksheet_freeze_panes(sheet, static_cast<lxw_row_t>(t.HeaderRow + 1), 0);
  if (t.Landscape) worksheet_set_landscape(sheet);
  worksheet_repeat_rows(sheet, static_cast<lxw_row_t>(t.HeaderRow), static_cast<lxw_row_t>(t.HeaderRow));
  worksheet_fit_to_pages(sheet, static_cast<uint16_t>(t.PagesWide), 0);
  // The pages of the same rows print one after the other.
  if (t.PagesWide > 1) worksheet_print_across(sheet);
  worksheet_set_paper(sheet, 9);  // A4
  return workbook_close(book) == LXW_NO_ERROR;
}

// Widths are characters of the data font. A column is as wide as the
// longest value the demonstration register holds where that stays within
// reason (bar codes, numbers, marks); names, suppliers, purchase methods,
// dosages and contracts wrap onto further lines instead, at a width that
// keeps their longest single word (АЦЕТИЛСАЛИЦИЛОВАЯ, ФАРМАЦЕВТИЧЕСКИЙ) whole.

// The month list's layout: the list of the organisation's records.
std::vector<Column> DrugListColumns() {
  return {{"№", 5, Kind::Integer},
          {"Штрих-код", 16, Kind::Text},
          {"Торговое наименование", 28, Kind::Text},
          {"Международное наименование", 28, Kind::Text},
          {"Наркотическое", 14, Kind::Mark},
          {"Дозировка", 16, Kind::Text},
          {"Количество в упаковке", 11, Kind::Number},
          {"Серия", 12, Kind::Text},
          {"Количество упаковок", 11, Kind::Number},
          {"Цена производителя", 16, Kind::Money},
          {"Оптовая цена", 12, Kind::Money},
          {"Оптовая цена с НДС", 12, Kind::Money},
          {"Стоимость с НДС", 14, Kind::Money},
          {"Оптовая наценка", 11, Kind::Percent},
          {"Поставщик", 30, Kind::Text},
          {"Способ закупки", 30, Kind::Text},
          {"Реквизиты документа", 22, Kind::Text}};
}

std::vector<Template> Templates() {
  std::vector<Template> list;
  list.push_back({"Выгрузка",
                  {{"DrugID", 10, Kind::Text},
                   {"Segment", 9, Kind::Integer},
                   {"Year", 7, Kind::Integer},
                   {"Month", 7, Kind::Integer},
                   {"Series", 14, Kind::Text},
                   {"TotDrugQn", 11, Kind::Text},
                   {"MnfPrice", 11, Kind::Text},
                   {"PrcPrice", 11, Kind::Text},
                   {"RtlPrice", 11, Kind::Text},
                   {"Funds", 12, Kind::Text},
                   {"VendorID", 10, Kind::Text},
                   {"Remark", 10, Kind::Text},
                   {"SrcOrg", 9, Kind::Text}}});
  list.push_back({"Список ЛС", DrugListColumns(), nullptr, nullptr, 0, 42, true, 2});
  list.push_back({"Список ЛС МО",
                  {{"№", 6, Kind::Integer},
                   {"Медицинская организация", 40, Kind::Text},
                   {"Штрих-код", 16, Kind::Text},
                   {"Торговое наименование", 28, Kind::Text},
                   {"Международное наименование", 28, Kind::Text},
                   {"Наркотическое", 14, Kind::Mark},
                   {"Дозировка", 16, Kind::Text},
                   {"Количество в упаковке", 11, Kind::Number},
                   {"Серия", 12, Kind::Text},
                   {"Количество упаковок", 11, Kind::Number},
                   {"Цена производителя", 16, Kind::Money},
                   {"Оптовая цена", 12, Kind::Money},
                   {"Стоимость без НДС", 14, Kind::Money},
                   {"Оптовая наценка", 11, Kind::Percent},
                   {"Превышение", 13, Kind::Mark},
                   {"Поставщик", 30, Kind::Text},
                   {"Способ закупки", 30, Kind::Text},
                   {"Реквизиты документа", 22, Kind::Text}},
                  nullptr,
                  nullptr,
                  0,
                  42,
                  true,
                  2});
  list.push_back({"Сравнение",
                  {{"Код препарата", 10, Kind::Text},
                   {"Код организации", 13, Kind::Text},
                   {"№", 6, Kind::Integer},
                   {"Медицинская организация", 16, Kind::Text},
                   {"Штрих-код", 16, Kind::Text},
                   {"Торговое наименование", 28, Kind::Text},
                   {"Международное наименование", 28, Kind::Text},
                   {"Наркотическое", 14, Kind::Mark},
                   {"Дозировка", 16, Kind::Text},
                   {"Количество в упаковке", 11, Kind::Number},
                   {"Серия", 12, Kind::Text},
                   {"Количество упаковок", 11, Kind::Number},
                   {"Цена производителя, отчетный месяц", 16, Kind::Money},
                   {"Цена производителя, месяц сравнения", 16, Kind::Money},
                   {"Оптовая цена, отчетный месяц", 12, Kind::Money},
                   {"Оптовая цена, месяц сравнения", 12, Kind::Money},
                   {"Стоимость без НДС, отчетный месяц", 14, Kind::Money},
                   {"Стоимость без НДС, месяц сравнения", 14, Kind::Money},
                   {"Наценка, отчетный месяц", 11, Kind::Percent},
                   {"Наценка, месяц сравнения", 11, Kind::Percent},
                   {"Превышение, отчетный месяц", 13, Kind::Mark},
                   {"Превышение, месяц сравнения", 13, Kind::Mark},
                   {"Поставщик", 30, Kind::Text},
                   {"Способ закупки", 30, Kind::Text},
                   {"Реквизиты документа", 22, Kind::Text}},
                  nullptr,
                  nullptr,
                  0,
                  56,
                  true,
                  3});
  list.push_back({"Статистика",
                  {{"Медицинская организация", 34, Kind::Text},
                   {"Оптовая цена", 14, Kind::Percent},
                   {"Оптовая наценка, %", 14, Kind::Money},
                   {"Производитель", 30, Kind::Text},
                   {"Поставщик", 30, Kind::Text}},
                  "Статистика закупок лекарственного препарата",
                  "Закупки препарата организацией за отчетный месяц",
                  4});
  list.push_back({"отчет",
                  {{"№", 6, Kind::Integer},
                   {"Медицинская организация", 40, Kind::Text},
                   {"Количество записей", 14, Kind::Integer}},
                  nullptr,
                  nullptr,
                  0,
                  42,
                  false});
  return list;
}

}  // namespace

int main(int argc, char** argv) {
  IgnoreFileSizeSignal();
  if (argc != 2) {
    std::fprintf(stderr, "usage: make-templates FOLDER\n");
    return 2;
  }
  for (const Template& t : Templates()) {
    if (!Write(argv[1], t)) {
      std::fprintf(stderr, "make-templates: cannot write %s/%s.xlsx\n", argv[1], t.Name);
      return 1;
    }
  }
  return 0;
}

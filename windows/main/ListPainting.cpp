/*
 * Chooses the background colours of the record-list and pick-list grids and supplies their header
 * captions. ListRowMeaning turns a table row into flags from its narcotic, manufacturer-price and
 * markup cells. DrawCellBackground is called per cell and picks a grid by object name. For the
 * record list it reads row flags back through the grid's RowMeaning; for the pick-list it uses the
 * table's field count. GetGridHeaderText answers only for header row 0 and picks the captions by
 * table identity or by field count.
 */
#include "ListPainting.h"

#include <array>
#include <charconv>
#include <cmath>

#include "PriceRules.h"
#include "ResultTable.h"
#include "Session.h"
#include "TSQLTableToGrid.h"

namespace {

// Normal and selected colour of one kind of cell.
struct TCellColors {
  QColor Normal;
  QColor Selected;
};

// Red marks a row over its markup limit and overrides every other colour of the record list.
const TCellColors kOverLimit{{200, 100, 100}, {200, 50, 50}};
// Green marks the markup column; the pick-list also uses it for column 8 of the drug table.
const TCellColors kMarkup{{170, 240, 170}, {120, 190, 120}};
// Pale blue marks a negative markup.
const TCellColors kNegativeMarkup{{225, 235, 255}, {175, 185, 205}};
const TCellColors kNarcotic{{250, 150, 250}, {200, 100, 200}};
const TCellColors kName{{255, 240, 205}, {255, 225, 155}};
// Shade for even data rows; row 0 is the header, so rows 2, 4 and so on are shaded.
const QColor kEvenRow(240, 240, 240);
const QColor kSelectedRow(192, 192, 192);

// Eleven captions, one for each column up to lcNarcotic = 10.
const std::array<const char*, 11> kListCaptions = {
    "№",        "ТРН",   "МНН",   "Дозировка",   "Серия", "Цена производственная без НДС", "Цена организации без НДС",
    "Кол-во упаковок", "Оптовая наценка", "Контракт от", "Наркотик"};
// Ten captions for the drug table; they are also the fallback for any field count other than 3 or
// 4.
const std::array<const char*, 10> kDrugCaptions = {
    "№РЗН", "ТРН", "МНН", "Дозировка", "Количество в упаковке", "Форма выпуска", "Фасовка", "Производитель",
    "Макс. цена", "Штрих код"};
const std::array<const char*, 4> kVendorCaptions = {"№ Поставщика", "ИНН", "Наименование", "Адрес"};
const std::array<const char*, 3> kMOCaptions = {"№", "Наименование", "Полное наименование"};

// A cell as a number; missing, empty or not a number reads as 0. Only a
// whole decimal number counts: "12abc", "nan" and "inf" are no numbers.
double CellNumber(const ResultTable& table, int row, int column, bool* empty = nullptr) {
  const auto cell = table.Cell(row, column);
  double value = 0;
  bool read = false;
  if (cell && !cell->empty()) {
    const char* end = cell->data() + cell->size();
    // from_chars skips no leading spaces, so " 5" fails too; "1e999" overflows, reports
    // result_out_of_range and reads as 0.
    const auto [ptr, ec] = std::from_chars(cell->data(), end, value);
    read = ec == std::errc() && ptr == end && std::isfinite(value);
  }
  // empty becomes true for any unreadable cell, not only a blank one: "abc" gives empty = true and
  // 0.
  if (empty) *empty = !read;
  return read ? value : 0;
}

bool CellIsOne(const ResultTable& table, int row, int column) {
  const auto cell = table.Cell(row, column);
  // Only the exact texts "1" and "true" count; "TRUE", "1.0" and a missing cell are all false.
  return cell && (*cell == "1" || *cell == "true");
}

QColor Pick(const TCellColors& colors, bool selected) { return selected ? colors.Selected : colors.Normal; }

// The plain cells: alternate rows shaded, the selected row silver.
void PlainCell(int row, bool selected, QColor& color) {
  // Odd data rows keep the colour the caller passed in.
  if (selected)
    color = kSelectedRow;
  else if (row % 2 == 0)
    color = kEvenRow;
}

void RecordListCell(const TSQLTableToGrid& grid, int column, int row, bool selected, QColor& color) {
  const int meaning = grid.RowMeaning(row);
  // The order sets precedence. An over-limit row is red in every column, markup included. A
  // narcotic row still shows the markup colour in lcMarkup and is purple elsewhere, trade name
  // included.
  if (meaning & rmOverLimit)
    color = Pick(kOverLimit, selected);
  else if (column == lcMarkup)
    color = Pick(meaning & rmNegativeMarkup ? kNegativeMarkup : kMarkup, selected);
  else if (meaning & rmNarcotic)
    color = Pick(kNarcotic, selected);
  else if (column == lcTradeName)
    color = Pick(kName, selected);
  else
    PlainCell(row, selected, color);
}

void PickListCell(const TSQLTableToGrid& grid, int column, int row, bool selected, QColor& color) {
  const ResultTable* table = grid.Table();
  if (!table) return;
  const int columns = table->FieldCount();
  // 10 fields means the drug table and 4 the vendor table; any other count, such as the 3-field
  // organisation table, keeps the caller's colour.
  if (columns != 10 && columns != 4) return;
  // In the drug table, columns 1, 3, 5 and 7 get the name colour; in the vendor table only column
  // 2 does.
  const bool name = columns == 10 ? (column == 1 || column == 3 || column == 5 || column == 7) : column == 2;
  if (name)
    color = Pick(kName, selected);
  else if (columns == 10 && column == 8)
    color = Pick(kMarkup, selected);
  else
    PlainCell(row, selected, color);
}

template <size_t N>
bool Caption(const std::array<const char*, N>& captions, int column, QString& text) {
  // A column beyond the caption list returns false and leaves text as it was.
  if (column < 0 || column >= static_cast<int>(N)) return false;
  text = QString::fromUtf8(captions[static_cast<size_t>(column)]);
  return true;
}

}  // namespace

int ListRowMeaning(const ResultTable& table, int row) {
  const bool narcotic = CellIsOne(table, row, lcNarcotic);
  bool emptyMarkup = false;
  const double mnfPrice = CellNumber(table, row, lcMnfPrice);
  // An unreadable markup counts as 0, so it sets rmEmptyMarkup but never rmNegativeMarkup.
  const double markup = CellNumber(table, row, lcMarkup, &emptyMarkup);
  int meaning = 0;
  if (IsMarkupExceeded(narcotic, mnfPrice, markup)) meaning |= rmOverLimit;
  if (narcotic) meaning |= rmNarcotic;
  // Example: narcotic "1" and markup "-3" give 2 | 4 = 6, plus 1 if IsMarkupExceeded holds.
  if (markup < 0) meaning |= rmNegativeMarkup;
  if (emptyMarkup) meaning |= rmEmptyMarkup;
  return meaning;
}

void DrawCellBackground(const TSQLTableToGrid& grid, int column, int row, bool selected, QColor& color) {
  // Row 0 is the header, and its colour stays as given.
  if (row == 0) return;
  // Grids are told apart by object name, so a renamed grid loses its colouring.
  if (grid.objectName() == QLatin1String("dgList"))
    RecordListCell(grid, column, row, selected, color);
  else if (grid.objectName() == QLatin1String("dgTable"))
    PickListCell(grid, column, row, selected, color);
}

bool GetGridHeaderText(const ResultTable& table, int column, int row, QString& text) {
  if (row != 0) return false;
  // Compared by address: only the table object that ListTable points to gets the record-list
  // captions, even if another table has 11 fields.
  if (&table == ListTable) return Caption(kListCaptions, column, text);
  // Other tables are told apart by their field count alone.
  switch (table.FieldCount()) {
    case 3: return Caption(kMOCaptions, column, text);
    case 4: return Caption(kVendorCaptions, column, text);
    default: return Caption(kDrugCaptions, column, text);
  }
}

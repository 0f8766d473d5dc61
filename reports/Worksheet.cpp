/*
 * Keeps a sheet's cells as rows of cell slots that grow on demand, with column and row formats
 * held as optional slots indexed from 1 and merged areas kept in a list. Cells and RCRange check
 * both corners and return a Range over a normalised area. At creates cells, while Find and
 * RowCells read without growing anything. At copies the column's style only when a cell is first
 * made present, so a later SetColumnFormat leaves the StyleId of existing cells as it was.
 * UsedRange merges the present cells and the merged areas into one bounding rectangle.
 */
#include "Worksheet.h"

#include <algorithm>
#include <stdexcept>

Worksheet::Worksheet(std::string name, StyleTable& styles) : Name_(std::move(name)), Styles_(&styles) {}

void Worksheet::CheckPlace(int row, int column) {
  if (row < 1 || row > kMaxSheetRows || column < 1 || column > kMaxSheetColumns)
    throw std::out_of_range("cell (" + std::to_string(row) + ", " + std::to_string(column) +
                            ") lies outside the sheet");
}

Range Worksheet::Cells(int row, int column) { return RCRange(row, column, row, column); }

Range Worksheet::RCRange(int firstRow, int firstColumn, int lastRow, int lastColumn) {
  CheckPlace(firstRow, firstColumn);
  CheckPlace(lastRow, lastColumn);
  // Corners may come in any order: (5,3) and (2,7) give rows 2 to 5 and columns 3 to 7.
  const CellArea area{std::min(firstRow, lastRow), std::min(firstColumn, lastColumn), std::max(firstRow, lastRow),
                      std::max(firstColumn, lastColumn)};
  return Range(*this, area);
}

std::optional<CellArea> Worksheet::UsedRange() const {
  std::optional<CellArea> used;
  const auto include = [&used](const CellArea& area) {
    if (!used) {
      used = area;
      return;
    }
    used->FirstRow = std::min(used->FirstRow, area.FirstRow);
    used->FirstColumn = std::min(used->FirstColumn, area.FirstColumn);
    used->LastRow = std::max(used->LastRow, area.LastRow);
    used->LastColumn = std::max(used->LastColumn, area.LastColumn);
  };
  // Each row adds the span from its first to its last present cell. Slots that a resize created
  // but never marked present are skipped, so At(3,5) alone gives row 3 columns 5 to 5, not 1 to 5.
  for (size_t r = 0; r < Rows_.size(); ++r) {
    const auto& cells = Rows_[r];
    // Zero means no present cell has been seen yet, since the columns found count from 1.
    int first = 0, last = 0;
    for (size_t c = 0; c < cells.size(); ++c) {
      if (!cells[c].Present) continue;
      if (first == 0) first = static_cast<int>(c) + 1;
      last = static_cast<int>(c) + 1;
    }
    if (first != 0) include({static_cast<int>(r) + 1, first, static_cast<int>(r) + 1, last});
  }
  for (const auto& merge : Merges_) include(merge);
  return used;
}

Cell& Worksheet::At(int row, int column) {
  CheckPlace(row, column);
  // Growing to this row leaves the rows before it as empty vectors, which Find, RowCells and
  // UsedRange treat as holding nothing.
  if (static_cast<int>(Rows_.size()) < row) Rows_.resize(static_cast<size_t>(row));
  auto& cells = Rows_[static_cast<size_t>(row - 1)];
  if (static_cast<int>(cells.size()) < column) cells.resize(static_cast<size_t>(column));
  Cell& cell = cells[static_cast<size_t>(column - 1)];
  // The column style is applied only on first creation, so fetching the cell again never
  // overwrites a style set on it.
  if (!cell.Present) {
    cell.Present = true;
    if (const ColumnFormat* format = FindColumnFormat(column)) cell.StyleId = format->StyleId;
  }
  return cell;
}

const Cell* Worksheet::Find(int row, int column) const {
  // Unlike At, this never throws and never grows the rows; any place outside the stored cells is
  // simply absent.
  if (row < 1 || column < 1 || row > static_cast<int>(Rows_.size())) return nullptr;
  const auto& cells = Rows_[static_cast<size_t>(row - 1)];
  if (column > static_cast<int>(cells.size())) return nullptr;
  const Cell& cell = cells[static_cast<size_t>(column - 1)];
  return cell.Present ? &cell : nullptr;
}

const std::vector<Cell>& Worksheet::RowCells(int row) const {
  // The function-local static gives a reference that stays valid for rows past the end.
  static const std::vector<Cell> kNone;
  if (row < 1 || row > static_cast<int>(Rows_.size())) return kNone;
  return Rows_[static_cast<size_t>(row - 1)];
}

void Worksheet::SetColumnFormat(int column, const ColumnFormat& format) {
  CheckPlace(1, column);
  if (static_cast<int>(Columns_.size()) < column) Columns_.resize(static_cast<size_t>(column));
  Columns_[static_cast<size_t>(column - 1)] = format;
}

void Worksheet::RemoveColumnFormat(int column) {
  // Out-of-range columns are ignored, and the vector keeps its size, so ColumnFormatCount still
  // counts the cleared slot.
  if (column >= 1 && column <= static_cast<int>(Columns_.size())) Columns_[static_cast<size_t>(column - 1)].reset();
}

const ColumnFormat* Worksheet::FindColumnFormat(int column) const {
  if (column < 1 || column > static_cast<int>(Columns_.size())) return nullptr;
  const auto& format = Columns_[static_cast<size_t>(column - 1)];
  return format ? &*format : nullptr;
}

void Worksheet::SetRowFormat(int row, const RowFormat& format) {
  CheckPlace(row, 1);
  if (static_cast<int>(RowFormats_.size()) < row) RowFormats_.resize(static_cast<size_t>(row));
  RowFormats_[static_cast<size_t>(row - 1)] = format;
}

const RowFormat* Worksheet::FindRowFormat(int row) const {
  if (row < 1 || row > static_cast<int>(RowFormats_.size())) return nullptr;
  const auto& format = RowFormats_[static_cast<size_t>(row - 1)];
  return format ? &*format : nullptr;
}

void Worksheet::Merge(const CellArea& area) {
  const auto overlaps = [&area](const CellArea& other) {
    return other.FirstRow <= area.LastRow && area.FirstRow <= other.LastRow &&
           other.FirstColumn <= area.LastColumn && area.FirstColumn <= other.LastColumn;
  };
  // Every merge sharing at least one cell with the new area is dropped first, so Merges_ never
  // holds overlapping areas. For example, adding rows 1 to 2 by columns 1 to 3 removes a merge of
  // rows 2 to 4 by columns 3 to 5, because both contain cell (2,3).
  std::erase_if(Merges_, overlaps);
  Merges_.push_back(area);
}

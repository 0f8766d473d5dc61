#pragma once
// One sheet of a workbook in memory: its cells, column widths and styles, row
// heights and merged areas. Rows and columns count from 1.

#include <optional>
#include <string>
#include <vector>

#include "CellValue.h"
#include "Range.h"
#include "StyleTable.h"

inline constexpr int kMaxSheetRows = 1048576;
inline constexpr int kMaxSheetColumns = 16384;

struct ColumnFormat {
  std::optional<double> Width;  // characters, as the workbook file stores it
  int StyleId = 0;              // the look of cells first written in this column
  bool Hidden = false;
};

struct RowFormat {
  std::optional<double> Height;  // points
  bool Hidden = false;
};

// How the sheet prints and scrolls.
struct PageSetup {
  bool Landscape = false;
  int PaperSize = 0;  // the workbook file's paper numbers (9 = A4); 0 = the printer's
  // Pages across and down the print is fitted to; nullopt prints at 100 %.
  std::optional<int> FitWidth, FitHeight;
  // Rows and columns kept in view while scrolling.
  int FrozenRows = 0, FrozenColumns = 0;
  // Rows printed at the top of every page (from 1); 0 for none.
  int RepeatFirstRow = 0, RepeatLastRow = 0;
  // Pages numbered across a row of pages before the next row down, so that
  // the parts of the same rows print one after the other.
  bool AcrossThenDown = false;
  bool operator==(const PageSetup&) const = default;
};

class Worksheet {
 public:
  Worksheet(std::string name, StyleTable& styles);
  Worksheet(const Worksheet&) = delete;
  Worksheet& operator=(const Worksheet&) = delete;

  const std::string& Name() const { return Name_; }
  StyleTable& Styles() { return *Styles_; }
  const StyleTable& Styles() const { return *Styles_; }

  // One cell, or the rectangle between two corners (given in any order).
  // Throws std::out_of_range outside the sheet.
  Range Cells(int row, int column);
  Range RCRange(int firstRow, int firstColumn, int lastRow, int lastColumn);

  // The smallest rectangle holding every written or styled cell and every
  // merged area; nullopt for a sheet without any.
  std::optional<CellArea> UsedRange() const;

  // The cell at that place, created (with its column's style) when missing.
  Cell& At(int row, int column);
  // nullptr when nothing was written or styled there.
  const Cell* Find(int row, int column) const;
  int LastRowIndex() const { return static_cast<int>(Rows_.size()); }
  // The cells of one row from column 1; empty past the last row.
  const std::vector<Cell>& RowCells(int row) const;

  void SetColumnFormat(int column, const ColumnFormat& format);
  // The column gets the sheet's default width and look again.
  void RemoveColumnFormat(int column);
  const ColumnFormat* FindColumnFormat(int column) const;
  int ColumnFormatCount() const { return static_cast<int>(Columns_.size()); }
  void SetRowFormat(int row, const RowFormat& format);
  const RowFormat* FindRowFormat(int row) const;
  int RowFormatCount() const { return static_cast<int>(RowFormats_.size()); }

  PageSetup& Page() { return Page_; }
  const PageSetup& Page() const { return Page_; }

  // Areas that overlap an existing merge replace it.
  void Merge(const CellArea& area);
  const std::vector<CellArea>& Merges() const { return Merges_; }

 private:
  static void CheckPlace(int row, int column);

  std::string Name_;
  StyleTable* Styles_;
  std::vector<std::vector<Cell>> Rows_;
  std::vector<std::optional<ColumnFormat>> Columns_;
  std::vector<std::optional<RowFormat>> RowFormats_;
  std::vector<CellArea> Merges_;
  PageSetup Page_;
};

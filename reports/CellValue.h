#pragma once
// What a cell holds: nothing, a text, a 32-bit integer, a 64-bit float, a
// Boolean or a formula; and the cell itself, its value with its style number.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

struct CellFormula {
  std::string Text;              // with its leading "="
  std::optional<double> Result;  // the value shown until the formula is calculated again
  bool operator==(const CellFormula&) const = default;
};

using CellValue = std::variant<std::monostate, std::string, int32_t, double, bool, CellFormula>;

struct Cell {
  CellValue Value;
  int StyleId = 0;
  // False for a place no one wrote or styled: not part of the used area.
  bool Present = false;
};

// A rectangle of cells, rows and columns counted from 1.
struct CellArea {
  int FirstRow = 1;
  int FirstColumn = 1;
  int LastRow = 1;
  int LastColumn = 1;
  int Rows() const { return LastRow - FirstRow + 1; }
  int Columns() const { return LastColumn - FirstColumn + 1; }
  bool operator==(const CellArea&) const = default;
};

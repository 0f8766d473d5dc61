#pragma once
// The framework's result table: named columns and rows of cell texts, parsed
// from either list layout the server may send.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Model.h"

class ResultTable {
 public:
  // Parses the expanded ([{...},...]) or the non-expanded
  // ({"fieldCount":N,"values":[...],"rowCount":M}) layout; nullptr when the
  // text is neither.
  static std::unique_ptr<ResultTable> Parse(std::string_view json);

  ResultTable() = default;
  // A copy costs no more than its field list: the rows are shared.
  ResultTable(std::vector<std::string> fieldNames, std::vector<std::vector<std::optional<std::string>>> rows);
  // The cells row after row, as many a row as there are fields.
  struct RowMajor {};
  ResultTable(RowMajor, std::vector<std::string> fieldNames, std::vector<std::optional<std::string>> cells);

  int RowCount() const { return RowCount_; }
  int FieldCount() const { return static_cast<int>(FieldNames_.size()); }
  const std::string& FieldName(int field) const { return FieldNames_.at(field); }
  // Column index by case-insensitive name, -1 when absent.
  int FieldIndex(std::string_view name) const;
  // Index of the ID column ("ID" or "RowID" in any case), -1 when absent.
  int FieldIndexID() const;

  // Rows count from 1, as in the framework (row 0 holds the names).
  // nullptr for a NULL cell or a position outside the table.
  const char* Get(int row, int field) const;
  // The cell itself; nullptr for a NULL cell or a position outside the table.
  const std::string* Cell(int row, int field) const;
  std::string GetString(int row, int field) const;
  std::string GetString(int row, std::string_view fieldName) const;

  // Row (from 1) whose ID column holds id. When none does (or the table has
  // no ID column): the last row, or -1 when notFoundMinusOne.
  int RowFromID(TID id, bool notFoundMinusOne = false) const;

  // The type a column is to be sorted and shown by, and the content size
  // (characters a cell counts for the column widths; -1 = the cell texts).
  void SetFieldType(int field, ColumnType type, int contentSize = -1);
  void SetFieldType(std::string_view fieldName, ColumnType type, int contentSize = -1);
  std::optional<ColumnType> FieldType(int field) const;
  int FieldContentSize(int field) const;

  // Sorts the data rows by one column, by its field type (numbers numerically).
  void SortFields(int field, bool ascending);

 private:
  // The cell of a position inside the table.
  const std::optional<std::string>& At(int row, int field) const {
    return (*Cells_)[static_cast<size_t>(row - 1) * FieldNames_.size() + static_cast<size_t>(field)];
  }

  std::vector<std::string> FieldNames_;
  // All cells in one run, row after row: a table of many rows is one block
  // to fill, walk and free, not a block a row.
  using Cells = std::vector<std::optional<std::string>>;
  // A copy of a table shares its cells until one of the two sorts them.
  std::shared_ptr<Cells> Cells_ = std::make_shared<Cells>();
  int RowCount_ = 0;
  std::vector<std::optional<ColumnType>> FieldTypes_;
  std::vector<int> ContentSizes_;
};

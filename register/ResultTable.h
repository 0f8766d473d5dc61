#pragma once
// The framework's result table: named columns and rows of cell texts, parsed
// from either list layout the server may send.

#include <cstdint>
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
  // A copy costs no more than its field list: the cells are shared.
  ResultTable(std::vector<std::string> fieldNames, std::vector<std::vector<std::optional<std::string>>> rows);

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
  // The cell itself; none for a NULL cell or a position outside the table.
  // A NUL follows the text, so data() may be read as a C string too.
  std::optional<std::string_view> Cell(int row, int field) const;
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
  // Where a cell's text lies in Text_; Length kNull marks a NULL cell.
  struct Span {
    size_t Offset;
    size_t Length;
  };
  static constexpr size_t kNull = SIZE_MAX;
  using Spans = std::vector<Span>;
  class ServerListReader;

  ResultTable(std::vector<std::string> fieldNames, std::string text, Spans spans);
  const Span& At(int row, int field) const {
    return (*Spans_)[static_cast<size_t>(row - 1) * FieldNames_.size() + static_cast<size_t>(field)];
  }
  std::optional<std::string_view> View(const Span& span) const {
    if (span.Length == kNull) return std::nullopt;
    return std::string_view(Text_->data() + span.Offset, span.Length);
  }

  std::vector<std::string> FieldNames_;
  // All cell texts in one block, each followed by a NUL, and where each cell
  // lies in it, row after row: a table of many rows is two blocks to fill,
  // walk and free, not one a cell. Copies share both; sorting makes new
  // spans over the same text.
  std::shared_ptr<const std::string> Text_ = std::make_shared<const std::string>();
  std::shared_ptr<const Spans> Spans_ = std::make_shared<const Spans>();
  int RowCount_ = 0;
  std::vector<std::optional<ColumnType>> FieldTypes_;
  std::vector<int> ContentSizes_;
};

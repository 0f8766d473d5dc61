/*
 * Builds SQL from a select list and a condition, fills a string list from one column of a table,
 * and renames an organisation. FillStringsFromTable runs its query through RestClient. It then
 * loads each cell into a record through JSON, so each text reads as that property would, and drops
 * empty texts.
 */
#include "ReferenceLists.h"

#include <cctype>
#include <string_view>

#include "JsonValues.h"
#include "ResultTable.h"
#include "Session.h"
#include "SqlBinding.h"

namespace {

bool StartsWithClauseWord(const std::string& where) {
  // A condition that starts with one of these words, trailing space included, is appended without
  // WHERE, so it can carry ordering, limits or joins.
  static const char* const kClauseWords[] = {"ORDER BY ", "GROUP BY ", "LIMIT ", "OFFSET ", "LEFT ",
                                             "RIGHT ",    "INNER ",    "OUTER ", "JOIN "};
  for (const char* word : kClauseWords) {
    const std::string_view w(word);
    if (where.size() >= w.size() && SameTextAscii(std::string_view(where).substr(0, w.size()), w)) return true;
  }
  return false;
}

// The text of the record's property named like the column, after the
// record was filled from one row of the table.
std::string PropertyText(TSQLRecord& record, int column) {
  // A negative column stands for the ID, which has no entry among the descriptor's columns.
  if (column < 0) return std::to_string(record.ID);
  const auto& descriptor = record.Table().Columns[static_cast<size_t>(column)];
  return JsonToText(FieldToJson(descriptor.Type, record.Fields()[static_cast<size_t>(column)]));
}

}  // namespace

std::string SQLFromSelectWhere(const TableDescriptor& table, const std::string& select,
                               const std::string& where) {
  std::string sql = "SELECT " + select + " FROM " + table.Name;
  if (where.empty()) return sql;
  // Example: the condition "ORDER BY Name" gives "SELECT Name FROM <table> ORDER BY Name", while
  // "Name = ?" gives "SELECT Name FROM <table> WHERE Name = ?".
  return sql + (StartsWithClauseWord(where) ? " " : " WHERE ") + where;
}

void FillStringsFromTable(std::unique_ptr<TSQLRecord> record, std::vector<std::string>& list,
                          const std::string& column, bool distinct, const std::string& condition) {
  list.clear();
  if (!record || !RestClient) return;
  // The trimmed value is aliased back to the column's own name, so FieldIndex(column) below still
  // finds it.
  const std::string select = distinct ? "distinct trim(" + column + ") as " + column : column;
  const auto table = RestClient->ExecuteList(SQLFromSelectWhere(record->Table(), select, condition));
  if (!table) return;

  const bool isID = SameTextAscii(column, "ID") || SameTextAscii(column, "RowID");
  const int recordColumn = isID ? -1 : record->Table().ColumnIndex(column);
  if (!isID && (recordColumn < 0 || record->Table().Columns[static_cast<size_t>(recordColumn)].Type ==
                                        ColumnType::Blob))
    return;  // no such property: every value reads as empty
  const int field = table->FieldIndex(column);
  for (int row = 1; row <= table->RowCount(); ++row) {
    // Each row starts from an empty record.
    record->Clear();
    const char* cell = field < 0 ? nullptr : table->Get(row, field);
    nlohmann::json object = nlohmann::json::object();
    object[column] = cell ? nlohmann::json(cell) : nlohmann::json();
    record->FromJson(object);
    std::string value = PropertyText(*record, recordColumn);
    if (!value.empty()) list.push_back(std::move(value));
  }
}

void UpdateMONames(const std::string& code, const std::string& name, const std::string& fullName,
                   const std::string& address, const std::string& region) {
  if (!RestClient) return;
  TSQLMO mo;
  RestClient->Retrieve("Login = ?", {BoundText(code)}, mo);
  mo.Name = name;
  mo.FullName = fullName;
  // An empty address or region keeps the stored value, while the name and full name are always
  // overwritten.
  if (!address.empty()) mo.Address = address;
  if (!region.empty()) mo.Region = region;
  // With ID 0 (no such organisation) the client refuses before sending.
  RestClient->Update(mo);
}

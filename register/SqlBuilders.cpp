/*
 * Assembles pick-list SQL from small condition pieces. The condition helpers return fragments
 * whose values are bound through FormatUTF8. BuildWhereClause adds " WHERE " only before a
 * non-blank fragment. The lookup builders chain these, so an empty search text leaves the query
 * unfiltered. BuildMOCondition falls back to the session's CurrentMO.
 */
#include "SqlBuilders.h"

#include "Session.h"
#include "SqlBinding.h"

namespace {

const char* const kAllYears = "Все года";

bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

bool IsBlank(const std::string& text) {
  // Bytes are read unsigned, so every byte of a UTF-8 letter (128 and up) counts as text.
  for (unsigned char c : text)
    if (c >= 33) return false;
  return true;
}

std::string BuildLikeCondition(const std::string& text, const std::string& field,
                               const std::string& prefix) {
  if (IsBlank(text)) return "";
  return FormatUTF8(field + " LIKE ?", {BoundText(prefix + text + "%")});
}

std::string BuildActualCondition(const std::string& text) {
  if (IsBlank(text)) return "";
  // Only the text's blankness matters; its content never reaches the condition.
  return " AND " + FormatUTF8("Actual = ?", {BoundBool(true)});
}

std::string BuildMOCondition(int32_t id) {
  // With CurrentMO 7, both BuildMOCondition(0) and BuildCurrentMOCondition give r.mo = :(7):.
  return FormatUTF8("r.mo = ?", {BoundInt(id == 0 ? CurrentMO : id)});
}

std::string BuildCurrentMOCondition() { return BuildMOCondition(0); }

std::string BuildIDCondition(int32_t id) { return FormatUTF8("id = ?", {BoundInt(id)}); }

std::string BuildPeriodCondition(const std::string& condition, const std::string& yearText,
                                 uint8_t month) {
  std::string result = condition;
  // For kAllYears no period filter is added and the condition passes through unchanged, even when
  // empty.
  if (yearText == kAllYears) return result;
  if (!result.empty()) result += " AND ";
  // The month is bound as an integer and the year as the text it was chosen as: r.Month = :(3):
  // AND r.Year = :('<year text>'):.
  result += FormatUTF8("r.Month = ? AND r.Year = ?", {BoundInt(month), BoundText(yearText)});
  return result;
}

std::string BuildWhereClause(const std::string& condition) {
  if (IsBlank(condition)) return condition;
  return " WHERE " + condition;
}

std::string ToggleSortDirection(const std::string& currentClause, const std::string& templ) {
  // Only a trailing " ASC" toggles to DESC; an empty clause or one ending in DESC yields ASC.
  const std::string word = EndsWith(currentClause, " ASC") ? "DESC" : "ASC";
  std::string result;
  for (char c : templ) {
    if (c == '?')
      result += word;
    else
      result += c;
  }
  return result;
}

std::string BuildDrugLookupSQL(const std::string& name, const std::string& manufacturer) {
  std::string sql =
      "select DrugID, TradeNmR, InnR, DosageR, PackQn, DrugFmNmRS, Pack, MnfNm, MaxMnfPrice, EAN from RZLS";
  std::string where;
  if (!name.empty())
    where = BuildWhereClause(BuildLikeCondition(name, "TradeNmR", "%") + BuildActualCondition(name));
  sql += where;
  if (!IsBlank(manufacturer))
    sql += (where.empty() ? " WHERE " : " AND ") + BuildLikeCondition(manufacturer, "MnfNm", "%");
  return sql;
}

std::string BuildVendorLookupSQL(const std::string& text) {
  std::string sql = "select VendorID, VendorINN, VendorNm, VendorAddress from RZVendor";
  if (!text.empty())
    sql += BuildWhereClause(BuildLikeCondition(text, "VendorNm", "%") + BuildActualCondition(text));
  return sql;
}

std::string BuildMOLookupSQL(const std::string& text) {
  std::string sql = "select ID, Name, FullName from MO";
  if (!text.empty()) sql += BuildWhereClause(BuildLikeCondition(text, "Name", "%"));
  return sql;
}

std::string BuildMOsWithRecordsSQL(const std::string& yearText, uint8_t month) {
  // With kAllYears the period condition is empty and BuildWhereClause adds nothing, so every MO
  // with any record is listed.
  return "select distinct MO.ID, MO.Name, MO.FullName from recs r  inner join MO on r.MO = MO.ID " +
         BuildWhereClause(BuildPeriodCondition("", yearText, month));
}

#pragma once
// The SQL texts of the pick-lists and the condition pieces that the record
// list, the search, the sort menu and the exports put together. Bound values
// go through FormatUTF8 in the inline-parameter form :(value):.

#include <cstdint>
#include <string>

// "" for a blank text; otherwise "<field> LIKE ?" with prefix + text + "%"
// bound as text (the text unchanged, so "%" and "_" stay wildcards).
std::string BuildLikeCondition(const std::string& text, const std::string& field,
                               const std::string& prefix);
// "" for a blank text; otherwise " AND Actual = :(1):".
std::string BuildActualCondition(const std::string& text);
// "r.mo = :(id):", CurrentMO when id is 0.
std::string BuildMOCondition(int32_t id);
std::string BuildCurrentMOCondition();
// "id = :(id):".
std::string BuildIDCondition(int32_t id);
// The condition extended by "r.Month = ? AND r.Year = ?" (joined by " AND "
// when the condition is not empty); unchanged for the year text "Все года".
std::string BuildPeriodCondition(const std::string& condition, const std::string& yearText,
                                 uint8_t month);
// " WHERE " + condition, or the condition itself when it is blank.
std::string BuildWhereClause(const std::string& condition);
// The template with every "?" replaced by "DESC" when the current clause
// ends with " ASC", by "ASC" otherwise.
std::string ToggleSortDirection(const std::string& currentClause, const std::string& templ);

std::string BuildDrugLookupSQL(const std::string& name, const std::string& manufacturer);
std::string BuildVendorLookupSQL(const std::string& text);
std::string BuildMOLookupSQL(const std::string& text);
std::string BuildMOsWithRecordsSQL(const std::string& yearText, uint8_t month);

// True when the text is empty after removing every character below 33 at both ends.
bool IsBlank(const std::string& text);

#pragma once
// The framework's inline parameters: a SQL text such as
//   SELECT ID FROM RZLS WHERE TradeNmR LIKE :('AB%'): AND Nark=:(1):
// carries its values between ":(" and "):". They become numbered SQLite
// parameters (?1, ?2, ...) so that no value is ever spliced into SQL.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct BlobValue {
  std::string Bytes;
};
using SqlValue = std::variant<std::monostate, int64_t, double, std::string, BlobValue>;

struct ParameterizedSql {
  std::string Sql;                   // markers replaced by ?1, ?2, ...
  std::vector<SqlValue> Parameters;  // Parameters[k] is ?(k+1)
};

// Accepted inside a marker, blanks around allowed: 'text' or "text" (the quote
// doubled inside; a leading U+FFF0 makes base64 a blob, a leading U+FFF1 an
// ISO-8601 text), integers with a sign, decimals and exponents, null.
// When any marker is malformed the SQL comes back exactly as sent, without
// parameters. Markers inside quoted SQL literals or identifiers stay text.
ParameterizedSql ExtractInlineParameters(std::string_view sql);

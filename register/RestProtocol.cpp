/*
 * Holds the transport-free pieces of the client protocol: URL encoding, CRC-32 and SHA-256 for
 * signing in and signing URLs, parsers for the server's Location, error, timestamp and batch
 * answers, and the SQL and JSON text built for records. Signing in takes the path PasswordHash,
 * then AuthChallenge, then the server's result, from which SessionIDFromResult and SessionKey are
 * derived. SignUrl then signs each request with that key. No state is shared apart from constant
 * tables.
 */
#include "RestProtocol.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include <zlib.h>

#include "JsonValues.h"

namespace {

// Compares the word in ASCII, ignoring letter case, and requires the text to end or a blank to
// follow it, so "LIMITED" does not match "LIMIT".
bool StartsWithWord(std::string_view text, std::string_view word) {
  if (text.size() < word.size()) return false;
  if (!SameTextAscii(text.substr(0, word.size()), word)) return false;
  return text.size() == word.size() || std::isspace(static_cast<unsigned char>(text[word.size()]));
}

std::string_view TrimLeft(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
  return text;
}

std::string DumpJson(const nlohmann::json& value) {
  // Compact output, with invalid UTF-8 replaced rather than thrown on.
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

std::string UrlEncode(std::string_view text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3);
  for (unsigned char c : text) {
    // ASCII letters and digits only, whatever the process locale calls a letter.
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
        c == '.') {
      out.push_back(static_cast<char>(c));
    } else if (c == ' ') {
      out.push_back('+');
    } else {
      out.push_back('%');
      // High nibble first; the byte 0xD0 becomes "%D0".
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 15]);
    }
  }
  return out;
}

uint32_t Crc32(uint32_t crc, std::string_view text) {
  // zlib takes the length as uInt; the texts signed here are far below 4 GB,
  // but feed it in slices anyway so that no length can be truncated.
  uLong value = crc;
  while (!text.empty()) {
    const size_t slice = std::min<size_t>(text.size(), 1u << 30);
    value = crc32(value, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(slice));
    text.remove_prefix(slice);
  }
  return static_cast<uint32_t>(value);
}

std::string Hex8(uint32_t value) {
  char buf[9];
  // Eight hex digits and a NUL; 255 gives "000000ff".
  std::snprintf(buf, sizeof buf, "%08x", value);
  return buf;
}

std::string PasswordHash(const std::string& plainPassword) { return Sha256Hex("salt" + plainPassword); }

std::string AuthChallenge(std::string_view root, std::string_view serverNonce, std::string_view clientNonce,
                          std::string_view logonName, std::string_view passwordHash) {
  std::string text;
  // Joined with no separators, so the order of the five parts is part of the protocol.
  text.append(root).append(serverNonce).append(clientNonce).append(logonName).append(passwordHash);
  return Sha256Hex(text);
}

uint32_t SessionKey(std::string_view result, std::string_view passwordHash) {
  return Crc32(Crc32(0, result), passwordHash);
}

uint32_t SessionIDFromResult(std::string_view result) {
  uint64_t id = 0;
  size_t i = 0;
  while (i < result.size() && result[i] >= '0' && result[i] <= '9') {
    id = id * 10 + static_cast<uint64_t>(result[i] - '0');
    // Checked after each digit, so the 64-bit value never overflows; a number above 4294967295
    // gives 0.
    if (id > UINT32_MAX) return 0;
    ++i;
  }
  // "1234567+abc" gives 1234567; "12" with no "+", or a leading "+", gives 0.
  if (i == 0 || i >= result.size() || result[i] != '+') return 0;
  return static_cast<uint32_t>(id);
}

std::string SignUrl(std::string_view url, uint32_t sessionID, uint32_t key, uint32_t ts) {
  const std::string tsText = Hex8(ts);
  // The timestamp's hex text is checksummed from the session key, and the checksum is continued
  // over the URL. The parameter is then 24 hex digits: session, timestamp, signature.
  const uint32_t signature = Crc32(Crc32(key, tsText), url);
  std::string out(url);
  // The parameter is added with "&" when the URL already has a query, otherwise it starts one with
  // "?".
  out += url.find('?') == std::string_view::npos ? "?session_signature=" : "&session_signature=";
  out += Hex8(sessionID) + tsText + Hex8(signature);
  return out;
}

TID IDFromLocation(std::string_view location) {
  while (!location.empty() && std::isspace(static_cast<unsigned char>(location.back()))) location.remove_suffix(1);
  size_t start = location.size();
  while (start > 0 && location[start - 1] >= '0' && location[start - 1] <= '9') --start;
  if (start == location.size()) return 0;
  const std::string digits(location.substr(start));
  // More than 18 digits gives 0, so std::stoll cannot overflow.
  if (digits.size() > 18) return 0;
  const TID id = std::stoll(digits);
  // A "-" just before the digits negates: "root/Recs/-3" gives -3, and "Recs/12 " gives 12.
  return start > 0 && location[start - 1] == '-' ? -id : id;
}

ErrorBody ParseErrorBody(std::string_view body) {
  ErrorBody result;
  const nlohmann::json doc = nlohmann::json::parse(body, nullptr, false);
  if (!doc.is_discarded() && doc.is_object()) {
    const nlohmann::json* error = nullptr;
    for (auto it = doc.begin(); it != doc.end(); ++it) {
      // Keys match in any letter case, and a repeated key keeps its last value. The text comes
      // from errorText first and falls back to "error", taken as a string or as dumped JSON.
      if (SameTextAscii(it.key(), "errorCode"))
        result.Code = static_cast<int>(JsonToInt64(it.value()));
      else if (SameTextAscii(it.key(), "errorText"))
        result.Text = JsonToText(it.value());
      else if (SameTextAscii(it.key(), "error"))
        error = &it.value();
    }
    if (result.Text.empty() && error != nullptr) result.Text = error->is_string() ? error->get<std::string>() : DumpJson(*error);
    // A JSON body with neither a code nor a text falls through, like a non-JSON body, and is kept
    // whole as the text.
    if (!result.Text.empty() || result.Code != 0) return result;
  }
  result.Text = std::string(body);
  return result;
}

TTimeLog ParseTimestamp(std::string_view body) {
  body = TrimLeft(body);
  // An optional opening quote is skipped, so "\"123\"" and "123" both give 123.
  if (!body.empty() && body.front() == '"') body.remove_prefix(1);
  TTimeLog value = 0;
  size_t digits = 0;
  for (char c : body) {
    // At most 18 digits are read, which stays within the 64-bit range.
    if (c < '0' || c > '9' || digits >= 18) break;
    value = value * 10 + (c - '0');
    ++digits;
  }
  return value;
}

bool WhereIsEndClause(std::string_view where) {
  where = TrimLeft(where);
  // The JOIN forms are listed one by one because only the start of the trimmed text is matched.
  static const std::string_view clauses[] = {"ORDER BY",   "GROUP BY",  "LIMIT",      "OFFSET",
                                             "JOIN",       "INNER JOIN", "LEFT JOIN", "RIGHT JOIN",
                                             "OUTER JOIN", "CROSS JOIN", "NATURAL JOIN"};
  for (auto clause : clauses)
    if (StartsWithWord(where, clause)) return true;
  return false;
}

std::string SelectOneSql(const TableDescriptor& table, std::string_view where) {
  std::string sql = "SELECT ID";
  for (const auto* column : table.SimpleColumns()) sql += "," + column->Name;
  sql += " FROM " + table.Name;
  if (!TrimLeft(where).empty()) {
    // A table Recs with columns A and B and the where part "Name=?" gives "SELECT ID,A,B FROM Recs
    // WHERE Name=? LIMIT 1". "ORDER BY ID" is appended after a single space instead.
    sql += WhereIsEndClause(where) ? " " : " WHERE ";
    sql += where;
  }
  sql += " LIMIT 1";
  return sql;
}

namespace {

// The text of a column value in a request body, as the JSON library would
// write FieldToJson's value, without building that value for texts and
// whole numbers.
void AppendFieldJson(std::string& out, ColumnType type, const FieldRef& field) {
  // Picks the branch by the pointed-to type of the field. Types other than string, bool and double
  // are written as 64-bit integers.
  std::visit(
      [&out, type, &field](auto* p) {
        using T = std::remove_pointer_t<decltype(p)>;
        if constexpr (std::is_same_v<T, std::string>) {
          AppendJsonQuoted(out, *p);
        } else if constexpr (std::is_same_v<T, bool>) {
          out += *p ? "true" : "false";
        } else if constexpr (std::is_same_v<T, double>) {
          // Doubles go through the JSON library, so their text matches the library's number
          // format.
          out += DumpJson(FieldToJson(type, field));
        } else {
          out += std::to_string(static_cast<int64_t>(*p));
        }
      },
      field);
}

}  // namespace

std::string JsonQuote(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  AppendJsonQuoted(out, text);
  return out;
}

std::string RecordJsonObject(TSQLRecord& record, bool withRowID) {
  // Written by hand to keep the declaration order: a server reads the ID of
  // a batch update only when it is the object's first member.
  std::string out = "{";
  // No comma is added here. The check `out.size() > 1` puts a comma before the first column only
  // when RowID was written.
  if (withRowID) out += "\"RowID\":" + std::to_string(record.ID);
  const auto& columns = record.Table().Columns;
  auto fields = record.Fields();
  for (size_t i = 0; i < columns.size(); ++i) {
    // Blob columns are skipped. The index still walks columns and fields together, so names and
    // values stay aligned.
    if (columns[i].Type == ColumnType::Blob) continue;
    if (out.size() > 1) out += ',';
    AppendJsonQuoted(out, columns[i].Name);
    out += ':';
    AppendFieldJson(out, columns[i].Type, fields[i]);
  }
  out += '}';
  return out;
}

std::string RecordJsonArray(TSQLRecord& record) {
  std::string out = "[";
  const auto& columns = record.Table().Columns;
  auto fields = record.Fields();
  for (size_t i = 0; i < columns.size(); ++i) {
    if (columns[i].Type == ColumnType::Blob) continue;
    if (out.size() > 1) out += ',';
    AppendFieldJson(out, columns[i].Type, fields[i]);
  }
  out += ']';
  return out;
}

bool ParseBatchResults(std::string_view body, int count, std::vector<int64_t>& results) {
  results.clear();
  // Any text before the first "[" is ignored.
  const size_t start = body.find('[');
  if (start == std::string_view::npos) return false;
  const nlohmann::json doc = nlohmann::json::parse(body.substr(start), nullptr, false);
  if (doc.is_discarded() || !doc.is_array()) return false;
  if (doc.size() == 1 && doc[0].is_string() && doc[0].get<std::string>() == "OK") {
    // A lone "OK" stands for count successes of 200 each; a negative count gives an empty list.
    results.assign(static_cast<size_t>(std::max(count, 0)), 200);
    return true;
  }
  if (doc.size() != static_cast<size_t>(count)) return false;
  for (const auto& item : doc) {
    // Exactly count integers are required. Any other item empties the results before false is
    // returned.
    if (!item.is_number_integer()) {
      results.clear();
      return false;
    }
    results.push_back(item.get<int64_t>());
  }
  return true;
}

int HeartbeatSecondsFor(int timeoutMinutes) {
  // A time-out of zero or less counts as 60 minutes.
  if (timeoutMinutes <= 0) timeoutMinutes = 60;
  // minutes × 30 is half the time-out in seconds: 10 gives 300, while 60 gives 1800, which is
  // capped to 1500.
  return std::min(timeoutMinutes * 30, 1500);
}

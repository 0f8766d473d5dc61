/*
 * Rewrites SQL whose values are written inline as ":(value):" into SQL with numbered placeholders,
 * and lists those values in order. ExtractInlineParameters walks the text once and copies quoted
 * SQL untouched. It hands each marker to ParseMarker, which reads a quoted string, null, an
 * integer or a decimal number.
 */
#include "InlineParameters.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <optional>

#include "ServerText.h"

namespace {

constexpr std::string_view kBlobMark = "\xEF\xBF\xB0";  // U+FFF0
constexpr std::string_view kDateMark = "\xEF\xBF\xB1";  // U+FFF1

void SkipBlanks(std::string_view s, size_t& pos) {
  while (pos < s.size() && std::isspace(static_cast<unsigned char>(s[pos]))) ++pos;
}

// Parses one marker's value starting after ":("; on success pos is after "):".
std::optional<SqlValue> ParseMarker(std::string_view s, size_t& pos) {
  SkipBlanks(s, pos);
  if (pos >= s.size()) return std::nullopt;
  SqlValue value;
  const char c = s[pos];
  // Inside the quotes a doubled quote character stands for one, so 'it''s' yields it's.
  if (c == '\'' || c == '"') {
    std::string text;
    ++pos;
    for (;;) {
      if (pos >= s.size()) return std::nullopt;
      if (s[pos] == c) {
        if (pos + 1 < s.size() && s[pos + 1] == c) {
          text += c;
          pos += 2;
          continue;
        }
        ++pos;
        break;
      }
      text += s[pos++];
    }
    // After kBlobMark the rest must be base64 and becomes a blob, and a bad encoding fails the
    // marker; after kDateMark the rest stays text without the mark.
    if (text.starts_with(kBlobMark)) {
      BlobValue blob;
      if (!Base64Decode(std::string_view(text).substr(kBlobMark.size()), blob.Bytes)) return std::nullopt;
      value = std::move(blob);
    } else if (text.starts_with(kDateMark)) {
      value = text.substr(kDateMark.size());
    } else {
      value = std::move(text);
    }
  } else {
    const size_t start = pos;
    while (pos < s.size() && (std::isalnum(static_cast<unsigned char>(s[pos])) || s[pos] == '+' ||
                              s[pos] == '-' || s[pos] == '.'))
      ++pos;
    const std::string token(s.substr(start, pos - start));
    if (token.empty()) return std::nullopt;
    // The OR with 0x20 folds ASCII letters to lower case, so NULL, Null and null all match.
    if (token.size() == 4 && (token[0] | 0x20) == 'n' && (token[1] | 0x20) == 'u' && (token[2] | 0x20) == 'l' &&
        (token[3] | 0x20) == 'l') {
      value = std::monostate{};
    } else {
      char* end = nullptr;
      errno = 0;
      const long long i = std::strtoll(token.c_str(), &end, 10);
      // The token is an integer only if strtoll used all of it without overflow: "1.5" stops at
      // the dot, and a 20-digit number sets ERANGE, so both are tried as doubles.
      if (*end == '\0' && errno == 0) {
        value = static_cast<int64_t>(i);
      } else {
        errno = 0;
        const double d = std::strtod(token.c_str(), &end);
        // strtod would also read "inf", "nan" and hex; only decimal numbers count.
        const bool decimal = token.find_first_not_of("0123456789+-.eE") == std::string::npos;
        if (*end != '\0' || !decimal || errno == ERANGE) return std::nullopt;
        value = d;
      }
    }
  }
  SkipBlanks(s, pos);
  // Blanks may come before the closing "):", but nothing else.
  if (s.substr(pos, 2) != "):") return std::nullopt;
  pos += 2;
  return value;
}

}  // namespace

ParameterizedSql ExtractInlineParameters(std::string_view sql) {
  ParameterizedSql result;
  std::string out;
  out.reserve(sql.size());
  size_t pos = 0;
  while (pos < sql.size()) {
    const char c = sql[pos];
    if (c == '\'' || c == '"') {
      // A quoted SQL literal or identifier: copied as it is, doubled quotes included.
      size_t end = pos + 1;
      for (;;) {
        end = sql.find(c, end);
        // An unclosed quote copies the rest of the text as it is.
        if (end == std::string_view::npos) {
          end = sql.size();
          break;
        }
        if (end + 1 < sql.size() && sql[end + 1] == c) {
          end += 2;
          continue;
        }
        ++end;
        break;
      }
      out.append(sql.substr(pos, end - pos));
      pos = end;
    } else if (c == ':' && pos + 1 < sql.size() && sql[pos + 1] == '(') {
      size_t p = pos + 2;
      auto value = ParseMarker(sql, p);
      // One bad marker gives back the whole text unchanged and no parameters.
      if (!value) return {std::string(sql), {}};
      result.Parameters.push_back(std::move(*value));
      out += '?';
      // Placeholders count from 1, so the third marker becomes ?3.
      out += std::to_string(result.Parameters.size());
      pos = p;
      // Keeps "?1" from merging with a digit that follows the marker.
      if (pos < sql.size() && std::isdigit(static_cast<unsigned char>(sql[pos]))) out += ' ';
    } else {
      out += c;
      ++pos;
    }
  }
  result.Sql = std::move(out);
  return result;
}

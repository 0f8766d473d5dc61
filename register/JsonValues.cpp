/*
 * Converts record fields to and from the framework's JSON and text forms, and provides SHA-256 hex
 * digests and UTF-8 checking with JSON string quoting. FieldToJson, FieldFromJson and
 * FieldFromText each visit a FieldRef variant of typed pointers, where the column type only
 * separates dates from plain doubles. FieldFromJson hands strings and null to FieldFromText, so
 * JSON strings and raw text parse the same way. Non-finite doubles travel as the strings "NaN",
 * "Infinity" and "-Infinity", which both readers turn back into doubles.
 */
#include "JsonValues.h"

#include <openssl/sha.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "DateTime.h"

nlohmann::json FloatToJson(double value) {
  // JSON has no NaN or infinity numbers, so these go out as strings.
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  // Both 0 and -0 become the integer 0.
  if (value == 0) return 0;
  // Round to 15 significant digits; the shortest text of the rounded double
  // is then the framework's text.
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.15g", value);
  const double rounded = std::strtod(buf, nullptr);
  // Integral results below 1e15 become JSON integers, so 2.0 goes out as 2, and 0.1+0.2 prints as
  // "0.3" with %.15g and goes out as 0.3.
  if (rounded == std::trunc(rounded) && std::fabs(rounded) < 1e15) return static_cast<int64_t>(rounded);
  return rounded;
}

int64_t JsonToInt64(const nlohmann::json& v) {
  if (v.is_number_integer()) return v.get<int64_t>();
  // The cast truncates toward zero, so 2.9 gives 2 and -2.9 gives -2.
  if (v.is_number_float()) return static_cast<int64_t>(v.get<double>());
  if (v.is_boolean()) return v.get<bool>() ? 1 : 0;
  // strtoll reads only the leading digits: "12abc" gives 12, and "abc" gives 0.
  if (v.is_string()) return std::strtoll(v.get_ref<const std::string&>().c_str(), nullptr, 10);
  return 0;
}

double JsonToDouble(const nlohmann::json& v) {
  if (v.is_number()) return v.get<double>();
  if (v.is_string()) {
    const auto& s = v.get_ref<const std::string&>();
    if (s == "NaN") return NAN;
    if (s == "Infinity") return INFINITY;
    if (s == "-Infinity") return -INFINITY;
    return std::strtod(s.c_str(), nullptr);
  }
  return 0;
}

bool JsonToBool(const nlohmann::json& v) {
  if (v.is_boolean()) return v.get<bool>();
  if (v.is_number()) return v.get<double>() != 0;
  if (v.is_string()) {
    const auto& s = v.get_ref<const std::string&>();
    // "true" and "yes" are true, as is any text that reads as a nonzero number, such as "1" or
    // "0.5"; "no" and "" are false.
    return SameTextAscii(s, "true") || SameTextAscii(s, "yes") || (!s.empty() && std::strtod(s.c_str(), nullptr) != 0);
  }
  return false;
}

std::string JsonToText(const nlohmann::json& v) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_null()) return "";
  // Numbers, booleans, arrays and objects become their compact JSON text.
  return v.dump();
}

nlohmann::json FieldToJson(ColumnType type, const FieldRef& field) {
  return std::visit(
      [type](auto* p) -> nlohmann::json {
        using T = std::remove_pointer_t<decltype(p)>;
        if constexpr (std::is_same_v<T, std::string>) {
          return *p;
        } else if constexpr (std::is_same_v<T, bool>) {
          return *p;
        } else if constexpr (std::is_same_v<T, double>) {
          // Date columns hold a double and are sent as ISO 8601 text.
          if (type == ColumnType::DateTime) return DateTimeToIso8601(*p);
          return FloatToJson(*p);
        } else {
          // Every other integer field is widened to int64 on the way out.
          return static_cast<int64_t>(*p);
        }
      },
      field);
}

void FieldFromJson(ColumnType type, const FieldRef& field, const nlohmann::json& value) {
  // Strings and null go through the text path so that JSON and text input give the same field
  // value.
  if (value.is_string()) return FieldFromText(type, field, std::string_view(value.get_ref<const std::string&>()));
  if (value.is_null()) return FieldFromText(type, field, std::nullopt);
  std::visit(
      [type, &value](auto* p) {
        using T = std::remove_pointer_t<decltype(p)>;
        if constexpr (std::is_same_v<T, std::string>) {
          *p = JsonToText(value);
        } else if constexpr (std::is_same_v<T, bool>) {
          *p = JsonToBool(value);
        } else if constexpr (std::is_same_v<T, double>) {
          // Only text is a date; a number in a date column reads as the zero date.
          *p = type == ColumnType::DateTime ? 0.0 : JsonToDouble(value);
        } else {
          *p = static_cast<T>(JsonToInt64(value));
        }
      },
      field);
}

void FieldFromText(ColumnType type, const FieldRef& field, std::optional<std::string_view> text) {
  std::visit(
      [type, text](auto* p) {
        using T = std::remove_pointer_t<decltype(p)>;
        if constexpr (std::is_same_v<T, std::string>) {
          if (text)
            p->assign(*text);
          else
            p->clear();
        } else if (!text) {
          *p = T{};
        } else if constexpr (std::is_same_v<T, bool>) {
          *p = SameTextAscii(*text, "true") || SameTextAscii(*text, "yes") ||
               (!text->empty() && std::strtod(text->data(), nullptr) != 0);
        } else if constexpr (std::is_same_v<T, double>) {
          if (type == ColumnType::DateTime) {
            // Unreadable dates read as the zero date.
            *p = Iso8601ToDateTime(*text).value_or(0.0);
          } else if (*text == "NaN") {
            *p = NAN;
          } else if (*text == "Infinity") {
            *p = INFINITY;
          } else if (*text == "-Infinity") {
            *p = -INFINITY;
          } else {
            *p = std::strtod(text->data(), nullptr);
          }
        } else {
          *p = static_cast<T>(std::strtoll(text->data(), nullptr, 10));
        }
      },
      field);
}

// Returns the lowercase hex of the digest, always 64 characters.
std::string Sha256Hex(const std::string& data) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest);
  static const char* hex = "0123456789abcdef";
  std::string out;
  out.reserve(64);
  for (unsigned char b : digest) {
    out.push_back(hex[b >> 4]);
    out.push_back(hex[b & 15]);
  }
  return out;
}

// RFC 3629 UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
bool IsValidUtf8(std::string_view s) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(s.data());
  for (size_t i = 0; i < s.size();) {
    // ASCII, and four two-byte characters (Cyrillic), a word at a time: the
    // bodies and URLs are mostly that.
    if (std::endian::native == std::endian::little && s.size() - i >= 8) {
      uint64_t word;
      std::memcpy(&word, bytes + i, 8);
      if (IsAsciiWord(word) || IsTwoByteCharacterWord(word)) {
        i += 8;
        continue;
      }
    }
    if (bytes[i] < 0x80) {
      ++i;
      continue;
    }
    const size_t length = Utf8SequenceLength(bytes + i, s.size() - i);
    // A length of 0 marks an invalid or truncated sequence.
    if (length == 0) return false;
    i += length;
  }
  return true;
}

void AppendJsonQuoted(std::string& out, std::string_view text) {
  if (!IsValidUtf8(text)) {
    // The library's replacement of invalid bytes is the one the server gets.
    out += nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return;
  }
  static const char* hex = "0123456789abcdef";
  out += '"';
  for (const char ch : text) {
    switch (ch) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        if (static_cast<unsigned char>(ch) < 0x20) {
          out += "\\u00";
          out += hex[static_cast<unsigned char>(ch) >> 4];
          out += hex[static_cast<unsigned char>(ch) & 15];
        } else {
          out += ch;
        }
    }
  }
  out += '"';
}

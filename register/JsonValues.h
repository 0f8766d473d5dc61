#pragma once
// JSON forms of column values, as the framework writes and reads them.

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "Model.h"

nlohmann::json FieldToJson(ColumnType type, const FieldRef& field);
void FieldFromJson(ColumnType type, const FieldRef& field, const nlohmann::json& value);
// The text of a cell (nullptr for NULL) into a field, read exactly as the
// same text would be read as a JSON string value of the column.
void FieldFromText(ColumnType type, const FieldRef& field, const std::string* text);

// A float as the framework sends it: at most 15 significant digits, NaN and
// infinities as the strings "NaN", "Infinity", "-Infinity".
nlohmann::json FloatToJson(double value);
// Number, numeric text or null (0) to a number.
int64_t JsonToInt64(const nlohmann::json& value);
double JsonToDouble(const nlohmann::json& value);
// true/false, any number (non-zero is true) or the texts TRUE/YES/1.
bool JsonToBool(const nlohmann::json& value);
// Text of a cell: strings as they are, numbers in JSON form, null as "".
std::string JsonToText(const nlohmann::json& value);

std::string Sha256Hex(const std::string& data);

// The length of the well-formed UTF-8 sequence of a non-ASCII character that
// starts at s (RFC 3629: no overlong forms, no surrogates, nothing past
// U+10FFFF), or 0 when none fits in the available bytes. Inline because the
// server's list answer checks every character of every text through it.
inline size_t Utf8SequenceLength(const unsigned char* s, size_t available) {
  const unsigned char c = s[0];
  size_t length = 0;
  uint32_t code = 0;
  if ((c & 0xE0) == 0xC0) {
    length = 2;
    code = c & 0x1F;
  } else if ((c & 0xF0) == 0xE0) {
    length = 3;
    code = c & 0x0F;
  } else if ((c & 0xF8) == 0xF0) {
    length = 4;
    code = c & 0x07;
  } else {
    return 0;
  }
  if (length > available) return 0;
  for (size_t k = 1; k < length; ++k) {
    if ((s[k] & 0xC0) != 0x80) return 0;
    code = (code << 6) | (s[k] & 0x3F);
  }
  if ((length == 2 && code < 0x80) || (length == 3 && code < 0x800) || (length == 4 && code < 0x10000) ||
      code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
    return 0;
  return length;
}

// RFC 3629 UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
bool IsValidUtf8(std::string_view text);
// Appends text as a JSON string literal, escaped as the framework does it:
// only '"', '\\' and control characters; other bytes, non-ASCII included, go
// as they are. Invalid UTF-8 is replaced, never thrown on.
void AppendJsonQuoted(std::string& out, std::string_view text);

#pragma once
// JSON forms of column values, as the framework writes and reads them.

#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "Model.h"

nlohmann::json FieldToJson(ColumnType type, const FieldRef& field);
void FieldFromJson(ColumnType type, const FieldRef& field, const nlohmann::json& value);
// The text of a cell (none for NULL) into a field, read exactly as the same
// text would be read as a JSON string value of the column. A NUL must follow
// the text (a std::string's or a result table's cell text does).
void FieldFromText(ColumnType type, const FieldRef& field, std::optional<std::string_view> text);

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

// Eight bytes, read little-endian, that are all ASCII.
inline bool IsAsciiWord(uint64_t w) { return (w & 0x8080808080808080ULL) == 0; }

// Eight bytes, read little-endian, that are four well-formed two-byte
// characters (Cyrillic): each 16-bit lane a lead byte 110xxxxx other than
// C0 and C1 (overlong), followed by a continuation byte 10xxxxxx.
inline bool IsTwoByteCharacterWord(uint64_t w) {
  if ((w & 0xC0E0C0E0C0E0C0E0ULL) != 0x80C080C080C080C0ULL) return false;
  const uint64_t lead = w & 0x001E001E001E001EULL;  // the lead's bits that make it C2 or more
  return ((lead - 0x0001000100010001ULL) & ~lead & 0x8000800080008000ULL) == 0;
}

// The length of the start of s[0, n) that a JSON string holds as it is and
// that needs no check beyond a glance: ASCII but for '"', '\\' and control
// characters, and well-formed two-byte characters (Cyrillic). Eight bytes
// are judged at a time where they allow it; the lists of the register are
// mostly such text, and every cell of them passes through here. With copyTo
// the run is also copied there as it is judged (room for n bytes).
inline size_t PlainJsonTextRun(const unsigned char* s, size_t n, char* copyTo = nullptr) {
  constexpr uint64_t kOnes = 0x0101010101010101ULL;
  constexpr uint64_t kHigh = 0x8080808080808080ULL;
  const auto hasZeroByte = [](uint64_t v) { return ((v - kOnes) & ~v & kHigh) != 0; };
  size_t i = 0;
  while (i < n) {
    if (std::endian::native == std::endian::little && n - i >= 8) {
      uint64_t w;
      std::memcpy(&w, s + i, 8);
      bool plain = false;
      if (IsAsciiWord(w)) {
        // Bytes below 0x20 are those that lose their high bit when 0x20 is taken off.
        const bool control = ((w - kOnes * 0x20) & ~w & kHigh) != 0;
        plain = !control && !hasZeroByte(w ^ (kOnes * '"')) && !hasZeroByte(w ^ (kOnes * '\\'));
      } else {
        plain = IsTwoByteCharacterWord(w);
      }
      if (plain) {
        if (copyTo) std::memcpy(copyTo + i, &w, 8);
        i += 8;
        continue;
      }
    }
    const unsigned char b = s[i];
    if (b < 0x80) {
      if (b < 0x20 || b == '"' || b == '\\') break;
      if (copyTo) copyTo[i] = static_cast<char>(b);
      ++i;
    } else if (b >= 0xC2 && b <= 0xDF && i + 1 < n && (s[i + 1] & 0xC0) == 0x80) {
      if (copyTo) {
        copyTo[i] = static_cast<char>(b);
        copyTo[i + 1] = static_cast<char>(s[i + 1]);
      }
      i += 2;
    } else {
      break;
    }
  }
  return i;
}

// RFC 3629 UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
bool IsValidUtf8(std::string_view text);
// Appends text as a JSON string literal, escaped as the framework does it:
// only '"', '\\' and control characters; other bytes, non-ASCII included, go
// as they are. Invalid UTF-8 is replaced, never thrown on.
void AppendJsonQuoted(std::string& out, std::string_view text);

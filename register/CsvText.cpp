/*
 * Turns the bytes of a reference file into UTF-8 lines and fields. DecodeText picks the encoding
 * from the Unicode signature and converts through ICU, SplitLines breaks the text at any of the
 * three line ends, and SplitFields and RemoveQuotes take each line apart. ReadTextFileLines chains
 * reading, decoding and splitting for a whole file, and every read or decode failure surfaces as
 * EInOutError. UnicodeUpperCase stands apart: it upper-cases one field, with a direct path for
 * pure ASCII text.
 */
#include "CsvText.h"

#include <unicode/ucnv.h>
#include <unicode/unistr.h>
#include <unicode/locid.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

bool StartsWith(std::string_view bytes, std::string_view prefix) {
  return bytes.size() >= prefix.size() && bytes.compare(0, prefix.size(), prefix) == 0;
}

// Converts with ICU; unmappable bytes become the substitution character
// rather than stopping the import of an otherwise readable file.
std::string ConvertToUtf8(std::string_view bytes, const char* fromCharset) {
  if (bytes.empty()) return {};
  // Room for the worst growth in one pass: in these encodings each source byte yields at most
  // three UTF-8 bytes, plus slack, so 1000 bytes get a 3016-byte buffer.
  std::string out(bytes.size() * 3 + 16, '\0');
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = ucnv_convert("UTF-8", fromCharset, out.data(), static_cast<int32_t>(out.size()), bytes.data(),
                                static_cast<int32_t>(bytes.size()), &status);
  // On overflow ucnv_convert still returns the length it needed; one byte more leaves room for the
  // terminator it writes, and the conversion runs again from the start.
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    out.assign(static_cast<size_t>(length) + 1, '\0');
    status = U_ZERO_ERROR;
    length = ucnv_convert("UTF-8", fromCharset, out.data(), static_cast<int32_t>(out.size()), bytes.data(),
                          static_cast<int32_t>(bytes.size()), &status);
  }
  // Any other failure, such as an unknown charset name, becomes the same I/O error that callers of
  // ReadTextFileLines already handle.
  if (U_FAILURE(status)) throw EInOutError(std::string("cannot decode text from ") + fromCharset);
  out.resize(static_cast<size_t>(length));
  return out;
}

}  // namespace

TTextEncoding DetectTextEncoding(std::string_view bytes) {
  // Only these three signatures are recognised; UTF-16 text without one is taken as Ansi.
  if (StartsWith(bytes, "\xEF\xBB\xBF")) return TTextEncoding::Utf8;
  if (StartsWith(bytes, "\xFF\xFE")) return TTextEncoding::Utf16LE;
  if (StartsWith(bytes, "\xFE\xFF")) return TTextEncoding::Utf16BE;
  return TTextEncoding::Ansi;
}

std::string DecodeText(std::string_view bytes) {
  switch (DetectTextEncoding(bytes)) {
    // Re-encoding replaces malformed sequences, which JSON could not carry.
    case TTextEncoding::Utf8: return ConvertToUtf8(bytes.substr(3), "UTF-8");
    case TTextEncoding::Utf16LE: return ConvertToUtf8(bytes.substr(2), "UTF-16LE");
    case TTextEncoding::Utf16BE: return ConvertToUtf8(bytes.substr(2), "UTF-16BE");
    case TTextEncoding::Ansi: break;
  }
  // Text without a signature is converted whole, since there are no signature bytes to strip.
  return ConvertToUtf8(bytes, "windows-1251");
}

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.emplace_back(text.substr(start, i - start));
      // CR LF counts as one break: "a\r\nb\rc\n" gives "a", "b", "c", while "a\n\nb" gives "a",
      // "", "b".
      i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
      start = i;
    } else {
      ++i;
    }
  }
  // Only text left after the last break becomes a line, which is why a trailing break adds none.
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

std::vector<std::string> ReadTextFileLines(const std::string& path) {
  // A folder opens like an empty file and would pass for one.
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) throw EInOutError("cannot read file " + path + ": it is a folder");
  std::ifstream file(path, std::ios::binary);
  if (!file) throw EInOutError("cannot open file " + path);
  std::ostringstream content;
  content << file.rdbuf();
  if (file.bad()) throw EInOutError("cannot read file " + path);
  return SplitLines(DecodeText(content.str()));
}

// "a;;b;" gives "a", "", "b", "", and an empty line gives one empty field.
std::vector<std::string> SplitFields(std::string_view line) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    const size_t pos = line.find(';', start);
    if (pos == std::string_view::npos) {
      fields.emplace_back(line.substr(start));
      return fields;
    }
    fields.emplace_back(line.substr(start, pos - start));
    start = pos + 1;
  }
}

std::string RemoveQuotes(std::string_view field) {
  // The field "x""y" becomes x"y and "x"y" becomes xy; a lone quote is shorter than two characters
  // and stays as it is.
  if (field.size() < 2 || field.front() != '"' || field.back() != '"') return std::string(field);
  const std::string_view inner = field.substr(1, field.size() - 2);
  std::string out;
  out.reserve(inner.size());
  for (size_t i = 0; i < inner.size(); ++i) {
    if (inner[i] != '"') {
      out += inner[i];
    } else if (i + 1 < inner.size() && inner[i + 1] == '"') {
      out += '"';
      ++i;
    }
  }
  return out;
}

std::string UnicodeUpperCase(std::string_view text, const char* locale) {
  // Most fields of the register are digits and Latin codes; their upper case
  // needs no trip through UTF-16.
  bool ascii = true;
  for (const char c : text) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  // This path ignores the locale: only a to z change, all other bytes stay.
  if (ascii) {
    std::string out(text);
    for (char& c : out)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
  }
  // Other text goes through ICU's UTF-16 string, whose upper case may change the length, so ß
  // becomes SS.
  icu::UnicodeString value = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  value.toUpper(icu::Locale(locale));
  std::string out;
  value.toUTF8String(out);
  return out;
}

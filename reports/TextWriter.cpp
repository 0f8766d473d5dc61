/*
 * Turns the used area of a sheet into semicolon-separated text and writes it to disk in
 * Windows-1251. SemicolonText builds UTF-8 lines from FieldText and AppendField, ToWindows1251
 * converts them through ICU, and WriteSemicolonText writes the bytes to a temporary path beside
 * the target before ReplaceFile moves them into place. PrepareReplace must succeed first, and any
 * later failure removes the temporary file.
 */
#include "TextWriter.h"

#include <fcntl.h>
#include <unicode/ucnv.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

#include "ReplaceFile.h"
#include "TextConvert.h"
#include "Worksheet.h"

namespace {

std::string NumberText(double value) {
  // Infinity and NaN give an empty field, the same as a missing cell.
  if (!std::isfinite(value)) return "";
  return FloatToStr(value);
}

std::string FieldText(const CellValue& value) {
  if (const auto* text = std::get_if<std::string>(&value)) return *text;
  if (const auto* integer = std::get_if<int32_t>(&value)) return std::to_string(*integer);
  if (const auto* number = std::get_if<double>(&value)) return NumberText(*number);
  if (const auto* flag = std::get_if<bool>(&value)) return *flag ? "TRUE" : "FALSE";
  // A formula shows only its cached result, or nothing when it has none; the formula text never
  // appears.
  if (const auto* formula = std::get_if<CellFormula>(&value))
    return formula->Result ? NumberText(*formula->Result) : "";
  return "";
}

void AppendField(std::string& line, const std::string& field) {
  // An empty field gets no quotes at all, so the cells a, empty, b give a;;b with quotes only
  // around a and b.
  if (field.empty()) return;
  line += '"';
  for (char ch : field) {
    // Each quote is doubled, so ab"c becomes "ab""c".
    if (ch == '"') line += '"';
    line += ch;
  }
  line += '"';
}

}  // namespace

std::string SemicolonText(const Worksheet& sheet) {
  std::string text;
  const auto used = sheet.UsedRange();
  if (!used) return text;
  for (int row = used->FirstRow; row <= used->LastRow; ++row) {
    for (int column = used->FirstColumn; column <= used->LastColumn; ++column) {
      // Absent cells still get their separator, so every line has the same number of fields: a
      // used area from column 2 to column 4 gives two semicolons per line.
      if (column > used->FirstColumn) text += ';';
      if (const Cell* cell = sheet.Find(row, column)) AppendField(text, FieldText(cell->Value));
    }
    text += "\r\n";
  }
  return text;
}

std::string ToWindows1251(const std::string& utf8) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UConverter, decltype(&ucnv_close)> from(ucnv_open("UTF-8", &status), &ucnv_close);
  std::unique_ptr<UConverter, decltype(&ucnv_close)> to(ucnv_open("windows-1251", &status), &ucnv_close);
  // Both opens share one status, so if either fails the text comes back unconverted, still in
  // UTF-8.
  if (U_FAILURE(status)) return utf8;
  ucnv_setSubstChars(to.get(), "?", 1, &status);
  // A single-byte code page needs no more bytes than the UTF-8 input, so the first pass usually
  // fits; on overflow the buffer doubles and both converters are reset before a fresh pass.
  std::string out(utf8.size() + 16, '\0');
  for (;;) {
    status = U_ZERO_ERROR;
    char* target = out.data();
    const char* source = utf8.data();
    ucnv_convertEx(to.get(), from.get(), &target, out.data() + out.size(), &source, utf8.data() + utf8.size(),
                   nullptr, nullptr, nullptr, nullptr, true, true, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      out.resize(out.size() * 2);
      ucnv_resetToUnicode(from.get());
      ucnv_resetFromUnicode(to.get());
      continue;
    }
    // Any other conversion error gives an empty string.
    out.resize(U_SUCCESS(status) ? static_cast<size_t>(target - out.data()) : 0);
    return out;
  }
}

bool WriteSemicolonText(const Worksheet& sheet, const std::string& path, std::string& error, std::error_code& code) {
  if (!PrepareReplace(path, error, code)) return false;
  const std::string bytes = ToWindows1251(SemicolonText(sheet));
  const std::string temporary = TemporaryPathFor(path);
  const auto fail = [&](int systemError) {
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    code = std::error_code(systemError != 0 ? systemError : EIO, std::generic_category());
    error = "cannot write " + path + ": " + code.message();
    return false;
  };
  const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return fail(errno);
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    // An interrupted write is retried from the same offset.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that stops short without an error hit the end of the disk.
      const int systemError = n < 0 ? errno : ENOSPC;
      close(fd);
      return fail(systemError);
    }
    done += static_cast<size_t>(n);
  }
  // EINTR from close is not treated as a failure.
  if (close(fd) != 0 && errno != EINTR) return fail(errno);
  return ReplaceFile(temporary, path, error, code);
}

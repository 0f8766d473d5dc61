#include "RowHeights.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <vector>

#include "Worksheet.h"

namespace {

// Excel's default width of a column without one of its own.
constexpr double kDefaultColumnWidth = 8.43;
// The maximum digit width of the sheet's 10-point font, in pixels at 96 dpi;
// a column width counts these.
constexpr double kDigitPixels = 7;
// Widths taken 4 % wide: the screen rounds each letter to whole pixels.
constexpr double kSafety = 1.04;
// The height of one line of 10-point Arial in points, as Excel sizes a row.
constexpr double kLineHeight10 = 12.75;
constexpr double kMaxRowHeight = 409;

char32_t NextCodePoint(std::string_view text, size_t& i) {
  const auto byte = static_cast<unsigned char>(text[i++]);
  int extra = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : byte >= 0xC0 ? 1 : 0;
  char32_t code = extra == 3 ? byte & 0x07 : extra == 2 ? byte & 0x0F : extra == 1 ? byte & 0x1F : byte;
  while (extra-- > 0 && i < text.size()) code = (code << 6) | (static_cast<unsigned char>(text[i++]) & 0x3F);
  return code;
}

// Arial's advance widths in thousandths of an em (those of Liberation Sans,
// which has Arial's widths): printable ASCII from the blank, then Cyrillic
// from А to я.
constexpr uint16_t kAsciiWidths[] = {
    278, 278, 355, 556, 556, 889, 667, 191, 333, 333, 389, 584, 278, 333, 278, 278, 556, 556, 556, 556, 556, 556, 556, 556,
    556, 556, 278, 278, 584, 584, 584, 556, 1015, 667, 667, 722, 722, 667, 611, 778, 722, 278, 500, 667, 556, 833, 722, 778,
    667, 778, 722, 667, 611, 722, 667, 944, 667, 667, 611, 278, 278, 278, 469, 556, 333, 556, 556, 500, 556, 556, 278, 556,
    556, 222, 222, 500, 222, 833, 556, 556, 556, 556, 333, 500, 278, 556, 500, 722, 500, 500, 500, 334, 260, 334, 584};
constexpr uint16_t kCyrillicWidths[] = {
    667, 656, 667, 542, 677, 667, 923, 604, 719, 719, 583, 656, 833, 722, 778, 719, 667, 722, 611, 635, 760, 667,
    740, 667, 917, 938, 792, 885, 656, 719, 1010, 722, 556, 573, 531, 365, 583, 556, 669, 458, 559, 559, 438, 583,
    688, 552, 556, 542, 556, 500, 458, 500, 823, 500, 573, 521, 802, 823, 625, 719, 521, 510, 750, 542};

double CharEms(char32_t c) {
  if (c >= 0x20 && c < 0x7F) return kAsciiWidths[c - 0x20] / 1000.0;
  if (c >= 0x410 && c < 0x450) return kCyrillicWidths[c - 0x410] / 1000.0;
  if (c == U'Ё') return 0.667;
  if (c == U'ё') return 0.556;
  if (c == U'№') return 1.073;
  if (c == U'—' || c == U'…') return 1.0;
  return 0.6;
}

}  // namespace

int WrappedLineCount(const std::string& text, double columnWidth, double fontSize) {
  if (text.empty()) return 1;
  const double em = (fontSize > 0 ? fontSize : 10) * 96.0 / 72;
  // The stored width holds the cell padding (5 pixels); a little of it is
  // margin on either side of the text.
  const double pixels = std::max(kDigitPixels, (columnWidth - 5.0 / kDigitPixels) * kDigitPixels + 5 - 6);
  int lines = 1;
  double used = 0;
  double word = 0;  // the word being read, not yet placed
  bool lineHasWord = false;
  bool blankBefore = false;  // the word follows a blank, not a hyphen
  const auto placeWord = [&] {
    if (word == 0) return;
    const double space = lineHasWord && blankBefore ? CharEms(U' ') * em * kSafety : 0;
    if (lineHasWord && used + space + word > pixels) {
      ++lines;
      used = 0;
      lineHasWord = false;
    } else {
      used += space;
    }
    // A word longer than a line runs on over the next lines.
    while (used + word > pixels) {
      word -= pixels - used;
      ++lines;
      used = 0;
    }
    used += word;
    lineHasWord = true;
    word = 0;
    blankBefore = false;
  };
  for (size_t i = 0; i < text.size();) {
    const char32_t c = NextCodePoint(text, i);
    if (c == U'\n') {
      placeWord();
      ++lines;
      used = 0;
      lineHasWord = false;
    } else if (c == U' ') {
      placeWord();
      blankBefore = true;
    } else {
      word += CharEms(c) * em * kSafety;
      // A line may also break after a hyphen, as both readers break it.
      if (c == U'-') placeWord();
    }
  }
  placeWord();
  return lines;
}

void FitWrappedRows(Worksheet& sheet, int firstRow) {
  for (int row = std::max(1, firstRow); row <= sheet.LastRowIndex(); ++row) {
    if (sheet.FindRowFormat(row)) continue;
    const auto& cells = sheet.RowCells(row);
    double height = 0;
    int tallest = 1;
    for (size_t i = 0; i < cells.size(); ++i) {
      const Cell& cell = cells[i];
      const auto* text = std::get_if<std::string>(&cell.Value);
      if (!cell.Present || !text) continue;
      const CellStyle& style = sheet.Styles().Style(cell.StyleId);
      if (!style.WrapText) continue;
      // A merged cell wraps within all its columns; the cells it covers hold nothing to show.
      const int first = static_cast<int>(i) + 1;
      int last = first;
      bool covered = false;
      for (const CellArea& merge : sheet.Merges()) {
        if (row < merge.FirstRow || row > merge.LastRow || first < merge.FirstColumn || first > merge.LastColumn)
          continue;
        // A merge over several rows has their height to wrap in: left as it is.
        covered = row != merge.FirstRow || first != merge.FirstColumn || merge.FirstRow != merge.LastRow;
        last = merge.LastColumn;
      }
      if (covered) continue;
      double width = 0;
      for (int column = first; column <= last; ++column) {
        const ColumnFormat* format = sheet.FindColumnFormat(column);
        width += format && format->Width ? *format->Width : kDefaultColumnWidth;
      }
      const double size = style.Font.Size > 0 ? style.Font.Size : 10;
      const int lines = WrappedLineCount(*text, width, size);
      if (lines > 1) {
        tallest = std::max(tallest, lines);
        height = std::max(height, lines * kLineHeight10 * size / 10);
      }
    }
    if (tallest > 1) sheet.SetRowFormat(row, RowFormat{std::min(height, kMaxRowHeight), false});
  }
}

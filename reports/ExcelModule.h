#pragma once
// The routines through which the exports open a template workbook, format
// ranges and write total formulas.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Range.h"
#include "Workbook.h"
#include "Worksheet.h"

// How a message of the workbook layer reaches the user. The windows install
// a plain message box; without a handler the text goes to standard error.
using ExcelMessageHandler = std::function<void(const std::string& text)>;
void SetExcelMessageHandler(ExcelMessageHandler handler);
void ShowExcelMessage(const std::string& text);

// The text shown when a template cannot be opened, before its path.
inline constexpr const char* kExcelOpenErrorText = "Ошибка при работе с excel файлом, возможно он открыть.\r\n";

// Gives the caller a new workbook, then opens the file in it. A file that
// cannot be read or is not a workbook shows kExcelOpenErrorText + the file
// name through the message handler and gives false.
bool OpenExcelWorkbook(std::unique_ptr<Workbook>& workbook, const std::string& fileName);

// Thin continuous lines on every cell edge of the range: inner lines, then the outline.
void SetRangeBorders(Range range);
// color as Excel gives it: red in the low byte, blue in the high byte.
void SetRangeFillColor(Range range, uint32_t color);
void SetRangeBold(Range range, bool bold);
// Text wrapping on, vertical centre, and the horizontal alignment code
// (-4108 centre, -4131 left).
void SetRangeAlignment(Range range, int32_t horizontal);

// "A" for 1 ... "Z", "AA" ... "YY" for 675; "" from 676 on.
std::string GetColumnLetters(int32_t column);
// "C5" for row 5, column 3.
std::string GetCellAddress(int32_t row, int32_t column);
// The formula into the cell, bold and with its formula hidden.
void SetCellFormula(Range cell, const std::string& formula);
// "=" + function + "(" first:last ")" into (row, column): along the row from
// column first to last when horizontal, down the column from row first to
// last otherwise.
void PutTotalFormula(Worksheet& sheet, const std::string& functionName, int32_t row, int32_t column,
                     int32_t first, int32_t last, bool horizontal);

#include "ExcelModule.h"

#include <algorithm>
#include <exception>
#include <iostream>

#include "TemplateReader.h"

namespace {

ExcelMessageHandler& MessageHandler() {
  static ExcelMessageHandler handler;
  return handler;
}

// The value a SUM over the span shows until the workbook is calculated again:
// programs that trust the stored result show the right total at once.
std::optional<double> SpanSum(const Worksheet& sheet, int32_t row1, int32_t column1, int32_t row2, int32_t column2) {
  double sum = 0;
  for (int32_t row = std::min(row1, row2); row <= std::max(row1, row2); ++row)
    for (int32_t column = std::min(column1, column2); column <= std::max(column1, column2); ++column) {
      const Cell* cell = sheet.Find(row, column);
      if (!cell) continue;
      if (const auto* integer = std::get_if<int32_t>(&cell->Value)) sum += *integer;
      if (const auto* number = std::get_if<double>(&cell->Value)) sum += *number;
      if (const auto* formula = std::get_if<CellFormula>(&cell->Value)) {
        if (!formula->Result) return std::nullopt;
        sum += *formula->Result;
      }
    }
  return sum;
}

}  // namespace

void SetExcelMessageHandler(ExcelMessageHandler handler) { MessageHandler() = std::move(handler); }

void ShowExcelMessage(const std::string& text) {
  if (MessageHandler())
    MessageHandler()(text);
  else
    std::cerr << text << std::endl;
}

bool OpenExcelWorkbook(std::unique_ptr<Workbook>& workbook, const std::string& fileName) {
  workbook = std::make_unique<Workbook>();
  try {
    if (workbook->Open(fileName) == Workbook::kOpened) return true;
  } catch (const std::exception&) {
    // Told below like any other template that cannot be used.
  }
  // A template that is not a workbook is as unusable as a missing one; both
  // are told, so that the export does not look like a month without data.
  ShowExcelMessage(kExcelOpenErrorText + fileName);
  return false;
}

void SetRangeBorders(Range range) {
  range.SetInnerBorders(BorderLine::Thin);
  range.SetOutlineBorders(BorderLine::Thin);
}

void SetRangeFillColor(Range range, uint32_t color) { range.SetFillColor(ColorFromBgr(color)); }

void SetRangeBold(Range range, bool bold) { range.SetBold(bold); }

void SetRangeAlignment(Range range, int32_t horizontal) {
  range.SetWrapText(true);
  range.SetVerticalAlignment(VerticalFromCode(xlVAlignCenter));
  range.SetHorizontalAlignment(HorizontalFromCode(horizontal));
}

std::string GetColumnLetters(int32_t column) {
  std::string letters;
  if (column >= 676 || column < 1) return letters;
  if (column > 26) {
    if (column % 26 == 0) {
      letters += static_cast<char>(64 + column / 26 - 1);
      column = 26;
    } else {
      letters += static_cast<char>(64 + column / 26);
      column %= 26;
    }
  }
  letters += static_cast<char>(64 + column);
  return letters;
}

std::string GetCellAddress(int32_t row, int32_t column) { return GetColumnLetters(column) + std::to_string(row); }

void SetCellFormula(Range cell, const std::string& formula) {
  std::optional<double> result;
  // Only a plain SUM over one span gets its value worked out here.
  if (formula.starts_with("=SUM(") && formula.ends_with(")")) {
    const std::string span = formula.substr(5, formula.size() - 6);
    const auto colon = span.find(':');
    int r1 = 0, c1 = 0, r2 = 0, c2 = 0;
    if (colon != std::string::npos && ParseCellAddress(span.substr(0, colon), r1, c1) &&
        ParseCellAddress(span.substr(colon + 1), r2, c2))
      result = SpanSum(cell.Sheet(), r1, c1, r2, c2);
  }
  cell.SetFormula(formula, result);
  cell.SetFormulaHidden(true);
  cell.SetBold(true);
}

void PutTotalFormula(Worksheet& sheet, const std::string& functionName, int32_t row, int32_t column,
                     int32_t first, int32_t last, bool horizontal) {
  const std::string span = horizontal ? GetCellAddress(row, first) + ":" + GetCellAddress(row, last)
                                      : GetCellAddress(first, column) + ":" + GetCellAddress(last, column);
  SetCellFormula(sheet.Cells(row, column), "=" + functionName + "(" + span + ")");
}

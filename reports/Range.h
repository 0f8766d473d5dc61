#pragma once
// A rectangle of cells of one sheet (one cell included): what its values and
// looks are set through. Writing a value sets it in every cell of the range;
// a text is always a text, a formula is written only as a formula.

#include <cstdint>
#include <functional>
#include <string>

#include "CellStyle.h"
#include "CellValue.h"

class Worksheet;

class Range {
 public:
  Range(Worksheet& sheet, const CellArea& area) : Sheet_(&sheet), Area_(area) {}

  const CellArea& Area() const { return Area_; }
  Worksheet& Sheet() const { return *Sheet_; }

  void SetText(const std::string& text);
  void SetInteger(int32_t value);
  void SetNumber(double value);
  // text with its leading "="; result is the value shown before a recalculation.
  void SetFormula(const std::string& text, std::optional<double> result = std::nullopt);
  void SetValue(const CellValue& value);

  void SetBold(bool bold);
  void SetFontColor(uint32_t rgb);
  void SetFillColor(uint32_t rgb);
  // The fill as a colour of the standard palette; an unknown index removes the fill.
  void SetFillColorIndex(int index);
  // The lines between the cells of the range.
  void SetInnerBorders(BorderLine line);
  // The four outer edges of the range.
  void SetOutlineBorders(BorderLine line);
  void SetHorizontalAlignment(HorizontalAlign align);
  void SetVerticalAlignment(VerticalAlign align);
  void SetWrapText(bool wrap);
  void SetFormulaHidden(bool hidden);
  // The rectangle becomes one merged cell.
  void Merge();

 private:
  void ForEach(const std::function<void(Cell&, int row, int column)>& action);
  void Restyle(const std::function<void(CellStyle&, int row, int column)>& change);

  Worksheet* Sheet_;
  CellArea Area_;
};

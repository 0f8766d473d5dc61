/*
 * Sets values and looks on every cell of a rectangle of one Worksheet, row by row. A look is
 * changed through Restyle: it copies the cell's style out of the sheet's StyleTable, changes the
 * copy and interns it again, so cells that end up alike share one style number.
 */
#include "Range.h"

#include "Worksheet.h"

void Range::ForEach(const std::function<void(Cell&, int, int)>& action) {
  // Both bounds are inclusive, so an area whose last row or column lies before its first visits no
  // cell.
  for (int row = Area_.FirstRow; row <= Area_.LastRow; ++row)
    for (int column = Area_.FirstColumn; column <= Area_.LastColumn; ++column)
      action(Sheet_->At(row, column), row, column);
}

void Range::Restyle(const std::function<void(CellStyle&, int, int)>& change) {
  StyleTable& styles = Sheet_->Styles();
  ForEach([&](Cell& cell, int row, int column) {
    // Changed as a copy because other cells may share this style number; Intern then gives the new
    // look an existing number or a new one.
    CellStyle style = styles.Style(cell.StyleId);
    change(style, row, column);
    cell.StyleId = styles.Intern(style);
  });
}

void Range::SetValue(const CellValue& value) {
  ForEach([&value](Cell& cell, int, int) { cell.Value = value; });
}

void Range::SetText(const std::string& text) { SetValue(text); }
void Range::SetInteger(int32_t value) { SetValue(value); }
void Range::SetNumber(double value) { SetValue(value); }
void Range::SetFormula(const std::string& text, std::optional<double> result) {
  SetValue(CellFormula{text, result});
}

void Range::SetBold(bool bold) {
  Restyle([bold](CellStyle& style, int, int) { style.Font.Bold = bold; });
}

void Range::SetFontColor(uint32_t rgb) {
  // Only the low 24 bits are kept, so 0xFF336699 is stored as 0x336699.
  Restyle([rgb](CellStyle& style, int, int) { style.Font.Color = rgb & 0xFFFFFF; });
}

void Range::SetFillColor(uint32_t rgb) {
  Restyle([rgb](CellStyle& style, int, int) { style.FillColor = rgb & 0xFFFFFF; });
}

void Range::SetFillColorIndex(int index) {
  const auto color = PaletteColor(index);
  Restyle([color](CellStyle& style, int, int) { style.FillColor = color; });
}

void Range::SetInnerBorders(BorderLine line) {
  const CellArea a = Area_;
  // Each cell gets only the edges that face another cell of the range. In a 2 by 2 area the
  // top-left cell gets Right and Bottom, and a one-cell range gets none; the outer edges keep
  // their lines.
  Restyle([a, line](CellStyle& style, int row, int column) {
    if (column > a.FirstColumn) style.Left.Line = line;
    if (column < a.LastColumn) style.Right.Line = line;
    if (row > a.FirstRow) style.Top.Line = line;
    if (row < a.LastRow) style.Bottom.Line = line;
  });
}

void Range::SetOutlineBorders(BorderLine line) {
  const CellArea a = Area_;
  // A one-cell range gets all four edges, and the lines inside a larger range keep what they had.
  Restyle([a, line](CellStyle& style, int row, int column) {
    if (column == a.FirstColumn) style.Left.Line = line;
    if (column == a.LastColumn) style.Right.Line = line;
    if (row == a.FirstRow) style.Top.Line = line;
    if (row == a.LastRow) style.Bottom.Line = line;
  });
}

void Range::SetHorizontalAlignment(HorizontalAlign align) {
  Restyle([align](CellStyle& style, int, int) { style.Horizontal = align; });
}

void Range::SetVerticalAlignment(VerticalAlign align) {
  Restyle([align](CellStyle& style, int, int) { style.Vertical = align; });
}

void Range::SetWrapText(bool wrap) {
  Restyle([wrap](CellStyle& style, int, int) { style.WrapText = wrap; });
}

void Range::SetFormulaHidden(bool hidden) {
  Restyle([hidden](CellStyle& style, int, int) { style.FormulaHidden = hidden; });
}

void Range::Merge() {
  // A merge makes every cell of the area part of the sheet, as Excel does.
  ForEach([](Cell&, int, int) {});
  Sheet_->Merge(Area_);
}

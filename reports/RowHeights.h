#pragma once
// Row heights for wrapped texts. A workbook reader does not grow a row for
// its wrapped cells on its own (LibreOffice keeps the stored height of a file
// that names Excel as its producer), so an export sets the height of every
// row whose texts need more lines than one.

#include <string>

class Worksheet;

// Lines a text of that font size takes in a column of that stored width
// (characters, as the workbook file stores it), breaking at blanks, after
// hyphens and, within a word longer than the line, anywhere. Widths are Arial's, taken
// a little wide, so that a reader's font of similar build fits too.
int WrappedLineCount(const std::string& text, double columnWidth, double fontSize);

// Gives every row from firstRow down that has no height of its own the height
// of its tallest wrapped text cell, when that takes more than one line.
void FitWrappedRows(Worksheet& sheet, int firstRow);

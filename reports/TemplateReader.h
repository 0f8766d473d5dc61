#pragma once
// Reads a workbook file (Office Open XML) into a workbook in memory: every
// sheet with its values, formulas, styles, column widths, row heights and
// merged areas, the shared and inline strings, and the active sheet.

#include <string>

class Workbook;

// Workbook::kOpened, kCannotRead or kNotAWorkbook; error says why it failed.
int ReadWorkbookFile(const std::string& path, Workbook& workbook, std::string& error);
// "AB12" as row 12, column 28; false for any other text.
bool ParseCellAddress(const std::string& text, int& row, int& column);

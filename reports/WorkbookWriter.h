#pragma once
// Writes a workbook in memory as a workbook file (Office Open XML) through
// libxlsxwriter.

#include <string>

class Workbook;

// The file appears under path only when it was written completely; an
// existing file of that name is replaced then, and kept otherwise.
bool WriteWorkbookFile(const Workbook& workbook, const std::string& path, std::string& error);

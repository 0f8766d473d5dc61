#pragma once
// Writes a workbook in memory as a workbook file (Office Open XML) through
// libxlsxwriter.

#include <string>
#include <system_error>

class Workbook;

// The file appears under path only when it was written completely and every
// part of it reads back whole; an existing file of that name is replaced
// then, and kept otherwise. A file open in an office program or made
// read-only is kept as well.
// On failure error says why for the log, code as the system's error when it
// gave one.
bool WriteWorkbookFile(const Workbook& workbook, const std::string& path, std::string& error,
                       std::error_code& code);

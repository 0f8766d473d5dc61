#pragma once
// The semicolon-separated text of a sheet, as the upload file wants it: one
// line per row of the used area, ";" between fields, every non-empty field in
// double quotes (a quote inside doubled), CR LF after every line, the
// Windows-1251 code page without a byte-order mark.

#include <string>
#include <system_error>

class Worksheet;

// The text in UTF-8, before the code page.
std::string SemicolonText(const Worksheet& sheet);
// UTF-8 to Windows-1251; a character the code page lacks becomes "?".
std::string ToWindows1251(const std::string& utf8);
// Writes beside the target and renames over it: a failed write keeps the old
// file, and so does a file open in an office program or made read-only.
bool WriteSemicolonText(const Worksheet& sheet, const std::string& path, std::string& error, std::error_code& code);

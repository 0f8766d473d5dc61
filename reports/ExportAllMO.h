#pragma once
// Every organisation's records of one reporting month as a workbook made
// from the template "Список ЛС МО", each record's markup judged against its
// limit; narcotic rows magenta and, in the full list, over-limit rows red.

#include <cstdint>
#include <string>

#include "ResultTable.h"

class Worksheet;

// The saved file's full path (ExportPath + "Список ЛС МО MM dd.mm.yyyy.xlsx"),
// or "" when nothing was saved. onlyExceeded lists just the records over
// their limit; a month without any such record saves nothing either.
// Throws EExportError when the workbook could not be written.
std::string ExportDrugListAllMO(uint16_t month, uint16_t year, bool onlyExceeded);

std::string DrugListAllMOSql(uint16_t month, uint16_t year);
// Gives the number of rows written.
int WriteDrugListAllMORows(const ResultTable& table, Worksheet& sheet, bool onlyExceeded);

// Palette colours of the rows.
inline constexpr int kExceededColorIndex = 3;  // red
inline constexpr int kNarcoticColorIndex = 7;  // magenta

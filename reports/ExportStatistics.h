#pragma once
// The statistics of one drug in one reporting month (the current
// organisation's purchases of it) and the count of records per organisation
// in a month, each as a workbook made from its template.

#include <cstdint>
#include <string>

#include "ResultTable.h"

class Worksheet;

// The saved file's full path (ExportPath + "Статистика dd.mm.yyyy.xlsx"), or
// "" when nothing was saved; drug is the register's DrugID. Throws
// EExportError when the workbook could not be written.
std::string ExportDrugStatistics(uint16_t month, uint16_t year, int32_t drug);
// The saved file's full path (ExportPath + "отчет dd.mm.yyyy.xlsx"), or "".
std::string ExportRecordCount(uint16_t month, uint16_t year);

std::string DrugStatisticsSql(uint16_t month, uint16_t year, int32_t drug);
std::string RecordCountSql(uint16_t month, uint16_t year);
void WriteDrugStatisticsRows(const ResultTable& table, Worksheet& sheet);
// The rows, the total row with its formula, fill and borders.
void WriteRecordCountRows(const ResultTable& table, Worksheet& sheet);

// The fill of the total row, as Excel gives colours (red in the low byte).
inline constexpr uint32_t kTotalRowColor = 0xE1FFFF;
// The first sheet row of the statistics' data; the rows above are the template's.
inline constexpr int kStatisticsFirstRow = 6;

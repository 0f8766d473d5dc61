#pragma once
// Every organisation's records of a first month beside the same drug bought
// by the same organisation in a second month of the same year: prices,
// cost, markup and limit judgement, column pair by column pair, in a
// workbook made from the template "Сравнение".

#include <cstdint>
#include <string>

#include "ResultTable.h"

class Worksheet;

// The saved file's full path (ExportPath + "Сравнение MM, MM dd.mm.yyyy.xlsx"),
// or "" when nothing was saved. The second month is looked up in the chosen
// year. Throws EExportError when the workbook could not be written.
std::string ExportComparison(uint16_t firstMonth, uint16_t secondMonth, uint16_t year);

std::string ComparisonSql(uint16_t month, uint16_t year);
// The lookup of one drug of one organisation in a month.
std::string ComparisonLookupSql(int32_t drugID, int32_t moID, uint16_t month, uint16_t year);
// Writes the first month's rows and asks the server for the second month
// of each drug and organisation among them.
void WriteComparisonRows(const ResultTable& table, Worksheet& sheet, uint16_t secondMonth, uint16_t year);

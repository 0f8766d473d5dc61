#pragma once
// The current organisation's records as a workbook made from the template
// "Список ЛС": the records of one reporting month, or those created between
// two dates. Both save under ExportPath + "Список ЛС dd.mm.yyyy.xlsx", so the
// later list of a day replaces the earlier.

#include <cstdint>
#include <string>

#include "Model.h"
#include "ResultTable.h"

class Worksheet;

// The saved file's full path, or "" when nothing was saved. Throws
// EExportError when the workbook could not be written.
std::string ExportDrugList(uint16_t month, uint16_t year);
// from and to as the date boxes give them (the day at 00:00:00): records
// created from the first moment to the end of the last day, its 23:59:59
// included. The workbook carries this list's own header over its 15 columns.
std::string ExportDrugListByCreation(TDateTime from, TDateTime to);

std::string DrugListSql(uint16_t month, uint16_t year);
std::string DrugListByCreationSql(TDateTime from, TDateTime to);
void WriteDrugListRows(const ResultTable& table, Worksheet& sheet);
void WriteDrugListByCreationRows(const ResultTable& table, Worksheet& sheet);

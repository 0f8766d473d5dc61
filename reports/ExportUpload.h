#pragma once
// The upload file of one reporting month of the current organisation: the
// semicolon-separated text the organisations send on to the federal health
// supervision agency.

#include <cstdint>
#include <string>

#include "ResultTable.h"

class Worksheet;

// The full path of the saved file (ExportPath + "Выгрузка M.YYYY.csv"), or ""
// when nothing was saved (no template, no answer, no records, or every
// record left out). With skipExceeded the records whose markup is over its
// limit are left out.
// Throws EExportError when the file could not be written.
std::string ExportUploadCSV(uint16_t month, uint16_t year, bool skipExceeded);

// The rows of the query's answer written from sheet row 2; gives the number
// of rows left out.
int WriteUploadRows(const ResultTable& table, Worksheet& sheet, uint16_t month, uint16_t year, bool skipExceeded);
// The query of the current organisation's records of the month.
std::string UploadSql(uint16_t month, uint16_t year);

#pragma once
// Loading the reference tables from the semicolon-separated files of the
// data folder. Every write of a file is queued in one batch that goes to the
// server at the end; a file that cannot be read, or a value that the file's
// rules must convert and cannot, stops the import of that file before its
// batch is sent (EInOutError, EConvertError), while what earlier files sent
// stays on the server. Malformed lines (too few fields, empty) are skipped
// and listed in MaintenanceReport().

#include <cstdint>
#include <memory>
#include <string>

#include "Errors.h"
#include "CsvText.h"
#include "HttpClient.h"
#include "Model.h"

// A record class of the model, as a factory of fresh instances.
using TSQLRecordClass = std::unique_ptr<TSQLRecord> (*)();
template <class T>
std::unique_ptr<TSQLRecord> NewRecordOf() {
  return std::make_unique<T>();
}

// Inserts or updates one row of the class's table per data line of
// DataPath + fileName, looked up by keyColumn = field 0. Values are
// upper-cased; a quoted file's fields lose their quotes. "ls.csv" and
// "vendors.csv" (exact names) set Actual and apply their own column rules.
void ImportCSVTable(TSQLHttpClient& client, TSQLRecordClass recordClass, const std::string& fileName,
                    const std::string& keyColumn, int32_t rowsPerTransaction, bool quoted);

// Inserts one user per data line of DataPath + fileName through RestClient:
// display name, logon name, plain password (only its hash is stored), group,
// organisation and role.
void ImportLogins(const std::string& fileName);

// The framework's text-to-column conversions that the import applies.
// Leading integer: blanks skipped, optional sign, digits; no digit gives 0.
int64_t LeadingInteger(const std::string& text);
// A number with a point and an optional exponent; anything else gives 0.
double FrameworkFloat(const std::string& text);
// The bar-code rule: "" and "~" stay; any other text is read as a number in
// the program-wide settings and written back in the shortest general form.
// Throws EConvertError when it is not a number.
std::string NormalizeBarCode(const std::string& text);

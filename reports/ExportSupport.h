#pragma once
// What every export shares: the template opened from the data folder, the
// one query through the session's REST client, the values read from the
// result table by column, the texts of markups, contracts and months, and
// the saved file's name in the export folder.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "ResultTable.h"
#include "Workbook.h"

// DataPath + name + ".xlsx".
std::string TemplatePath(const std::string& name);
// ExportPath + name + " " + today as dd.mm.yyyy + ".xlsx".
std::string DatedExportPath(const std::string& name);

// Opens the template (its message shown when it cannot be) and gives its
// first sheet; nullptr when there is none to write into.
Worksheet* OpenTemplateSheet(std::unique_ptr<Workbook>& workbook, const std::string& templateName);
// The query through RestClient: its table, or nullptr when the table has no
// rows. No table at all (no client, no answer, a refusal) is no empty
// period: it throws EServerQueryError.
std::unique_ptr<ResultTable> QueryRows(const std::string& sql);
// Saves the workbook under path and gives the path; throws EExportError
// when it could not be saved, so that no old file passes for the new one.
// Its message is one sentence for the user: the path and the reason, in
// Russian, whatever language the system speaks; when an office program's
// mark kept the file, a second sentence names the mark.
std::string SaveExport(Workbook& workbook, const std::string& path);
std::string SaveExportText(Workbook& workbook, const std::string& path);
std::string SaveFailureMessage(const std::string& path, std::error_code error);

// What every workbook export does: the template's first sheet, the one
// query, its rows written by write, and the workbook saved under
// DatedExportPath(outputName). "" without a template or without rows;
// EServerQueryError when the server gave no table.
using RowWriter = std::function<void(const ResultTable& table, Worksheet& sheet)>;
std::string ExportWorkbook(const std::string& templateName, const std::string& sql, const RowWriter& write,
                           const std::string& outputName);
// The same for an export that leaves rows out: write gives the number of
// rows it kept, and a workbook that would keep none is not saved, like one
// without rows ("", an earlier file of the name kept).
using FilteringRowWriter = std::function<int(const ResultTable& table, Worksheet& sheet)>;
std::string ExportFilteredWorkbook(const std::string& templateName, const std::string& sql,
                                   const FilteringRowWriter& write, const std::string& outputName);

// The columns of a result table by name, looked up once per export.
class ExportColumns {
 public:
  explicit ExportColumns(const ResultTable& table) : Table_(&table) {}
  // The column's index; throws EExportError when the answer lacks it.
  int operator[](std::string_view name) const;
  const ResultTable& Table() const { return *Table_; }

 private:
  const ResultTable* Table_;
};

// The cell's text; "" for NULL.
std::string CellText(const ResultTable& table, int row, int field);
// The cell read as a number with "." as decimal point; NULL, a text that is
// not wholly a number and a value out of range read as 0.
double CellNumber(const ResultTable& table, int row, int field);
// The cell as a 32-bit integer; NULL or anything else reads as 0.
int32_t CellInteger(const ResultTable& table, int row, int field);
// True when the register's narcotic flag reads true.
bool CellNarcotic(const ResultTable& table, int row, int field);

// (wholesale / manufacturer - 1) x 100; nullopt for a zero manufacturer's
// price, which has no markup.
std::optional<double> MarkupOf(double wholesalePrice, double manufacturerPrice);

// A record's markup rounded to cents and judged against its limit (a
// narcotic drug against its own). Without a manufacturer's price there is
// neither markup nor excess.
struct MarkupJudgement {
  std::optional<double> Markup;
  bool Exceeded = false;
};
MarkupJudgement JudgeMarkup(double manufacturerPrice, double wholesalePrice, bool narcotic);
// The markup in the user's locale: four significant digits, two decimals,
// then "%": 12,35%.
std::string MarkupText(double markup);
// RekvType + " №" + RekvNum + " ОТ " + the contract date as dd.mm.yyyy.
std::string ContractText(const ResultTable& table, int row, const ExportColumns& columns);
// The month as two digits: "03".
std::string TwoDigitMonth(unsigned month);

inline constexpr const char* kMarkYes = "Д";
inline constexpr const char* kMarkNo = "Н";

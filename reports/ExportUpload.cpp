#include "ExportUpload.h"

#include "ExportSupport.h"
#include "Formatting.h"
#include "PriceRules.h"
#include "Session.h"
#include "SqlBinding.h"
#include "SqlBuilders.h"
#include "WorkingFolders.h"

namespace {

constexpr const char* kTemplate = "Выгрузка";

// Over the limit, or without a manufacturer's price to judge the markup by:
// such a record has no place in the file without over-limit records.
bool IsLeftOut(double manufacturerPrice, double wholesalePrice, bool narcotic) {
  const MarkupJudgement judgement = JudgeMarkup(manufacturerPrice, wholesalePrice, narcotic);
  return !judgement.Markup || judgement.Exceeded;
}

// The upload's numbers: as a 32-bit float holds them, two decimals, a point.
std::string UploadNumber(double value) {
  return FormatFixedPoint(10, static_cast<float>(value));
}

}  // namespace

std::string UploadSql(uint16_t month, uint16_t year) {
  const std::string condition = FormatUTF8("r.mo = ? AND r.Month = ? AND r.Year = ?",
                                           {BoundInt(CurrentMO), BoundInt(month), BoundInt(year)});
  return "select r.DrugID, r.Series, r.TotDrugQn, r.MnfPrice, r.PrcPrice, r.VendorID , ls.Nark FROM Recs r inner "
         "join RZLS ls on r.DrugID = ls.DrugID" +
         BuildWhereClause(condition);
}

int WriteUploadRows(const ResultTable& table, Worksheet& sheet, uint16_t month, uint16_t year, bool skipExceeded) {
  const ExportColumns columns(table);
  const int drug = columns["DrugID"], series = columns["Series"], packages = columns["TotDrugQn"];
  const int mnf = columns["MnfPrice"], prc = columns["PrcPrice"], vendor = columns["VendorID"];
  const int nark = columns["Nark"];
  int skipped = 0;
  for (int n = 1; n <= table.RowCount(); ++n) {
    const double m = CellNumber(table, n, mnf);
    const double p = CellNumber(table, n, prc);
    if (skipExceeded && IsLeftOut(m, p, CellNarcotic(table, n, nark))) {
      ++skipped;
      continue;
    }
    const double quantity = CellNumber(table, n, packages);
    const int row = n - skipped + 1;
    sheet.Cells(row, 1).SetText(CellText(table, n, drug));
    sheet.Cells(row, 2).SetInteger(2);
    sheet.Cells(row, 3).SetInteger(year);
    sheet.Cells(row, 4).SetInteger(month);
    sheet.Cells(row, 5).SetText(CellText(table, n, series));
    sheet.Cells(row, 6).SetText(UploadNumber(quantity));
    sheet.Cells(row, 7).SetText(UploadNumber(m));
    sheet.Cells(row, 8).SetText("0.00");
    sheet.Cells(row, 9).SetText("0.00");
    sheet.Cells(row, 10).SetText(UploadNumber(CalcCost(RoundToCents(AddVAT(p)), quantity)));
    sheet.Cells(row, 11).SetText(CellText(table, n, vendor));
    sheet.Cells(row, 12).SetText("");
    sheet.Cells(row, 13).SetText("");
  }
  return skipped;
}

std::string ExportUploadCSV(uint16_t month, uint16_t year, bool skipExceeded) {
  std::unique_ptr<Workbook> workbook;
  Worksheet* sheet = OpenTemplateSheet(workbook, kTemplate);
  if (!sheet) return "";
  const auto table = QueryRows(UploadSql(month, year));
  if (!table) return "";
  // Left out one by one, every record may go: a file of the header alone
  // is no upload, and it would take the place of an earlier one.
  if (WriteUploadRows(*table, *sheet, month, year, skipExceeded) == table->RowCount()) return "";
  // The text is made from the active sheet: the one just filled.
  workbook->SetActiveSheet(1);
  const std::string path =
      ExportPath + kTemplate + " " + std::to_string(month) + "." + std::to_string(year) + ".csv";
  return SaveExportText(*workbook, path);
}

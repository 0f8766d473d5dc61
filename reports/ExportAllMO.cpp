/*
 * Builds the month's query over every organisation's records and writes its rows into the template
 * sheet, judging each record's markup against its limit and colouring the row by the result.
 * ExportDrugListAllMO joins the two through ExportFilteredWorkbook, handing over the row writer as
 * a lambda that carries the onlyExceeded choice.
 */
#include "ExportAllMO.h"

#include "ExportSupport.h"
#include "PriceRules.h"
#include "SqlBuilders.h"

namespace {

constexpr const char* kTemplate = "Список ЛС МО";
constexpr int kColumns = 18;

}  // namespace

std::string DrugListAllMOSql(uint16_t month, uint16_t year) {
  // The aliases in the select list are the names WriteDrugListAllMORows looks its columns up by;
  // the month goes in narrowed to uint8_t.
  return "select mo.FullName as MOName, ls.TradeNmR, ls.InnR, ls.DosageR, ls.PackQn, ls.EAN, r.Series, r.MnfPrice, "
         "r.PrcPrice, r.TotDrugQn, v.VendorNm, z.Name, r.RekvType, r.RekvNum, r.RekvDate, ls.Nark  FROM Recs r inner "
         "join MO on r.MO = MO.ID inner join RZLS ls on r.DrugID = ls.DrugID inner join RZVendor v on r.VendorID = "
         "v.VendorID inner join Zakupka z on r.ZakupkaID = z.ID  WHERE " +
         BuildPeriodCondition("", std::to_string(year), static_cast<uint8_t>(month));
}

int WriteDrugListAllMORows(const ResultTable& table, Worksheet& sheet, bool onlyExceeded) {
  const ExportColumns c(table);
  const int mo = c["MOName"], ean = c["EAN"], trade = c["TradeNmR"], inn = c["InnR"], nark = c["Nark"];
  const int dosage = c["DosageR"], pack = c["PackQn"], series = c["Series"], packages = c["TotDrugQn"];
  const int mnf = c["MnfPrice"], prc = c["PrcPrice"], vendor = c["VendorNm"], method = c["Name"];
  int written = 0;
  for (int n = 1; n <= table.RowCount(); ++n) {
    const bool narcotic = CellNarcotic(table, n, nark);
    const double m = CellNumber(table, n, mnf);
    const double p = CellNumber(table, n, prc);
    const auto [markup, exceeded] = JudgeMarkup(m, p, narcotic);
    if (onlyExceeded && !exceeded) continue;
    // Sheet rows start at 2, below the template's first row, and advance only for kept records, so
    // skipped ones leave no gaps.
    const int row = ++written + 1;
    // Column 1 holds the record's number in the query result, not the written count: keeping
    // records 1, 4 and 7 numbers them 1, 4, 7.
    sheet.Cells(row, 1).SetInteger(n);
    sheet.Cells(row, 2).SetText(CellText(table, n, mo));
    sheet.Cells(row, 3).SetText(CellText(table, n, ean));
    sheet.Cells(row, 4).SetText(CellText(table, n, trade));
    sheet.Cells(row, 5).SetText(CellText(table, n, inn));
    sheet.Cells(row, 6).SetText(narcotic ? kMarkYes : kMarkNo);
    sheet.Cells(row, 7).SetText(CellText(table, n, dosage));
    sheet.Cells(row, 8).SetNumber(CellNumber(table, n, pack));
    sheet.Cells(row, 9).SetText(CellText(table, n, series));
    sheet.Cells(row, 10).SetNumber(CellNumber(table, n, packages));
    sheet.Cells(row, 11).SetNumber(m);
    sheet.Cells(row, 12).SetNumber(p);
    sheet.Cells(row, 13).SetNumber(CalcCost(CellNumber(table, n, packages), p));
    // Without a markup value column 14 stays as the template has it.
    if (markup) sheet.Cells(row, 14).SetText(MarkupText(*markup));
    sheet.Cells(row, 15).SetText(exceeded ? kMarkYes : kMarkNo);
    sheet.Cells(row, 16).SetText(CellText(table, n, vendor));
    sheet.Cells(row, 17).SetText(CellText(table, n, method));
    sheet.Cells(row, 18).SetText(ContractText(table, n, c));
    // In the exceeded-only list every row is over its limit, so only narcotic rows get a colour
    // there; in the full list a narcotic over-limit row shows red.
    if (!onlyExceeded && exceeded)
      sheet.RCRange(row, 1, row, kColumns).SetFillColorIndex(kExceededColorIndex);
    else if (narcotic)
      sheet.RCRange(row, 1, row, kColumns).SetFillColorIndex(kNarcoticColorIndex);
  }
  return written;
}

std::string ExportDrugListAllMO(uint16_t month, uint16_t year, bool onlyExceeded) {
  const auto write = [onlyExceeded](const ResultTable& table, Worksheet& sheet) {
    return WriteDrugListAllMORows(table, sheet, onlyExceeded);
  };
  return ExportFilteredWorkbook(kTemplate, DrugListAllMOSql(month, year), write,
                                std::string(kTemplate) + " " + TwoDigitMonth(month));
}

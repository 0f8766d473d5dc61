#include "ExportDrugLists.h"

#include "DateTime.h"
#include "ExportSupport.h"
#include "PriceRules.h"
#include "Session.h"
#include "SqlBinding.h"

namespace {

constexpr const char* kTemplate = "Список ЛС";

}  // namespace

std::string DrugListSql(uint16_t month, uint16_t year) {
  return "select ls.TradeNmR, ls.InnR, ls.DosageR, ls.PackQn, ls.EAN, r.Series, r.MnfPrice, r.PrcPrice, "
         "r.TotDrugQn, v.VendorNm, z.Name, r.RekvType, r.RekvNum, r.RekvDate, ls.Nark from Recs r inner join RZLS "
         "ls on r.DrugID = ls.DrugID inner join RZVendor v on r.VendorID = v.VendorID inner join Zakupka z on "
         "r.ZakupkaID = z.ID where r.mo = " +
         std::to_string(CurrentMO) + " AND r.Month = " + std::to_string(month) + " and r.Year = " +
         std::to_string(year);
}

std::string DrugListByCreationSql(TDateTime from, TDateTime to) {
  return "select ls.TradeNmR, ls.InnR, ls.DosageR, ls.PackQn, ls.EAN, r.Series, r.MnfPrice, r.PrcPrice, "
         "r.TotDrugQn, v.VendorNm, z.Name, r.RekvType, r.RekvNum, r.RekvDate from Recs r inner join RZLS ls on "
         "r.DrugID = ls.DrugID inner join RZVendor v on r.VendorID = v.VendorID inner join Zakupka z on "
         "r.ZakupkaID = z.ID where " +
         FormatUTF8("r.mo = ? AND r.Created BETWEEN ? AND ?",
                    {BoundInt(CurrentMO), BoundInt(TimeLogFromDateTime(from)), BoundInt(TimeLogFromDateTime(to))});
}

void WriteDrugListRows(const ResultTable& table, Worksheet& sheet) {
  const ExportColumns c(table);
  const int ean = c["EAN"], trade = c["TradeNmR"], inn = c["InnR"], nark = c["Nark"], dosage = c["DosageR"];
  const int pack = c["PackQn"], series = c["Series"], packages = c["TotDrugQn"], mnf = c["MnfPrice"];
  const int prc = c["PrcPrice"], vendor = c["VendorNm"], method = c["Name"];
  for (int n = 1; n <= table.RowCount(); ++n) {
    const int row = n + 1;
    const double m = CellNumber(table, n, mnf);
    const double p = CellNumber(table, n, prc);
    const double quantity = CellNumber(table, n, packages);
    const double withVat = RoundToCents(AddVAT(p));
    sheet.Cells(row, 1).SetInteger(n);
    sheet.Cells(row, 2).SetText(CellText(table, n, ean));
    sheet.Cells(row, 3).SetText(CellText(table, n, trade));
    sheet.Cells(row, 4).SetText(CellText(table, n, inn));
    sheet.Cells(row, 5).SetText(CellNarcotic(table, n, nark) ? kMarkYes : kMarkNo);
    sheet.Cells(row, 6).SetText(CellText(table, n, dosage));
    sheet.Cells(row, 7).SetNumber(CellNumber(table, n, pack));
    sheet.Cells(row, 8).SetText(CellText(table, n, series));
    sheet.Cells(row, 9).SetNumber(quantity);
    sheet.Cells(row, 10).SetNumber(m);
    sheet.Cells(row, 11).SetNumber(p);
    sheet.Cells(row, 12).SetNumber(withVat);
    sheet.Cells(row, 13).SetNumber(CalcCost(withVat, quantity));
    // Without a manufacturer's price there is no markup to show.
    if (const auto markup = MarkupOf(p, m)) sheet.Cells(row, 14).SetText(MarkupText(*markup));
    sheet.Cells(row, 15).SetText(CellText(table, n, vendor));
    sheet.Cells(row, 16).SetText(CellText(table, n, method));
    sheet.Cells(row, 17).SetText(ContractText(table, n, c));
  }
}

void WriteDrugListByCreationRows(const ResultTable& table, Worksheet& sheet) {
  const ExportColumns c(table);
  const int ean = c["EAN"], trade = c["TradeNmR"], inn = c["InnR"], dosage = c["DosageR"], pack = c["PackQn"];
  const int series = c["Series"], packages = c["TotDrugQn"], mnf = c["MnfPrice"], prc = c["PrcPrice"];
  const int vendor = c["VendorNm"], method = c["Name"];
  for (int n = 1; n <= table.RowCount(); ++n) {
    const int row = n + 1;
    const double m = CellNumber(table, n, mnf);
    const double p = CellNumber(table, n, prc);
    sheet.Cells(row, 1).SetInteger(n);
    sheet.Cells(row, 2).SetText(CellText(table, n, ean));
    sheet.Cells(row, 3).SetText(CellText(table, n, trade));
    sheet.Cells(row, 4).SetText(CellText(table, n, inn));
    sheet.Cells(row, 5).SetText(CellText(table, n, dosage));
    sheet.Cells(row, 6).SetNumber(CellNumber(table, n, pack));
    sheet.Cells(row, 7).SetText(CellText(table, n, series));
    sheet.Cells(row, 8).SetNumber(CellNumber(table, n, packages));
    sheet.Cells(row, 9).SetText(CellText(table, n, mnf));
    sheet.Cells(row, 10).SetText(CellText(table, n, prc));
    sheet.Cells(row, 11).SetNumber(CalcCost(p, CellNumber(table, n, packages)));
    if (const auto markup = MarkupOf(p, m)) sheet.Cells(row, 12).SetNumber(*markup);
    sheet.Cells(row, 13).SetText(CellText(table, n, vendor));
    sheet.Cells(row, 14).SetText(CellText(table, n, method));
    sheet.Cells(row, 15).SetText(ContractText(table, n, c));
  }
}

std::string ExportDrugList(uint16_t month, uint16_t year) {
  return ExportWorkbook(kTemplate, DrugListSql(month, year), WriteDrugListRows, kTemplate);
}

std::string ExportDrugListByCreation(TDateTime from, TDateTime to) {
  return ExportWorkbook(kTemplate, DrugListByCreationSql(from, to), WriteDrugListByCreationRows, kTemplate);
}

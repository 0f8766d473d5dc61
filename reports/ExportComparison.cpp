/*
 * Compares two months of the same year: the first month's records are written row by row with
 * their markup judgement, and for each record the second month's prices of the same drug at the
 * same organisation are fetched through SecondMonthLookup and written beside them. First-month
 * values go to the odd columns 13 to 21 and second-month ones to the even columns 14 to 22, so
 * each pair sits side by side. ExportComparison hands WriteComparisonRows to ExportWorkbook as a
 * lambda copying the second month and the year.
 */
#include "ExportComparison.h"

#include <map>
#include <utility>

#include "ExportSupport.h"
#include "PriceRules.h"
#include "SqlBinding.h"
#include "SqlBuilders.h"

namespace {

constexpr const char* kTemplate = "Сравнение";

// What the second month's lookup found for one drug of one organisation.
struct SecondMonth {
  double MnfPrice = 0;
  double PrcPrice = 0;
  double Packages = 0;
};

// One lookup per drug and organisation: the records of a drug bought several
// times in the first month all get the same answer, which is asked for once.
// A lookup without an answer ends the export (EServerQueryError): its empty
// columns would read as a drug not bought in the second month.
class SecondMonthLookup {
 public:
  SecondMonthLookup(uint16_t month, uint16_t year) : Month_(month), Year_(year) {}

  std::optional<SecondMonth> Find(int32_t drugID, int32_t moID) {
    const auto key = std::make_pair(drugID, moID);
    // A cached nullopt is returned too, so a pair without an answer is queried only once; three
    // first-month records of drug 10 at organisation 5 cost one query.
    if (const auto found = Found_.find(key); found != Found_.end()) return found->second;
    std::optional<SecondMonth> result;
    if (const auto table = QueryRows(ComparisonLookupSql(drugID, moID, Month_, Year_))) {
      const ExportColumns l(*table);
      // Only the first result row is read, its three values found by the aliases MnfPrice,
      // PrcPrice and TotDrugQn.
      result = SecondMonth{CellNumber(*table, 1, l["MnfPrice"]), CellNumber(*table, 1, l["PrcPrice"]),
                           CellNumber(*table, 1, l["TotDrugQn"])};
    }
    Found_.emplace(key, result);
    return result;
  }

 private:
  uint16_t Month_, Year_;
  // Keyed by (drug ID, organisation ID); the lookup lives for one WriteComparisonRows call, so
  // nothing carries over between exports.
  std::map<std::pair<int32_t, int32_t>, std::optional<SecondMonth>> Found_;
};

}  // namespace

std::string ComparisonSql(uint16_t month, uint16_t year) {
  return "select mo.ID as MOID, mo.Name as MOName, r.drugid, r.month, r.year, ls.TradeNmR, ls.InnR, ls.DosageR, "
         "ls.PackQn, ls.EAN, r.Series, r.MnfPrice, r.PrcPrice, r.TotDrugQn, v.VendorNm, z.Name, r.RekvType, "
         "r.RekvNum, r.RekvDate, ls.Nark from Recs r inner join MO on r.MO = MO.ID inner join RZLS ls on r.DrugID = "
         "ls.DrugID inner join RZVendor v on r.VendorID = v.VendorID inner join Zakupka z on r.ZakupkaID = z.ID  "
         "WHERE " +
         BuildPeriodCondition("", std::to_string(year), static_cast<uint8_t>(month));
}

std::string ComparisonLookupSql(int32_t drugID, int32_t moID, uint16_t month, uint16_t year) {
  return "select Max(r.MnfPrice) as MnfPrice, r.PrcPrice, r.TotDrugQn  FROM Recs r  WHERE " +
         FormatUTF8("drugid = ? and mo = ? and month = ? and year = ?",
                    {BoundInt(drugID), BoundInt(moID), BoundInt(month), BoundInt(year)});
}

void WriteComparisonRows(const ResultTable& table, Worksheet& sheet, uint16_t secondMonth, uint16_t year) {
  const ExportColumns c(table);
  const int drug = c["drugid"], moID = c["MOID"], mo = c["MOName"], ean = c["EAN"], trade = c["TradeNmR"];
  const int inn = c["InnR"], nark = c["Nark"], dosage = c["DosageR"], pack = c["PackQn"], series = c["Series"];
  const int packages = c["TotDrugQn"], mnf = c["MnfPrice"], prc = c["PrcPrice"], vendor = c["VendorNm"];
  const int method = c["Name"];
  SecondMonthLookup lookup(secondMonth, year);
  for (int n = 1; n <= table.RowCount(); ++n) {
    // Row n + 1 keeps the template's first row; every record of the query gets its own row.
    const int row = n + 1;
    const bool narcotic = CellNarcotic(table, n, nark);
    const double m = CellNumber(table, n, mnf);
    const double p = CellNumber(table, n, prc);
    const double quantity = CellNumber(table, n, packages);
    // The first month's judgement fills columns 19 and 21; column 19 stays empty without a markup
    // value.
    const MarkupJudgement first = JudgeMarkup(m, p, narcotic);
    sheet.Cells(row, 1).SetText(CellText(table, n, drug));
    sheet.Cells(row, 2).SetText(CellText(table, n, moID));
    sheet.Cells(row, 3).SetInteger(n);
    sheet.Cells(row, 4).SetText(CellText(table, n, mo));
    sheet.Cells(row, 5).SetText(CellText(table, n, ean));
    sheet.Cells(row, 6).SetText(CellText(table, n, trade));
    sheet.Cells(row, 7).SetText(CellText(table, n, inn));
    sheet.Cells(row, 8).SetText(narcotic ? kMarkYes : kMarkNo);
    sheet.Cells(row, 9).SetText(CellText(table, n, dosage));
    sheet.Cells(row, 10).SetNumber(CellNumber(table, n, pack));
    sheet.Cells(row, 11).SetText(CellText(table, n, series));
    sheet.Cells(row, 12).SetNumber(quantity);
    sheet.Cells(row, 13).SetNumber(m);
    sheet.Cells(row, 15).SetNumber(p);
    sheet.Cells(row, 17).SetNumber(CalcCost(quantity, p));
    if (first.Markup) sheet.Cells(row, 19).SetText(MarkupText(*first.Markup));
    sheet.Cells(row, 21).SetText(first.Exceeded ? kMarkYes : kMarkNo);
    sheet.Cells(row, 23).SetText(CellText(table, n, vendor));
    sheet.Cells(row, 24).SetText(CellText(table, n, method));
    sheet.Cells(row, 25).SetText(ContractText(table, n, c));

    // The IDs are read as integers for the lookup key, while columns 1 and 2 hold them as text.
    const auto found = lookup.Find(CellInteger(table, n, drug), CellInteger(table, n, moID));
    // No record of the drug in the second month (a NULL maximum), or one
    // without prices: the second month's columns stay as the template has them.
    if (!found || found->MnfPrice == 0 || found->PrcPrice == 0) continue;
    const double m2 = found->MnfPrice, p2 = found->PrcPrice;
    // The narcotic flag of the first-month record also decides the second month's limit.
    const MarkupJudgement second = JudgeMarkup(m2, p2, narcotic);
    sheet.Cells(row, 14).SetNumber(m2);
    sheet.Cells(row, 16).SetNumber(p2);
    // The second month's cost uses its own package count and its own price.
    sheet.Cells(row, 18).SetNumber(CalcCost(found->Packages, p2));
    sheet.Cells(row, 20).SetText(MarkupText(*second.Markup));
    sheet.Cells(row, 22).SetText(second.Exceeded ? kMarkYes : kMarkNo);
  }
}

std::string ExportComparison(uint16_t firstMonth, uint16_t secondMonth, uint16_t year) {
  // The second month is looked up in the first month's year; the file name is the template name
  // followed by both months as two digits.
  return ExportWorkbook(
      kTemplate, ComparisonSql(firstMonth, year),
      [=](const ResultTable& table, Worksheet& sheet) { WriteComparisonRows(table, sheet, secondMonth, year); },
      std::string(kTemplate) + " " + TwoDigitMonth(firstMonth) + ", " + TwoDigitMonth(secondMonth));
}

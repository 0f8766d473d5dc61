/*
 * Produces two workbooks through ExportWorkbook: one drug's records for the current organisation
 * in a month, into "Статистика", and the record count of each organisation in a month, into
 * "отчет". Each template name also serves as the output name. Statistics rows start at
 * kStatisticsFirstRow. Count rows start at row 2 and are followed by a total row with its formula,
 * fill and borders.
 */
#include "ExportStatistics.h"

#include "CellStyle.h"
#include "ExcelModule.h"
#include "ExportSupport.h"
#include "Session.h"
#include "SqlBuilders.h"

namespace {

constexpr const char* kStatisticsTemplate = "Статистика";
constexpr const char* kCountTemplate = "отчет";

}  // namespace

std::string DrugStatisticsSql(uint16_t month, uint16_t year, int32_t drug) {
  return "select m.Name as MO, ls.TradeNmR, ls.InnR, ls.DosageR, ls.PackQn, ls.MnfNm, r.MnfPrice, r.PrcPrice, "
         "v.VendorNm from Recs r inner join MO m on r.MO = m.ID inner join RZLS ls on r.DrugID = ls.DrugID inner "
         "join RZVendor v on r.VendorID = v.VendorID where r.mo = " +
         std::to_string(CurrentMO) + " AND r.DrugID  = " + std::to_string(drug) + " AND r.Month = " +
         std::to_string(month) + " AND r.Year = " + std::to_string(year);
}

std::string RecordCountSql(uint16_t month, uint16_t year) {
  // Unlike the other queries, this one is not limited to CurrentMO. It counts every organisation's
  // records in the period, one row per organisation name.
  return "select count(r.ID) as cnt, mo.Name as MOName  FROM Recs r inner join MO on r.MO = MO.ID  WHERE " +
         BuildPeriodCondition("", std::to_string(year), static_cast<uint8_t>(month)) + " group by MOName";
}

void WriteDrugStatisticsRows(const ResultTable& table, Worksheet& sheet) {
  const ExportColumns c(table);
  const int mo = c["MO"], prc = c["PrcPrice"], mnf = c["MnfPrice"], maker = c["MnfNm"], vendor = c["VendorNm"];
  for (int n = 1; n <= table.RowCount(); ++n) {
    // Table row 1 lands on sheet row 6.
    const int row = n + kStatisticsFirstRow - 1;
    sheet.Cells(row, 1).SetText(CellText(table, n, mo));
    // The wholesale price is written as the server's text, while the markup below parses it as a
    // number.
    sheet.Cells(row, 2).SetText(CellText(table, n, prc));
    // Without a manufacturer's price there is no markup to show.
    if (const auto markup = MarkupOf(CellNumber(table, n, prc), CellNumber(table, n, mnf)))
      sheet.Cells(row, 3).SetNumber(*markup);
    sheet.Cells(row, 4).SetText(CellText(table, n, maker));
    sheet.Cells(row, 5).SetText(CellText(table, n, vendor));
  }
}

void WriteRecordCountRows(const ResultTable& table, Worksheet& sheet) {
  const ExportColumns c(table);
  const int mo = c["MOName"], count = c["cnt"];
  const int rows = table.RowCount();
  for (int i = 1; i <= rows; ++i) {
    sheet.Cells(i + 1, 1).SetInteger(i);
    sheet.Cells(i + 1, 2).SetText(CellText(table, i, mo));
    sheet.Cells(i + 1, 3).SetInteger(CellInteger(table, i, count));
  }
  // The SUM goes to row rows + 2, column 3, under the counts. With 3 organisations, the counts
  // fill rows 2 to 4 and the total lands on row 5.
  PutTotalFormula(sheet, "SUM", rows + 2, 3, 2, rows + 1, false);
  // The used area after the total: its last row is the total row.
  const CellArea used = *sheet.UsedRange();
  const int last = used.LastRow, columns = used.LastColumn;
  // The caption "Итого" spans the number and name columns of the total row.
  sheet.RCRange(last, 1, last, 2).Merge();
  sheet.Cells(last, 1).SetText("Итого");
  SetRangeBold(sheet.Cells(last, 1), true);
  SetRangeAlignment(sheet.Cells(last, 1), xlHAlignLeft);
  SetRangeFillColor(sheet.RCRange(last, 1, last, columns), kTotalRowColor);
  // Borders cover every used cell from the template's header down to the total row.
  SetRangeBorders(sheet.RCRange(1, 1, last, columns));
}

std::string ExportDrugStatistics(uint16_t month, uint16_t year, int32_t drug) {
  return ExportWorkbook(kStatisticsTemplate, DrugStatisticsSql(month, year, drug), WriteDrugStatisticsRows,
                        kStatisticsTemplate);
}

std::string ExportRecordCount(uint16_t month, uint16_t year) {
  return ExportWorkbook(kCountTemplate, RecordCountSql(month, year), WriteRecordCountRows, kCountTemplate);
}

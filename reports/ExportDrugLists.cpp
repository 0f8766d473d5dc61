/*
 * Builds the current organisation's record queries and writes their rows into the "Список ЛС"
 * template, for either one reporting month or a range of creation dates. Each export passes its
 * SQL and a row writer to ExportWorkbook, which opens the template, runs the query, calls the
 * writer with the result table and saves. The month writer fills 17 columns in the template's own
 * layout. The creation-range writer first calls LayOutCreationList to rewrite the header and
 * column formats for its 15 columns, then fills them. Both writers put table row n on sheet row n
 * + 1, under the header.
 */
#include "ExportDrugLists.h"

#include <iterator>
#include <vector>

#include "DateTime.h"
#include "ExportSupport.h"
#include "PriceRules.h"
#include "Session.h"
#include "SqlBinding.h"
#include "Worksheet.h"

namespace {

// Used both as the template opened and as the base of the saved file's name.
constexpr const char* kTemplate = "Список ЛС";

// The template's header and column looks are the month list's. The
// creation-range list has two columns fewer and others from the fifth on, so
// it writes a header of its own and gives each of its columns the look of the
// month-list column that holds the same kind of value.
struct TCreationColumn {
  const char* Caption;
  // The 1-based month-list column whose format and style this column copies. For example, the
  // fifth creation column, dosage, copies month-list column 6, because column 5 there holds the
  // narcotic mark.
  int LookOf;  // the month-list column
  // Set only for the two price columns, which the creation writer fills with the server's text
  // rather than numbers.
  bool PriceText = false;
};
constexpr TCreationColumn kCreationColumns[] = {
    {"№", 1},
    {"Штрих-код", 2},
    {"Торговое наименование", 3},
    {"Международное наименование", 4},
    {"Дозировка", 6},
    {"Количество в упаковке", 7},
    {"Серия", 8},
    {"Количество упаковок", 9},
    {"Цена производителя", 10, true},
    {"Оптовая цена", 11, true},
    {"Стоимость без НДС", 13},
    {"Оптовая наценка, %", 14},
    {"Поставщик", 15},
    {"Способ закупки", 16},
    {"Реквизиты документа", 17},
};
constexpr int kCreationColumnCount = static_cast<int>(std::size(kCreationColumns));
// The creation-list column that holds the markup, compared with the 1-based loop index below. It
// takes the look of month-list column 14.
constexpr int kMarkupColumn = 12;

void LayOutCreationList(Worksheet& sheet) {
  StyleTable& styles = sheet.Styles();
  // The header style comes from the template's cell A1, or style 0 when that cell is absent.
  const Cell* first = sheet.Find(1, 1);
  const int headerStyle = first ? first->StyleId : 0;
  std::vector<ColumnFormat> looks;
  // Every look is copied out before any column is rewritten, so no copy reads a column this loop
  // has already changed. A column without a format gets a default ColumnFormat.
  for (const TCreationColumn& column : kCreationColumns) {
    const ColumnFormat* format = sheet.FindColumnFormat(column.LookOf);
    looks.push_back(format ? *format : ColumnFormat{});
  }
  for (int column = 1; column <= kCreationColumnCount; ++column) {
    const TCreationColumn& layout = kCreationColumns[column - 1];
    ColumnFormat look = looks[static_cast<size_t>(column - 1)];
    // The style is copied out of the table, adjusted, and then interned to get the id that the
    // rewritten column format carries.
    CellStyle style = styles.Style(look.StyleId);
    // The server's price text lines up with the numbers around it.
    if (layout.PriceText) style.Horizontal = HorizontalAlign::Right;
    // The markup here is a number, not the month list's text.
    if (column == kMarkupColumn) style.NumberFormat = "0.00";
    look.StyleId = styles.Intern(style);
    sheet.SetColumnFormat(column, look);
    sheet.At(1, column) = Cell{std::string(layout.Caption), headerStyle, true};
  }
  // The month list's last captions have no column here.
  const auto used = sheet.UsedRange();
  // Template columns past the 15th lose their format and header cell. With the month list's 17
  // columns, columns 16 and 17 are cleared. Nothing is cleared when the sheet has no used range.
  for (int column = kCreationColumnCount + 1; used && column <= used->LastColumn; ++column) {
    sheet.RemoveColumnFormat(column);
    if (sheet.Find(1, column)) sheet.At(1, column) = Cell{};
  }
}

// The last day is picked as a whole day: the range ends with its last second,
// the creation stamps' finest step.
TTimeLog EndOfDay(TDateTime day) {
  // For example, a to date of 31.03 at 00:00 becomes 31.03 at 23:59:59.000.
  DateTimeParts parts = DecodeDateTime(day);
  parts.Hour = 23;
  parts.Minute = 59;
  parts.Second = 59;
  parts.Millisecond = 0;
  return TimeLogFromParts(parts);
}

}  // namespace

// The organisation, month and year are pasted into the text as decimal numbers. Only this query
// selects ls.Nark, for the month list's narcotic column.
std::string DrugListSql(uint16_t month, uint16_t year) {
  return "select ls.TradeNmR, ls.InnR, ls.DosageR, ls.PackQn, ls.EAN, r.Series, r.MnfPrice, r.PrcPrice, "
         "r.TotDrugQn, v.VendorNm, z.Name, r.RekvType, r.RekvNum, r.RekvDate, ls.Nark from Recs r inner join RZLS "
         "ls on r.DrugID = ls.DrugID inner join RZVendor v on r.VendorID = v.VendorID inner join Zakupka z on "
         "r.ZakupkaID = z.ID where r.mo = " +
         std::to_string(CurrentMO) + " AND r.Month = " + std::to_string(month) + " and r.Year = " +
         std::to_string(year);
}

// The values are bound through placeholders. BETWEEN includes both ends, so the range runs from
// the first moment of from through the last second of to.
std::string DrugListByCreationSql(TDateTime from, TDateTime to) {
  return "select ls.TradeNmR, ls.InnR, ls.DosageR, ls.PackQn, ls.EAN, r.Series, r.MnfPrice, r.PrcPrice, "
         "r.TotDrugQn, v.VendorNm, z.Name, r.RekvType, r.RekvNum, r.RekvDate from Recs r inner join RZLS ls on "
         "r.DrugID = ls.DrugID inner join RZVendor v on r.VendorID = v.VendorID inner join Zakupka z on "
         "r.ZakupkaID = z.ID where " +
         FormatUTF8("r.mo = ? AND r.Created BETWEEN ? AND ?",
                    {BoundInt(CurrentMO), BoundInt(TimeLogFromDateTime(from)), BoundInt(EndOfDay(to))});
}

void WriteDrugListRows(const ResultTable& table, Worksheet& sheet) {
  // Every column is looked up before the first row is written, so a missing column throws
  // EExportError with nothing written.
  const ExportColumns c(table);
  const int ean = c["EAN"], trade = c["TradeNmR"], inn = c["InnR"], nark = c["Nark"], dosage = c["DosageR"];
  const int pack = c["PackQn"], series = c["Series"], packages = c["TotDrugQn"], mnf = c["MnfPrice"];
  const int prc = c["PrcPrice"], vendor = c["VendorNm"], method = c["Name"];
  for (int n = 1; n <= table.RowCount(); ++n) {
    const int row = n + 1;
    const double m = CellNumber(table, n, mnf);
    const double p = CellNumber(table, n, prc);
    const double quantity = CellNumber(table, n, packages);
    // The wholesale price plus VAT, rounded to cents, feeds both column 12 and the cost in column
    // 13, so the cost matches the price shown.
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

// Unlike the month list, the prices go in as the server's text, the cost is taken without VAT, and
// the markup is written as a number.
void WriteDrugListByCreationRows(const ResultTable& table, Worksheet& sheet) {
  LayOutCreationList(sheet);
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
    // Column 12 is formatted "0.00" by LayOutCreationList. The cell stays empty when the
    // manufacturer's price is zero.
    if (const auto markup = MarkupOf(p, m)) sheet.Cells(row, 12).SetNumber(*markup);
    sheet.Cells(row, 13).SetText(CellText(table, n, vendor));
    sheet.Cells(row, 14).SetText(CellText(table, n, method));
    sheet.Cells(row, 15).SetText(ContractText(table, n, c));
  }
}

// Returns "" when the template cannot be opened or the month has no records.
std::string ExportDrugList(uint16_t month, uint16_t year) {
  return ExportWorkbook(kTemplate, DrugListSql(month, year), WriteDrugListRows, kTemplate);
}

std::string ExportDrugListByCreation(TDateTime from, TDateTime to) {
  return ExportWorkbook(kTemplate, DrugListByCreationSql(from, to), WriteDrugListByCreationRows, kTemplate);
}

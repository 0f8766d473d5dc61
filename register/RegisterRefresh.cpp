/*
 * Brings the supplier and drug tables up to date on the server through one TSQLHttpClient and
 * counts every statement it sends in the maintenance report. RefreshRegister runs a fixed order of
 * steps: reset the supplier flags, import the suppliers, repair the quote entities in their names,
 * reset the drug flags, import the drugs, then mark the drugs named on the three
 * controlled-substance lists. Console output is written only when ConsoleProgressEnabled is set.
 */
#include "RegisterRefresh.h"

#include <cstdio>

#include "ControlledSubstances.h"
#include "CsvText.h"
#include "MaintenanceReport.h"
#include "ReferenceImport.h"
#include "SqlBinding.h"

bool ConsoleProgressEnabled = false;

namespace {

// Counts the statement in the process-wide maintenance report, and counts it again among the
// failures when the server refused it.
void CountStatement(bool ok) {
  TMaintenanceReport& report = MaintenanceReport();
  report.Statements++;
  if (!ok) report.FailedStatements++;
}

}  // namespace

void WriteConsoleProgress(const std::string& text, bool lineEnd) {
  if (!ConsoleProgressEnabled) return;
  std::string line = text;
  if (!line.empty()) line += '.';
  if (lineEnd) line += '\n';
  line += "\r\n";
  if (std::fwrite(line.data(), 1, line.size(), stdout) != line.size() || std::fflush(stdout) != 0)
    throw EInOutError("cannot write the progress to the standard output");
}

std::string VendorNameEntityStatement(const std::string& entity) {
  std::string quoted;
  for (const char c : entity) {
    quoted += c;
    if (c == '\'') quoted += '\'';
  }
  // The entity goes into the REPLACE literal with each single quote doubled. The four double
  // quotes form a double-quoted SQL literal that holds one double quote.
  return "update RZVendor set VendorNm = REPLACE(VendorNm, '" + quoted + "', \"\"\"\")" + " WHERE " +
         "VendorNm LIKE \"%" + entity + "%\"";
}

std::string NarcoticMarkStatement(const std::string& name) {
  return FormatUTF8("update RZLS set Nark = ?  WHERE InnR = ?",
                    {BoundBool(true), BoundText(UnicodeUpperCase(name, "ru"))});
}

void ReplaceVendorNameEntity(TSQLHttpClient& client, const std::string& entity) {
  CountStatement(client.Execute(VendorNameEntityStatement(entity)));
}

void MarkNarcotics(TSQLHttpClient& client, const std::vector<std::string>& names) {
  for (const std::string& name : names) CountStatement(client.Execute(NarcoticMarkStatement(name)));
}

void RefreshRegister(TSQLHttpClient& client) {
  WriteConsoleProgress("Обновление поставщиков", false);
  // Runs before the import, so that it cannot overwrite the values the import writes afterwards.
  CountStatement(client.ExecuteFmt("update RZVendor set Actual = ?", {}, {BoundBool(false)}));
  ImportCSVTable(client, NewRecordOf<TSQLRZVendor>, "vendors.csv", "VendorID", 100, true);
  ReplaceVendorNameEntity(client, "&LAQUO,");
  ReplaceVendorNameEntity(client, "&RAQUO,");
  WriteConsoleProgress("Обновление поставщиков завершено, обновляю ЛС", false);
  // Nark is cleared for every drug first. The marks from earlier runs then stay only where the
  // import or the lists below set them again.
  CountStatement(
      client.ExecuteFmt("update RZLS set Nark = ?, Actual = ?", {}, {BoundBool(false), BoundBool(false)}));
  ImportCSVTable(client, NewRecordOf<TSQLRZLS>, "ls.csv", "DrugID", 100, true);
  WriteConsoleProgress("Обновление ЛС завершено, обновляю наркотические препараты", false);
  MarkNarcotics(client, NarcoticSubstances);
  MarkNarcotics(client, PsychotropicSubstances);
  MarkNarcotics(client, OtherControlledSubstances);
  // The framework log that would receive this line is never switched on.
  WriteConsoleProgress("Обновление завершено", false);
}

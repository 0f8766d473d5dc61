// Writes one workbook of every export kind (and the upload file) for the
// reporting period of a signed-in user, so that they can be looked at as a
// user would. The server is the one config.xml of the current directory
// names; the templates are read from data/ beside this program.
//
//   register-exports LOGON PASSWORD OUTPUT_FOLDER
//
// Each file is renamed after its kind as it is written (the two lists of the
// organisation share one name), and its new path printed.

#include <cstdio>
#include <ctime>
#include <exception>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Connection.h"
#include "DateTime.h"
#include "Exports.h"
#include "FileSizeLimit.h"
#include "Formatting.h"
#include "InterfaceFactory.h"
#include "Options.h"
#include "Session.h"
#include "TextConvert.h"
#include "WorkingFolders.h"

namespace {

struct TExportKind {
  const char* Name;
  std::function<std::string()> Run;
};

int32_t FirstDrugOfMonth(int month, int year) {
  const auto table = RestClient->ExecuteList("select r.DrugID from Recs r where r.MO = " + std::to_string(CurrentMO) +
                                             " and r.Month = " + std::to_string(month) +
                                             " and r.Year = " + std::to_string(year) + " limit 1");
  return table && table->RowCount() > 0 ? StrToInt(table->GetString(1, 0)) : 0;
}

}  // namespace

int main(int argc, char** argv) {
  IgnoreFileSizeSignal();
  if (argc != 4) {
    std::fputs("usage: register-exports LOGON PASSWORD OUTPUT_FOLDER\n", stderr);
    return 2;
  }
  InitializeDataModelModule();
  InitializeFormats();
  SetAppDefaults();
  LoadConfig();
  if (!ConnectToServer(cmNormal) || !LoginUser(argv[1], argv[2])) {
    std::fputs("register-exports: no session with the server\n", stderr);
    return 1;
  }
  std::error_code folderError;
  const std::filesystem::path output = std::filesystem::absolute(argv[3], folderError);
  // A file where the folder should be is an error of its own ("Not a directory").
  if (!folderError) std::filesystem::create_directories(output, folderError);
  if (folderError) {
    std::fprintf(stderr, "register-exports: cannot create the output folder %s: %s\n", argv[3],
                 folderError.message().c_str());
    FreeSession();
    return 1;
  }
  InitializePaths({pdData});
  ExportPath = output.string() + "/";
  SetExcelMessageHandler([](const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); });

  const int month = ValueToInt(GetMOOption("CurrentMonth", 1));
  const int year = FirstReportingYear + ValueToInt(GetMOOption("CurrentYear", 0));
  const int previous = month == 1 ? 1 : month - 1;
  const int32_t drug = FirstDrugOfMonth(month, year);
  const auto m = static_cast<uint16_t>(month);
  const auto y = static_cast<uint16_t>(year);
  TDateTime from = 0, to = 0;
  TryEncodeDateTime({year, month, 1}, from);
  TryEncodeDateTime({year + 1, 1, 1}, to);

  const std::vector<TExportKind> kinds = {
      {"1-list", [&] { return ExportDrugList(m, y); }},
      {"2-list-by-creation", [&] { return ExportDrugListByCreation(from, to); }},
      {"3-all-organisations", [&] { return ExportDrugListAllMO(m, y, false); }},
      {"4-all-organisations-exceeded", [&] { return ExportDrugListAllMO(m, y, true); }},
      {"5-comparison", [&] { return ExportComparison(m, static_cast<uint16_t>(previous), y); }},
      {"6-statistics", [&] { return ExportDrugStatistics(m, y, drug); }},
      {"7-record-count", [&] { return ExportRecordCount(m, y); }},
      {"8-upload", [&] { return ExportUploadCSV(m, y, false); }},
  };
  int failed = 0;
  for (const TExportKind& kind : kinds) {
    try {
      const std::string path = kind.Run();
      if (path.empty()) {
        std::fprintf(stderr, "register-exports: %s saved nothing\n", kind.Name);
        ++failed;
        continue;
      }
      const std::filesystem::path target = output / (kind.Name + std::filesystem::path(path).extension().string());
      std::filesystem::rename(path, target);
      std::printf("%s\n", target.c_str());
    } catch (const std::exception& error) {
      std::fprintf(stderr, "register-exports: %s: %s\n", kind.Name, error.what());
      ++failed;
    }
  }
  FreeSession();
  return failed == 0 ? 0 : 1;
}

#include "AdminCommands.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <string>

#include "Connection.h"
#include "MaintenanceReport.h"
#include "Options.h"
#include "Session.h"

namespace {

void PrintNotAnswering() {
  std::fprintf(stderr, "register-admin: the register server at %s:%s does not answer\n", ServerAddress.c_str(),
               ServerPort.c_str());
}

// Prints one line per file and the notes of skipped lines; false when the
// file did not reach the server in full.
bool PrintFile(const TImportFileReport& file) {
  std::printf("  %-12s read %d, inserted %d, updated %d, skipped %d", file.FileName.c_str(), file.RowsRead,
              file.Inserted, file.Updated, file.Skipped);
  if (file.Refused > 0) std::printf(", refused by the server %d", file.Refused);
  std::printf(", %.2f s\n", file.Seconds);
  for (const std::string& note : file.Notes) std::printf("    %s\n", note.c_str());
  bool ok = true;
  if (!file.Error.empty()) {
    std::fprintf(stderr, "register-admin: %s: import stopped, nothing of this file was sent: %s\n",
                 file.FileName.c_str(), file.Error.c_str());
    ok = false;
  } else if (file.BatchStatus != 200) {
    // The reason kept when this file's batch was refused: the client's last
    // error may by now be a later file's.
    std::fprintf(stderr, "register-admin: %s: the server refused the batch (HTTP %d): %s\n", file.FileName.c_str(),
                 file.BatchStatus, file.ServerReason.c_str());
    ok = false;
  } else if (file.Refused > 0) {
    std::fprintf(stderr, "register-admin: %s: the server did not write %d rows\n", file.FileName.c_str(),
                 file.Refused);
    ok = false;
  }
  return ok;
}

int RunMaintenanceMode(uint8_t mode, const char* task) {
  ResetMaintenanceReport(task);
  std::string error;
  bool answered = false;
  try {
    answered = ConnectToServer(mode);
  } catch (const std::exception& e) {
    // Only a task raises, so the server did answer.
    answered = true;
    error = e.what();
  }
  if (!answered) {
    PrintNotAnswering();
    return 1;
  }
  const TMaintenanceReport& report = MaintenanceReport();
  if (!report.Ran) {
    if (!error.empty())
      std::fprintf(stderr, "register-admin: %s\n", error.c_str());
    else
      std::fprintf(stderr, "register-admin: the administrative sign-in was refused; nothing was done\n");
    return 1;
  }
  std::printf("%s from %s (server %s:%s)\n", task, DataPath.c_str(), ServerAddress.c_str(), ServerPort.c_str());
  bool ok = true;
  for (const TImportFileReport& file : report.Files) ok = PrintFile(file) && ok;
  if (report.Statements > 0) {
    std::printf("  statements sent %d, failed %d\n", report.Statements, report.FailedStatements);
    if (report.FailedStatements > 0) {
      std::fprintf(stderr, "register-admin: %d statements failed\n", report.FailedStatements);
      ok = false;
    }
  }
  std::printf("%s %s in %.2f s\n", task, ok && error.empty() ? "done" : "FAILED", report.Seconds);
  if (!error.empty() && ok) std::fprintf(stderr, "register-admin: %s\n", error.c_str());
  return ok && error.empty() ? 0 : 1;
}

}  // namespace

int RunImport() { return RunMaintenanceMode(cmImport, "import"); }

int RunRefresh() { return RunMaintenanceMode(cmRefresh, "refresh"); }

int RunVersion() {
  const auto start = std::chrono::steady_clock::now();
  if (!ConnectToServer(cmServerVersion)) {
    PrintNotAnswering();
    return 1;
  }
  // The connect step does not tell whether its sign-in (and so the write)
  // happened; a second sign-in does, and the value read back shows whether
  // the write went through.
  if (!RestClient->SetUser(AdminLogonName, AdminPassword)) {
    std::fprintf(stderr, "register-admin: the administrative sign-in was refused; nothing was done\n");
    return 1;
  }
  TSQLOptions option;
  RestClient->Retrieve("Name = ?", {BoundText("version")}, option);
  RestClient->SessionClose();
  const std::string written = ValueToText(CurrencyValue(DefaultServerVersion));
  if (option.ID == 0 || option.Value != written) {
    std::fprintf(stderr, "register-admin: the version option reads \"%s\" instead of \"%s\"\n",
                 option.ID == 0 ? "" : option.Value.c_str(), written.c_str());
    return 1;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The stored text as stored: it is the client's own decimal notation ("1,7").
  std::printf("version: the server requires client version \"%s\" (server %s:%s), %.2f s\n", option.Value.c_str(),
              ServerAddress.c_str(), ServerPort.c_str(), seconds);
  return 0;
}

#pragma once
// What the maintenance routines did, for the administration tool to print:
// the routines fill the report of the task that is running and never read it.

#include <string>
#include <vector>

struct TImportFileReport {
  std::string FileName;
  int RowsRead = 0;       // data lines after the header
  int InsertsQueued = 0;
  int UpdatesQueued = 0;
  int Inserted = 0;       // committed, as the server's answer tells
  int Updated = 0;
  int Refused = 0;        // queued rows the server did not write
  int Skipped = 0;        // lines not queued (malformed, or a supplier without a name)
  std::vector<std::string> Notes;  // one per malformed line: file, line number, reason
  int BatchStatus = 0;    // HTTP status of the batch request; 0 = not sent
  std::string ServerReason;  // the server's text when it refused the batch
  double Seconds = 0;
  std::string Error;      // why the import of this file stopped; empty when it did not
};

struct TMaintenanceReport {
  std::string Task;       // "import", "refresh"
  bool Ran = false;       // the task started (the administrative sign-in succeeded)
  std::vector<TImportFileReport> Files;
  int Statements = 0;
  int FailedStatements = 0;
  double Seconds = 0;
};

// The report of the running task, or of the last one.
TMaintenanceReport& MaintenanceReport();
// Starts a fresh report for a task.
void ResetMaintenanceReport(const std::string& task);

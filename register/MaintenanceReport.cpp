/*
 * Holds one process-wide report; each reset replaces it wholesale, keeping only the task name.
 */
#include "MaintenanceReport.h"

namespace {
TMaintenanceReport CurrentReport;
}

TMaintenanceReport& MaintenanceReport() { return CurrentReport; }

void ResetMaintenanceReport(const std::string& task) {
  CurrentReport = TMaintenanceReport{};
  CurrentReport.Task = task;
}

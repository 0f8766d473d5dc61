/*
 * Runs each maintenance task inside a TaskTimer, whose constructor starts a fresh report marked as
 * run and whose destructor records the elapsed seconds. The import task loads the logins file
 * first, then the MO, Zakupka and Reason tables from their CSV files, one after another through
 * the shared RestClient.
 */
#include "Maintenance.h"

#include <chrono>

#include "MaintenanceReport.h"
#include "ReferenceImport.h"
#include "RegisterRefresh.h"
#include "Session.h"

namespace {

// Times the task into its report, also when an import error ends it.
class TaskTimer {
 public:
  explicit TaskTimer(const std::string& task) {
    ResetMaintenanceReport(task);
    MaintenanceReport().Ran = true;
  }
  ~TaskTimer() {
    MaintenanceReport().Seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - Start_).count();
  }

 private:
  // Initialised before the constructor body runs, so the measured span includes the report reset.
  std::chrono::steady_clock::time_point Start_ = std::chrono::steady_clock::now();
};

}  // namespace

void RunImportTask() {
  TaskTimer timer("import");
  ImportLogins("logins.csv");
  ImportCSVTable(*RestClient, NewRecordOf<TSQLMO>, "MO.csv", "Name", 100, false);
  ImportCSVTable(*RestClient, NewRecordOf<TSQLZakupka>, "zakupka.csv", "Name", 100, false);
  ImportCSVTable(*RestClient, NewRecordOf<TSQLReason>, "reason.csv", "Name", 100, false);
}

void RunRefreshTask() {
  TaskTimer timer("refresh");
  RefreshRegister(*RestClient);
}

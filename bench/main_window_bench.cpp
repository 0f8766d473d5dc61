// Figures of the main window's record list against the real server: from
// LoadRecordList to the first painted grid with 2,000 records of one
// organisation and month, and one full repaint of that grid, in a window
// of 1280 x 800 on the offscreen platform. Run by hand:
//   build/bin/main_window_bench
// Starts its own server (REGISTER_SERVER, or the one built beside it).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "Application.h"
#include "Connection.h"
#include "FileSizeLimit.h"
#include "Fonts.h"
#include "Formatting.h"
#include "InterfaceFactory.h"
#include "MainFrame.h"
#include "MessageForm.h"
#include "Options.h"
#include "Program.h"
#include "RecordList.h"
#include "ScopedTempDir.h"
#include "Session.h"
#include "TDrawGrid.h"
#include "TListPage.h"
#include "TestServer.h"
#include "TfrmMain.h"

namespace {

// This one count serves both for the drugs and for the records: drug i has exactly one record,
// record i.
constexpr int kRecords = 2000;
constexpr int kMonth = 5;
constexpr int kYear = 2024;
// The organisation's user that Seed creates and that main later signs in as.
const char* const kLogon = "БЕНЧ";
const char* const kPassword = "BENCH1";

// 2,000 drugs of the register and one record of each for the organisation.
bool Seed(TSQLHttpClient& admin, TID& mo) {
  TSQLMO organisation;
  organisation.Name = "ГБУЗ БЕНЧМАРК";
  organisation.Login = "BENCH";
  mo = admin.Add(organisation);
  TSQLUser user;
  user.LogonName = kLogon;
  user.DisplayName = kLogon;
  user.SetPasswordPlain(kPassword);
  user.GroupRights = 3;
  user.MO = static_cast<int32_t>(mo);
  user.Role = urMO;
  user.DateB = 42000;
  if (mo == 0 || admin.Add(user) == 0) return false;

  TSQLRestBatch drugs(admin, TSQLRZLS::Descriptor(), 500);
  TSQLRestBatch records(admin, TSQLRecs::Descriptor(), 500);
  for (int i = 1; i <= kRecords; ++i) {
    TSQLRZLS drug;
    drug.DrugID = i;
    drug.TradeNmR = "ПРЕПАРАТ НОМЕР " + std::to_string(i);
    drug.InnR = "ВЕЩЕСТВО " + std::to_string(i % 40);
    drug.DosageR = "500 МГ";
    drug.Actual = true;
    // Every eleventh drug is flagged, the same pattern that grid_bench's table uses.
    drug.Nark = i % 11 == 0;
    drugs.Add(drug);
    TSQLRecs rec;
    rec.MO = static_cast<int32_t>(mo);
    rec.DrugID = i;
    rec.Series = "С" + std::to_string(i);
    rec.MnfPrice = 10 + i % 500 * 1.37;
    // The retail price is the manufacturer price raised by (i mod 7) × 6.5 − 5 percent. For i = 3
    // that is 14.11 × 1.145, about 16.16. For i = 7 it is 5 percent below.
    rec.PrcPrice = rec.MnfPrice * (1 + ((i % 7) * 6.5 - 5) / 100);
    rec.TotDrugQn = i % 90 + 1;
    // Every record points at vendor 1 and purchase method 1; Seed adds no vendors itself.
    rec.VendorID = 1;
    rec.ZakupkaID = 1;
    rec.RekvType = "ДОГОВОР";
    rec.RekvNum = std::to_string(i);
    rec.RekvDate = 45400;
    // The month and year match the options main sets before the window opens, so the list page
    // loads these records.
    rec.Month = kMonth;
    rec.Year = kYear;
    records.Add(rec);
  }
  return admin.BatchSend(drugs) == 200 && admin.BatchSend(records) == 200;
}

void LoadToFirstPaint(benchmark::State& state) {
  TDrawGrid* grid = frmMain->tsList->dgList;
  for (auto _ : state) {
    // A failed load marks the run with an error.
    if (!LoadRecordList()) state.SkipWithError("the list query failed");
    // repaint() paints at once rather than queuing, so the first paint falls inside the timed
    // iteration.
    grid->viewport()->repaint();
  }
  // Reports the rows of the table left by the last load, or 0 if there is none.
  state.counters["rows"] = ListTable ? ListTable->RowCount() : 0;
}

void FullRepaint(benchmark::State& state) {
  TDrawGrid* grid = frmMain->tsList->dgList;
  for (auto _ : state) grid->viewport()->repaint();
}

// Each benchmark runs for at least the given number of seconds.
BENCHMARK(LoadToFirstPaint)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(FullRepaint)->Unit(benchmark::kMillisecond)->MinTime(1);

}  // namespace

int main(int argc, char** argv) {
  IgnoreFileSizeSignal();
  // An explicitly set REGISTER_SERVER wins; otherwise the build's own server path is used.
  if (!std::getenv("REGISTER_SERVER")) setenv("REGISTER_SERVER", REGISTER_SERVER_PATH, 1);
  ScopedTempDir cwd(true);
  // A desktop's screen: the window fills 1280 x 800, the grid shows about 30 rows.
  cwd.Write("screen.json", R"({"screens": [{"name": "screen", "x": 0, "y": 0, "width": 1280, "height": 800,
                                           "logicalDpi": 96}]})");
  // The offscreen platform reads the screen from the file written above; a QT_QPA_PLATFORM already
  // set is kept.
  setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + (cwd.Path() / "screen.json").string()).c_str(), 0);
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);

  TestServer server;
  // Points the runtime directory at the temporary directory.
  qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(cwd.Path().string()));
  // The client's connection file names the test server's host and port.
  cwd.Write("config.xml", "<config><connection><ip>" + server.Host() + "</ip><port>" + server.PortText() +
                              "</port><mo_id>0</mo_id></connection></config>");
  auto adminModel = CreateDataModel();
  // A separate administrator client that seeds the data; the window's own session is made later by
  // ConnectToServer and LoginUser.
  TSQLHttpClient admin(server.Host(), server.PortText(), *adminModel);
  TID mo = 0;
  if (!admin.SetUser(AdminLogonName, AdminPassword) || !Seed(admin, mo)) {
    std::fprintf(stderr, "main_window_bench: seeding the server failed: %s\n", admin.LastErrorMessage().c_str());
    return 1;
  }

  InitializeDataModelModule();
  InitializeFormats();
  InitializeClientAppData();
  RegisterApplicationFonts();
  if (!ConnectToServer(cmNormal) || !LoginUser(kLogon, kPassword)) {
    std::fprintf(stderr, "main_window_bench: the login failed\n");
    return 1;
  }
  // The year option is stored as an offset from FirstReportingYear, not as the year itself.
  SetMOOption("CurrentMonth", kMonth);
  SetMOOption("CurrentYear", kYear - FirstReportingYear);

  TfrmMessage message;
  frmMessage = &message;
  auto mainForm = std::make_unique<TfrmMain>();
  SetApplicationMainForm(mainForm.get());
  ClientAfterLogin();
  mainForm->show();
  // Lets the window show and lay out before any timing starts.
  QApplication::processEvents();

  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  // The form goes first, then its registration as main form, and the session is freed last.
  mainForm.reset();
  SetApplicationMainForm(nullptr);
  frmMessage = nullptr;
  FreeSession();
  return 0;
}

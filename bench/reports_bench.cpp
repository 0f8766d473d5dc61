// Figures of the workbook layer and the export builders; run by hand:
//   build/bin/reports_bench
// From a result table already in memory: an upload file and a month list of
// 10,000 rows. Through a local server (started here) holding 10,000 records
// of the current organisation in March, 10,000 in January and 1,000 of ten
// other organisations in March: every builder from the call to the saved
// file, the comparison with its lookup per row included.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>

#include "Connection.h"
#include "DateTime.h"
#include "ExportSupport.h"
#include "Exports.h"
#include "FileSizeLimit.h"
#include "Session.h"
#include "TestServer.h"
#include "WorkingFolders.h"

namespace {

constexpr int kRecords = 10000;
constexpr int kDrugs = 500;
constexpr int kOtherOrganisations = 10;
constexpr int kOtherRecords = 100;

std::string Folder() {
  static const std::string folder = [] {
    char pattern[] = "/tmp/reports-bench-XXXXXX";
    return std::string(mkdtemp(pattern)) + "/";
  }();
  return folder;
}

ResultTable UploadTable() {
  std::vector<std::vector<std::optional<std::string>>> rows;
  for (int i = 0; i < kRecords; ++i)
    rows.push_back({std::to_string(1000 + i % kDrugs), "SER" + std::to_string(i), "12", std::to_string(40 + i % 60),
                    std::to_string(50 + i % 70), "501", i % 7 == 0 ? "1" : "0"});
  return ResultTable({"DrugID", "Series", "TotDrugQn", "MnfPrice", "PrcPrice", "VendorID", "Nark"}, std::move(rows));
}

ResultTable DrugListTable() {
  std::vector<std::vector<std::optional<std::string>>> rows;
  for (int i = 0; i < kRecords; ++i)
    rows.push_back({"ТОРГОВОЕ НАИМЕНОВАНИЕ " + std::to_string(i % kDrugs), "МЕЖДУНАРОДНОЕ НАИМЕНОВАНИЕ", "500 мг",
                    "10", "46000000" + std::to_string(10000 + i), "SER" + std::to_string(i),
                    std::to_string(40 + i % 60), std::to_string(50 + i % 70), "12", "ООО ПОСТАВЩИК", "Аукцион",
                    "Договор", std::to_string(i), "2024-03-05", i % 7 == 0 ? "1" : "0"});
  return ResultTable({"TradeNmR", "InnR", "DosageR", "PackQn", "EAN", "Series", "MnfPrice", "PrcPrice", "TotDrugQn",
                      "VendorNm", "Name", "RekvType", "RekvNum", "RekvDate", "Nark"},
                     std::move(rows));
}

void BM_UploadFromMemory(benchmark::State& state) {
  const ResultTable table = UploadTable();
  for (auto _ : state) {
    Workbook book;
    book.Open(TemplatePath("Выгрузка"));
    WriteUploadRows(table, *book.Sheet(1), 3, 2024, false);
    if (!book.SaveAsText(Folder() + "upload.csv")) state.SkipWithError(book.LastError().c_str());
  }
}

void BM_WorkbookFromMemory(benchmark::State& state) {
  const ResultTable table = DrugListTable();
  for (auto _ : state) {
    Workbook book;
    book.Open(TemplatePath("Список ЛС"));
    WriteDrugListRows(table, *book.Sheet(1));
    if (!book.SaveAs(Folder() + "list.xlsx")) state.SkipWithError(book.LastError().c_str());
  }
}

std::unique_ptr<TestServer> Server;

void AddRecords(TSQLHttpClient& admin, TID mo, int count, int month, std::mt19937& random) {
  TSQLRestBatch batch(admin, TSQLRecs::Descriptor(), 1000);
  std::uniform_int_distribution<int> drug(1, kDrugs), price(30, 600), markup(0, 35);
  for (int i = 0; i < count; ++i) {
    TSQLRecs rec;
    rec.MO = static_cast<int32_t>(mo);
    rec.DrugID = drug(random);
    rec.Series = "S" + std::to_string(i);
    rec.MnfPrice = price(random);
    rec.PrcPrice = rec.MnfPrice * (100 + markup(random)) / 100;
    rec.TotDrugQn = 1 + i % 20;
    rec.VendorID = 501;
    rec.ZakupkaID = 1;
    rec.RekvType = "Договор";
    rec.RekvNum = std::to_string(i);
    rec.RekvDate = 45356;
    rec.Year = 2024;
    rec.Month = month;
    batch.Add(rec);
  }
  admin.BatchSend(batch);
}

bool StartServer() {
  if (!std::getenv("REGISTER_SERVER")) setenv("REGISTER_SERVER", REGISTER_SERVER_PATH, 1);
  Server = std::make_unique<TestServer>();
  auto model = CreateDataModel();
  TSQLHttpClient admin(Server->Host(), Server->PortText(), *model);
  if (!admin.SetUser(AdminLogonName, AdminPassword)) return false;
  std::vector<TID> mos;
  for (int i = 0; i <= kOtherOrganisations; ++i) {
    TSQLMO mo;
    mo.Name = "МО " + std::to_string(i);
    mo.FullName = "Медицинская организация " + std::to_string(i);
    mos.push_back(admin.Add(mo));
  }
  TSQLRestBatch drugs(admin, TSQLRZLS::Descriptor(), 1000);
  for (int i = 1; i <= kDrugs; ++i) {
    TSQLRZLS ls;
    ls.DrugID = i;
    ls.TradeNmR = "ПРЕПАРАТ " + std::to_string(i);
    ls.InnR = "МНН " + std::to_string(i);
    ls.DosageR = "100 мг";
    ls.PackQn = "10";
    ls.EAN = std::to_string(4600000000000 + i);
    ls.MnfNm = "Производитель";
    ls.Nark = i % 25 == 0;
    drugs.Add(ls);
  }
  admin.BatchSend(drugs);
  TSQLRZVendor vendor;
  vendor.VendorID = 501;
  vendor.VendorNm = "Поставщик";
  admin.Add(vendor);
  TSQLZakupka zakupka;
  zakupka.Name = "Аукцион";
  admin.Add(zakupka);
  std::mt19937 random(2024);
  AddRecords(admin, mos[0], kRecords, 3, random);
  AddRecords(admin, mos[0], kRecords, 1, random);
  for (int i = 1; i <= kOtherOrganisations; ++i) AddRecords(admin, mos[static_cast<size_t>(i)], kOtherRecords, 3, random);

  TSQLUser user;
  user.LogonName = "bench";
  user.DisplayName = "bench";
  user.SetPasswordPlain("bench");
  user.GroupRights = 3;
  user.MO = mos[0];
  user.Role = urMO;
  user.DateB = 42000;
  admin.Add(user);
  DataModel = CreateDataModel();
  RestClient = std::make_unique<TSQLHttpClient>(Server->Host(), Server->PortText(), *DataModel);
  CurrentMO = static_cast<int32_t>(mos[0]);
  return RestClient->SetUser("bench", "bench");
}

template <typename Build>
void RunBuilder(benchmark::State& state, Build build) {
  const int64_t before = RestClient->RequestCount();
  for (auto _ : state) {
    if (build().empty()) state.SkipWithError("nothing was saved");
  }
  state.counters["requests"] =
      benchmark::Counter(static_cast<double>(RestClient->RequestCount() - before), benchmark::Counter::kAvgIterations);
}

void BM_ServerUpload(benchmark::State& s) { RunBuilder(s, [] { return ExportUploadCSV(3, 2024, false); }); }
void BM_ServerUploadSkip(benchmark::State& s) { RunBuilder(s, [] { return ExportUploadCSV(3, 2024, true); }); }
void BM_ServerDrugList(benchmark::State& s) { RunBuilder(s, [] { return ExportDrugList(3, 2024); }); }
void BM_ServerDrugListByCreation(benchmark::State& s) {
  RunBuilder(s, [] { return ExportDrugListByCreation(0, NowUTC() + 1); });
}
void BM_ServerAllMO(benchmark::State& s) { RunBuilder(s, [] { return ExportDrugListAllMO(3, 2024, false); }); }
void BM_ServerAllMOOnlyExceeded(benchmark::State& s) {
  RunBuilder(s, [] { return ExportDrugListAllMO(3, 2024, true); });
}
void BM_ServerComparison(benchmark::State& s) { RunBuilder(s, [] { return ExportComparison(3, 1, 2024); }); }
// One lookup of the comparison, the cost that it pays per drug and organisation.
void BM_ServerComparisonLookup(benchmark::State& s) {
  int drug = 0;
  for (auto _ : s) benchmark::DoNotOptimize(RestClient->ExecuteList(ComparisonLookupSql(1 + drug++ % kDrugs, CurrentMO, 1, 2024)));
}
void BM_ServerStatistics(benchmark::State& s) { RunBuilder(s, [] { return ExportDrugStatistics(3, 2024, 7); }); }
void BM_ServerRecordCount(benchmark::State& s) { RunBuilder(s, [] { return ExportRecordCount(3, 2024); }); }

}  // namespace

BENCHMARK(BM_UploadFromMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WorkbookFromMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ServerUpload)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ServerUploadSkip)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ServerDrugList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ServerDrugListByCreation)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ServerAllMO)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ServerAllMOOnlyExceeded)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ServerComparison)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ServerComparisonLookup)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ServerStatistics)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ServerRecordCount)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  IgnoreFileSizeSignal();
  DataPath = TEMPLATE_DIR;
  ExportPath = Folder();
  if (!StartServer()) {
    std::fprintf(stderr, "reports_bench: the local server did not take the fixture\n");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  RestClient.reset();
  Server.reset();
  std::filesystem::remove_all(Folder());
  return 0;
}

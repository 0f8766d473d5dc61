// Figures of the entry form and the pick-list against the real server with a
// register of 30,000 drugs and 5,000 suppliers, in a window of 1280 x 800 on
// the offscreen platform. Run by hand:
//   build/bin/entry_bench
// Starts its own server (REGISTER_SERVER, or the one built beside it).
//
// DrugKeyToCard: one key release in the drug box until its card is shown
// (the box holding a trade-name prefix, a register number or a bar code);
// median and p99 over 1,000 keys. PickListRefilter: one key release in the
// pick-list's filter box until the new table is bound and spread over the
// grid, for the whole register (as it stands, and renamed in one drug before
// each key, so that no answer can be reused), a frequent fragment and a rare one;
// ListQueryOnly: the whole register's list query without the binding, as it
// stands and after a rename; ListParseOnly: the reading of its answer alone.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "Application.h"
#include "Connection.h"
#include "FileSizeLimit.h"
#include "Fonts.h"
#include "Formatting.h"
#include "InterfaceFactory.h"
#include "MainFrame.h"
#include "MainModes.h"
#include "MessageForm.h"
#include "Options.h"
#include "PickList.h"
#include "Program.h"
#include "ResultTable.h"
#include "ScopedTempDir.h"
#include "SqlBuilders.h"
#include "Session.h"
#include "TDrugPage.h"
#include "TRzEdit.h"
#include "TestServer.h"
#include "TfrmMain.h"
#include "TfrmTable.h"

namespace {

constexpr int kDrugs = 30000;
constexpr int kVendors = 5000;
const char* const kLogon = "БЕНЧ";
const char* const kPassword = "BENCH1";
const char* const kStems[] = {"АМОКСИ", "БИСОПРО", "ВАЛСАР", "ГЛИКЛА", "ДИКЛОФЕ", "ЭНАЛА", "ЗОПИКЛО",
                              "ИБУПРО", "КЕТОРО", "ЛОЗАРТА", "МЕТФОР", "НИФЕДИ", "ОМЕПРА", "ПАРАЦЕ",
                              "РАНИТИ", "СИМВАС", "ТРАМА", "ФУРОСЕ", "ЦЕФТРИА", "ЭТАМЗИ"};
const char* const kEndings[] = {"КСИЛ", "ЛОЛ", "ТАН", "ЗИД", "НАК", "ПРИЛ", "КЛОН", "ФЕН", "ЛАК", "МИН"};

std::string TradeName(int i) {
  return std::string(kStems[i % 20]) + kEndings[(i / 20) % 10] + "-" + std::to_string(i / 200);
}

bool Seed(TSQLHttpClient& admin) {
  TSQLMO organisation;
  organisation.Name = "ГБУЗ БЕНЧМАРК";
  organisation.Login = "BENCH";
  const TID mo = admin.Add(organisation);
  TSQLUser user;
  user.LogonName = kLogon;
  user.DisplayName = kLogon;
  user.SetPasswordPlain(kPassword);
  user.GroupRights = 3;
  user.MO = static_cast<int32_t>(mo);
  user.Role = urMO;
  user.DateB = 42000;
  if (mo == 0 || admin.Add(user) == 0) return false;

  TSQLRestBatch drugs(admin, TSQLRZLS::Descriptor(), 1000);
  for (int i = 0; i < kDrugs; ++i) {
    TSQLRZLS drug;
    drug.DrugID = 100000 + i;
    drug.TradeNmR = TradeName(i);
    drug.InnR = std::string(kStems[i % 20]) + "ИН";
    drug.DosageR = std::to_string(5 * (i % 40 + 1)) + " МГ";
    drug.PackQn = std::to_string(i % 50 + 1);
    drug.DrugFmNmRS = i % 3 ? "ТАБЛЕТКИ" : "РАСТВОР ДЛЯ ИНЪЕКЦИЙ";
    drug.Pack = "УПАКОВКА КОНТУРНАЯ ЯЧЕЙКОВАЯ (10) - ПАЧКА КАРТОННАЯ (" + std::to_string(i % 5 + 1) + ")";
    drug.MnfNm = "АО \"ЗАВОД " + std::to_string(i % 300) + "\"";
    drug.EAN = std::to_string(4600000000000LL + i * 7919LL);
    drug.MaxMnfPrice = 10 + i % 900 * 1.13;
    drug.Actual = i % 10 != 0;
    drugs.Add(drug);
  }
  TSQLRestBatch vendors(admin, TSQLRZVendor::Descriptor(), 1000);
  for (int i = 0; i < kVendors; ++i) {
    TSQLRZVendor vendor;
    vendor.VendorID = 1000 + i;
    vendor.VendorINN = std::to_string(7700000000LL + i);
    vendor.VendorNm = "ООО \"ПОСТАВЩИК " + std::to_string(i) + "\"";
    vendor.VendorAddress = "Г. ЭНСК, УЛ. СКЛАДСКАЯ, Д. " + std::to_string(i % 200 + 1);
    vendor.Actual = true;
    vendors.Add(vendor);
  }
  return admin.BatchSend(drugs) == 200 && admin.BatchSend(vendors) == 200;
}

// What the box holds when a key is released: trade-name prefixes of
// growing length, register numbers and bar codes, some found, some not.
std::vector<QString> TypedTexts(int count) {
  std::mt19937 random(12);
  std::vector<QString> texts;
  for (int i = 0; i < count; ++i) {
    const int drug = static_cast<int>(random() % kDrugs);
    switch (i % 5) {
      case 0:
        texts.push_back(QString::fromStdString(TradeName(drug)).left(3));
        break;
      case 1:
        texts.push_back(QString::fromStdString(TradeName(drug)).left(7));
        break;
      case 2:
        texts.push_back(QString::number(100000 + drug).left(4));
        break;
      case 3:
        texts.push_back(QString::number(4600000000000LL + drug * 7919LL));
        break;
      default:
        texts.push_back(QStringLiteral("НЕТ ТАКОГО ") + QString::number(i));
        break;
    }
  }
  return texts;
}

double Percentile(std::vector<double> values, double share) {
  std::sort(values.begin(), values.end());
  const size_t index = std::min(values.size() - 1, static_cast<size_t>(share * values.size()));
  return values[index];
}

void DrugKeyToCard(benchmark::State& state) {
  TRzEdit* box = frmMain->tsDataLS->edtDrug;
  const std::vector<QString> texts = TypedTexts(1000);
  std::vector<double> times;
  size_t next = 0;
  int found = 0;
  for (auto _ : state) {
    state.PauseTiming();
    box->setText(texts[next++ % texts.size()]);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("A"));
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    QApplication::sendEvent(box, &release);
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    if (box->Tag() != 0) ++found;
  }
  state.counters["median_ms"] = Percentile(times, 0.5);
  state.counters["p99_ms"] = Percentile(times, 0.99);
  state.counters["found"] = found;
}

void PickListRefilter(benchmark::State& state, const QString& filter) {
  TfrmTable& table = *frmTable;
  table.edtFilter->setText(filter);
  for (auto _ : state) {
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("A"));
    QApplication::sendEvent(table.edtFilter, &release);
  }
  state.counters["rows"] = LookupTable ? LookupTable->RowCount() : -1;
}

// The same, with a drug renamed by the administrator before each key: the
// answer is read and parsed anew, nothing of the last one serves.
TSQLHttpClient* Administrator = nullptr;
void PickListRefilterAfterChange(benchmark::State& state) {
  TfrmTable& table = *frmTable;
  table.edtFilter->clear();
  int change = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::string name = "АМОКСИЛ-" + std::to_string(++change);
    Administrator->Request("PUT", "root/RZLS/1", "{\"TradeNmR\":\"" + name + "\"}");
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("A"));
    state.ResumeTiming();
    QApplication::sendEvent(table.edtFilter, &release);
  }
  state.counters["rows"] = LookupTable ? LookupTable->RowCount() : -1;
}

void ListQueryOnly(benchmark::State& state, const std::string& sql) {
  for (auto _ : state) benchmark::DoNotOptimize(RestClient->ExecuteList(sql));
}

// The query after a rename: the server reads and writes the list anew.
void ListQueryOnlyAfterChange(benchmark::State& state, const std::string& sql) {
  int change = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::string name = "АМОКСИЛ-" + std::to_string(++change);
    Administrator->Request("PUT", "root/RZLS/1", "{\"TradeNmR\":\"" + name + "\"}");
    state.ResumeTiming();
    benchmark::DoNotOptimize(RestClient->ExecuteList(sql));
  }
}

// The reading of the whole register's answer alone, in the client's process.
void ListParseOnly(benchmark::State& state, const std::string& sql) {
  const std::string body = Administrator->Request("GET", "root", sql).Body;
  for (auto _ : state) benchmark::DoNotOptimize(ResultTable::Parse(body));
  state.counters["bytes"] = static_cast<double>(body.size());
}

}  // namespace

int main(int argc, char** argv) {
  IgnoreFileSizeSignal();
  if (!std::getenv("REGISTER_SERVER")) setenv("REGISTER_SERVER", REGISTER_SERVER_PATH, 1);
  ScopedTempDir cwd(true);
  cwd.Write("screen.json", R"({"screens": [{"name": "screen", "x": 0, "y": 0, "width": 1280, "height": 800,
                                           "logicalDpi": 96}]})");
  setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + (cwd.Path() / "screen.json").string()).c_str(), 0);
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);

  TestServer server;
  qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(cwd.Path().string()));
  cwd.Write("config.xml", "<config><connection><ip>" + server.Host() + "</ip><port>" + server.PortText() +
                              "</port><mo_id>0</mo_id></connection></config>");
  auto adminModel = CreateDataModel();
  TSQLHttpClient admin(server.Host(), server.PortText(), *adminModel);
  if (!admin.SetUser(AdminLogonName, AdminPassword) || !Seed(admin)) {
    std::fprintf(stderr, "entry_bench: seeding the server failed: %s\n", admin.LastErrorMessage().c_str());
    return 1;
  }

  InitializeDataModelModule();
  InitializeFormats();
  InitializeClientAppData();
  RegisterApplicationFonts();
  if (!ConnectToServer(cmNormal) || !LoginUser(kLogon, kPassword)) {
    std::fprintf(stderr, "entry_bench: the login failed\n");
    return 1;
  }

  TfrmMessage message;
  frmMessage = &message;
  auto mainForm = std::make_unique<TfrmMain>();
  SetApplicationMainForm(mainForm.get());
  ClientAfterLogin();
  auto table = std::make_unique<TfrmTable>();
  mainForm->show();
  ClientControl(0);
  ShowSelectionDialog(mainForm->tsDataLS->edtDrug, pkDrug);
  QApplication::processEvents();

  benchmark::RegisterBenchmark("DrugKeyToCard", DrugKeyToCard)->Iterations(1000)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("PickListRefilter/whole register", PickListRefilter, QString())
      ->Unit(benchmark::kMillisecond);
  Administrator = &admin;
  benchmark::RegisterBenchmark("PickListRefilter/whole register, changed", PickListRefilterAfterChange)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("PickListRefilter/frequent fragment", PickListRefilter, QStringLiteral("ЛОЛ"))
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("PickListRefilter/one name", PickListRefilter, QStringLiteral("ТРАМАФЕН-14"))
      ->Unit(benchmark::kMillisecond);
  // The query alone, without the binding: where the whole register's time goes.
  benchmark::RegisterBenchmark("ListQueryOnly/whole register", ListQueryOnly, BuildDrugLookupSQL("", ""))
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("ListQueryOnly/whole register, changed", ListQueryOnlyAfterChange,
                               BuildDrugLookupSQL("", ""))
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("ListParseOnly/whole register", ListParseOnly, BuildDrugLookupSQL("", ""))
      ->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  table.reset();
  mainForm.reset();
  SetApplicationMainForm(nullptr);
  frmMessage = nullptr;
  FreeSession();
  return 0;
}

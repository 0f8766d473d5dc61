// Figures of the register server stand-in on a synthetic 30,000-row drug
// register: trade-name prefix lookups, key lookups through the REST client as
// the register refresh makes them, a batch insert in transactions of 100
// rows (beside the same rows inserted straight into SQLite in this process),
// and a 2,000-row list of records joined with the register.
// Starts its own server (REGISTER_SERVER, or the one built beside it).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Database.h"
#include "HttpClient.h"
#include "RawRestClient.h"
#include "ScopedTempDir.h"
#include "TestServer.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  const size_t index = std::min(values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size())));
  return values[index];
}

std::string Prefix(std::mt19937& random) {
  std::uniform_int_distribution<int> letter(0, 25);
  std::string p;
  for (int i = 0; i < 3; ++i) p += static_cast<char>('A' + letter(random));
  return p;
}

// The floor of the batch insert: the same rows straight into SQLite in this
// process, one prepared statement, a transaction every 100 rows, on a
// database the server's own schema code made, with the server's durability
// (every commit flushed). Returns rows per second.
double InsertStraight(const nlohmann::json& commands) {
  ScopedTempDir dir;
  const auto model = CreateDataModel();
  TRegisterDatabase db((dir.Path() / "floor.db3").string(), *model);
  db.Exec("PRAGMA synchronous=FULL");
  const TableDescriptor& table = *model->Find("RZLS");
  std::string columns, params;
  int n = 0;
  for (const auto& c : table.Columns) {
    if (c.Type == ColumnType::Blob) continue;
    if (n++) {
      columns += ',';
      params += ',';
    }
    columns += '"';
    columns += c.Name;
    columns += '"';
    params += '?';
    params += std::to_string(n);
  }
  Statement insert(db.Handle(), "INSERT INTO RZLS(" + columns + ") VALUES(" + params + ")");
  const auto start = Clock::now();
  int rows = 0;
  db.Begin();
  for (size_t i = 2; i + 1 < commands.size(); i += 2) {
    const auto& values = commands[i + 1];
    insert.Reset();
    for (size_t v = 0; v < values.size(); ++v) {
      const auto& value = values[v];
      SqlValue bound;
      if (value.is_boolean()) bound = int64_t{value.get<bool>() ? 1 : 0};
      else if (value.is_number_integer()) bound = value.get<int64_t>();
      else if (value.is_number_float()) bound = value.get<double>();
      else if (value.is_string()) bound = value.get<std::string>();
      insert.Bind(static_cast<int>(v + 1), bound);
    }
    insert.Step();
    if (++rows % 100 == 0) {
      db.Commit();
      db.Begin();
    }
  }
  db.Commit();
  return rows / (Ms(Clock::now() - start) / 1000.0);
}

void Report(const char* what, double value, const char* unit, const char* aimText, bool met) {
  std::printf("%-44s %12.3f %-7s aim %-12s %s\n", what, value, unit, aimText, met ? "met" : "MISSED");
}

}  // namespace

int main() {
  if (!std::getenv("REGISTER_SERVER")) setenv("REGISTER_SERVER", REGISTER_SERVER_PATH, 1);
  curl_global_init(CURL_GLOBAL_DEFAULT);
  TestServer server;
  RawRestClient client(server.BaseUrl());
  if (client.Login("АДМИН", "BRAXTUL") != 200) {
    std::fprintf(stderr, "login failed\n");
    return 1;
  }
  std::mt19937 random(20240517);
  constexpr int kDrugs = 30000;

  // Batch insert: one request, "SIMPLE" rows, a transaction every 100 rows.
  nlohmann::json commands = nlohmann::json::array({"automaticTransactionPerRow", 100});
  for (int i = 1; i <= kDrugs; ++i) {
    commands.push_back("SIMPLE");
    commands.push_back({i, Prefix(random) + " " + std::to_string(i), "МНН " + std::to_string(i % 700), 1,
                        "10 мг", "20", "блистер", "таблетки", "", 2024, 5, 0, 0, 0, 0, 0, 0, 0, "", 0,
                        std::to_string(4600000000000LL + i), 100.0 + i % 900, "", "", "Производитель", "",
                        "ЛС-" + std::to_string(i), "2020-01-01", true, i % 50 == 0});
  }
  const std::string batch = nlohmann::json{{"RZLS", commands}}.dump();
  auto start = Clock::now();
  const RawAnswer inserted = client.Signed("PUT", "root/RZLS/Batch", batch);
  const double batchMs = Ms(Clock::now() - start);
  if (inserted.Status != 200) {
    std::fprintf(stderr, "batch failed: %ld %s\n", inserted.Status, inserted.Body.substr(0, 200).c_str());
    return 1;
  }
  const double rowsPerSecond = kDrugs / (batchMs / 1000.0);
  const double floorRowsPerSecond = InsertStraight(commands);

  // Lookups by trade-name prefix, as the pick-list sends them.
  std::vector<double> lookups;
  size_t found = 0;
  for (int i = 0; i < 2000; ++i) {
    const std::string sql = "SELECT ID,DrugID,TradeNmR,InnR,DosageR,PackQn,MaxMnfPrice,Nark FROM RZLS "
                            "WHERE TradeNmR LIKE :('" + Prefix(random) + "%'):";
    start = Clock::now();
    const RawAnswer a = client.Signed("GET", "root", sql);
    lookups.push_back(Ms(Clock::now() - start));
    if (a.Status != 200) {
      std::fprintf(stderr, "lookup failed: %ld %s\n", a.Status, a.Body.c_str());
      return 1;
    }
    found += a.Body.size();
  }

  // Key lookups as the register refresh makes them, one per register line:
  // the REST client's retrieval by condition, every column of the row.
  const auto model = CreateDataModel();
  TSQLHttpClient rest(server.Host(), server.PortText(), *model);
  if (!rest.ServerTimestampSynchronize() || !rest.SetUser("АДМИН", "BRAXTUL")) {
    std::fprintf(stderr, "REST client sign-in failed\n");
    return 1;
  }
  std::vector<double> keyLookups;
  keyLookups.reserve(kDrugs);
  const auto keysStart = Clock::now();
  for (int i = 1; i <= kDrugs; ++i) {
    TSQLRZLS drug;
    start = Clock::now();
    rest.Retrieve("DrugID = ?", {BoundText(std::to_string(i))}, drug);
    keyLookups.push_back(Ms(Clock::now() - start));
    if (drug.DrugID != i) {
      std::fprintf(stderr, "key lookup of %d failed: %d\n", i, rest.LastErrorCode());
      return 1;
    }
  }
  const double keysSeconds = Ms(Clock::now() - keysStart) / 1000.0;
  rest.SessionClose();

  // 2,000 records of one organisation's month, listed joined with the register.
  nlohmann::json recs = nlohmann::json::array({"automaticTransactionPerRow", 1000});
  std::uniform_int_distribution<int> drug(1, kDrugs);
  for (int i = 0; i < 2000; ++i) {
    recs.push_back("POST");
    recs.push_back({{"Modified", 135847257999}, {"Created", 135847257999}, {"MO", 5}, {"DrugID", drug(random)},
                    {"Series", "S" + std::to_string(i)}, {"MnfPrice", 100.5}, {"PrcPrice", 110.25}, {"TotDrugQn", 3},
                    {"VendorID", 1}, {"ZakupkaID", 1}, {"RekvType", "Договор"}, {"RekvNum", std::to_string(i)},
                    {"RekvDate", "2024-05-01"}, {"Reason", 0}, {"Year", 2024}, {"Month", 5}});
  }
  if (client.Signed("PUT", "root/Recs/Batch", nlohmann::json{{"Recs", recs}}.dump()).Status != 200) {
    std::fprintf(stderr, "records batch failed\n");
    return 1;
  }
  const std::string listSql =
      "SELECT Recs.ID AS id,RZLS.TradeNmR,RZLS.InnR,RZLS.DosageR,Recs.Series,Recs.TotDrugQn,Recs.MnfPrice,"
      "Recs.PrcPrice,RZLS.MaxMnfPrice,RZLS.Nark,Recs.RekvNum,Recs.RekvDate FROM Recs JOIN RZLS ON "
      "Recs.DrugID=RZLS.DrugID WHERE Recs.MO=:(5): AND Recs.Year=:(2024): AND Recs.Month=:(5): ORDER BY Recs.ID";
  std::vector<double> lists;
  size_t rows = 0;
  for (int i = 0; i < 50; ++i) {
    start = Clock::now();
    const RawAnswer a = client.Signed("GET", "root", listSql);
    lists.push_back(Ms(Clock::now() - start));
    rows = nlohmann::json::parse(a.Body)["rowCount"].get<size_t>();
  }

  std::printf("register-server on %s, %d drugs (%zu bytes of lookup answers)\n", server.BaseUrl().c_str(), kDrugs,
              found);
  Report("lookup by trade-name prefix, median", Percentile(lookups, 0.5), "ms", "-", true);
  const double p99 = Percentile(lookups, 0.99);
  Report("lookup by trade-name prefix, p99 (2,000)", p99, "ms", "< 2 ms", p99 < 2.0);
  Report("key lookup through the REST client, median", Percentile(keyLookups, 0.5), "ms", "-", true);
  Report("key lookups through the REST client, 30,000", keysSeconds, "s", "-", true);
  Report("batch insert, 100 rows per transaction", rowsPerSecond, "rows/s", "> 50,000", rowsPerSecond > 50000);
  Report("the same rows straight into SQLite, FULL", floorRowsPerSecond, "rows/s", "-", true);
  const double ratio = rowsPerSecond / floorRowsPerSecond;
  Report("batch insert against straight SQLite", ratio, "x", ">= 0.8", ratio >= 0.8);
  const double listMedian = Percentile(lists, 0.5);
  char what[64];
  std::snprintf(what, sizeof what, "list of %zu Recs joined with RZLS, median", rows);
  Report(what, listMedian, "ms", "< 20 ms", listMedian < 20.0);
  curl_global_cleanup();
  return 0;
}

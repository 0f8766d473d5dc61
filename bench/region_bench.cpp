// Times the client's month-wide queries on a region made by region_gen,
// through the REST client (request, answer and the result table) and on the
// wire alone, medians of several runs each.
//
//   region_bench --db FILE [--runs 50] [--organisation 150]
//
// Starts its own server on the file (REGISTER_SERVER, or the one built
// beside it); the latest month of the file is the month queried.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "FileSizeLimit.h"
#include "HttpClient.h"
#include "RawRestClient.h"
#include "SqlBinding.h"
#include "SqlBuilders.h"
#include "TestServer.h"

namespace {

using Clock = std::chrono::steady_clock;

// Sorts a copy and takes the upper middle value for an even count: {1, 2, 3, 4} gives 3.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Shared joins for the queries that also show the supplier and the purchase method; their selects
// use the aliases r, ls, v and z that these joins define.
const std::string kJoins =
    " inner join RZLS ls on r.DrugID = ls.DrugID inner join RZVendor v on r.VendorID = v.VendorID inner join "
    "Zakupka z on r.ZakupkaID = z.ID";

// One line of the report. AimMs is a target for the median client time, and Runs is how many times
// the query is repeated.
struct Query {
  std::string Name;
  std::string Sql;
  double AimMs;  // 0: no aim
  int Runs;
};

}  // namespace

int main(int argc, char** argv) {
  IgnoreFileSizeSignal();
  std::string path;
  int runs = 50;
  int mo = 150;
  // Arguments are read in pairs. A trailing lone argument and unknown flags are ignored. atoi
  // turns non-numbers into 0, and --runs is held at a minimum of 1.
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string arg = argv[i];
    if (arg == "--db") path = argv[i + 1];
    else if (arg == "--runs") runs = std::max(1, std::atoi(argv[i + 1]));
    else if (arg == "--organisation") mo = std::atoi(argv[i + 1]);
  }
  if (path.empty()) {
    std::fprintf(stderr, "usage: region_bench --db FILE [--runs 50] [--organisation 150]\n");
    return 2;
  }
  if (!std::getenv("REGISTER_SERVER")) setenv("REGISTER_SERVER", REGISTER_SERVER_PATH, 1);
  // Set up once before any client is made; curl_global_cleanup at the end undoes it.
  curl_global_init(CURL_GLOBAL_DEFAULT);

  // The start time includes the server opening the existing file.
  const auto started = Clock::now();
  TestServer server(TestServer::ExistingDatabase{path});
  const double startSeconds = std::chrono::duration<double>(Clock::now() - started).count();
  const auto model = CreateDataModel();
  TSQLHttpClient rest(server.Host(), server.PortText(), *model);
  RawRestClient raw(server.BaseUrl());
  // The REST client and the raw client sign in separately; if either fails, the program ends with
  // 1.
  if (!rest.ServerTimestampSynchronize() || !rest.SetUser("АДМИН", "BRAXTUL") || raw.Login("АДМИН", "BRAXTUL") != 200) {
    std::fprintf(stderr, "sign-in failed\n");
    return 1;
  }
  // Returns the text at row 1, column 0 of the answer. A failed or empty answer ends the whole
  // program with 1.
  auto first = [&rest](const std::string& sql) {
    const auto table = rest.ExecuteList(sql);
    if (!table || table->RowCount() == 0) {
      std::fprintf(stderr, "no answer to %s\n", sql.c_str());
      std::exit(1);
    }
    return table->GetString(1, 0);
  };
  // Year and month both come from the latest record, in year-then-month order.
  const std::string year = first("select Year from Recs order by Year desc, Month desc limit 1");
  const int month = std::atoi(first("select Month from Recs order by Year desc, Month desc limit 1").c_str());
  const std::string records = first("select count(*) from Recs");
  // The drug most bought in the month, and one bought by a few.
  const std::string period = BuildPeriodCondition("", year, static_cast<uint8_t>(month));
  // The drug with the most records of this organisation in the month.
  const std::string common =
      first("select r.DrugID from Recs r where " + period + " and r.MO = " + std::to_string(mo) +
            " group by r.DrugID order by count(*) desc limit 1");
  // region_gen gives drug ids as 100000 + u³ × drugs. With 30,000 drugs, ids above 115000 share
  // about a fifth of all records across half the register, so the first of them is bought by few.
  const std::string rare = first("select DrugID from RZLS where DrugID > 100000 + 15000 order by DrugID limit 1");

  // moPeriod feeds the list page query; numbers is spliced directly after "r.mo = ", giving for
  // example "150 AND r.Month = 5 and r.Year = 2024".
  const std::string moPeriod = BuildPeriodCondition(BuildMOCondition(mo), year, static_cast<uint8_t>(month));
  const std::string numbers =
      std::to_string(mo) + " AND r.Month = " + std::to_string(month) + " and r.Year = " + year;
  // The two all-organisation queries run a fifth as many times, at least once. An aim of 0 means
  // the line only reports.
  const std::vector<Query> queries = {
      {"one organisation's month, the list page",
       "select r.id, ls.TradeNmR, ls.InnR, ls.DosageR, r.Series, r.MnfPrice, r.PrcPrice, r.TotDrugQn, "
       "round(((r.PrcPrice / r.MnfPrice - 1) * 100), 2) as OptNac, r.RekvDate, ls.Nark FROM Recs r inner join RZLS "
       "ls on r.DrugID = ls.DrugID" + BuildWhereClause(moPeriod) + " ORDER BY r.id ASC",
       20, runs},
      {"one organisation's month, the export",
       "select ls.TradeNmR, ls.InnR, ls.DosageR, ls.PackQn, ls.EAN, r.Series, r.MnfPrice, r.PrcPrice, r.TotDrugQn, "
       "v.VendorNm, z.Name, r.RekvType, r.RekvNum, r.RekvDate, ls.Nark from Recs r" + kJoins + " where r.mo = " +
           numbers,
       20, runs},
      {"every organisation's month (list of all)",
       "select mo.FullName as MOName, ls.TradeNmR, ls.InnR, ls.DosageR, ls.PackQn, ls.EAN, r.Series, r.MnfPrice, "
       "r.PrcPrice, r.TotDrugQn, v.VendorNm, z.Name, r.RekvType, r.RekvNum, r.RekvDate, ls.Nark  FROM Recs r inner "
       "join MO on r.MO = MO.ID" + kJoins + "  WHERE " + period,
       700, std::max(1, runs / 5)},
      {"every organisation's month (comparison)",
       "select mo.ID as MOID, mo.Name as MOName, r.drugid, r.month, r.year, ls.TradeNmR, ls.InnR, ls.DosageR, "
       "ls.PackQn, ls.EAN, r.Series, r.MnfPrice, r.PrcPrice, r.TotDrugQn, v.VendorNm, z.Name, r.RekvType, "
       "r.RekvNum, r.RekvDate, ls.Nark from Recs r inner join MO on r.MO = MO.ID" + kJoins + "  WHERE " + period,
       700, std::max(1, runs / 5)},
      {"records per organisation",
       "select count(r.ID) as cnt, mo.Name as MOName  FROM Recs r inner join MO on r.MO = MO.ID  WHERE " + period +
           " group by MOName",
       50, runs},
      {"one drug of one organisation (statistics)",
       "select m.Name as MO, ls.TradeNmR, ls.InnR, ls.DosageR, ls.PackQn, ls.MnfNm, r.MnfPrice, r.PrcPrice, "
       "v.VendorNm from Recs r inner join MO m on r.MO = m.ID inner join RZLS ls on r.DrugID = ls.DrugID inner join "
       "RZVendor v on r.VendorID = v.VendorID where r.mo = " + std::to_string(mo) + " AND r.DrugID  = " + common +
           " AND r.Month = " + std::to_string(month) + " AND r.Year = " + year,
       10, runs},
      {"one drug of one organisation (comparison lookup)",
       "select Max(r.MnfPrice) as MnfPrice, r.PrcPrice, r.TotDrugQn  FROM Recs r  WHERE " +
           FormatUTF8("drugid = ? and mo = ? and month = ? and year = ?",
                      {BoundInt(std::atoi(common.c_str())), BoundInt(mo), BoundInt(month == 1 ? 12 : month - 1),
                       BoundInt(std::atoi(year.c_str()))}),
       10, runs},
      {"one drug, every organisation, a few buyers",
       "select r.MO, r.MnfPrice, r.PrcPrice, r.TotDrugQn from Recs r where r.DrugID = " + rare + " AND " + period, 10,
       runs},
      {"one drug, every organisation, most bought",
       "select r.MO, r.MnfPrice, r.PrcPrice, r.TotDrugQn from Recs r where r.DrugID = " + common + " AND " + period,
       0, runs},
      {"organisations with records (pick-list)", BuildMOsWithRecordsSQL(year, static_cast<uint8_t>(month)), 0, runs},
  };

  // A summary line first: the file, the record count, the month queried, the organisation and how
  // long the server took to start.
  std::printf("region: %s, %s records; the month %s-%02d, organisation %d; server start %.2f s\n", path.c_str(),
              records.c_str(), year.c_str(), month, mo, startSeconds);
  std::printf("%-50s %7s %9s %10s %10s %10s  %s\n", "query (medians)", "rows", "bytes", "client ms", "wire ms",
              "server ms", "aim");
  bool allMet = true;
  for (const auto& q : queries) {
    std::vector<double> client, wire;
    size_t rows = 0, bytes = 0;
    // The log length is noted before the runs, so only this query's log lines are read afterwards.
    const size_t logStart = server.LogText().size();
    for (int i = 0; i < q.Runs; ++i) {
      auto start = Clock::now();
      // The client time covers the whole ExecuteList: the request, the answer and building the
      // result table.
      const auto table = rest.ExecuteList(q.Sql);
      client.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
      if (!table) {
        std::fprintf(stderr, "%s failed: %d\n", q.Name.c_str(), rest.LastErrorCode());
        return 1;
      }
      rows = static_cast<size_t>(table->RowCount());
      start = Clock::now();
      // The same SQL sent raw, timing the request and answer alone; bytes keeps the size of the
      // last answer.
      const RawAnswer answer = raw.Signed("GET", "root", q.Sql);
      wire.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
      bytes = answer.Body.size();
    }
    // The server's own time of each answer, from its log: "GET /root 200 12.34 ms".
    std::vector<double> serverTimes;
    // Every matching line in this query's part of the log counts. atof reads the number just after
    // the 14-character prefix, for example 12.34 from "GET /root 200 12.34 ms".
    const std::string log = server.LogText().substr(logStart);
    for (size_t pos = 0; (pos = log.find("GET /root 200 ", pos)) != std::string::npos; pos += 14)
      serverTimes.push_back(std::atof(log.c_str() + pos + 14));
    const double median = Median(client);
    // A query with no aim always counts as met.
    const bool met = q.AimMs <= 0 || median < q.AimMs;
    allMet = allMet && met;
    // The aim column shows "-" when there is no aim.
    char aim[32] = "-";
    if (q.AimMs > 0) std::snprintf(aim, sizeof aim, "< %.0f ms %s", q.AimMs, met ? "met" : "MISSED");
    std::printf("%-50s %7zu %9zu %10.2f %10.2f %10.2f  %s\n", q.Name.c_str(), rows, bytes, median, Median(wire),
                serverTimes.empty() ? 0.0 : Median(serverTimes), aim);
  }
  rest.SessionClose();
  curl_global_cleanup();
  // Exits with 3 if any aim was missed, so a script can tell a missed aim from a failure, which
  // gives 1.
  return allMet ? 0 : 3;
}

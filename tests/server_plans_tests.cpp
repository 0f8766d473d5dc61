// The query plans of every SQL text the client sends, on the server's own
// schema: none may read the whole record history (Recs) or the whole drug
// register (RZLS) where an index could serve, neither on a fresh database
// nor with the statistics of a region's ten years.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Database.h"
#include "InlineParameters.h"
#include "ExportAllMO.h"
#include "ExportComparison.h"
#include "ExportDrugLists.h"
#include "ExportStatistics.h"
#include "ExportUpload.h"
#include "RegisterRefresh.h"
#include "Session.h"
#include "RestProtocol.h"
#include "ScopedTempDir.h"
#include "SqlBinding.h"
#include "SqlBuilders.h"

namespace {

// The record list's select, shared by the list cases below: each case appends its own WHERE clause
// from the same condition builders and its own ORDER BY.
const std::string kListSelect =
    "select r.id, ls.TradeNmR, ls.InnR, ls.DosageR, r.Series, r.MnfPrice, r.PrcPrice, r.TotDrugQn, "
    "round(((r.PrcPrice / r.MnfPrice - 1) * 100), 2) as OptNac, r.RekvDate, ls.Nark FROM Recs r inner join RZLS "
    "ls on r.DrugID = ls.DrugID";

// One SQL text to plan. Name appears in the failure trace beside the text.
struct PlanCase {
  const char* Name;
  std::string Sql;
  // Reading every row is the query's nature (a text searched anywhere in a
  // name, an update of every row).
  bool WholeRegisterAllowed = false;
};

// Builds every case for organisation 12 in May 2024. CurrentMO is set to the same organisation
// before any builder runs, so any builder that reads it agrees with the conditions built here.
std::vector<PlanCase> ClientQueries() {
  CurrentMO = 12;
  // One period condition, shared by the list and search cases; "list of every year" builds its
  // own.
  const std::string period = BuildPeriodCondition(BuildMOCondition(12), "2024", 5);
  std::vector<PlanCase> cases = {
      {"list by number", kListSelect + BuildWhereClause(period) + " ORDER BY r.id ASC"},
      {"list by drug", kListSelect + BuildWhereClause(period) + " ORDER BY TradeNmR DESC, InnR DESC, DosageR DESC"},
      {"list by price", kListSelect + BuildWhereClause(period) +
                            " ORDER BY r.MnfPrice ASC, TradeNmR ASC, InnR ASC, DosageR ASC"},
      {"list by contract date", kListSelect + BuildWhereClause(period) +
                                    " ORDER BY RekvDate ASC, TradeNmR ASC, InnR ASC, DosageR ASC"},
      {"list of every year",
       kListSelect + BuildWhereClause(BuildPeriodCondition(BuildMOCondition(12), "Все года", 5)) +
           " ORDER BY r.id ASC"},
      {"search by number",
       "select id from recs r " + BuildWhereClause(period + " AND " + BuildIDCondition(17)) + " ORDER BY r.id DESC"},
      {"search by name", kListSelect +
                             BuildWhereClause(period + " AND " + BuildLikeCondition("АСП", "ls.TradeNmR", "") +
                                              " AND " + BuildLikeCondition("12", "r.Series", "%")) +
                             " ORDER BY ls.TradeNmR"},
      // The exports, from their own builders.
      {"export of a month", DrugListSql(5, 2024)},
      {"export by creation time", DrugListByCreationSql(45413.0, 45444.0)},
      {"upload file", UploadSql(5, 2024)},
      {"export of every organisation's month", DrugListAllMOSql(5, 2024)},
      {"comparison, first month", ComparisonSql(5, 2024)},
      {"comparison, lookup per row", ComparisonLookupSql(100007, 12, 1, 2015)},
      {"drug statistics", DrugStatisticsSql(5, 2024, 100007)},
      {"records per organisation", RecordCountSql(5, 2024)},
      {"organisations with records", BuildMOsWithRecordsSQL("2024", 5)},
      {"drug pick-list by name", BuildDrugLookupSQL("асп", ""), true},
      {"drug pick-list by name and maker", BuildDrugLookupSQL("асп", "фарм"), true},
      {"drug pick-list, whole register", BuildDrugLookupSQL("", ""), true},
      {"supplier pick-list", BuildVendorLookupSQL("фарм")},
      {"organisation pick-list", BuildMOLookupSQL("боль")},
      // The record entry's drug box: a number is tried as register number,
      // then as bar code; other text as the start of a trade name.
      {"drug box by register number",
       SelectOneSql(TSQLRZLS::Descriptor(),
                    FormatUTF8("(DrugID BETWEEN ? AND ? OR DrugID BETWEEN ? AND ? OR DrugID BETWEEN ? AND ?)",
                               {BoundInt(10000), BoundInt(10000), BoundInt(100000), BoundInt(100009),
                                BoundInt(1000000), BoundInt(1000099)}))},
      {"drug box by bar code", SelectOneSql(TSQLRZLS::Descriptor(), FormatUTF8("EAN LIKE ?", {BoundText("460%")}))},
      {"drug box by trade name",
       SelectOneSql(TSQLRZLS::Descriptor(), FormatUTF8("TradeNmR LIKE ?", {BoundText("АСП%")}))},
      {"refresh, drug by key", SelectOneSql(TSQLRZLS::Descriptor(), FormatUTF8("DrugID = ?", {BoundText("100007")}))},
      {"refresh, supplier by key",
       SelectOneSql(TSQLRZVendor::Descriptor(), FormatUTF8("VendorID = ?", {BoundText("1007")}))},
      {"refresh, narcotic mark", NarcoticMarkStatement("морфин")},
      {"refresh, every drug out of date", FormatUTF8("update RZLS set Nark = ?, Actual = ?", {BoundBool(false), BoundBool(false)}), true},
      {"refresh, supplier name entity", VendorNameEntityStatement("&LAQUO,")},
      {"option of an organisation",
       SelectOneSql(TSQLOptions::Descriptor(), FormatUTF8("Name = ? and MO = ?", {BoundText("year"), BoundInt(12)}))},
  };
  // The vector is returned whole and rebuilt on each call.
  return cases;
}

// Distinct values per column at a region's size: 300 organisations x 500
// records a month over ten years, a 30,000-drug register of which the
// region buys some 12,000.
struct TableSize {
  // Row count of the table; it becomes the first figure of every stat line written for the table.
  double Rows;
  // Column name -> number of distinct values; only the columns of indexes need an entry.
  std::map<std::string, double> Distinct;
};
// Every table with an index needs an entry here, and every indexed column needs a distinct count,
// or WriteRegionStatistics fails the test. A new index or table therefore has to be sized here
// first.
const std::map<std::string, TableSize> kRegion = {
    {"Recs", {18e6, {{"MO", 300}, {"Year", 10}, {"Month", 12}, {"DrugID", 12000}, {"Created", 6e6}}}},
    {"RZLS",
     {30000,
      {{"DrugID", 30000}, {"EAN", 30000}, {"TradeNmR", 29000}, {"InnR", 1500}, {"DosageR", 400}, {"PackQn", 50},
       {"Nark", 2}, {"MnfNm", 2000}}}},
    {"RZVendor", {5000, {{"VendorID", 5000}, {"VendorINN", 5000}, {"VendorNm", 5000}}}},
    {"Options", {900, {{"Name", 3}}}},
    {"User", {600, {{"LogonName", 600}}}},
    {"MO", {300, {{"Name", 300}}}},
    {"Zakupka", {5, {}}},
    {"Reason", {3, {}}},
};

// Splits on every separator, keeping empty parts. "a,,b" gives "a", "" and "b"; an empty text
// gives one empty part; a trailing separator gives a trailing empty part.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t pos; (pos = text.find(separator, start)) != std::string::npos; start = pos + 1)
    parts.push_back(text.substr(start, pos - start));
  parts.push_back(text.substr(start));
  return parts;
}

// Each test runs twice: once on the database as it is opened, and once with the region's
// statistics written in.
class ServerPlans : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    model_ = CreateDataModel();
    db_ = std::make_unique<TRegisterDatabase>((dir_.Path() / "register.db3").string(), *model_);
    // Statistics are written only after TRegisterDatabase has opened and set up the schema, so
    // they cover the indexes it made.
    if (GetParam()) WriteRegionStatistics();
  }

  // Statistics as ANALYZE would leave them on a region's ten years, derived
  // from each index's columns, so that an index added later is covered too.
  void WriteRegionStatistics() {
    // ANALYZE makes sure sqlite_stat1 exists. The DELETE then leaves only the figures written
    // below.
    Exec("ANALYZE");
    Exec("DELETE FROM sqlite_stat1");
    std::vector<std::vector<std::string>> indexes;
    {
      // One row per index: its table, its name, and its columns joined by commas. Indexes with
      // NULL sql, which SQLite makes itself for keys and UNIQUE constraints, are left out.
      Statement list(db_->Handle(),
                     "SELECT m.tbl_name, m.name, group_concat(i.name, ',') FROM sqlite_master m, "
                     "pragma_index_info(m.name) i WHERE m.type='index' AND m.sql IS NOT NULL GROUP BY m.name");
      // The statement is scoped so that it is finished before the INSERTs and ANALYZE below run on
      // the same handle.
      while (list.Step()) {
        std::vector<std::string> row;
        for (int c = 0; c < 3; ++c) row.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(list.Handle(), c)));
        indexes.push_back(row);
      }
    }
    for (const auto& [table, size] : kRegion) {
      // A row with a NULL index gives the table's row count, which the planner uses for full
      // scans.
      Exec("INSERT INTO sqlite_stat1 VALUES('" + table + "',NULL,'" + std::to_string(std::llround(size.Rows)) + "')");
    }
    // Each stat line is the row count, followed by the average number of rows per distinct prefix
    // of the index's columns.
    for (const auto& index : indexes) {
      const auto table = kRegion.find(index[0]);
      // ASSERT_* only returns from this void method. SetUp carries on, and the test is marked
      // failed.
      ASSERT_NE(table, kRegion.end()) << "no region size for table " << index[0];
      std::string stat = std::to_string(std::llround(table->second.Rows));
      double combinations = 1;
      for (const auto& column : Split(index[2], ',')) {
        const auto distinct = table->second.Distinct.find(column);
        ASSERT_NE(distinct, table->second.Distinct.end()) << "no region size for " << index[0] << "." << column;
        // For example, an index on (Year, Month, MO) of Recs gives 10, 120 and 36000 combinations,
        // so the line is "18000000 1800000 150000 500". The min keeps the number of combinations
        // from exceeding the row count. On RZLS (DrugID, TradeNmR), the line stays at 1 after
        // DrugID.
        combinations = std::min(table->second.Rows, combinations * distinct->second);
        stat += ' ';
        // The max keeps every figure at least 1.
        stat += std::to_string(std::max(1LL, std::llround(table->second.Rows / combinations)));
      }
      Exec("INSERT INTO sqlite_stat1 VALUES('" + index[0] + "','" + index[1] + "','" + stat + "')");
    }
    // Makes the planner read the statistics again.
    Exec("ANALYZE sqlite_schema");
  }

  // Fails the test with SQLite's message if the statement does not return SQLITE_OK.
  void Exec(const std::string& sql) {
    char* error = nullptr;
    ASSERT_EQ(sqlite3_exec(db_->Handle(), sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
  }

  // The plan's lines for the text, its inlined values bound as the server binds them.
  std::vector<std::string> Plan(const std::string& text) {
    // Plans are taken for the extracted text with its values bound, not for the literal text. The
    // two can plan differently.
    const ParameterizedSql parsed = ExtractInlineParameters(text);
    Statement stmt(db_->Handle(), "EXPLAIN QUERY PLAN " + parsed.Sql);
    stmt.BindNumbered(parsed.Parameters);
    std::vector<std::string> lines;
    while (stmt.Step()) lines.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt.Handle(), 3)));
    return lines;
  }

  ScopedTempDir dir_;
  std::unique_ptr<TSQLModel> model_;
  std::unique_ptr<TRegisterDatabase> db_;
};

// Only lines starting "SCAN " count; SEARCH lines are index lookups and pass. For "SCAN ls USING
// COVERING INDEX X", the name taken is "ls". A scan of the history, by alias r or by table name,
// always counts. A scan of the register counts unless the case allows it.
bool IsWholeScanOf(const std::string& line, bool registerAllowed) {
  // "SCAN r", "SCAN ls USING COVERING INDEX ...": every row of the table or index.
  if (line.rfind("SCAN ", 0) != 0) return false;
  const std::string name = Split(line.substr(5), ' ')[0];
  if (SameTextAscii(name, "r") || SameTextAscii(name, "Recs")) return true;
  return !registerAllowed && (SameTextAscii(name, "ls") || SameTextAscii(name, "RZLS"));
}

// Every query is checked against every plan line, so one case can report several scans.
TEST_P(ServerPlans, NoClientQueryReadsTheWholeHistoryOrRegister) {
  for (const auto& query : ClientQueries()) {
    SCOPED_TRACE(std::string(query.Name) + ": " + query.Sql);
    const auto plan = Plan(query.Sql);
    ASSERT_FALSE(plan.empty());
    // The whole plan is joined into text so that each failure shows it in full.
    std::string text;
    for (const auto& line : plan) text += "\n  " + line;
    for (const auto& line : plan) EXPECT_FALSE(IsWholeScanOf(line, query.WholeRegisterAllowed)) << text;
  }
}

TEST_P(ServerPlans, MonthOfEveryOrganisationAndOneDrugUseTheirOwnIndexes) {
  // Runs only for the RegionSize instance.
  if (!GetParam()) GTEST_SKIP() << "without statistics the planner may take either index";
  // Checks for the text anywhere in any plan line. An index name also matches any longer name that
  // contains it.
  auto uses = [this](const std::string& sql, const std::string& index) {
    for (const auto& line : Plan(sql))
      if (line.find(index) != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(uses(RecordCountSql(5, 2024), "IndexRecsYearMonthMO"));
  EXPECT_TRUE(uses(ComparisonLookupSql(100007, 12, 1, 2015), "IndexRecsDrugIDYearMonthMO"));
  // The register and the suppliers are read from their indexes alone.
  const std::string everyOrganisation = DrugListAllMOSql(5, 2024);
  // ls and v are the aliases that DrugListAllMOSql gives the register and the supplier table.
  EXPECT_TRUE(uses(everyOrganisation, "SEARCH ls USING COVERING INDEX"));
  EXPECT_TRUE(uses(everyOrganisation, "SEARCH v USING COVERING INDEX"));
}

// Names the two instances FreshDatabase and RegionSize in test output.
INSTANTIATE_TEST_SUITE_P(Statistics, ServerPlans, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "RegionSize" : "FreshDatabase"; });

}  // namespace

namespace {

// A database of an older server: its own tables, some rows, none of today's
// record indexes, no statistics.
class OlderDatabase : public ::testing::Test {
 protected:
  // The older schema is written with plain sqlite3 and closed before any TRegisterDatabase opens
  // the file.
  void SetUp() override {
    path_ = (dir_.Path() / "register.db3").string();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
    // A recursive CTE inserts 1000 records: MO runs from 0 to 6, DrugID from 0 to 49, and Month
    // from 1 to 12.
    const char* schema =
        "CREATE TABLE Recs(ID INTEGER PRIMARY KEY, MO INTEGER, DrugID INTEGER, Year INTEGER, Month INTEGER);"
        "CREATE INDEX IndexRecsMOYearMonth ON Recs(MO,Year,Month);"
        "CREATE TABLE RZLS(ID INTEGER PRIMARY KEY, DrugID INTEGER, TradeNmR TEXT);"
        "CREATE INDEX IndexRZLSDrugID ON RZLS(DrugID);"
        "CREATE TABLE \"User\"(ID INTEGER PRIMARY KEY, LogonName TEXT COLLATE NOCASE);"
        "CREATE INDEX IndexUserLogonName ON \"User\"(LogonName);"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
        "INSERT INTO Recs(MO,DrugID,Year,Month) SELECT i % 7, i % 50, 2024, i % 12 + 1 FROM n;"
        "INSERT INTO RZLS(DrugID,TradeNmR) VALUES(1,'A'),(2,'B');";
    ASSERT_EQ(sqlite3_exec(db, schema, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    // The users go in separately, from users_, so that a derived fixture can set other rows
    // through its constructor, which runs before SetUp.
    ASSERT_EQ(sqlite3_exec(db, users_.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  }

  // Index name -> unique, and whether each has statistics.
  std::map<std::string, std::pair<bool, bool>> Indexes(TRegisterDatabase& db) {
    std::map<std::string, std::pair<bool, bool>> out;
    Statement list(db.Handle(),
                   "SELECT m.name, l.\"unique\", EXISTS(SELECT 1 FROM sqlite_stat1 s WHERE s.idx=m.name) FROM "
                   "sqlite_master m, pragma_index_list(m.tbl_name) l WHERE m.type='index' AND l.name=m.name");
    while (list.Step())
      out[reinterpret_cast<const char*>(sqlite3_column_text(list.Handle(), 0))] = {
          sqlite3_column_int(list.Handle(), 1) != 0, sqlite3_column_int(list.Handle(), 2) != 0};
    return out;
  }

  ScopedTempDir dir_;
  std::string path_;
  // Two distinct logon names, so a unique index on LogonName can be built.
  std::string users_ = "INSERT INTO \"User\"(LogonName) VALUES('ORG1'),('ORG2');";
};

// Opening the older file must add the new indexes with statistics, drop IndexRZLSDrugID, make
// IndexUserLogonName unique, and keep all 1000 records.
TEST_F(OlderDatabase, GainsTheIndexesAndTheirStatisticsAtStart) {
  const auto model = CreateDataModel();
  TRegisterDatabase db(path_, *model);
  const auto indexes = Indexes(db);
  for (const char* name : {"IndexRecsYearMonthMO", "IndexRecsDrugIDYearMonthMO", "IndexRecsMOCreated",
                           "IndexRecsMOYearMonth", "IndexRZLSDrugIDTradeNmRInnRDosageRPackQnEANNarkMnfNm"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(indexes.count(name));
    EXPECT_TRUE(indexes.at(name).second) << "no statistics";
  }
  EXPECT_FALSE(indexes.count("IndexRZLSDrugID"));
  EXPECT_TRUE(indexes.at("IndexUserLogonName").first);
  Statement count(db.Handle(), "SELECT count(*) FROM Recs");
  ASSERT_TRUE(count.Step());
  EXPECT_EQ(sqlite3_column_int(count.Handle(), 0), 1000);
}

class OlderDatabaseWithTwins : public OlderDatabase {
 protected:
  // Under the column's NOCASE collation, 'ORG1' and 'org1' are equal, so a unique index on
  // LogonName cannot be built.
  OlderDatabaseWithTwins() { users_ = "INSERT INTO \"User\"(LogonName) VALUES('ORG1'),('org1');"; }
};

TEST_F(OlderDatabaseWithTwins, KeepsWorkingUntilTheTwinsAreMended) {
  const auto model = CreateDataModel();
  {
    // The first open must still succeed and leave the index non-unique. The block closes this
    // connection before the file is opened again.
    TRegisterDatabase db(path_, *model);
    EXPECT_FALSE(Indexes(db).at("IndexUserLogonName").first);
    // ID 2 is 'org1': the rows were inserted in that order into an empty table, so they got IDs 1
    // and 2.
    db.Exec("UPDATE \"User\" SET LogonName='ORG2' WHERE ID=2");
  }
  // Once the names differ, reopening makes the index unique.
  TRegisterDatabase db(path_, *model);
  EXPECT_TRUE(Indexes(db).at("IndexUserLogonName").first);
}

}  // namespace

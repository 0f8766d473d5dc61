/*
 * Checks the SQL text builders in two ways: first by exact string comparison, then by running
 * their output on a test server signed in as the administrative account. Values are inlined
 * between :( and ): markers, with string values quoted and inner quotes doubled. Several builders
 * read the global CurrentMO, so the plain fixture saves and restores it around each test. The
 * server fixture adds drugs, vendors, organisations and records through RestClient and compares
 * sorted column values, so the order of rows from the server does not matter.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Connection.h"
#include "HttpClient.h"
#include "ResultTable.h"
#include "Session.h"
#include "SqlBuilders.h"
#include "AdminSessionFixture.h"

namespace {

const std::string kDrugSelect =
    "select DrugID, TradeNmR, InnR, DosageR, PackQn, DrugFmNmRS, Pack, MnfNm, MaxMnfPrice, EAN from RZLS";
const std::string kVendorSelect = "select VendorID, VendorINN, VendorNm, VendorAddress from RZVendor";
const std::string kMOSelect = "select ID, Name, FullName from MO";
// Kept character for character, including the double space before inner and the trailing space,
// since the builders append to it.
const std::string kMOsWithRecords =
    "select distinct MO.ID, MO.Name, MO.FullName from recs r  inner join MO on r.MO = MO.ID ";

struct TextCase {
  std::string built;
  std::string expected;
};

class SqlBuildersTest : public ::testing::Test {
 protected:
  // CurrentMO is global and BuildMOCondition reads it, so each test puts back the caller's value.
  void SetUp() override { saved_ = CurrentMO; }
  void TearDown() override { CurrentMO = saved_; }
  int32_t saved_ = 0;
};

TEST_F(SqlBuildersTest, ConditionPieces) {
  // The table fixes these rules. BuildLikeCondition puts the given prefix before the value and %
  // after it, doubles quotes, and returns empty text for whitespace-only input.
  // BuildActualCondition depends only on whether its argument is blank. BuildPeriodCondition adds
  // AND only when the condition has any length, quotes the year as text, and drops the period only
  // for the exact text Все года. BuildWhereClause leaves whitespace-only input unchanged instead
  // of adding WHERE.
  const std::vector<TextCase> cases = {
      {BuildLikeCondition("abc", "TradeNmR", "%"), "TradeNmR LIKE :('%abc%'):"},
      {BuildLikeCondition("abc", "TradeNmR", ""), "TradeNmR LIKE :('abc%'):"},
      // Untrimmed, not case-folded, wildcards kept, quotes doubled.
      {BuildLikeCondition(" Ab c ", "Name", "%"), "Name LIKE :('% Ab c %'):"},
      {BuildLikeCondition("50%_x", "Name", ""), "Name LIKE :('50%_x%'):"},
      {BuildLikeCondition("O'K", "VendorNm", "%"), "VendorNm LIKE :('%O''K%'):"},
      {BuildLikeCondition("''", "VendorNm", ""), "VendorNm LIKE :('''''%'):"},
      {BuildLikeCondition("Аспирин", "TradeNmR", "%"), "TradeNmR LIKE :('%Аспирин%'):"},
      {BuildLikeCondition("", "Name", "%"), ""},
      {BuildLikeCondition(" \t\r\n", "Name", "%"), ""},
      {BuildActualCondition("x"), " AND Actual = :(1):"},
      {BuildActualCondition(" x "), " AND Actual = :(1):"},
      {BuildActualCondition(""), ""},
      {BuildActualCondition("  "), ""},
      {BuildMOCondition(12), "r.mo = :(12):"},
      {BuildMOCondition(-3), "r.mo = :(-3):"},
      {BuildIDCondition(42), "id = :(42):"},
      {BuildIDCondition(-2147483647 - 1), "id = :(-2147483648):"},
      {BuildPeriodCondition("", "2024", 3), "r.Month = :(3): AND r.Year = :('2024'):"},
      {BuildPeriodCondition("r.mo = :(5):", "2015", 12),
       "r.mo = :(5): AND r.Month = :(12): AND r.Year = :('2015'):"},
      // A length test, no trimming: a blank condition still gets the joint.
      {BuildPeriodCondition(" ", "2024", 1), "  AND r.Month = :(1): AND r.Year = :('2024'):"},
      {BuildPeriodCondition("r.mo = :(5):", "Все года", 3), "r.mo = :(5):"},
      {BuildPeriodCondition("", "Все года", 3), ""},
      {BuildPeriodCondition("", "все года", 3), "r.Month = :(3): AND r.Year = :('все года'):"},
      {BuildWhereClause(""), ""},
      {BuildWhereClause("  "), "  "},
      {BuildWhereClause(" id = 1 "), " WHERE  id = 1 "},
  };
  // Every builder already ran while the table was built; only the comparisons happen here.
  for (const auto& c : cases) EXPECT_EQ(c.built, c.expected);
}

TEST_F(SqlBuildersTest, OrganisationConditionReadsCurrentMOAtTheCall) {
  CurrentMO = 12;
  // A zero argument falls back to CurrentMO as read at the call. Any other value, negative
  // included, is used as given.
  EXPECT_EQ(BuildMOCondition(0), "r.mo = :(12):");
  EXPECT_EQ(BuildCurrentMOCondition(), "r.mo = :(12):");
  EXPECT_EQ(BuildMOCondition(7), "r.mo = :(7):");
  CurrentMO = 0;
  // With CurrentMO 0 the condition still names organisation 0 rather than dropping out.
  EXPECT_EQ(BuildCurrentMOCondition(), "r.mo = :(0):");
}

TEST_F(SqlBuildersTest, ToggleSortDirection) {
  // Each question mark in the template receives the new direction.
  const std::string templ = " ORDER BY TradeNmR ?, InnR ?, DosageR ?";
  // Only a clause ending in a space and upper-case ASC flips to DESC. Lower case, a trailing
  // space, the bare word, DESC and empty text all give ASC.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {" ORDER BY r.id ASC", " ORDER BY TradeNmR DESC, InnR DESC, DosageR DESC"},
      {"", " ORDER BY TradeNmR ASC, InnR ASC, DosageR ASC"},
      {" ORDER BY r.id DESC", " ORDER BY TradeNmR ASC, InnR ASC, DosageR ASC"},
      {" ORDER BY r.id asc", " ORDER BY TradeNmR ASC, InnR ASC, DosageR ASC"},
      {"ASC", " ORDER BY TradeNmR ASC, InnR ASC, DosageR ASC"},
      {" ORDER BY r.id ASC ", " ORDER BY TradeNmR ASC, InnR ASC, DosageR ASC"},
  };
  for (const auto& [current, expected] : cases) EXPECT_EQ(ToggleSortDirection(current, templ), expected) << current;

  std::string clause;
  std::vector<std::string> seen;
  // Feeding each result back in alternates the direction, starting with ASC from an empty clause.
  for (int i = 0; i < 4; ++i) {
    clause = ToggleSortDirection(clause, " ORDER BY r.id ?");
    seen.push_back(clause);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{" ORDER BY r.id ASC", " ORDER BY r.id DESC", " ORDER BY r.id ASC",
                                            " ORDER BY r.id DESC"}));
}

TEST_F(SqlBuildersTest, SelectTexts) {
  // A drug name adds the current-flag condition and a maker adds only its own LIKE, while blank
  // inputs add nothing. Vendor lookups carry the flag and organisation lookups do not, and the
  // all-years text removes the whole WHERE from the records query.
  const std::vector<TextCase> cases = {
      {BuildDrugLookupSQL("", ""), kDrugSelect},
      {BuildDrugLookupSQL("   ", ""), kDrugSelect},
      {BuildDrugLookupSQL("   ", " "), kDrugSelect},
      {BuildDrugLookupSQL("name", ""), kDrugSelect + " WHERE TradeNmR LIKE :('%name%'): AND Actual = :(1):"},
      {BuildDrugLookupSQL("name", "maker"),
       kDrugSelect + " WHERE TradeNmR LIKE :('%name%'): AND Actual = :(1): AND MnfNm LIKE :('%maker%'):"},
      {BuildDrugLookupSQL("", "maker"), kDrugSelect + " WHERE MnfNm LIKE :('%maker%'):"},
      {BuildDrugLookupSQL(" ", "O'Brien"), kDrugSelect + " WHERE MnfNm LIKE :('%O''Brien%'):"},
      {BuildVendorLookupSQL(""), kVendorSelect},
      {BuildVendorLookupSQL(" "), kVendorSelect},
      {BuildVendorLookupSQL("Фарм"), kVendorSelect + " WHERE VendorNm LIKE :('%Фарм%'): AND Actual = :(1):"},
      {BuildMOLookupSQL(""), kMOSelect},
      {BuildMOLookupSQL("\t"), kMOSelect},
      {BuildMOLookupSQL("ГБУЗ"), kMOSelect + " WHERE Name LIKE :('%ГБУЗ%'):"},
      {BuildMOsWithRecordsSQL("2024", 3), kMOsWithRecords + " WHERE r.Month = :(3): AND r.Year = :('2024'):"},
      {BuildMOsWithRecordsSQL("Все года", 3), kMOsWithRecords},
  };
  for (const auto& c : cases) EXPECT_EQ(c.built, c.expected);
}

// The texts run on the real server: typed quotes and wildcards must leave a
// statement it accepts, and the joins and aliases must name real columns.
class SqlBuildersServerTest : public AdminSessionFixture {
 protected:
  void AddDrug(int32_t id, const std::string& name, const std::string& maker, bool actual) {
    TSQLRZLS drug;
    drug.DrugID = id;
    drug.TradeNmR = name;
    drug.MnfNm = maker;
    drug.Actual = actual;
    // A fatal assertion inside a helper returns only from the helper, not from the test.
    ASSERT_NE(RestClient->Add(drug), 0) << RestClient->LastErrorMessage();
  }

  TID AddMO(const std::string& name) {
    TSQLMO mo;
    mo.Name = name;
    mo.FullName = name + " полное";
    const TID id = RestClient->Add(mo);
    // EXPECT is used here because ASSERT only works in functions returning void; a failed add
    // returns the 0 it received.
    EXPECT_NE(id, 0) << RestClient->LastErrorMessage();
    return id;
  }

  void AddRecord(TID mo, int32_t year, int32_t month) {
    TSQLRecs rec;
    rec.MO = static_cast<int32_t>(mo);
    rec.Year = year;
    rec.Month = month;
    ASSERT_NE(RestClient->Add(rec), 0) << RestClient->LastErrorMessage();
  }

  // The values of one column, sorted; "query failed" when no table came back.
  std::vector<std::string> Column(const std::string& sql, const std::string& column) {
    const auto table = RestClient->ExecuteList(sql);
    // A null table means the statement was rejected, and the marker makes that visible in the
    // compared vector.
    if (!table) return {"query failed"};
    std::vector<std::string> values;
    // Rows are read from 1 through RowCount.
    for (int row = 1; row <= table->RowCount(); ++row) values.push_back(table->GetString(row, column));
    // Sorting removes any dependence on the server's row order.
    std::sort(values.begin(), values.end());
    return values;
  }

};

TEST_F(SqlBuildersServerTest, DrugLookupRunsWithQuotesAndWildcards) {
  AddDrug(1, "O'K таблетки", "Завод", true);
  AddDrug(2, "Раствор 50%", "Завод O'Brien", true);
  AddDrug(3, "Таблетки 500 мг", "Фабрика", true);
  AddDrug(4, "Раствор 50% старый", "Завод O'Brien", false);
  using V = std::vector<std::string>;
  // The doubled quote reaches the server as a single quote and matches.
  EXPECT_EQ(Column(BuildDrugLookupSQL("O'K", ""), "TradeNmR"), (V{"O'K таблетки"}));
  // "%" keeps its wildcard meaning, so "50%" also finds "500".
  EXPECT_EQ(Column(BuildDrugLookupSQL("50%", ""), "TradeNmR"), (V{"Раствор 50%", "Таблетки 500 мг"}));
  // Both conditions apply, so the inactive drug with the same maker drops out through the Actual
  // flag.
  EXPECT_EQ(Column(BuildDrugLookupSQL("Раствор", "O'Brien"), "TradeNmR"), (V{"Раствор 50%"}));
  // The manufacturer alone carries no current-flag condition.
  EXPECT_EQ(Column(BuildDrugLookupSQL("", "O'Brien"), "TradeNmR"), (V{"Раствор 50%", "Раствор 50% старый"}));
  // With no filter at all, every drug returns, inactive ones included.
  EXPECT_EQ(Column(BuildDrugLookupSQL("", ""), "DrugID").size(), 4u);
}

TEST_F(SqlBuildersServerTest, PickListsAndOrganisationsWithRecordsRun) {
  {
    TSQLRZVendor vendor;
    vendor.VendorNm = "Фарм O'Neil";
    vendor.Actual = true;
    ASSERT_NE(RestClient->Add(vendor), 0) << RestClient->LastErrorMessage();
  }
  EXPECT_EQ(Column(BuildVendorLookupSQL("O'Neil"), "VendorNm"), (std::vector<std::string>{"Фарм O'Neil"}));

  const TID first = AddMO("Больница");
  const TID second = AddMO("Поликлиника");
  AddMO("Без записей");
  // Б matches anywhere in the name, so Поликлиника is the only organisation left out.
  EXPECT_EQ(Column(BuildMOLookupSQL("Б"), "FullName"),
            (std::vector<std::string>{"Без записей полное", "Больница полное"}));

  AddRecord(first, 2024, 3);
  // Two records for one organisation and period still give one row, because the select is
  // distinct.
  AddRecord(first, 2024, 3);
  AddRecord(second, 2024, 4);
  AddRecord(second, 2023, 3);
  // Only the first organisation has a record in month 3 of 2024; the second's records fall in
  // another month or year.
  EXPECT_EQ(Column(BuildMOsWithRecordsSQL("2024", 3), "Name"), (std::vector<std::string>{"Больница"}));
  // Without a period, each organisation with any record appears once, and the one with no records
  // is excluded by the inner join.
  EXPECT_EQ(Column(BuildMOsWithRecordsSQL("Все года", 3), "Name"),
            (std::vector<std::string>{"Больница", "Поликлиника"}));
}

}  // namespace

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Session.h"
#include "SqlBuilders.h"

namespace {

const std::string kDrugSelect =
    "select DrugID, TradeNmR, InnR, DosageR, PackQn, DrugFmNmRS, Pack, MnfNm, MaxMnfPrice, EAN from RZLS";
const std::string kVendorSelect = "select VendorID, VendorINN, VendorNm, VendorAddress from RZVendor";
const std::string kMOSelect = "select ID, Name, FullName from MO";
const std::string kMOsWithRecords =
    "select distinct MO.ID, MO.Name, MO.FullName from recs r  inner join MO on r.MO = MO.ID ";

struct TextCase {
  std::string built;
  std::string expected;
};

class SqlBuildersTest : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = CurrentMO; }
  void TearDown() override { CurrentMO = saved_; }
  int32_t saved_ = 0;
};

TEST_F(SqlBuildersTest, ConditionPieces) {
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
  for (const auto& c : cases) EXPECT_EQ(c.built, c.expected);
}

TEST_F(SqlBuildersTest, OrganisationConditionReadsCurrentMOAtTheCall) {
  CurrentMO = 12;
  EXPECT_EQ(BuildMOCondition(0), "r.mo = :(12):");
  EXPECT_EQ(BuildCurrentMOCondition(), "r.mo = :(12):");
  EXPECT_EQ(BuildMOCondition(7), "r.mo = :(7):");
  CurrentMO = 0;
  EXPECT_EQ(BuildCurrentMOCondition(), "r.mo = :(0):");
}

TEST_F(SqlBuildersTest, ToggleSortDirection) {
  const std::string templ = " ORDER BY TradeNmR ?, InnR ?, DosageR ?";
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
  for (int i = 0; i < 4; ++i) {
    clause = ToggleSortDirection(clause, " ORDER BY r.id ?");
    seen.push_back(clause);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{" ORDER BY r.id ASC", " ORDER BY r.id DESC", " ORDER BY r.id ASC",
                                            " ORDER BY r.id DESC"}));
}

TEST_F(SqlBuildersTest, SelectTexts) {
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

}  // namespace

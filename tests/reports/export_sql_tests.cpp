// The SQL text each export sends, to the character: the server answers the
// texts the register has always sent, blanks and all.

#include <gtest/gtest.h>

#include "DateTime.h"
#include "Exports.h"
#include "Session.h"

namespace {

// Encodes the date and time parts, failing the test if the encoder rejects them. The value is
// returned either way.
TDateTime At(const DateTimeParts& parts) {
  TDateTime value = 0;
  EXPECT_TRUE(TryEncodeDateTime(parts, value));
  return value;
}

// Compares each builder's SQL text with the expected string character by character; CurrentMO is
// set to 12, so the organisation filters read 12.
TEST(ExportSqlTest, EveryExportSendsItsOwnText) {
  CurrentMO = 12;
  const std::string drugList =
      "select ls.TradeNmR, ls.InnR, ls.DosageR, ls.PackQn, ls.EAN, r.Series, r.MnfPrice, r.PrcPrice, r.TotDrugQn, "
      "v.VendorNm, z.Name, r.RekvType, r.RekvNum, r.RekvDate";
  // The joins shared by the two drug lists and the comparison, reused so the expected texts are
  // built the same way in each case.
  const std::string joins =
      "inner join RZLS ls on r.DrugID = ls.DrugID inner join RZVendor v on r.VendorID = v.VendorID inner join "
      "Zakupka z on r.ZakupkaID = z.ID";
  // The expected texts differ in form on purpose. Some put values inline, such as r.mo = 12,
  // others wrap them in :(…):, and some quote the year as :('2024'):. Double blanks are part of
  // the text.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {UploadSql(3, 2024),
       "select r.DrugID, r.Series, r.TotDrugQn, r.MnfPrice, r.PrcPrice, r.VendorID , ls.Nark FROM Recs r inner join "
       "RZLS ls on r.DrugID = ls.DrugID WHERE r.mo = :(12): AND r.Month = :(3): AND r.Year = :(2024):"},
      {DrugListSql(3, 2024),
       drugList + ", ls.Nark from Recs r " + joins + " where r.mo = 12 AND r.Month = 3 and r.Year = 2024"},
      // The bounds carry the time of day: 31 March 2024 12:30:15 is not the
      // day's first moment.
      {DrugListByCreationSql(At({2024, 3, 1}), At({2024, 3, 31, 12, 30, 15})),
       drugList + " from Recs r " + joins +
           " where r.mo = :(12): AND r.Created BETWEEN :(135836729344): AND :(135840759547):"},
      {DrugListAllMOSql(3, 2024),
       "select mo.FullName as MOName, ls.TradeNmR, ls.InnR, ls.DosageR, ls.PackQn, ls.EAN, r.Series, r.MnfPrice, "
       "r.PrcPrice, r.TotDrugQn, v.VendorNm, z.Name, r.RekvType, r.RekvNum, r.RekvDate, ls.Nark  FROM Recs r inner "
       "join MO on r.MO = MO.ID " + joins + "  WHERE r.Month = :(3): AND r.Year = :('2024'):"},
      {ComparisonSql(11, 2025),
       "select mo.ID as MOID, mo.Name as MOName, r.drugid, r.month, r.year, ls.TradeNmR, ls.InnR, ls.DosageR, "
       "ls.PackQn, ls.EAN, r.Series, r.MnfPrice, r.PrcPrice, r.TotDrugQn, v.VendorNm, z.Name, r.RekvType, "
       "r.RekvNum, r.RekvDate, ls.Nark from Recs r inner join MO on r.MO = MO.ID " + joins +
           "  WHERE r.Month = :(11): AND r.Year = :('2025'):"},
      {ComparisonLookupSql(101, 7, 1, 2024),
       "select Max(r.MnfPrice) as MnfPrice, r.PrcPrice, r.TotDrugQn  FROM Recs r  WHERE drugid = :(101): and mo = "
       ":(7): and month = :(1): and year = :(2024):"},
      {DrugStatisticsSql(3, 2024, 101),
       "select m.Name as MO, ls.TradeNmR, ls.InnR, ls.DosageR, ls.PackQn, ls.MnfNm, r.MnfPrice, r.PrcPrice, "
       "v.VendorNm from Recs r inner join MO m on r.MO = m.ID inner join RZLS ls on r.DrugID = ls.DrugID inner join "
       "RZVendor v on r.VendorID = v.VendorID where r.mo = 12 AND r.DrugID  = 101 AND r.Month = 3 AND r.Year = 2024"},
      {RecordCountSql(12, 2024),
       "select count(r.ID) as cnt, mo.Name as MOName  FROM Recs r inner join MO on r.MO = MO.ID  WHERE r.Month = "
       ":(12): AND r.Year = :('2024'): group by MOName"},
  };
  // EXPECT_EQ does not stop at a mismatch, so every builder is checked and the reset below is
  // still reached.
  for (const auto& [sql, expected] : cases) EXPECT_EQ(sql, expected);
  // CurrentMO is global; setting it back to 0 keeps later tests from inheriting this organisation.
  CurrentMO = 0;
}

}  // namespace

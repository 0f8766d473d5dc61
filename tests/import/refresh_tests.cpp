// The register refresh against the real server: current flags, the quote
// entities of supplier names, the narcotic marking and a failing drug file.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ImportFiles.h"
#include "ImportFixture.h"
#include "ReferenceImport.h"
#include "RegisterRefresh.h"

namespace {

using Table = std::vector<std::vector<std::string>>;
using Values = std::vector<std::string>;

// The fixture adds nothing of its own, so each test uses ImportFixture's data files, server client
// and query helpers as they are.
class RefreshTest : public ImportFixture {};

TEST_F(RefreshTest, MarksExactlyTheListedNamesAndRepairsSupplierNames) {
  // Quote entities here end with a comma instead of a semicolon. The expected names below show
  // that each &laquo, and &raquo, becomes a plain double quote, including the unpaired one in row
  // 2, and that every name is upper-cased.
  WriteUtf8DataFile("vendors.csv", JoinLines({kVendorHeader,
                                          "1;7701;ООО &laquo,Альфа&raquo, и &laquo,Бета&raquo,;адрес",
                                          "2;7702;ЗАО &raquo,Гамма;адрес",
                                          "3;7703;ИП Дельта;адрес"}));
  // The marks expected below show how names are matched: case is ignored, but the spelling must be
  // exact. Drugs 201, 204 and 206 to 210 are marked. The combination, the Cyrillic-Н variant, the
  // salt and ПАРАЦЕТАМОЛ are not.
  WriteUtf8DataFile("ls.csv", JoinLines({
                              kDrugHeader,
                              DrugLine(201, "фентанил"),              // lower case in the file
                              DrugLine(202, "ПАРАЦЕТАМОЛ"),
                              DrugLine(203, "ОКСИКОДОН+НАЛОКСОН"),    // a combination is not marked
                              DrugLine(204, "Кодеин N-окись"),        // Latin N, as listed
                              DrugLine(205, "КОДЕИН Н-ОКИСЬ"),        // Cyrillic Н: another name
                              DrugLine(206, "р-Аминопропиофенон"),    // Cyrillic р
                              DrugLine(207, "BZP"),
                              DrugLine(208, "ДИАЗЕПАМ"),
                              DrugLine(209, "Система"),               // last name of the last list
                              DrugLine(210, "4-МТА"),
                              DrugLine(211, "МОРФИНА ГИДРОХЛОРИД"),   // a salt is not marked
                          }));
  // Captured output must stay empty, so the refresh prints nothing while console progress is
  // switched off.
  testing::internal::CaptureStdout();
  RefreshRegister(*RestClient);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

  EXPECT_EQ(Column("select DrugID from RZLS where Nark = 1 order by DrugID"),
            (Values{"201", "204", "206", "207", "208", "209", "210"}));
  EXPECT_EQ(Rows("select VendorNm, Actual from RZVendor order by VendorID"),
            (Table{{"ООО \"АЛЬФА\" И \"БЕТА\"", "1"}, {"ЗАО \"ГАММА", "1"}, {"ИП ДЕЛЬТА", "1"}}));
  // The refresh's maintenance statements must add up to 140, and none may fail. If the refresh
  // issues a different number of statements, this sum must change with it.
  EXPECT_EQ(MaintenanceReport().Statements, 2 + 2 + 136);
  EXPECT_EQ(MaintenanceReport().FailedStatements, 0);
}

// A later refresh keeps rows that the files no longer hold and only sets their Actual flag to 0.
TEST_F(RefreshTest, RowsNoLongerInTheFilesStayButAreNotCurrent) {
  WriteUtf8DataFile("vendors.csv", JoinLines({kVendorHeader, "1;7701;Альфа;адрес", "2;7702;Бета;адрес",
                                          "3;7703;Гамма;адрес"}));
  WriteUtf8DataFile("ls.csv", JoinLines({kDrugHeader, DrugLine(201, "ФЕНТАНИЛ"), DrugLine(202, "ПАРАЦЕТАМОЛ"),
                                     DrugLine(203, "МОРФИН")}));
  RefreshRegister(*RestClient);
  // Drug 202 is marked by hand and is not listed. Its Nark of 0 after the second refresh shows
  // that marks are recomputed from names on every refresh.
  RestClient->Execute("update RZLS set Nark = 1 where DrugID = 202");

  // Supplier 2 now has no name and supplier 3 is gone; drug 203 is gone (but,
  // being listed, still marked: the marking looks at names, not at currency).
  WriteUtf8DataFile("vendors.csv", JoinLines({kVendorHeader, "1;7701;Альфа;адрес", "2;7702;;адрес"}));
  WriteUtf8DataFile("ls.csv", JoinLines({kDrugHeader, DrugLine(201, "ФЕНТАНИЛ"), DrugLine(202, "ПАРАЦЕТАМОЛ")}));
  RefreshRegister(*RestClient);

  // Supplier 2 is still in the file, but with an empty name. It keeps its old name БЕТА and is not
  // current, just like supplier 3, which is missing.
  EXPECT_EQ(Rows("select VendorID, VendorNm, Actual from RZVendor order by VendorID"),
            (Table{{"1", "АЛЬФА", "1"}, {"2", "БЕТА", "0"}, {"3", "ГАММА", "0"}}));
  EXPECT_EQ(Rows("select DrugID, Actual, Nark from RZLS order by DrugID"),
            (Table{{"201", "1", "1"}, {"202", "1", "0"}, {"203", "0", "1"}}));
}

// The first refresh makes drug 201 current and narcotic.
TEST_F(RefreshTest, FailingDrugFileLeavesNoDrugCurrentOrNarcotic) {
  WriteUtf8DataFile("vendors.csv", JoinLines({kVendorHeader, "1;7701;Альфа;адрес"}));
  WriteUtf8DataFile("ls.csv", JoinLines({kDrugHeader, DrugLine(201, "ФЕНТАНИЛ")}));
  RefreshRegister(*RestClient);

  WriteUtf8DataFile("ls.csv", JoinLines({kDrugHeader, DrugLine(201, "ФЕНТАНИЛ"), DrugLine(202, "МОРФИН", {{20, "x"}})}));
  // The extra argument to DrugLine puts x into field 20, so converting drug 202 throws
  // EConvertError.
  EXPECT_THROW(RefreshRegister(*RestClient), EConvertError);
  EXPECT_EQ(Rows("select VendorNm, Actual from RZVendor"), (Table{{"АЛЬФА", "1"}}));
  // Drug 201 ends with both flags at 0 after the failure, while the suppliers keep theirs. A
  // failure in the drug file therefore does not restore the drug flags.
  EXPECT_EQ(Rows("select DrugID, Actual, Nark from RZLS"), (Table{{"201", "0", "0"}}));
}

TEST_F(RefreshTest, MissingSupplierFileStopsBeforeTheDrugs) {
  WriteUtf8DataFile("ls.csv", JoinLines({kDrugHeader, DrugLine(201, "ФЕНТАНИЛ")}));
  // With no vendors.csv the refresh throws EInOutError before it writes any drug, so RZLS stays
  // empty.
  EXPECT_THROW(RefreshRegister(*RestClient), EInOutError);
  EXPECT_TRUE(Column("select DrugID from RZLS").empty());
}

// ConsoleProgressEnabled is global. It is reset right after the capture, before any expectation
// runs, so later tests start with progress switched off.
TEST(ConsoleProgress, WritesOnlyWhenSwitchedOn) {
  testing::internal::CaptureStdout();
  WriteConsoleProgress("Обновление", false);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

  ConsoleProgressEnabled = true;
  testing::internal::CaptureStdout();
  WriteConsoleProgress("Обновление", false);
  WriteConsoleProgress("", true);
  const std::string out = testing::internal::GetCapturedStdout();
  ConsoleProgressEnabled = false;
  // Both calls are compared as one captured string, so every line ending, carriage returns
  // included, is fixed exactly.
  EXPECT_EQ(out, "Обновление.\r\n\n\r\n");
}

}  // namespace

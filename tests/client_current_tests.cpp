// TSQLRecs::GetCurrent: the record behind a row of the record list, loaded
// through the session's client.

#include <gtest/gtest.h>

#include "Errors.h"
#include "Session.h"
#include "TestServer.h"

class GetCurrentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RestClient = std::make_unique<TSQLHttpClient>(Server.Host(), Server.PortText(), *Model);
    ASSERT_TRUE(RestClient->ServerTimestampSynchronize());
    ASSERT_TRUE(RestClient->SetUser("АДМИН", "BRAXTUL"));
    for (const char* series : {"S1", "S2", "S3"}) {
      TSQLRecs rec;
      rec.Series = series;
      rec.Year = 2024;
      ASSERT_GT(RestClient->Add(rec), 0);
    }
    // The list query names its key column in lower case.
    List = RestClient->ExecuteList("SELECT id, Series FROM Recs ORDER BY id");
    ASSERT_NE(List, nullptr);
    ASSERT_EQ(List->RowCount(), 3);
    // GetCurrent reads its rows through ListTable, so the pointer must name this list until
    // TearDown clears it.
    ListTable = List.get();
  }
  // ListTable is cleared before the fixture's members go, so it never points at a destroyed list.
  void TearDown() override {
    ListTable = nullptr;
    RestClient.reset();
  }

  TestServer Server;
  std::unique_ptr<TSQLModel> Model = CreateDataModel();
  std::unique_ptr<ResultTable> List;
};

TEST_F(GetCurrentTest, LoadsTheRecordOfTheRow) {
  for (int row = 1; row <= 3; ++row) {
    // Data rows are numbered from 1; row 0 holds the field names, which is why the test of rows
    // outside the table includes 0.
    const auto rec = TSQLRecs::GetCurrent(row);
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->ID, std::stoll(List->GetString(row, 0))) << row;
    EXPECT_EQ(rec->Series, List->GetString(row, "Series")) << row;
  }
}

// Row 0 is the names row, 4 is past the three records and -1 is negative; each throws
// EConvertError rather than returning null.
TEST_F(GetCurrentTest, RowsOutsideTheTableFailWithConversionError) {
  EXPECT_THROW(TSQLRecs::GetCurrent(0), EConvertError);
  EXPECT_THROW(TSQLRecs::GetCurrent(4), EConvertError);
  EXPECT_THROW(TSQLRecs::GetCurrent(-1), EConvertError);
}

TEST_F(GetCurrentTest, TableWithoutIDColumnFailsWithConversionError) {
  auto noID = RestClient->ExecuteList("SELECT Series FROM Recs");
  ASSERT_NE(noID, nullptr);
  // A list without an id column leaves GetCurrent no key to load by; the pointer is set back to
  // List before noID goes out of scope.
  ListTable = noID.get();
  EXPECT_THROW(TSQLRecs::GetCurrent(1), EConvertError);
  ListTable = List.get();
}

// The list still holds the deleted record's row, so GetCurrent returns an empty record with ID 0
// rather than null or an exception.
TEST_F(GetCurrentTest, DeletedRecordLoadsAsIDZero) {
  const TID id = std::stoll(List->GetString(2, 0));
  ASSERT_TRUE(RestClient->Delete(TSQLRecs::Descriptor(), id));
  const auto rec = TSQLRecs::GetCurrent(2);
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->ID, 0);
  EXPECT_EQ(rec->Series, "");
}

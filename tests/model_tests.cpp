/*
 * Checks the data model: the order and lookup of its tables, each record's column list, the match
 * between record members and column types, JSON output without the Data column, password hashing
 * and the registration of two interface descriptions. Each test stands alone. The interface test
 * first empties the factory's registry, so its counts cover only what InitializeDataModelModule
 * adds.
 */
#include <gtest/gtest.h>

#include "InterfaceFactory.h"
#include "Model.h"
#include "RestProtocol.h"

namespace {

// Collects the column names in descriptor order, so a whole list can be compared in one EXPECT_EQ.
std::vector<std::string> ColumnNames(const TableDescriptor& table) {
  std::vector<std::string> names;
  for (const auto& c : table.Columns) names.push_back(c.Name);
  return names;
}

}  // namespace

TEST(DataModel, TablesInModelOrderUnderRoot) {
  auto model = CreateDataModel();
  EXPECT_EQ(model->Root(), "root");
  std::vector<std::string> names;
  for (const auto* t : model->Tables()) names.push_back(t->Name);
  // The expected order is the order Tables() returns, not alphabetical.
  EXPECT_EQ(names, (std::vector<std::string>{"User", "AuthGroup", "MO", "Options", "Recs", "RZVendor", "RZLS",
                                             "Zakupka", "Reason"}));
  // The lowercase "rzls" finds the table listed as "RZLS". Find returns the descriptor object
  // itself, compared here by address.
  EXPECT_EQ(model->Find("rzls"), &TSQLRZLS::Descriptor());
  // An unknown name yields nullptr rather than throwing.
  EXPECT_EQ(model->Find("Nope"), nullptr);
}

TEST(DataModel, InheritedColumnsComeFirst) {
  // Recs begins with Modified and Created ahead of its own columns, MO through Month.
  EXPECT_EQ(ColumnNames(TSQLRecs::Descriptor()),
            (std::vector<std::string>{"Modified", "Created", "MO", "DrugID", "Series", "MnfPrice", "PrcPrice",
                                      "TotDrugQn", "VendorID", "ZakupkaID", "RekvType", "RekvNum", "RekvDate",
                                      "Reason", "Year", "Month"}));
  EXPECT_EQ(ColumnNames(TSQLUser::Descriptor()),
            (std::vector<std::string>{"LogonName", "DisplayName", "PasswordHashHexa", "GroupRights", "Data", "MO",
                                      "Role", "MOReadOnly", "DateB", "DateE"}));
}

// Every record's member list must line up with its descriptor, or JSON would
// put values under the wrong column.
TEST(DataModel, FieldsMatchDescriptors) {
  // One default record of each of the nine tables listed by the first test.
  TSQLUser user;
  TSQLAuthGroup group;
  TSQLMO mo;
  TSQLOptions options;
  TSQLRecs recs;
  TSQLRZVendor vendor;
  TSQLRZLS ls;
  TSQLZakupka zakupka;
  TSQLReason reason;
  for (TSQLRecord* r : std::vector<TSQLRecord*>{&user, &group, &mo, &options, &recs, &vendor, &ls, &zakupka, &reason}) {
    auto fields = r->Fields();
    const auto& columns = r->Table().Columns;
    // ASSERT ends the test on a count mismatch, since indexing fields[i] past its end would read
    // out of range.
    ASSERT_EQ(fields.size(), columns.size()) << r->Table().Name;
    for (size_t i = 0; i < columns.size(); ++i) {
      const auto type = columns[i].Type;
      // Fields() yields variants of member pointers, and the held pointer type shows how the
      // column is stored.
      const bool text = std::holds_alternative<std::string*>(fields[i]);
      const bool real = std::holds_alternative<double*>(fields[i]);
      const bool boolean = std::holds_alternative<bool*>(fields[i]);
      // Text and Blob must both be held as std::string*, and Float and DateTime as double*. Any
      // other column type must be held as none of the three pointer kinds checked here.
      const bool expectText = type == ColumnType::Text || type == ColumnType::Blob;
      const bool expectReal = type == ColumnType::Float || type == ColumnType::DateTime;
      EXPECT_EQ(text, expectText) << r->Table().Name << "." << columns[i].Name;
      EXPECT_EQ(real, expectReal) << r->Table().Name << "." << columns[i].Name;
      EXPECT_EQ(boolean, type == ColumnType::Boolean) << r->Table().Name << "." << columns[i].Name;
    }
  }
}

TEST(DataModel, BlobNeverTravelsInJson) {
  TSQLUser user;
  user.Data = "secret bytes";
  user.LogonName = "X";
  // Only the object form takes a second argument; the test passes false.
  auto json = nlohmann::json::parse(RecordJsonObject(user, false));
  EXPECT_FALSE(json.contains("Data"));
  EXPECT_EQ(json["LogonName"], "X");
  // The array form also drops the blob, giving one element per column but Data: User's 10 columns
  // give 9 elements.
  EXPECT_EQ(nlohmann::json::parse(RecordJsonArray(user)).size(), TSQLUser::Descriptor().Columns.size() - 1);
}

TEST(DataModel, PasswordHashIsSaltedSha256) {
  TSQLUser user;
  user.SetPasswordPlain("synopse");
  // The expected value is 64 lowercase hex characters, which is 32 bytes, the size of a SHA-256
  // digest.
  EXPECT_EQ(user.PasswordHashHexa, "67a66e2372535079eddf0a9fffc7cba8149fc321d22163292d3ce900d287f8e4");
}

TEST(InterfaceRegistry, LongWorkInterfacesInOrder) {
  // Empties the registry so that registrations left by earlier tests cannot change the counts
  // below.
  TInterfaceFactory::ClearForTest();
  InitializeDataModelModule();
  // A second call must add nothing, so the count stays 2.
  InitializeDataModelModule();
  const auto& registered = TInterfaceFactory::Registered();
  ASSERT_EQ(registered.size(), 2u);
  EXPECT_EQ(registered[0].Name, "ILongWorkService");
  EXPECT_EQ(registered[1].Name, "ILongWorkCallback");
  // An interface can also be fetched by its GUID string, as well as by name.
  const auto* service = TInterfaceFactory::Get("{6FD91CDA-8EAA-438B-A59C-5A7F46C02CC7}");
  ASSERT_NE(service, nullptr);
  ASSERT_EQ(service->Operations.size(), 2u);
  EXPECT_EQ(service->Operations[0].Name, "StartWork");
  EXPECT_EQ(service->Operations[1].Name, "TotalWorkCount");
  // The pointer is used without a null check, so this test fails hard if the callback interface is
  // missing.
  EXPECT_EQ(TInterfaceFactory::Get("ILongWorkCallback")->Operations[1].Name, "WorkFailed");
}

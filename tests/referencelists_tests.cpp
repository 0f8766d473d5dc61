// Reference lists and organisation names against the real register server.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Connection.h"
#include "ReferenceLists.h"
#include "Session.h"
#include "AdminSessionFixture.h"

namespace {

using Strings = std::vector<std::string>;

// " WHERE " is put in front of the condition unless it begins with a clause word such as ORDER BY,
// LIMIT, GROUP BY or INNER JOIN, whatever its case. A leading space defeats the check, and
// "Limited" is not taken for LIMIT.
TEST(SQLFromSelectWhereTest, ConditionsAndClauseWords) {
  const auto& zakupka = TSQLZakupka::Descriptor();
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "SELECT Name FROM Zakupka"},
      {"ID > 2", "SELECT Name FROM Zakupka WHERE ID > 2"},
      {"ORDER BY Name", "SELECT Name FROM Zakupka ORDER BY Name"},
      {"order by Name", "SELECT Name FROM Zakupka order by Name"},
      {"LIMIT 2", "SELECT Name FROM Zakupka LIMIT 2"},
      {"GROUP BY Name", "SELECT Name FROM Zakupka GROUP BY Name"},
      {"INNER JOIN MO ON 1", "SELECT Name FROM Zakupka INNER JOIN MO ON 1"},
      {"Limited = 1", "SELECT Name FROM Zakupka WHERE Limited = 1"},
      {" ORDER BY Name", "SELECT Name FROM Zakupka WHERE  ORDER BY Name"},
  };
  for (const auto& [where, expected] : cases) EXPECT_EQ(SQLFromSelectWhere(zakupka, "Name", where), expected);
}

class ReferenceListsTest : public AdminSessionFixture {
 protected:
  // Adds one row per name through the admin client and fails the test as soon as an add returns ID
  // 0.
  void AddZakupka(const std::vector<std::string>& names) {
    for (const auto& name : names) {
      TSQLZakupka row;
      row.Name = name;
      ASSERT_NE(RestClient->Add(row), 0) << RestClient->LastErrorMessage();
    }
  }

  // Every MO gets the same name, address, region and dates and differs only by login, so a test
  // can see which fields UpdateMONames changed.
  TID AddMO(const std::string& login) {
    TSQLMO mo;
    mo.Name = "Старое";
    mo.FullName = "Старое полное";
    mo.Address = "ул. Ленина, 1";
    mo.Region = "Район";
    mo.Login = login;
    mo.DateB = 42000;
    mo.DateE = 46000.5;
    const TID id = RestClient->Add(mo);
    EXPECT_NE(id, 0) << RestClient->LastErrorMessage();
    return id;
  }

  TSQLMO LoadMO(TID id) {
    TSQLMO mo;
    EXPECT_TRUE(RestClient->Retrieve(id, mo)) << RestClient->LastErrorMessage();
    return mo;
  }

};

TEST_F(ReferenceListsTest, EmptyNamesAreSkippedSoLaterPositionsShift) {
  // Without distinct, only truly empty names are dropped; the repeated "Аукцион" is kept.
  AddZakupka({"Аукцион", "", "Запрос котировок", "  ", "Аукцион"});
  Strings list;
  FillStringsFromTable(std::make_unique<TSQLZakupka>(), list, "Name", false, "");
  // The third row takes position 2: a blank name is not empty and stays.
  EXPECT_EQ(list, (Strings{"Аукцион", "Запрос котировок", "  ", "Аукцион"}));
}

TEST_F(ReferenceListsTest, DistinctValuesAreTrimmedAndUnique) {
  // With distinct, names are trimmed before duplicates are removed, so " Аукцион " merges with
  // "Аукцион", and names made only of spaces drop out.
  AddZakupka({" Аукцион ", "Аукцион", "", "  ", "Конкурс"});
  Strings list;
  FillStringsFromTable(std::make_unique<TSQLZakupka>(), list, "Name", true, "");
  EXPECT_EQ(list, (Strings{"Аукцион", "Конкурс"}));
}

TEST_F(ReferenceListsTest, ConditionSelectsAndOrdersRows) {
  AddZakupka({"Б", "А", "В"});
  Strings list;
  FillStringsFromTable(std::make_unique<TSQLZakupka>(), list, "Name", false, "ID > 1");
  EXPECT_EQ(list, (Strings{"А", "В"}));
  // A condition that starts with ORDER BY is appended as is, giving all three names in reverse
  // order.
  FillStringsFromTable(std::make_unique<TSQLZakupka>(), list, "Name", false, "ORDER BY Name DESC");
  EXPECT_EQ(list, (Strings{"В", "Б", "А"}));
}

TEST_F(ReferenceListsTest, ASecondFillReplacesTheItems) {
  AddZakupka({"Аукцион", "Конкурс"});
  {
    TSQLReason reason;
    reason.Name = "Рост цен производителя";
    ASSERT_NE(RestClient->Add(reason), 0) << RestClient->LastErrorMessage();
  }
  // Each fill first clears the list and then lists the table that is passed in.
  Strings list = {"старый пункт"};
  FillStringsFromTable(std::make_unique<TSQLZakupka>(), list, "Name", false, "");
  EXPECT_EQ(list, (Strings{"Аукцион", "Конкурс"}));
  FillStringsFromTable(std::make_unique<TSQLReason>(), list, "Name", false, "");
  EXPECT_EQ(list, (Strings{"Рост цен производителя"}));
}

TEST_F(ReferenceListsTest, AFailedQueryLeavesTheListEmpty) {
  AddZakupka({"Аукцион"});
  Strings list = {"старый пункт"};
  // Both a failing query and a missing client leave the list empty rather than keeping the old
  // item.
  FillStringsFromTable(std::make_unique<TSQLZakupka>(), list, "Name", false, "no such column = 1");
  EXPECT_TRUE(list.empty());

  list = {"старый пункт"};
  RestClient.reset();
  FillStringsFromTable(std::make_unique<TSQLZakupka>(), list, "Name", false, "");
  EXPECT_TRUE(list.empty());
}

TEST_F(ReferenceListsTest, UpdateMONamesKeepsAddressAndRegionWhenNotGiven) {
  const TID other = AddMO("5678");
  const TID id = AddMO("1234");
  // Empty address and region leave the stored values, and the MO with the other login is
  // untouched.
  UpdateMONames("1234", "Новое", "Новое полное", "", "");
  const TSQLMO mo = LoadMO(id);
  EXPECT_EQ(mo.Name, "Новое");
  EXPECT_EQ(mo.FullName, "Новое полное");
  EXPECT_EQ(mo.Address, "ул. Ленина, 1");
  EXPECT_EQ(mo.Region, "Район");
  EXPECT_EQ(mo.Login, "1234");
  EXPECT_EQ(mo.DateB, 42000);
  EXPECT_EQ(mo.DateE, 46000.5);
  EXPECT_EQ(LoadMO(other).Name, "Старое");

  UpdateMONames("1234", "Новое", "Новое полное", "пр. Мира, 2", "Округ");
  const TSQLMO changed = LoadMO(id);
  EXPECT_EQ(changed.Address, "пр. Мира, 2");
  EXPECT_EQ(changed.Region, "Округ");
}

TEST_F(ReferenceListsTest, UpdateMONamesSendsNoWriteForAnUnknownCode) {
  const TID id = AddMO("1234");
  const int64_t before = RestClient->RequestCount();
  // A login with an apostrophe that matches no MO costs exactly one request, so the record keeps
  // its old name and address.
  UpdateMONames("O'Unknown", "Новое", "Новое полное", "адрес", "регион");
  // Only the lookup went out.
  EXPECT_EQ(RestClient->RequestCount() - before, 1);
  const TSQLMO mo = LoadMO(id);
  EXPECT_EQ(mo.Name, "Старое");
  EXPECT_EQ(mo.Address, "ул. Ленина, 1");
}

}  // namespace

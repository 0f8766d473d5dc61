// A long list answer or a record asked again is served from the last read
// only while no write came in between: every kind of write is seen by the
// next list and the next key lookup.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "RawRestClient.h"
#include "TestServer.h"

namespace {

// The names a list of Reason holds, in ID order.
std::vector<std::string> Names(const RawAnswer& answer) {
  std::vector<std::string> names;
  const auto list = nlohmann::json::parse(answer.Body);
  for (size_t i = 1; i < list["values"].size(); ++i) names.push_back(list["values"][i].get<std::string>());
  return names;
}

TEST(ServerListReuse, EveryWriteIsSeenByTheNextLongListAndKeyLookup) {
  TestServer server;
  RawRestClient admin(server.BaseUrl());
  ASSERT_EQ(admin.Login("АДМИН", "BRAXTUL"), 200);
  // A list far longer than what is worth keeping (a few hundred KiB).
  nlohmann::json commands = nlohmann::json::array({"automaticTransactionPerRow", 1000});
  for (int i = 0; i < 3000; ++i) {
    commands.push_back("SIMPLE");
    commands.push_back({std::string(100, 'a') + std::to_string(i)});
  }
  ASSERT_EQ(admin.Signed("PUT", "root/Reason/Batch", nlohmann::json{{"Reason", commands}}.dump()).Status, 200);
  const std::string sql = "SELECT Name FROM Reason ORDER BY ID";
  const RawAnswer first = admin.Signed("GET", "root", sql);
  ASSERT_EQ(first.Status, 200);
  ASSERT_GT(first.Body.size(), 300000u);
  EXPECT_EQ(admin.Signed("GET", "root", sql).Body, first.Body) << "asked again, answered alike";

  struct Write {
    const char* Name;
    std::string Method, Url, Body;
    std::string Last;  // the last name of the list afterwards
    const char* Row;   // the name of record 3001 afterwards; none: it is gone
  } writes[] = {
      {"insert", "POST", "root/Reason", R"({"Name":"inserted"})", "inserted", "inserted"},
      {"update", "PUT", "root/Reason/3001", R"({"Name":"updated"})", "updated", "updated"},
      {"one-field update", "PUT", "root/Reason?setname=Name&set=field&wherename=ID&where=3001", "", "field", "field"},
      {"batch in one transaction", "PUT", "root/Reason/Batch", R"({"Reason":["PUT",{"RowID":3001,"Name":"b1"}]})",
       "b1", "b1"},
      {"batch in transactions", "PUT", "root/Reason/Batch",
       R"({"Reason":["automaticTransactionPerRow",1,"PUT",{"RowID":3001,"Name":"b2"},"PUT",{"RowID":3001,"Name":"b3"}]})",
       "b3", "b3"},
      {"statement", "POST", "root", "UPDATE Reason SET Name='statement' WHERE ID=3001", "statement", "statement"},
      {"delete", "DELETE", "root/Reason/3001", "", std::string(100, 'a') + "2999", nullptr},
  };
  for (const auto& w : writes) {
    SCOPED_TRACE(w.Name);
    // Read twice before the write, so that the second is one kept.
    for (int i = 0; i < 2; ++i) admin.Signed("GET", "root/Reason/3001");
    const RawAnswer done = admin.Signed(w.Method, w.Url, w.Body);
    ASSERT_LT(done.Status, 300) << done.Body;
    const auto names = Names(admin.Signed("GET", "root", sql));
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.back(), w.Last);
    const RawAnswer row = admin.Signed("GET", "root/Reason/3001");
    if (!w.Row) {
      EXPECT_EQ(row.Status, 404) << row.Body;
      continue;
    }
    ASSERT_EQ(row.Status, 200) << row.Body;
    EXPECT_EQ(nlohmann::json::parse(row.Body)["Name"], std::string(w.Row));
  }
  // Answers are kept per caller level: a caller without a session is not
  // given what was read for the administrative account.
  ASSERT_EQ(admin.Signed("GET", "root", sql).Status, 200);
  RawRestClient anonymous(server.BaseUrl());
  EXPECT_EQ(anonymous.Request("GET", "root", sql).Status, 403);
}

}  // namespace

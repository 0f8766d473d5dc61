// Data requests of the register server: list layouts, inline parameters,
// single-record reads and writes, blob deletes and batches in transactions.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "OutsideTheServer.h"
#include "RawRestClient.h"
#include "TestServer.h"

namespace {

class ServerData : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(Client.Login("АДМИН", "BRAXTUL"), 200); }
  RawAnswer List(const std::string& sql) { return Client.Signed("GET", "root", sql); }
  std::string Count(const std::string& table) {
    const auto j = nlohmann::json::parse(List("SELECT COUNT(*) FROM " + table).Body);
    // The list answer puts the column name at values[0] and the single count cell at values[1];
    // dump() turns the count into text such as "0". The argument is pasted after FROM, so a caller
    // may add a WHERE clause, as "Zakupka WHERE ID<>1000".
    return j["values"][1].dump();
  }

  TestServer Server;
  // Built after Server, since members start in declaration order and the client needs the server's
  // base URL.
  RawRestClient Client{Server.BaseUrl()};
};

TEST_F(ServerData, ListLayoutIsTheExactCompactForm) {
  ASSERT_EQ(Client.Signed("POST", "root/RZLS",
                          R"({"DrugID":7,"TradeNmR":"Он сказал \"да\"\\","MaxMnfPrice":12.5,"Actual":true,"Nark":false,"EAN":null})")
                .Status,
            201);
  // Booleans sent as true and false come back as 1 and 0, and JSON null stays null.
  const RawAnswer rows = List("SELECT ID,DrugID,TradeNmR,MaxMnfPrice,Actual,Nark,EAN FROM RZLS");
  EXPECT_EQ(rows.Status, 200);
  // Column names come first, then every cell row after row in one flat array, with no blanks and a
  // closing newline.
  EXPECT_EQ(rows.Body,
            "{\"fieldCount\":7,\"values\":[\"ID\",\"DrugID\",\"TradeNmR\",\"MaxMnfPrice\",\"Actual\",\"Nark\",\"EAN\","
            "1,7,\"Он сказал \\\"да\\\"\\\\\",12.5,1,0,null],\"rowCount\":1}\n");
  const RawAnswer empty = List("SELECT ID,Name FROM Reason");
  EXPECT_EQ(empty.Status, 200);
  EXPECT_EQ(empty.Body, "{\"fieldCount\":2,\"values\":[\"ID\",\"Name\"],\"rowCount\":0}\n");
  // Trailing semicolons, blanks and comments are no second statement.
  EXPECT_EQ(List("SELECT ID FROM Reason; \n -- done\n").Status, 200);
  const RawAnswer two = List("SELECT ID FROM Reason; SELECT ID FROM MO");
  EXPECT_EQ(two.Status, 400);
  EXPECT_NE(two.Body.find("one statement"), std::string::npos);
}

TEST_F(ServerData, InlineParametersAreBound) {
  ASSERT_EQ(Client.Signed("POST", "root/MO", R"({"Name":"O'Hara","Login":"say \"hi\"","Region":"12"})").Status, 201);
  // This row's Login is the marker text itself, for the case where a marker inside a SQL literal
  // must stay text.
  ASSERT_EQ(Client.Signed("POST", "root/MO", R"({"Name":"Plain","Login":":(1):","Region":"x"})").Status, 201);
  struct Case {
    const char* Name;
    std::string Sql;
    std::string Ids;  // the "values" tail: IDs of the matching rows
  } cases[] = {
      {"single-quoted text with a doubled quote", "SELECT ID FROM MO WHERE Name=:('O''Hara'):", ",1"},
      {"double-quoted text with doubled quotes", "SELECT ID FROM MO WHERE Login=:(\"say \"\"hi\"\"\"):", ",1"},
      {"blanks inside the marker", "SELECT ID FROM MO WHERE Name=:(  'Plain'  ):", ",2"},
      {"integer", "SELECT ID FROM MO WHERE ID=:(2):", ",2"},
      {"negative integer", "SELECT ID FROM MO WHERE ID>:(-1): ORDER BY ID", ",1,2"},
      {"float", "SELECT ID FROM MO WHERE ID<:(1.5):", ",1"},
      {"exponent", "SELECT ID FROM MO WHERE ID<:(15E-1):", ",1"},
      {"null", "SELECT ID FROM MO WHERE :(null): IS NULL AND ID=1", ",1"},
      {"marker inside a SQL literal stays text", "SELECT ID FROM MO WHERE Login=':(1):'", ",2"},
      {"quote injection stays inside the value", "SELECT ID FROM MO WHERE Name=:('x'' OR 1=1 --'):", ""},
      {"LIKE prefix", "SELECT ID FROM MO WHERE Name LIKE :('O''%'):", ",1"},
  };
  // Each case runs against the two rows above, ID 1 "O'Hara" and ID 2 "Plain".
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const RawAnswer a = List(c.Sql);
    ASSERT_EQ(a.Status, 200) << a.Body;
    const auto j = nlohmann::json::parse(a.Body);
    std::string ids;
    // Skips the header name and joins the IDs, so rows 1 and 2 give ",1,2" and no match gives "".
    for (size_t i = 1; i < j["values"].size(); ++i) {
      ids += ',';
      ids += j["values"][i].dump();
    }
    EXPECT_EQ(ids, c.Ids);
  }
  // A malformed marker leaves the SQL as it was sent, which SQLite then refuses.
  EXPECT_EQ(List("SELECT ID FROM MO WHERE Name=:('unterminated):").Status, 400);
}

// List statements stay prepared between requests: values of one request
// never carry over into the next run of the same text.
TEST_F(ServerData, KeptStatementsTakeEachRequestsValues) {
  // The order matters: the run with no bound value must answer null, not the 'five' of the run
  // before it.
  const struct {
    const char* Sql;
    const char* Values;
  } runs[] = {
      {"SELECT :(5): AS v", "[\"v\",5]"},
      {"SELECT :('five'): AS v", "[\"v\",\"five\"]"},
      // The same parameterised text, sent with no value for its parameter.
      {"SELECT ?1 AS v", "[\"v\",null]"},
      {"SELECT :(6): AS v", "[\"v\",6]"},
  };
  for (const auto& run : runs) {
    const RawAnswer a = List(run.Sql);
    ASSERT_EQ(a.Status, 200) << run.Sql << ": " << a.Body;
    EXPECT_EQ(nlohmann::json::parse(a.Body)["values"].dump(), run.Values) << run.Sql;
  }
  // A statement whose table went away fails, and works again once it is back.
  EXPECT_EQ(List("SELECT Name FROM Reason").Status, 200);
  // Renaming the table behind the server's back makes the kept statement fail; renaming it back
  // must let the next run prepare it again.
  ExecOutsideTheServer(Server.DbPath(), "ALTER TABLE Reason RENAME TO Gone");
  EXPECT_EQ(List("SELECT Name FROM Reason").Status, 400);
  ExecOutsideTheServer(Server.DbPath(), "ALTER TABLE Gone RENAME TO Reason");
  // Adds a row so the repeated list has a value to show.
  ASSERT_EQ(Client.Signed("POST", "root/Reason", R"({"Name":"back"})").Status, 201);
  EXPECT_EQ(nlohmann::json::parse(List("SELECT Name FROM Reason").Body)["values"].dump(), "[\"Name\",\"back\"]");
}

TEST_F(ServerData, SingleRecordReadAndWrites) {
  const RawAnswer added = Client.Signed(
      "POST", "root/Recs",
      R"({"Modified":135847257999,"Created":135847257999,"MO":3,"DrugID":7,"Series":"S1","MnfPrice":10.25,)"
      R"("RekvDate":"2024-05-17","Year":2024,"Month":5})");
  ASSERT_EQ(added.Status, 201);
  // Location holds the table and the new ID, with no root prefix, and the body of a created answer
  // is empty.
  EXPECT_EQ(added.Location, "Recs/1");
  EXPECT_EQ(added.Body, "");
  const RawAnswer read = Client.Signed("GET", "root/Recs/1");
  ASSERT_EQ(read.Status, 200);
  // The raw text is checked because the parsed object no longer keeps the order of the keys.
  EXPECT_EQ(read.Body.substr(0, 7), "{\"ID\":1");
  const auto j = nlohmann::json::parse(read.Body);
  EXPECT_EQ(j["Series"], "S1");
  EXPECT_EQ(j["MnfPrice"], 10.25);
  EXPECT_EQ(j["RekvDate"], "2024-05-17");
  EXPECT_EQ(j["Created"], 135847257999);
  EXPECT_EQ(j.size(), 17u);  // ID and the sixteen columns in declaration order
  EXPECT_EQ(j.begin().key(), "Created") << "nlohmann sorts keys; the order is checked on the text above";

  // A RowID in the body chooses the new ID, here 77; a second insert with ID 77 collides and is
  // refused.
  const RawAnswer forced = Client.Signed("POST", "root/Recs", R"({"RowID":77,"MO":3})");
  EXPECT_EQ(forced.Status, 201);
  EXPECT_EQ(forced.Location, "Recs/77");
  EXPECT_EQ(Client.Signed("POST", "root/Recs", R"({"ID":77,"MO":3})").Status, 400) << "the ID is taken";

  EXPECT_EQ(Client.Signed("PUT", "root/Recs/1", R"({"Series":"S2","Month":6})").Status, 200);
  EXPECT_EQ(nlohmann::json::parse(Client.Signed("GET", "root/Recs/1").Body)["Series"], "S2");
  // Changing a record's ID through PUT is refused with 400.
  EXPECT_EQ(Client.Signed("PUT", "root/Recs/1", R"({"ID":2,"Series":"S3"})").Status, 400);

  // Booleans are accepted as true/false and come back as 0/1.
  ASSERT_EQ(Client.Signed("POST", "root/RZVendor", R"({"VendorID":4,"Actual":true})").Status, 201);
  EXPECT_NE(Client.Signed("GET", "root/RZVendor/1").Body.find("\"Actual\":1"), std::string::npos);
  EXPECT_EQ(Client.Signed("PUT", "root/RZVendor/1", R"({"Actual":false})").Status, 200);
  EXPECT_NE(Client.Signed("GET", "root/RZVendor/1").Body.find("\"Actual\":0"), std::string::npos);

  // The blob delete answers 200 and deletes nothing; the delete itself removes the row.
  EXPECT_EQ(Client.Signed("DELETE", "root/Recs/1/blob").Status, 200);
  EXPECT_EQ(Client.Signed("GET", "root/Recs/1").Status, 200);
  EXPECT_EQ(Client.Signed("DELETE", "root/Recs/1").Status, 200);
  EXPECT_EQ(Client.Signed("GET", "root/Recs/1").Status, 404);
}

TEST_F(ServerData, BatchResults) {
  const RawAnswer adds = Client.Signed(
      "PUT", "root/Reason/Batch",
      R"({"Reason":["automaticTransactionPerRow",1000,"options",0,"SIMPLE",["a"],"POST",{"Name":"b"},"POST",{"RowID":9,"Name":"c"}]})");
  EXPECT_EQ(adds.Status, 200);
  // Each insert answers with its new ID in order: SIMPLE "a" gets 1, "b" gets 2, and the forced
  // RowID gives 9.
  EXPECT_EQ(adds.Body, "[1,2,9]");
  const RawAnswer updates =
      Client.Signed("PUT", "root/Reason/Batch", R"({"Reason":["PUT",{"RowID":1,"Name":"A"},"DELETE",2]})");
  EXPECT_EQ(updates.Status, 200);
  // Updates and deletes answer with one "OK" for the whole batch.
  EXPECT_EQ(updates.Body, "[\"OK\"]");
  const RawAnswer any = Client.Signed(
      "POST", "root/Batch",
      R"(["automaticTransactionPerRow",10,"SIMPLE@Zakupka",["z"],"PUT@Reason",{"RowID":9,"Name":"C"},"DELETE@Reason",1])");
  EXPECT_EQ(any.Status, 200);
  // root/Batch names a table with each command after "@"; the insert into Zakupka answers its ID 1
  // and the PUT and DELETE each answer 200. Afterwards Reason keeps only row 9, now "C": row 2
  // went in the last batch and row 1 in this one.
  EXPECT_EQ(any.Body, "[1,200,200]");
  EXPECT_EQ(List("SELECT ID,Name FROM Reason").Body,
            "{\"fieldCount\":2,\"values\":[\"ID\",\"Name\",9,\"C\"],\"rowCount\":1}\n");
  // SIMPLE gives every simple column in declaration order.
  const RawAnswer simple = Client.Signed(
      "PUT", "root/RZVendor/Batch", R"({"RZVendor":["SIMPLE",[12,"7700000000","Поставщик","Адрес",true]]})");
  EXPECT_EQ(simple.Status, 200);
  EXPECT_EQ(List("SELECT VendorID,VendorINN,VendorNm,VendorAddress,Actual FROM RZVendor").Body,
            "{\"fieldCount\":5,\"values\":[\"VendorID\",\"VendorINN\",\"VendorNm\",\"VendorAddress\",\"Actual\","
            "12,\"7700000000\",\"Поставщик\",\"Адрес\",1],\"rowCount\":1}\n");
}

TEST_F(ServerData, MalformedBatchWritesNothing) {
  struct Case {
    const char* Name;
    std::string Url, Body;
  } cases[] = {
      {"not JSON", "root/Reason/Batch", "{\"Reason\":[\"POST\""},
      {"other table's key", "root/Reason/Batch", R"({"MO":["POST",{"Name":"x"}]})"},
      {"unknown command", "root/Reason/Batch", R"({"Reason":["POST",{"Name":"x"},"MERGE",{"Name":"y"}]})"},
      {"unknown column in a late row", "root/Reason/Batch", R"({"Reason":["POST",{"Name":"x"},"POST",{"Nom":"y"}]})"},
      {"SIMPLE with too many values", "root/Reason/Batch", R"({"Reason":["POST",{"Name":"x"},"SIMPLE",["y","z"]]})"},
      {"PUT without RowID", "root/Reason/Batch", R"({"Reason":["POST",{"Name":"x"},"PUT",{"Name":"y"}]})"},
      {"command without a table", "root/Batch", R"(["POST",{"Name":"x"}])"},
      {"unknown table", "root/Batch", R"(["POST@Nothing",{"Name":"x"}])"},
      {"missing operand", "root/Reason/Batch", R"({"Reason":["POST",{"Name":"x"},"DELETE"]})"},
      {"nested object", "root/Reason/Batch", R"({"Reason":["POST",{"Name":"x"},"POST",{"Name":{"a":1}}]})"},
      {"array as a column value", "root/Reason/Batch", R"({"Reason":["POST",{"Name":"x"},"POST",{"Name":[1]}]})"},
      {"nested array in SIMPLE", "root/Reason/Batch", R"({"Reason":["POST",{"Name":"x"},"SIMPLE",[["y"]]]})"},
      {"transaction size without its count", "root/Reason/Batch", R"({"Reason":["automaticTransactionPerRow"]})"},
      {"negative transaction size", "root/Reason/Batch", R"({"Reason":["automaticTransactionPerRow",-1]})"},
      {"DELETE of a text", "root/Reason/Batch", R"({"Reason":["POST",{"Name":"x"},"DELETE","1"]})"},
      {"commands not in an array", "root/Reason/Batch", R"({"Reason":"POST"})"},
      {"a second key", "root/Reason/Batch", R"({"Reason":["POST",{"Name":"x"}],"MO":[]})"},
      {"an object for root/Batch", "root/Batch", R"({"Reason":["POST",{"Name":"x"}]})"},
      {"a bare text", "root/Batch", R"("POST")"},
      {"trailing text", "root/Batch", R"(["POST@Reason",{"Name":"x"}] x)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const RawAnswer a = Client.Signed("PUT", c.Url, c.Body);
    EXPECT_EQ(a.Status, 400) << a.Body;
    // Checked after every case, so even a batch whose first command is valid must leave no row
    // behind once a later part is refused.
    EXPECT_EQ(Count("Reason"), "0");
  }
}

// Rows go in transactions of N rows; a failing row rolls back its own
// transaction and keeps the committed ones.
TEST_F(ServerData, FailingBatchRowKeepsEarlierTransactionsOnly) {
  // Worked cases over six rows: with 2 per transaction and row 5 failing, rows 1-4 are committed
  // and 5-6 rolled back, so 4 are kept; with 3 per transaction and row 6 failing, 1-3 stay. With
  // no size (0) or a size of 10, all six share one transaction, so nothing is kept.
  struct Case {
    int PerTransaction;
    int FailingRow;  // 1-based position of the row that fails
    int Kept;
  } cases[] = {
      {2, 5, 4}, {2, 3, 2}, {2, 1, 0}, {3, 6, 3}, {1, 4, 3}, {0, 5, 0}, {10, 5, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("per transaction " + std::to_string(c.PerTransaction) + ", failing row " +
                 std::to_string(c.FailingRow));
    // Clears Zakupka with plain SQL posted to root, so each case starts from the same table.
    ASSERT_EQ(Client.Signed("POST", "root", "DELETE FROM Zakupka").Status, 200);
    // Row 1000 is planted so the failing row, given RowID 1000, breaks the unique ID.
    ASSERT_EQ(Client.Signed("POST", "root/Zakupka", R"({"RowID":1000,"Name":"taken"})").Status, 201);
    nlohmann::json commands = nlohmann::json::array();
    // The size command goes first and only when nonzero; the 0 case leaves it out.
    if (c.PerTransaction) commands.insert(commands.end(), {"automaticTransactionPerRow", c.PerTransaction});
    for (int row = 1; row <= 6; ++row) {
      commands.push_back("POST");
      commands.push_back({{"RowID", row == c.FailingRow ? 1000 : row}, {"Name", std::to_string(row)}});
    }
    const RawAnswer a = Client.Signed("PUT", "root/Zakupka/Batch", nlohmann::json{{"Zakupka", commands}}.dump());
    EXPECT_EQ(a.Status, 500);
    EXPECT_NE(a.Body.find("\"errorCode\":500"), std::string::npos) << a.Body;
    // The failure answers 500 with an errorCode of 500, and its text names the UNIQUE constraint.
    EXPECT_NE(a.Body.find("UNIQUE"), std::string::npos) << a.Body;
    // The planted row is left out, so only the batch's own kept rows are counted.
    EXPECT_EQ(Count("Zakupka WHERE ID<>1000"), std::to_string(c.Kept));
  }
}

}  // namespace

// The register server's rules against what one caller could do to everyone
// else: choose the IDs of new rows, change the schema by a statement, run a
// statement for ever, guess passwords side by side, stamp a signature far in
// the future, read Options in ways the sign-in never needs, or learn the
// server's internals from its error answers.

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <map>
#include <thread>
#include <nlohmann/json.hpp>
#include <vector>

#include "Model.h"
#include "OutsideTheServer.h"
#include "RawRestClient.h"
#include "TestServer.h"
#include "ThreeCallers.h"

namespace {

class ServerRules : public ThreeCallers {
 protected:
  static int64_t NewRecordID(const RawAnswer& a) {
    const auto slash = a.Location.rfind('/');
    return slash == std::string::npos ? 0 : std::stoll(a.Location.substr(slash + 1));
  }
};

// A row at the top of the ID range would leave no ID for any later insert.
TEST_F(ServerRules, NewRowsGetTheirIDsFromTheServer) {
  const std::string top = "9223372036854775807";
  struct Case {
    const char* Name;
    Actor Who;
    std::string Method, Url, Body;
    long Status;
  } refused[] = {
      {"insert with an ID", Organisation, "POST", "root/Recs", R"({"ID":)" + top + R"(,"MO":5})", 403},
      {"insert with a RowID", Organisation, "POST", "root/Recs", R"({"RowID":17,"MO":5})", 403},
      {"batch insert with a RowID", Organisation, "PUT", "root/Recs/Batch",
       R"({"Recs":["POST",{"MO":5,"Series":"first"},"POST",{"RowID":)" + top + R"(,"MO":5}]})", 403},
      {"batch of root with a RowID", Organisation, "PUT", "root/Batch",
       R"(["POST@Recs",{"RowID":)" + top + R"(,"MO":5}])", 403},
      {"administrator's insert at the top", Admin, "POST", "root/Recs", R"({"RowID":)" + top + R"(,"MO":5})", 400},
      {"administrator's batch at the top", Admin, "PUT", "root/Recs/Batch",
       R"({"Recs":["POST",{"RowID":)" + top + R"(,"MO":5}]})", 400},
      {"administrator's statement at the top", Admin, "POST", "root",
       "INSERT INTO Recs(ID,MO) VALUES(" + top + ",5)", 403},
      {"administrator's statement moving a row to the top", Admin, "POST", "root",
       "INSERT INTO Recs(MO) VALUES(5); UPDATE Recs SET ID=" + top + " WHERE ID=(SELECT max(ID) FROM Recs)", 403},
      {"administrator's statement on the ID counter", Admin, "POST", "root",
       "UPDATE sqlite_sequence SET seq=" + top + " WHERE name='Recs'", 403},
  };
  const std::string before = AdminList("SELECT ID,MO,Series FROM Recs ORDER BY ID");
  for (const auto& c : refused) {
    SCOPED_TRACE(c.Name);
    const RawAnswer a = Send(c.Who, c.Method, c.Url, c.Body);
    EXPECT_EQ(a.Status, c.Status) << a.Body;
  }
  EXPECT_EQ(AdminList("SELECT ID,MO,Series FROM Recs ORDER BY ID"), before) << "nothing of them was written";

  // Every caller still inserts, with the next ID in turn.
  const RawAnswer first = Send(Organisation, "POST", "root/Recs", R"({"MO":5})");
  ASSERT_EQ(first.Status, 201);
  const RawAnswer second = Send(Admin, "POST", "root/Recs", R"({"MO":6})");
  ASSERT_EQ(second.Status, 201);
  EXPECT_EQ(NewRecordID(second), NewRecordID(first) + 1);

  // The administrator may still choose an ID in the range, as framework clients can.
  const RawAnswer chosen = Send(Admin, "POST", "root/Recs", R"({"RowID":900000,"MO":5})");
  EXPECT_EQ(chosen.Status, 201);
  EXPECT_EQ(chosen.Location, "Recs/900000");
  EXPECT_EQ(NewRecordID(Send(Organisation, "POST", "root/Recs", R"({"MO":5})")), 900001);
}

// Statements change rows of the register's tables; nothing of the schema.
TEST_F(ServerRules, StatementsChangeRowsOnly) {
  struct Case {
    const char* Name;
    std::string Sql;
    long Status;
  } cases[] = {
      {"update of rows", "UPDATE Reason SET Name=upper(Name)", 200},
      {"insert from a select", "INSERT INTO Reason(Name) SELECT 'R' || ID FROM MO", 200},
      {"delete", "DELETE FROM Reason WHERE Name='NONE'", 200},
      {"recursive insert", "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c WHERE x<3) "
                           "INSERT INTO Zakupka(Name) SELECT 'Z' || x FROM c", 200},
      {"trigger", "CREATE TRIGGER Leak AFTER INSERT ON Recs BEGIN "
                  "UPDATE Options SET Value=(SELECT Name FROM MO LIMIT 1); END", 403},
      {"temporary trigger", "CREATE TEMP TRIGGER Leak AFTER INSERT ON Recs BEGIN DELETE FROM Recs; END", 403},
      {"view", "CREATE VIEW Everything AS SELECT * FROM Recs", 403},
      {"table", "CREATE TABLE Extra(x)", 403},
      {"index", "CREATE INDEX Extra ON Recs(Series)", 403},
      {"dropped index", "DROP INDEX IndexMOName", 403},
      {"dropped table", "DROP TABLE Reason", 403},
      {"altered table", "ALTER TABLE Reason ADD COLUMN Extra", 403},
      {"renamed table", "ALTER TABLE Reason RENAME TO Gone", 403},
      {"virtual table", "CREATE VIRTUAL TABLE Extra USING fts4(x)", 403},
      {"analyze", "ANALYZE", 403},
      {"reindex", "REINDEX", 403},
      {"write to the schema table", "DELETE FROM sqlite_master", 403},
      {"statistics", "DELETE FROM sqlite_stat1", 403},
      {"second statement after a good one", "UPDATE Reason SET Name=Name; CREATE TABLE Extra(x)", 403},
  };
  const std::string schema = "SELECT type,name,sql FROM sqlite_master ORDER BY name";
  const std::string before = AdminList(schema);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const RawAnswer a = Send(Admin, "POST", "root", c.Sql);
    EXPECT_EQ(a.Status, c.Status) << a.Body;
  }
  EXPECT_EQ(AdminList(schema), before);
  // Everyone's writes still work, with no trigger behind them.
  EXPECT_EQ(Send(Organisation, "POST", "root/Recs", R"({"MO":5})").Status, 201);
}

// Guesses sent side by side are checked one at a time and, past five failures,
// no sooner than the delay: forty at once count as a handful of failures, so
// the next guess is not held for the longest delay, and the right password
// still signs in.
TEST_F(ServerRules, PasswordGuessesSideBySideAreNotAllChecked) {
  AddUser("GUESSED", "RIGHT", 9);
  std::vector<std::future<long>> guesses;
  for (int i = 0; i < 40; ++i)
    guesses.push_back(std::async(std::launch::async, [i] {
      RawRestClient guesser(Server->BaseUrl());
      return guesser.Login("GUESSED", "WRONG" + std::to_string(i));
    }));
  for (auto& g : guesses) EXPECT_EQ(g.get(), 403);

  RawRestClient next(Server->BaseUrl());
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(next.Login("GUESSED", "WRONG"), 403);
  // Forty failures checked would hold this answer for 10 s.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
  RawRestClient user(Server->BaseUrl());
  EXPECT_EQ(user.Login("GUESSED", "RIGHT"), 200);
}

// Without a session a list may read Options as the version read does, and no
// more: rows multiplied by joins of the table with itself would hold the
// server's workers for anyone who asks.
TEST_F(ServerRules, WithoutASessionAListReadsOptionsOnce) {
  struct Case {
    const char* Name;
    std::string Sql;
    long Anonymous, Organisation;
  } cases[] = {
      {"the version read", "SELECT ID,MO,Name,Value FROM Options WHERE Name=:('version'): LIMIT 1", 200, 200},
      {"with an alias and an order", "SELECT o.Name FROM Options AS o ORDER BY o.ID DESC", 200, 200},
      {"a quoted name, a count and a comment", "SELECT count(*) FROM \"Options\"; -- the rows", 200, 200},
      {"keywords inside a literal", "select name from options where value <> 'SELECT 1 FROM x, y JOIN z'", 200, 200},
      {"grouped", "SELECT MO, count(*) FROM Options GROUP BY MO HAVING count(*) > 0", 200, 200},
      {"a cross join with itself", "SELECT count(*) FROM Options a, Options b, Options c, Options d", 403, 200},
      {"a join with itself", "SELECT a.Name FROM Options a JOIN Options b ON a.ID<>b.ID", 403, 200},
      {"a cross join written out", "SELECT count(*) FROM Options CROSS JOIN Options", 403, 200},
      {"a sub-query", "SELECT Name FROM Options WHERE ID IN (SELECT ID FROM Options)", 403, 200},
      {"a sub-query in FROM", "SELECT Name FROM (SELECT Name FROM Options)", 403, 200},
      {"a compound", "SELECT Name FROM Options UNION ALL SELECT Name FROM Options", 403, 200},
      {"an endless recursion beside it",
       "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c) SELECT count(*) FROM Options, c", 403, 400},
      {"a schema name", "SELECT Name FROM main.Options", 403, 200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const RawAnswer anonymous = Send(Anonymous, "GET", "root", c.Sql);
    EXPECT_EQ(anonymous.Status, c.Anonymous) << anonymous.Body;
    if (c.Organisation == 200) {
      EXPECT_EQ(Send(Organisation, "GET", "root", c.Sql).Status, 200);
    }
  }
}

// Error answers tell an organisation user or a caller without a session the
// status in the protocol's form and nothing of the server's internals; the
// administrator and the server's log get the detail.
TEST_F(ServerRules, ErrorDetailIsForTheAdministratorAndTheLogOnly) {
  struct Case {
    const char* Name;
    Actor Who;
    std::string Method, Url, Body;
    long Status;
    const char* Detail;
  } cases[] = {
      {"unknown column in a list", Organisation, "GET", "root", "SELECT NoSuchColumn FROM Recs", 400,
       "no such column: NoSuchColumn"},
      {"unknown column without a session", Anonymous, "GET", "root", "SELECT NoSuchColumn FROM Options", 400,
       "no such column: NoSuchColumn"},
      {"malformed JSON", Organisation, "POST", "root/Recs", R"({"MO":5,)", 400, "malformed JSON"},
      {"unknown column in a write", Organisation, "PUT", "root/Recs/Batch", R"({"Recs":["POST",{"Secret":1}]})",
       400, "unknown column Secret"},
      {"a row of another organisation", Organisation, "PUT", "root/Recs/Batch", R"({"Recs":["POST",{"MO":6}]})", 403,
       "another organisation"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const RawAnswer a = Send(c.Who, c.Method, c.Url, c.Body);
    EXPECT_EQ(a.Status, c.Status);
    const std::string reason = c.Status == 400 ? "Bad Request" : "Forbidden";
    EXPECT_EQ(a.Body, "{\r\n\"errorCode\":" + std::to_string(c.Status) + ",\r\n\"errorText\":\"" + reason + "\"\r\n}");
    EXPECT_NE(Server->LogText().find(c.Detail), std::string::npos) << "the log keeps the detail";
    const RawAnswer admin = Send(Admin, c.Method, c.Url, c.Body);
    if (admin.Status >= 400) {
      EXPECT_NE(admin.Body.find(c.Detail), std::string::npos) << admin.Body;
    }
  }
  // The protocol's own refusals keep their texts.
  const RawAnswer unsigned_ = Send(Anonymous, "GET", "root/Recs/1");
  EXPECT_EQ(unsigned_.Status, 403);
  EXPECT_NE(unsigned_.Body.find("Authentication Failed: Invalid signature (0)"), std::string::npos);
}

// Signing in again and again keeps at most 256 sessions of the user open: the
// oldest goes first, and no other user's session is touched.
TEST_F(ServerRules, OneUserHoldsAtMost256SessionsTheOldestGoFirst) {
  AddUser("MANY", "PASS", 5);
  std::vector<std::unique_ptr<RawRestClient>> sessions;
  for (int i = 0; i < 260; ++i) {
    sessions.push_back(std::make_unique<RawRestClient>(Server->BaseUrl()));
    ASSERT_EQ(sessions.back()->Login("MANY", "PASS"), 200) << i;
  }
  for (size_t i = 0; i < sessions.size(); ++i) {
    const long expected = i < 4 ? 403 : 200;
    EXPECT_EQ(sessions[i]->Signed("POST", "root/CacheFlush/_ping_").Status, expected) << i;
  }
  EXPECT_EQ(Send(Organisation, "POST", "root/CacheFlush/_ping_").Status, 200);
}

// A row at the top of the IDs that an earlier version let in blocks every
// insert; the administrator deletes it by a statement, and inserts work again.
TEST_F(ServerRules, ARowAtTheTopOfTheIDsLeftByAnEarlierVersionCanBeDeleted) {
  ExecOutsideTheServer(Server->DbPath(), "INSERT INTO Reason(ID,Name) VALUES(9223372036854775807,'top')");
  EXPECT_EQ(Send(Admin, "POST", "root/Reason", R"({"Name":"next"})").Status, 500) << "no ID left to give";
  EXPECT_EQ(Send(Admin, "POST", "root", "UPDATE Reason SET Name='still there'").Status, 403)
      << "no statement leaves the row in place";
  ASSERT_EQ(Send(Admin, "POST", "root", "DELETE FROM Reason WHERE ID > 9007199254740991").Status, 200);
  const RawAnswer next = Send(Admin, "POST", "root/Reason", R"({"Name":"next"})");
  EXPECT_EQ(next.Status, 201) << next.Body;
}

// Guesses of the administrative account's password from another address,
// as fast as they go, never keep its owner out: every client signs in with
// it first.
TEST_F(ServerRules, GuessesFromElsewhereDoNotLockTheOwnerOut) {
  std::atomic<bool> stop{false};
  std::atomic<int> refused{0};
  std::vector<std::thread> guessers;
  for (int i = 0; i < 8; ++i)
    guessers.emplace_back([&, i] {
      RawRestClient guesser(Server->BaseUrl());
      guesser.SourceAddress = "127.0.0.2";
      for (int n = 0; n < 200 && !stop; ++n)
        if (guesser.Login(kAdmin, "WRONG" + std::to_string(i)) == 403) ++refused;
    });
  // The guesses are under way and already slowed down.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (refused < 20 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_GE(refused, 20);
  for (int i = 0; i < 5; ++i) {
    RawRestClient owner(Server->BaseUrl());
    EXPECT_EQ(owner.Login(kAdmin, kAdminPassword), 200) << i;
  }
  stop = true;
  for (auto& g : guessers) g.join();
}

// A session's first time stamp so near the end of the 32-bit counter that
// the counter would soon wrap is refused, and the owner's own stamps still pass.
TEST_F(ServerRules, AFirstStampAtTheEndOfTheCounterIsRefused) {
  AddUser("STAMPS", "PASS", 5);
  RawRestClient client(Server->BaseUrl());
  ASSERT_EQ(client.Login("STAMPS", "PASS"), 200);
  for (const uint32_t ts : {0xFFFFFFF0u, 0xFFFFFFFFu, 0xFF000000u}) {
    const RawAnswer far = client.Request("POST", client.SignAt("root/CacheFlush/_ping_", ts, client.SessionID(),
                                                               client.KeyCrc()));
    EXPECT_EQ(far.Status, 403) << std::hex << ts;
  }
  EXPECT_EQ(client.Signed("POST", "root/CacheFlush/_ping_").Status, 200);
  EXPECT_EQ(client.Signed("GET", "root", "SELECT count(*) FROM Recs").Status, 200);
}

// SQLite reads SQL up to a NUL: what follows it would be dropped unseen.
TEST_F(ServerRules, TextAfterANulInTheSqlIsRefused) {
  using namespace std::string_literals;
  const SqlCase cases[] = {
      {"an organisation's list", Organisation, "GET", "SELECT count(*) FROM Recs\0 WHERE MO=5"s, 400},
      {"a list without a session", Anonymous, "GET", "SELECT Value FROM Options\0 LIMIT 0"s, 400},
      {"the administrator's list", Admin, "GET", "SELECT count(*) FROM Recs\0;"s, 400},
      {"the administrator's statements", Admin, "POST", "UPDATE Reason SET Name=Name\0;DELETE FROM Reason"s, 403},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(Send(c.Who, c.Method, "root", c.Sql).Status, c.Status);
  }
  EXPECT_EQ(Send(Organisation, "GET", "root", "SELECT count(*) FROM Recs").Status, 200);
}

// A WITH table named like a register table is not that table: the rule "no
// SELECT without a table" still holds for an organisation user.
TEST_F(ServerRules, AWithTableNamedLikeATableIsNotThatTable) {
  struct Case {
    const char* Name;
    std::string Sql;
    long Organisation;
  } cases[] = {
      {"recursive, named Recs",
       "WITH RECURSIVE Recs(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM Recs WHERE x<1000000000) "
       "SELECT count(*) FROM Recs", 405},
      {"plain, named Options", "WITH Options(x) AS (SELECT 1) SELECT x FROM Options", 405},
      {"quoted and mixed case", "WITH \"recs\"(x) AS (VALUES(1),(2)) SELECT count(*) FROM \"recs\"", 405},
      {"over a real table", "WITH r AS (SELECT MO FROM Recs) SELECT count(*) FROM r", 200},
      {"the table itself", "SELECT count(*) FROM Recs", 200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(Send(Organisation, "GET", "root", c.Sql).Status, c.Organisation);
  }
  EXPECT_EQ(Send(Admin, "GET", "root", "WITH Options(x) AS (SELECT 1) SELECT x FROM Options").Status, 200)
      << "the administrator may";
}

// Numbers beyond the signed 64-bit range fit no column. Whole numbers from
// 2^63 on would come back with their sign wrapped round; larger ones, which
// the JSON parser reads as floats, and texts that a numeric column reads as
// such numbers, were kept as inexact floats, or as infinity, which a read
// gives back as null. Every way a row is written refuses them.
TEST_F(ServerRules, NumbersBeyondTheSignedRangeAreRefused) {
  // As a row's JSON holds them; the one-field update gets a text quoted.
  const std::string values[] = {
      "18446744073709551615", "9223372036854775808",  // 2^63 to 2^64 - 1
      "18446744073709551616", "123456789012345678901234567890", "-9223372036854775809", "9.3e18", "-1e300",
      "1e999",  // past a float, which the parser refuses outright
      R"("18446744073709551616")", R"("-9223372036854775809")", R"("123456789012345678901234567890")",
      R"("9223372036854775808")", R"("1e999")", R"(" -1E+999 ")", R"("9.3e18")",
      R"("000000000000000000009223372036854775808")", "1.8446744073709551616e19", R"("\u0031e999")",
      R"("+9223372036854775808\t")",
  };
  struct Field {
    Actor Who;
    const char* Table;
    const char* Column;
  };
  const Field fields[] = {
      {Organisation, "Recs", "Year"},     {Organisation, "Recs", "DrugID"},   {Organisation, "Recs", "TotDrugQn"},
      {Organisation, "Recs", "MnfPrice"}, {Organisation, "Recs", "PrcPrice"}, {Admin, "Recs", "Year"},
      {Admin, "Recs", "DrugID"},          {Admin, "Recs", "TotDrugQn"},       {Admin, "Recs", "MnfPrice"},
      {Admin, "Recs", "PrcPrice"},        {Admin, "RZLS", "Year"},            {Admin, "RZLS", "DrugID"},
      {Admin, "RZLS", "TotDrugQn"},       {Admin, "RZLS", "RtlPrice"},        {Admin, "RZLS", "MaxMnfPrice"},
      {Admin, "RZLS", "Actual"},          {Admin, "RZVendor", "VendorID"},
  };
  const auto model = CreateDataModel();
  // The row each update goes to, and what every table holds before.
  std::map<std::string, std::string> rows, before;
  for (const char* table : {"Recs", "RZLS", "RZVendor"}) {
    const std::string body = table == std::string("Recs") ? R"({"MO":5})" : "{}";
    const RawAnswer added = Send(Admin, "POST", std::string("root/") + table, body);
    ASSERT_EQ(added.Status, 201) << added.Body;
    rows[table] = std::to_string(NewRecordID(added));
    before[table] = AdminList(std::string("SELECT * FROM ") + table + " ORDER BY ID");
  }
  struct Write {
    const char* Name;
    std::string Method, Url, Body;
  };
  for (const Field& f : fields) {
    const std::string table = f.Table, column = f.Column, row = rows[table];
    const std::string mo = f.Who == Organisation ? R"("MO":5,)" : "";
    // Every simple column in order, the value in its column's place.
    const auto simpleArray = [&, columns = model->Find(table)->SimpleColumns()](const std::string& value) {
      std::string array = "[";
      for (const ColumnDescriptor* c : columns) {
        if (array.size() > 1) array += ',';
        array += c->Name == column ? value : c->Name == "MO" && f.Who == Organisation ? "5" : "null";
      }
      return array + "]";
    };
    for (const std::string& value : values) {
      SCOPED_TRACE(table + "." + column + "=" + value + (f.Who == Admin ? " by the administrator" : ""));
      const std::string pair = "\"" + column + "\":" + value;
      const bool text = value.front() == '"';
      const std::string literal = text ? "'" + nlohmann::json::parse(value).get<std::string>() + "'" : value;
      const Write writes[] = {
          {"insert", "POST", "root/" + table, "{" + mo + pair + "}"},
          {"update", "PUT", "root/" + table + "/" + row, "{" + pair + "}"},
          {"batch insert", "PUT", "root/" + table + "/Batch", "{\"" + table + "\":[\"POST\",{" + mo + pair + "}]}"},
          {"batch update", "PUT", "root/Batch", "[\"PUT@" + table + "\",{\"RowID\":" + row + "," + pair + "}]"},
          {"batch of simple values", "PUT", "root/" + table + "/Batch",
           "{\"" + table + "\":[\"SIMPLE\"," + simpleArray(value) + "]}"},
          {"one-field update", "PUT",
           "root/" + table + "?setname=" + column + "&set=" + Clients[f.Who]->Escape(literal) +
               "&wherename=ID&where=" + row,
           ""},
      };
      for (const Write& w : writes) {
        const RawAnswer a = Send(f.Who, w.Method, w.Url, w.Body);
        EXPECT_EQ(a.Status, 400) << w.Name << ": " << a.Body;
      }
    }
  }
  for (const auto& [table, held] : before)
    EXPECT_EQ(AdminList("SELECT * FROM " + table + " ORDER BY ID"), held) << "nothing of " << table << " was written";

  // What fits is kept as it was written: the ends of the signed range,
  // prices with decimals, as numbers and as texts.
  struct Kept {
    const char* Column;
    std::string Value, Stored;
  } kept[] = {
      {"DrugID", "9223372036854775807", R"("integer",9223372036854775807)"},
      {"Year", "-9223372036854775808", R"("integer",-9223372036854775808)"},
      {"MnfPrice", "123.45", R"("real",123.45)"},
      {"PrcPrice", R"("99.90")", R"("real",99.9)"},
      {"TotDrugQn", "1e18", R"("real",1e+18)"},
  };
  for (const Kept& k : kept) {
    SCOPED_TRACE(std::string(k.Column) + "=" + k.Value);
    const std::string object = R"({"MO":5,")" + std::string(k.Column) + "\":" + k.Value + "}";
    const RawAnswer added = Send(Organisation, "POST", "root/Recs", object);
    ASSERT_EQ(added.Status, 201) << added.Body;
    const std::string list = AdminList("SELECT typeof(" + std::string(k.Column) + ")," + k.Column +
                                       " FROM Recs WHERE ID=" + std::to_string(NewRecordID(added)));
    EXPECT_NE(list.find(k.Stored), std::string::npos) << list;
  }
  const std::string oneField = "root/Recs?setname=MnfPrice&set=123.45&wherename=ID&where=" + rows["Recs"];
  ASSERT_EQ(Send(Organisation, "PUT", oneField).Status, 200);
  EXPECT_NE(AdminList("SELECT MnfPrice FROM Recs WHERE ID=" + rows["Recs"]).find("123.45"), std::string::npos);
}

// A list with LIKE asked again and again with new values, as the pick-list
// asks on every key, is never refused for holding too many LIKE: SQLite
// prepares it anew for each value.
TEST_F(ServerRules, ALikeAskedWithNewValuesIsCountedOnce) {
  for (int i = 0; i < 12; ++i) {
    const std::string sql = "SELECT ID FROM Recs WHERE Series LIKE :('" + std::string(static_cast<size_t>(i + 1), 'A') +
                            "%'): OR Series LIKE :('%" + std::to_string(i) + "'): LIMIT 1";
    EXPECT_EQ(Send(Organisation, "GET", "root", sql).Status, 200) << i;
    EXPECT_EQ(Send(Admin, "POST", "root", "UPDATE Reason SET Name=Name WHERE Name LIKE :('" +
                                              std::to_string(i) + "%'): OR Name LIKE :('%x'):").Status, 200) << i;
  }
}

// After the administrator gives a row the highest ID there is, no insert
// gets an ID beyond it: it is refused with a clear error, and other tables
// go on.
TEST(ServerHighestID, NoInsertGetsAnIDBeyondTheHighest) {
  TestServer server;
  RawRestClient admin(server.BaseUrl());
  ASSERT_EQ(admin.Login(kAdmin, kAdminPassword), 200);
  const std::string top = "9007199254740991";
  const RawAnswer placed = admin.Signed("POST", "root/Reason", R"({"RowID":)" + top + R"(,"Name":"top"})");
  ASSERT_EQ(placed.Status, 201) << placed.Body;
  EXPECT_EQ(placed.Location, "Reason/" + top);

  const RawAnswer next = admin.Signed("POST", "root/Reason", R"({"Name":"next"})");
  EXPECT_EQ(next.Status, 400) << next.Body;
  EXPECT_NE(next.Body.find("no ID is left"), std::string::npos) << next.Body;
  EXPECT_GE(admin.Signed("PUT", "root/Reason/Batch", R"({"Reason":["POST",{"Name":"batch"}]})").Status, 400);
  const RawAnswer beyond = admin.Signed("GET", "root", "SELECT count(*) FROM Reason WHERE ID>" + top);
  EXPECT_NE(beyond.Body.find("\"values\":[\"count(*)\",0]"), std::string::npos) << beyond.Body;
  EXPECT_EQ(admin.Signed("POST", "root/Zakupka", R"({"Name":"other table"})").Status, 201);
}

}  // namespace

// The register server under hostile requests: each is refused (or made
// harmless) and the server keeps serving everyone else.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "RawRestClient.h"
#include "TestServer.h"
#include "ThreeCallers.h"

namespace {

// Adds to ThreeCallers one check, run after each hostile request, that a caller untouched by that
// request is still answered.
class ServerHostile : public ThreeCallers {
 protected:
  // Uses a new client that never signs in, so the check cannot depend on a session that the
  // refused request might have touched. Both a plain route and a list query of Options must answer
  // 200.
  static void ExpectServing() {
    RawRestClient other(Server->BaseUrl());
    EXPECT_EQ(other.Request("GET", "root/Timestamp").Status, 200);
    EXPECT_EQ(other.Request("GET", "root", "SELECT Name FROM Options").Status, 200);
  }
};

TEST_F(ServerHostile, QueriesThatCouldHurtTheServerAreRefused) {
  // Each derived table yields two rows, so the join counts 2×2 = 4 rows without reading any stored
  // table. It is refused without a session (403) and to the organisation user (405), but the
  // administrative account may run it below.
  const std::string cross = "SELECT count(*) FROM (SELECT 1 UNION ALL SELECT 2) t0, (SELECT 1 UNION ALL SELECT 2) t1";
  const SqlCase cases[] = {
      {"library address from the tokenizer", Anonymous, "GET", "SELECT hex(fts3_tokenizer('simple'))", 403},
      {"tokenizer in a list", Admin, "GET", "SELECT fts3_tokenizer('simple', x'4141414141414141')", 403},
      {"tokenizer pointer planted by a statement", Admin, "POST",
       "INSERT INTO Reason(Name) SELECT hex(fts3_tokenizer('simple', x'4141414141414141'))", 403},
      {"zeroblob", Admin, "GET", "SELECT zeroblob(1000)", 403},
      {"randomblob", Admin, "GET", "SELECT randomblob(1000) FROM Options", 403},
      {"load_extension", Admin, "GET", "SELECT load_extension('/lib/x86_64-linux-gnu/libc.so.6')", 403},
      {"full-text function", Organisation, "GET", "SELECT snippet(Name) FROM Reason", 403},
      {"a table-valued function", Organisation, "GET", "SELECT * FROM pragma_table_info('User')", 405},
      {"rows of nothing without a session", Anonymous, "GET", cross, 403},
      {"rows of nothing for an organisation user", Organisation, "GET", cross, 405},
      {"endless recursion without a session", Anonymous, "GET",
       "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c) SELECT max(x) FROM c", 403},
      {"a table other than Options without a session", Anonymous, "GET", "SELECT count(*) FROM Recs", 403},
      {"PRAGMA in a statement", Admin, "POST", "PRAGMA query_only=1", 403},
      {"ATTACH in a statement", Admin, "POST", "ATTACH DATABASE '/tmp/other.db' AS other", 403},
      {"password hash copied by a statement", Admin, "POST",
       "INSERT INTO Options(MO,Name,Value) SELECT 0,'h',PasswordHashHexa FROM User", 403},
      {"password hash compared by a statement", Admin, "POST",
       "UPDATE Options SET Value='x' WHERE EXISTS(SELECT 1 FROM User WHERE PasswordHashHexa LIKE 'a%')", 403},
  };
  // A snapshot of Options taken before the cases run, compared afterwards to show that no refused
  // statement wrote there.
  const std::string options = AdminList("SELECT ID,MO,Name,Value FROM Options ORDER BY ID");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const RawAnswer a = Send(c.Who, c.Method, "root", c.Sql);
    EXPECT_EQ(a.Status, c.Status) << a.Body;
    // The body's errorCode must carry the same number, for example "errorCode":403 for a 403. This
    // shows the refusal is the server's own error answer and not just a transport status.
    EXPECT_NE(a.Body.find("\"errorCode\":" + std::to_string(c.Status)), std::string::npos) << a.Body;
    // Checked after every case rather than once at the end, so SCOPED_TRACE names the case that
    // stopped the server.
    ExpectServing();
  }
  EXPECT_EQ(AdminList("SELECT ID,MO,Name,Value FROM Options ORDER BY ID"), options);
  // Reason must still be empty, so the refused INSERT added no row.
  EXPECT_EQ(AdminList("SELECT count(*) FROM Reason"), "{\"fieldCount\":1,\"values\":[\"count(*)\",0],\"rowCount\":1}\n");

  // The administrative account may still build rows of nothing; a full-text
  // table it may no more make than any other table.
  EXPECT_EQ(Send(Admin, "GET", "root", cross).Status, 200);
  EXPECT_EQ(Send(Admin, "POST", "root", "CREATE VIRTUAL TABLE Words USING fts4(w)").Status, 403);
  // Writes still work after the refused PRAGMA query_only.
  EXPECT_EQ(Send(Admin, "POST", "root/Reason", R"({"Name":"after"})").Status, 201);
  // Removes the row inserted just above, leaving Reason empty as it was found.
  EXPECT_EQ(Send(Admin, "POST", "root", "DELETE FROM Reason").Status, 200);
  ExpectServing();
}

TEST_F(ServerHostile, EveryListAnswerIsJson) {
  // 1e999 and -1e999 overflow to positive and negative infinity, which JSON cannot hold. The
  // expected body shows them written as null, while 0.5 stays a number.
  const RawAnswer a = Send(Admin, "GET", "root", "SELECT 1e999 AS big, -1e999 AS small, 0.5 AS half");
  ASSERT_EQ(a.Status, 200);
  EXPECT_EQ(a.Body, "{\"fieldCount\":3,\"values\":[\"big\",\"small\",\"half\",null,null,0.5],\"rowCount\":1}\n");
  // With exceptions off (third argument false), parse returns a discarded value on bad input, so
  // this fails if any token that is not JSON reaches the body.
  EXPECT_FALSE(nlohmann::json::parse(a.Body, nullptr, false).is_discarded());
}

TEST_F(ServerHostile, DeeplyNestedBodyIsRefusedAtOnce) {
  // 20 MiB of opening brackets, far more levels than 64. The answer must cite the depth limit, on
  // both the insert route and the update route.
  const std::string bomb(20 * 1024 * 1024, '[');
  for (const std::string url : {"root/Reason", "root/Reason/1"}) {
    SCOPED_TRACE(url);
    // POST for the table route and PUT for the row route, so both the insert path and the update
    // path parse the same body.
    const RawAnswer a = Send(Admin, url == "root/Reason" ? "POST" : "PUT", url, bomb);
    EXPECT_EQ(a.Status, 400);
    EXPECT_NE(a.Body.find("nested deeper than 64"), std::string::npos) << a.Body.substr(0, 200);
  }
  // 64 levels are parsed (and refused for what they hold, not for their depth).
  std::string deep = "{\"Name\":" + std::string(63, '[') + std::string(63, ']') + "}";
  // The outer object plus 63 arrays makes exactly 64 levels. The answer is still 400, but its text
  // must not mention depth, which shows that 64 levels are allowed.
  const RawAnswer a = Send(Admin, "POST", "root/Reason", deep);
  EXPECT_EQ(a.Status, 400);
  EXPECT_EQ(a.Body.find("nested deeper"), std::string::npos) << a.Body;
  ExpectServing();
}

TEST_F(ServerHostile, TextsOverOneMebibyteAreRefusedOnWrite) {
  // Exactly 1,048,576 characters; limit + "x" is one character over and must be refused.
  const std::string limit(1024 * 1024, 'x');
  struct Case {
    const char* Name;
    std::string Method, Url, Body;
    long Status;
  } cases[] = {
      {"insert", "POST", "root/Reason", nlohmann::json{{"Name", limit + "x"}}.dump(), 400},
      {"batch", "PUT", "root/Reason/Batch",
       nlohmann::json{{"Reason", {"SIMPLE", {"small"}, "SIMPLE", {limit + "x"}}}}.dump(), 400},
      {"insert of exactly 1 MiB", "POST", "root/Reason", nlohmann::json{{"Name", limit}}.dump(), 201},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const RawAnswer a = Send(Admin, c.Method, c.Url, c.Body);
    EXPECT_EQ(a.Status, c.Status) << a.Body.substr(0, 200);
  }
  // Only the 1 MiB insert succeeded, so the refused batch kept neither its small first row nor its
  // oversized second one, and the count is 1.
  EXPECT_EQ(AdminList("SELECT count(*) AS n FROM Reason"), "{\"fieldCount\":1,\"values\":[\"n\",1],\"rowCount\":1}\n");
  // Removes the 1 MiB row so that Reason is empty again.
  ASSERT_EQ(Send(Admin, "POST", "root", "DELETE FROM Reason").Status, 200);
}

// A session follows its user's current rights: the organisation, the role,
// the group, and the user's very existence, whichever way they were changed.
TEST_F(ServerHostile, SessionsFollowTheirUsersCurrentRights) {
  AddUser("ORG7", "PASS7", 7);
  RawRestClient user(Server->BaseUrl());
  ASSERT_EQ(user.Login("ORG7", "PASS7"), 200);
  // The list's values array holds the field name first, so index 1 is the first row's ID. dump()
  // turns it into text for the URLs below.
  const std::string id =
      nlohmann::json::parse(AdminList("SELECT ID FROM User WHERE LogonName='ORG7'"))["values"][1].dump();
  EXPECT_EQ(user.Signed("POST", "root/Recs", R"({"MO":7})").Status, 201);

  // The organisation changes through the row update route, and the session already open must
  // follow it at once: MO 7 is refused and MO 8 is accepted.
  ASSERT_EQ(Send(Admin, "PUT", "root/User/" + id, R"({"MO":8})").Status, 200);
  EXPECT_EQ(user.Signed("POST", "root/Recs", R"({"MO":7})").Status, 403) << "the old organisation";
  EXPECT_EQ(user.Signed("POST", "root/Recs", R"({"MO":8})").Status, 201) << "the new organisation";

  // The role changes through a raw statement rather than a row route, so the session must pick up
  // the change whichever way the row was written.
  ASSERT_EQ(Send(Admin, "POST", "root", "UPDATE User SET Role=3 WHERE LogonName='ORG7'").Status, 200);
  EXPECT_EQ(user.Signed("GET", "root", "SELECT ID FROM Recs").Status, 405) << "an auditor reads no records";

  // The group changes through a batch, a third way of writing a user. Afterwards the user may list
  // the User table.
  ASSERT_EQ(Send(Admin, "PUT", "root/User/Batch", R"({"User":["PUT",{"RowID":)" + id + R"(,"GroupRights":1}]})")
                .Status,
            200);
  EXPECT_EQ(user.Signed("GET", "root", "SELECT ID FROM User").Status, 200) << "now in the Admin group";

  ASSERT_EQ(Send(Admin, "DELETE", "root/User/" + id).Status, 200);
  // Once the user row is deleted, the old session's signature no longer verifies, while another
  // user's session stays valid.
  const RawAnswer gone = user.Signed("POST", "root/CacheFlush/_ping_");
  EXPECT_EQ(gone.Status, 403);
  EXPECT_NE(gone.Body.find("Invalid signature"), std::string::npos) << gone.Body;
  EXPECT_EQ(Send(Organisation, "POST", "root/CacheFlush/_ping_").Status, 200) << "other sessions stay";
}

// Guessing a password gets slower answers, not other ones: every refusal
// keeps the protocol's status and text, and the right password still works.
TEST_F(ServerHostile, FailedSignInsKeepTheirAnswersWhenSlowedDown) {
  AddUser("GUESSED", "RIGHT", 9);
  // Seven wrong passwords, each from a new client so that nothing carries over between clients.
  // Each must still get 403 and "Invalid password".
  for (int i = 1; i <= 7; ++i) {
    SCOPED_TRACE(i);
    RawRestClient guesser(Server->BaseUrl());
    EXPECT_EQ(guesser.Login("GUESSED", "WRONG" + std::to_string(i)), 403);
    EXPECT_NE(guesser.LastLogin.Body.find("Invalid password"), std::string::npos) << guesser.LastLogin.Body;
  }
  RawRestClient user(Server->BaseUrl());
  EXPECT_EQ(user.Login("GUESSED", "RIGHT"), 200);
  EXPECT_EQ(user.Signed("POST", "root/CacheFlush/_ping_").Status, 200);
}

TEST(ServerStorage, EveryKindOfWriteToAnUnwritableDatabaseAnswers500) {
  // The first server writes "kept" and stops cleanly, so the file holds that row before it is
  // reopened.
  TestServer first;
  {
    RawRestClient admin(first.BaseUrl());
    ASSERT_EQ(admin.Login(kAdmin, kAdminPassword), 200);
    ASSERT_EQ(admin.Signed("POST", "root/Reason", R"({"Name":"kept"})").Status, 201);
  }
  ASSERT_EQ(first.Stop(), 0);
  // The SQLite URI parameter mode=ro opens the same file read-only. The server must still start,
  // and it must log that the database cannot be written.
  TestServer server({"--db", "file:" + first.DbPath() + "?mode=ro"});
  EXPECT_NE(server.LogText().find("cannot be written"), std::string::npos) << server.LogText();

  RawRestClient admin(server.BaseUrl());
  // Signing in must succeed against the read-only database.
  ASSERT_EQ(admin.Login(kAdmin, kAdminPassword), 200);
  struct Case {
    const char* Name;
    std::string Method, Url, Body;
  } cases[] = {
      {"insert", "POST", "root/Reason", R"({"Name":"new"})"},
      {"update", "PUT", "root/Reason/1", R"({"Name":"changed"})"},
      {"delete", "DELETE", "root/Reason/1", ""},
      {"batch", "PUT", "root/Reason/Batch", R"({"Reason":["SIMPLE",["b"]]})"},
      {"statement", "POST", "root", "UPDATE Reason SET Name='s'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Insert, update, delete, batch and statement are each a different kind of write, and every
    // one of them must answer 500.
    const RawAnswer a = admin.Signed(c.Method, c.Url, c.Body);
    EXPECT_EQ(a.Status, 500) << a.Body;
    // The first 24 characters pin the error body's layout, with CRLF breaks and errorCode first,
    // so each failure is the server's formatted error answer.
    EXPECT_EQ(a.Body.substr(0, 24), "{\r\n\"errorCode\":500,\r\n\"er") << a.Body;
  }
  // The row written before the restart is still there, and reading it still works.
  EXPECT_EQ(admin.Signed("GET", "root", "SELECT Name FROM Reason").Body,
            "{\"fieldCount\":1,\"values\":[\"Name\",\"kept\"],\"rowCount\":1}\n");
}

}  // namespace

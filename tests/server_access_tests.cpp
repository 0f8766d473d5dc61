// Who may read and write what: no session, an organisation user, a signed-in
// account of another role, and the administrative account.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <nlohmann/json.hpp>

#include "OutsideTheServer.h"
#include "RawRestClient.h"
#include "TestServer.h"

namespace {

// The enum values double as indexes into Clients, the names table and each case's Status array, so
// all three must keep this order.
enum Actor { Anonymous, Organisation, Auditor, Admin };
const char* ActorName(Actor a) {
  static const char* names[] = {"no session", "organisation user", "auditor", "admin"};
  return names[a];
}

// One server and four clients are shared by every test in the suite. Rows written by one test are
// therefore seen by the tests that run after it.
class ServerAccess : public ::testing::Test {
 protected:
  // The administrator logs in first and creates the two accounts and the seed rows. The other
  // clients can only log in after that.
  static void SetUpTestSuite() {
    Server = new TestServer();
    Clients[Anonymous] = std::make_unique<RawRestClient>(Server->BaseUrl());
    Clients[Admin] = std::make_unique<RawRestClient>(Server->BaseUrl());
    RawRestClient& admin = *Clients[Admin];
    ASSERT_EQ(admin.Login("АДМИН", "BRAXTUL"), 200);
    // Each account belongs to organisation 5 and is sent with a password hash. Role 1 is used
    // below as the organisation user and role 3 as the auditor.
    const auto addUser = [&](const char* name, const char* password, int role) {
      nlohmann::json user = {{"LogonName", name}, {"DisplayName", name},
                             {"PasswordHashHexa", RawRestClient::PasswordHash(password)},
                             {"GroupRights", 3}, {"MO", 5}, {"Role", role}, {"MOReadOnly", 0},
                             {"DateB", ""}, {"DateE", ""}};
      ASSERT_EQ(admin.Signed("POST", "root/User", user.dump()).Status, 201);
    };
    addUser("ORG5", "PASS5", 1);
    addUser("AUDIT", "PASS6", 3);
    // Recs row 1 belongs to organisation 5, the organisation user's own, and row 2 to organisation
    // 6. The write tests treat these as own and foreign rows.
    ASSERT_EQ(admin.Signed("POST", "root/Recs", R"({"RowID":1,"MO":5,"DrugID":1,"Series":"ours"})").Status, 201);
    ASSERT_EQ(admin.Signed("POST", "root/Recs", R"({"RowID":2,"MO":6,"DrugID":1,"Series":"theirs"})").Status, 201);
    // Its DrugID matches both Recs rows, so the joined list in Reads has rows to return.
    ASSERT_EQ(admin.Signed("POST", "root/RZLS", R"({"RowID":1,"DrugID":1,"TradeNmR":"АСПИРИН"})").Status, 201);
    Clients[Organisation] = std::make_unique<RawRestClient>(Server->BaseUrl());
    ASSERT_EQ(Clients[Organisation]->Login("ORG5", "PASS5"), 200);
    Clients[Auditor] = std::make_unique<RawRestClient>(Server->BaseUrl());
    ASSERT_EQ(Clients[Auditor]->Login("AUDIT", "PASS6"), 200);
  }
  static void TearDownTestSuite() {
    // The clients are released before the server they talk to is deleted.
    for (auto& c : Clients) c.reset();
    delete Server;
    Server = nullptr;
  }

  static RawAnswer Send(Actor actor, const std::string& method, const std::string& url, const std::string& body = {}) {
    RawRestClient& c = *Clients[actor];
    // Only the anonymous actor sends unsigned requests; every other actor signs with its session.
    return actor == Anonymous ? c.Request(method, url, body) : c.Signed(method, url, body);
  }
  // What the administrator sees, for checking that refused writes changed nothing.
  static std::string AdminList(const std::string& sql) { return Send(Admin, "GET", "root", sql).Body; }

  static TestServer* Server;
  static std::unique_ptr<RawRestClient> Clients[4];
};
TestServer* ServerAccess::Server = nullptr;
std::unique_ptr<RawRestClient> ServerAccess::Clients[4];

// In the table, no session gets 403 wherever a session is needed. A signed non-administrator gets
// 405 for tables outside its rights, including statements naming no table, sub-queries and the
// schema table. Options is open to all, and Recs and RZLS to the organisation user but not the
// auditor.
TEST_F(ServerAccess, Reads) {
  struct Case {
    const char* Name;
    std::string Url, Sql;
    long Status[4];  // Anonymous, Organisation, Auditor, Admin
  } cases[] = {
      {"list of Options", "root", "SELECT Name,Value FROM Options", {200, 200, 200, 200}},
      {"list without a table", "root", "SELECT 1+1", {403, 405, 405, 200}},
      {"list of Recs", "root", "SELECT ID,Series FROM Recs", {403, 200, 405, 200}},
      {"list of Recs joined with RZLS", "root",
       "SELECT Recs.ID,TradeNmR FROM Recs JOIN RZLS ON Recs.DrugID=RZLS.DrugID", {403, 200, 405, 200}},
      {"list of User", "root", "SELECT ID,LogonName FROM User", {403, 405, 405, 200}},
      {"list of AuthGroup", "root", "SELECT Ident FROM AuthGroup", {403, 405, 405, 200}},
      {"password hashes alone", "root", "SELECT PasswordHashHexa FROM User", {403, 405, 405, 200}},
      {"Options with a sub-query on User", "root",
       "SELECT Name FROM Options WHERE MO IN (SELECT MO FROM User)", {403, 405, 405, 200}},
      {"Options joined with Recs", "root", "SELECT Name FROM Options, Recs", {403, 200, 405, 200}},
      {"schema table", "root", "SELECT name FROM sqlite_master", {403, 405, 405, 200}},
      {"Options row", "root/Options/1", "", {200, 200, 200, 200}},
      {"Recs row", "root/Recs/2", "", {403, 200, 405, 200}},
      {"RZLS row", "root/RZLS/1", "", {403, 200, 405, 200}},
      {"User row", "root/User/1", "", {403, 405, 405, 200}},
      {"AuthGroup row", "root/AuthGroup/1", "", {403, 405, 405, 200}},
  };
  // The server keeps list statements prepared; the administrator first and
  // last shows that a statement prepared for one caller is never run for
  // another of fewer rights, nor the other way round.
  const Actor orders[][5] = {{Admin, Anonymous, Organisation, Auditor, Admin},
                             {Anonymous, Organisation, Auditor, Admin, Anonymous}};
  for (const auto& order : orders) {
    for (const auto& c : cases) {
      // All four actors run one case back to back, so the same SQL text reaches the server's kept
      // statement for each of them in turn.
      for (Actor actor : order) {
        SCOPED_TRACE(std::string(c.Name) + " by " + ActorName(actor));
        const RawAnswer a = Send(actor, "GET", c.Url, c.Sql);
        EXPECT_EQ(a.Status, c.Status[actor]) << a.Body;
        if (a.Status != 200) {
          // Every refusal carries a JSON error code in its body.
          EXPECT_NE(a.Body.find("\"errorCode\":"), std::string::npos);
        }
      }
    }
  }
}

TEST_F(ServerAccess, Writes) {
  const std::string recs = "SELECT ID,MO,Series FROM Recs ORDER BY ID";
  const std::string options = "SELECT ID,MO,Name,Value FROM Options ORDER BY ID";
  // Snapshots taken by the administrator before the refused writes, to compare against afterwards.
  const std::string beforeRecs = AdminList(recs);
  const std::string beforeOptions = AdminList(options);

  struct Case {
    const char* Name;
    Actor Who;
    std::string Method, Url, Body;
    long Status;
  } refused[] = {
      {"insert without a session", Anonymous, "POST", "root/Recs", R"({"MO":5})", 403},
      {"insert for another organisation", Organisation, "POST", "root/Recs", R"({"MO":6})", 403},
      {"insert that names no organisation", Organisation, "POST", "root/Recs", R"({"DrugID":3})", 403},
      {"insert into the drug register", Organisation, "POST", "root/RZLS", R"({"DrugID":9})", 403},
      {"insert into User", Organisation, "POST", "root/User", R"({"LogonName":"X","MO":5})", 403},
      {"update of a global option", Organisation, "PUT", "root/Options/1", R"({"Value":"9"})", 403},
      {"update of another organisation's row", Organisation, "PUT", "root/Recs/2", R"({"Series":"x"})", 403},
      {"moving an own row to another organisation", Organisation, "PUT", "root/Recs/1", R"({"MO":6})", 403},
      {"delete of another organisation's row", Organisation, "DELETE", "root/Recs/2", "", 403},
      {"blob delete of another organisation's row", Organisation, "DELETE", "root/Recs/2/blob", "", 403},
      {"statement", Organisation, "POST", "root", "DELETE FROM Recs", 403},
      {"statement without a session", Anonymous, "POST", "root", "DELETE FROM Recs", 403},
      {"batch for another organisation", Organisation, "PUT", "root/Recs/Batch",
       R"({"Recs":["POST",{"MO":6},"PUT",{"RowID":2,"Series":"x"}]})", 403},
      {"batch on the drug register", Organisation, "PUT", "root/RZLS/Batch", R"({"RZLS":["POST",{"DrugID":9}]})",
       403},
      {"batch without a session", Anonymous, "PUT", "root/Recs/Batch", R"({"Recs":["POST",{"MO":5}]})", 403},
      {"insert by another role", Auditor, "POST", "root/Recs", R"({"MO":5})", 403},
      {"list query that writes", Admin, "GET", "root", "DELETE FROM Recs", 405},
      {"list query with a second statement", Admin, "GET", "root", "SELECT 1; DELETE FROM Recs", 400},
      {"statement that ends the transaction", Admin, "POST", "root", "DELETE FROM Recs; COMMIT", 403},
  };
  // Each refused write covers a different path: single rows, blobs, free statements and batches.
  // The last three show that even the administrator cannot write through a list query, chain a
  // second statement or end the transaction.
  for (const auto& c : refused) {
    SCOPED_TRACE(c.Name);
    const RawAnswer a = Send(c.Who, c.Method, c.Url, c.Body);
    EXPECT_EQ(a.Status, c.Status) << a.Body;
  }
  // A refusal that still applied part of its change would show up here.
  EXPECT_EQ(AdminList(recs), beforeRecs) << "a refused write changed Recs";
  EXPECT_EQ(AdminList(options), beforeOptions) << "a refused write changed Options";

  // These run in order: row 3 gets "new", row 1 becomes "mine", the batch adds row 4 "b", and the
  // administrator sets row 2 to "admin". The blob delete leaves row 1 itself in place.
  Case allowed[] = {
      {"insert of an own row", Organisation, "POST", "root/Recs", R"({"MO":5,"Series":"new"})", 201},
      {"update of an own row", Organisation, "PUT", "root/Recs/1", R"({"MO":5,"Series":"mine"})", 200},
      {"own option", Organisation, "POST", "root/Options", R"({"MO":5,"Name":"CurrentYear","Value":"1"})", 201},
      {"own batch", Organisation, "PUT", "root/Recs/Batch", R"({"Recs":["POST",{"MO":5,"Series":"b"}]})", 200},
      {"admin writes the register", Admin, "POST", "root/RZLS", R"({"DrugID":2})", 201},
      {"admin updates any row", Admin, "PUT", "root/Recs/2", R"({"Series":"admin"})", 200},
      {"admin statement", Admin, "POST", "root", "UPDATE Options SET Value=:('1.7'): WHERE MO=:(0):", 200},
      {"blob delete of an own row", Organisation, "DELETE", "root/Recs/1/blob", "", 200},
  };
  for (const auto& c : allowed) {
    SCOPED_TRACE(c.Name);
    const RawAnswer a = Send(c.Who, c.Method, c.Url, c.Body);
    EXPECT_EQ(a.Status, c.Status) << a.Body;
  }
  // The list holds ID, MO and Series for each row in order, matching the writes traced above.
  EXPECT_EQ(AdminList("SELECT ID,MO,Series FROM Recs ORDER BY ID"),
            "{\"fieldCount\":3,\"values\":[\"ID\",\"MO\",\"Series\",1,5,\"mine\",2,6,\"admin\",3,5,\"new\",4,5,"
            "\"b\"],\"rowCount\":4}\n");
  // The organisation user may delete its own row 3, after which reading it gives 404.
  EXPECT_EQ(Send(Organisation, "DELETE", "root/Recs/3").Status, 200);
  EXPECT_EQ(Send(Organisation, "GET", "root/Recs/3").Status, 404);
}

TEST_F(ServerAccess, PasswordHashesNeverLeaveTheServer) {
  const std::string hash = RawRestClient::PasswordHash("PASS5");
  struct Case {
    const char* Name;
    std::string Url, Sql;
  } cases[] = {
      {"row read", "root/User/2", ""},
      {"list of every column", "root", "SELECT * FROM User"},
      {"named column", "root", "SELECT PasswordHashHexa FROM User"},
      {"expression over it", "root", "SELECT upper(PasswordHashHexa) || '' AS h FROM User"},
      {"alias in a sub-query", "root", "SELECT h FROM (SELECT PasswordHashHexa AS h FROM User)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Even the administrator gets 200 with the rows, but never the hash.
    const RawAnswer a = Send(Admin, "GET", c.Url, c.Sql);
    EXPECT_EQ(a.Status, 200) << a.Body;
    // Case 4 upper-cases the value, so the body is searched for both spellings of the hash.
    std::string upper = hash;
    for (auto& ch : upper) ch = static_cast<char>(std::toupper(ch));
    EXPECT_EQ(a.Body.find(hash), std::string::npos) << a.Body;
    EXPECT_EQ(a.Body.find(upper), std::string::npos) << a.Body;
  }
  // A row read leaves out the column name itself, not just its value.
  EXPECT_EQ(Send(Admin, "GET", "root/User/2").Body.find("PasswordHashHexa"), std::string::npos);
  // Nor can a condition probe it one character at a time.
  EXPECT_EQ(Send(Admin, "GET", "root", "SELECT COUNT(*) AS n FROM User WHERE PasswordHashHexa LIKE '" +
                                          hash.substr(0, 1) + "%'").Body,
            "{\"fieldCount\":1,\"values\":[\"n\",0],\"rowCount\":1}\n");
}

// A list statement kept prepared is prepared again when the schema changes;
// the caller's rules apply to that preparation too.
TEST_F(ServerAccess, StatementPreparedAgainAfterASchemaChangeKeepsTheRules) {
  const std::string hash = RawRestClient::PasswordHash("PASS5");
  const std::string sql = "SELECT * FROM User";
  const RawAnswer before = Send(Admin, "GET", "root", sql);
  ASSERT_EQ(before.Status, 200);
  ASSERT_EQ(before.Body.find(hash), std::string::npos);
  // The administrator's statements may change rows but not create tables, so the schema is changed
  // directly in the database file instead.
  ASSERT_EQ(Send(Admin, "POST", "root", "CREATE TABLE Scratch(ID INTEGER PRIMARY KEY)").Status, 403)
      << "statements change rows, not the schema";
  ExecOutsideTheServer(Server->DbPath(), "CREATE TABLE Scratch(ID INTEGER PRIMARY KEY)");
  // The schema change forces the kept statement to be prepared again, and the hash must stay
  // hidden after that preparation as well.
  const RawAnswer after = Send(Admin, "GET", "root", sql);
  EXPECT_EQ(after.Status, 200);
  EXPECT_EQ(after.Body.find(hash), std::string::npos) << after.Body;
  // The organisation user is still refused the User table after the schema change.
  EXPECT_EQ(Send(Organisation, "GET", "root", sql).Status, 405);
  // The table is dropped so that the shared database has its original schema again for the tests
  // that follow.
  ExecOutsideTheServer(Server->DbPath(), "DROP TABLE Scratch");
}

}  // namespace

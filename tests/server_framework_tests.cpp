// The framework's own wire behaviour that its clients rely on: session
// numbers they can read, refusal before routing, the change counter and the
// STATE verb, the one-field update, keys never reused, unique logon names.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <memory>
#include <set>
#include <string>

#include "RawRestClient.h"
#include "RegisterServer.h"
#include "ScopedTempDir.h"
#include "Sessions.h"
#include "TestServer.h"

namespace {

const char* const kAdmin = "АДМИН";
const char* const kAdminPassword = "BRAXTUL";

// Parses without exceptions, so a body that is not JSON gives a discarded value and fails the
// is_object check. It is true only for an object whose errorCode equals the status and that also
// has an errorText.
bool IsErrorBody(const std::string& body, int status) {
  const auto json = nlohmann::json::parse(body, nullptr, false);
  return json.is_object() && json.value("errorCode", 0) == status && json.contains("errorText");
}

// ParseSessionNumber takes an unsigned decimal up to 2^32-1, or a negative one down to -2^31
// mapped by adding 2^32 (for example "-1" gives 4294967295). Zero in either form, values out of
// range, empty text, a lone sign, trailing characters and a leading plus all give nullopt.
TEST(SessionNumbers, ParsedFromTheDecimalOrTheNegativeForm) {
  struct Case {
    const char* Text;
    std::optional<uint32_t> Number;
  } cases[] = {
      {"2", 2u},
      {"2147483647", 2147483647u},
      {"2147483648", 2147483648u},        // an older client printing it unsigned
      {"4294967295", 4294967295u},
      {"-1461486921", 2833480375u},       // 2^32 - 1461486921
      {"-2147483648", 2147483648u},
      {"-1", 4294967295u},
      {"0", std::nullopt},
      {"-0", std::nullopt},
      {"4294967296", std::nullopt},
      {"-2147483649", std::nullopt},
      {"", std::nullopt},
      {"-", std::nullopt},
      {"12a", std::nullopt},
      {"+5", std::nullopt},
  };
  // Streaming the text names the failing case, since each case is only an index in the table.
  for (const auto& c : cases) EXPECT_EQ(ParseSessionNumber(c.Text), c.Number) << c.Text;
}

// The whole protocol in process, without HTTP, for numbers the draw never gives.
class InProcessServer : public ::testing::Test {
 protected:
  // Each test gets a fresh database in its own temporary directory. dir_ is declared before
  // server_, so it is built first and destroyed last, after the server has let go of the file.
  void SetUp() override {
    ServerOptions options;
    options.DbPath = (dir_.Path() / "register.db3").string();
    server_ = std::make_unique<RegisterServer>(options);
  }
  // Calls the handler directly with an empty body; the leading slash is added here, so callers
  // pass paths without it.
  ServerReply Get(const std::string& url) { return server_->Handle("GET", "/" + url, ""); }

  // Signs in as the administrator; returns the session number and sets key.
  uint32_t SignIn(uint32_t& key) {
    // The client is used only for its helpers here; no request goes through it.
    RawRestClient tools("http://unused");
    const std::string user = tools.Escape(kAdmin);
    // A first Auth with only the user name answers with the server nonce in the result field.
    const std::string nonce = RawRestClient::Field(Get("root/Auth?UserName=" + user).Body, "result");
    const std::string clientNonce(64, 'a');
    const std::string hash = RawRestClient::PasswordHash(kAdminPassword);
    // The answer hashes the root, the server nonce, the client nonce, the user name and the
    // password hash, joined in that order. The server must join them the same way.
    const std::string answer = RawRestClient::Sha256("root" + nonce + clientNonce + kAdmin + hash);
    const ServerReply login = Get("root/Auth?UserName=" + user + "&Password=" + answer + "&ClientNonce=" + clientNonce);
    EXPECT_EQ(login.Status, 200) << login.Body;
    const std::string result = RawRestClient::Field(login.Body, "result");
    // The signing key chains two CRCs: first over the login result from seed 0, then over the
    // password hash. SignAt uses it for every signed URL.
    key = RawRestClient::Crc(RawRestClient::Crc(0, result), hash);
    // The session number is the part of the result before '+'. If there is no '+', find gives npos
    // and substr keeps the whole text.
    return static_cast<uint32_t>(std::stoul(result.substr(0, result.find('+'))));
  }

  ScopedTempDir dir_;
  std::unique_ptr<RegisterServer> server_;
};

// Covers the sign-out path for session numbers the random draw never produces. For each case the
// next number is forced and the session must answer a ping. It then signs out with the number
// written as the case gives it, and is refused afterwards.
TEST_F(InProcessServer, SessionsSignOutWithNumbersOnBothSidesOf2To31) {
  RawRestClient tools("http://unused");
  const std::string user = tools.Escape(kAdmin);
  struct Case {
    uint32_t Forced;
    std::string SignOutAs;
  } cases[] = {
      {2147483647u, "2147483647"},
      {2u, "2"},
      // A session from before the numbers stayed below 2^31, as a signed client prints it.
      {2833480375u, "-1461486921"},
      {2147483648u, "-2147483648"},
  };
  // Raised before each signed URL, so every request in the loop carries a new timestamp.
  uint32_t ts = 100;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.SignOutAs);
    // Makes the next sign-in receive exactly this number; the assert on the following line checks
    // it did.
    server_->Sessions().ForceNextID(c.Forced);
    uint32_t key = 0;
    ASSERT_EQ(SignIn(key), c.Forced);
    const std::string ping = tools.SignAt("root/CacheFlush/_ping_", ++ts, c.Forced, key);
    EXPECT_EQ(server_->Handle("POST", "/" + ping, "").Status, 200);
    const std::string out = tools.SignAt("root/Auth?UserName=" + user + "&Session=" + c.SignOutAs, ++ts, c.Forced, key);
    EXPECT_EQ(Get(out).Status, 200) << Get(out).Body;
    // After the sign-out the same session number and key must no longer be accepted.
    EXPECT_EQ(server_->Handle("POST", "/" + tools.SignAt("root/CacheFlush/_ping_", ++ts, c.Forced, key), "").Status,
              403);
  }
}

// Runs a real server over HTTP with an administrator already signed in. A failed login in SetUp
// stops the test before its body runs.
class FrameworkWire : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = std::make_unique<TestServer>();
    admin_ = std::make_unique<RawRestClient>(server_->BaseUrl());
    ASSERT_EQ(admin_->Login(kAdmin, kAdminPassword), 200);
  }
  // The list answer holds a flat values array whose first fieldCount entries are the column names.
  // The loop starts past them and joins the rest with commas. For example, ["ID","MO",1,5] with
  // fieldCount 2 gives "1,5"; strings keep their JSON quotes.
  std::string AdminList(const std::string& sql) {
    const auto table = nlohmann::json::parse(admin_->Signed("GET", "root", sql).Body);
    std::string out;
    for (size_t i = table["fieldCount"].get<size_t>(); i < table["values"].size(); ++i)
      out += (out.empty() ? "" : ",") + table["values"][i].dump();
    return out;
  }
  // Creates an organisation user with password PW, bound to the given MO. The ASSERT inside a void
  // helper only leaves the helper, not the test.
  void AddOrganisationUser(const char* name, int mo) {
    nlohmann::json user = {{"LogonName", name}, {"DisplayName", name},
                           {"PasswordHashHexa", RawRestClient::PasswordHash("PW")}, {"GroupRights", 3},
                           {"MO", mo}, {"Role", 1}, {"MOReadOnly", 0}, {"DateB", ""}, {"DateE", ""}};
    ASSERT_EQ(admin_->Signed("POST", "root/User", user.dump()).Status, 201);
  }

  std::unique_ptr<TestServer> server_;
  std::unique_ptr<RawRestClient> admin_;
};

// Forty sign-ins must each get a number above 1 and below 2^31. All forty must differ, as the set
// size shows. Each session signs itself out and is then refused.
TEST_F(FrameworkWire, SessionNumbersStayBelow2To31AndSignOut) {
  std::set<uint32_t> seen;
  for (int i = 0; i < 40; ++i) {
    RawRestClient client(server_->BaseUrl());
    ASSERT_EQ(client.Login(kAdmin, kAdminPassword), 200);
    const uint32_t id = client.SessionID();
    EXPECT_GT(id, 1u);
    EXPECT_LT(id, 0x80000000u);
    seen.insert(id);
    const std::string out = "root/Auth?UserName=" + client.Escape(kAdmin) + "&Session=" + std::to_string(id);
    EXPECT_EQ(client.Signed("GET", out).Status, 200);
    EXPECT_EQ(client.Signed("POST", "root/CacheFlush/_ping_").Status, 403);
  }
  EXPECT_EQ(seen.size(), 40u);
}

// Every case must get 403 with an error body, including unknown tables, malformed paths and bodies
// that are not JSON. So the refusal comes before the URL or body is parsed.
TEST_F(FrameworkWire, WithoutASessionEverythingButTheOpenRoutesIsRefusedBeforeRouting) {
  RawRestClient anonymous(server_->BaseUrl());
  struct Case {
    const char* Method;
    const char* Url;
    const char* Body;
  } refused[] = {
      {"GET", "root/Zakupka", ""},
      {"GET", "root/Options", ""},
      {"GET", "root/Recs/1", ""},
      {"GET", "root/Recs/abc", ""},
      {"GET", "root/NoSuchTable/1", ""},
      {"GET", "root/Recs/1/2/3/4", ""},
      {"POST", "root/Recs", R"({"MO":1})"},
      {"POST", "root/Recs", "not json"},
      {"PUT", "root/Recs/1", R"({"MO":1})"},
      {"DELETE", "root/Recs/1", ""},
      {"DELETE", "root/Recs/1/blob", ""},
      {"PUT", "root/Recs/Batch", R"({"Recs":[]})"},
      {"PUT", "root/Batch", "[]"},
      {"POST", "root", "DELETE FROM Recs"},
      {"PUT", "root", ""},
      {"STATE", "root", ""},
      {"POST", "root/CacheFlush/_ping_", ""},
      {"GET", "root/CacheFlush", ""},
      {"PUT", "root/Recs?setname=Series&set=x&wherename=ID&where=1", ""},
      {"POST", "root/Timestamp", ""},
      {"POST", "root/Auth?UserName=x", ""},
      {"PUT", "root/Options/1", R"({"Value":"x"})"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(std::string(c.Method) + " " + c.Url);
    const RawAnswer answer = anonymous.Request(c.Method, c.Url, c.Body);
    EXPECT_EQ(answer.Status, 403);
    EXPECT_TRUE(IsErrorBody(answer.Body, 403)) << answer.Body;
  }
  // A signature that no session makes is no session either.
  const RawAnswer forged = anonymous.Request("GET", "root/Zakupka?session_signature=0000000200000001deadbeef");
  EXPECT_EQ(forged.Status, 403);

  // Only these reads pass without a session.
  EXPECT_EQ(anonymous.Request("GET", "root/Timestamp").Status, 200);
  EXPECT_EQ(anonymous.Request("GET", "root/Auth?UserName=x").Status, 200);
  EXPECT_EQ(anonymous.Request("GET", "root/Options/1").Status, 200);
  EXPECT_EQ(anonymous.Request("GET", "root", "SELECT Name FROM Options").Status, 200);
  // A missing row on an open route gives 404, not 403, so the request was routed.
  EXPECT_EQ(anonymous.Request("GET", "root/Options/999").Status, 404);
  // Another root is no route of this server at all.
  EXPECT_EQ(anonymous.Request("GET", "other/Zakupka").Status, 404);
}

// Every answer carries the committed-change counter in InternalState. It is "1" after start-up,
// and each committed write adds one: the POST makes it 2, and the five writes further down take it
// to 7.
TEST_F(FrameworkWire, EveryAnswerCarriesTheCountOfCommittedChanges) {
  RawRestClient anonymous(server_->BaseUrl());
  RawAnswer state = admin_->Signed("STATE", "root");
  EXPECT_EQ(state.Status, 200);
  // Present from the start, as the framework's: it counts its own start-up writes.
  EXPECT_EQ(state.InternalState, "1");
  ASSERT_EQ(admin_->Signed("POST", "root/Recs", R"({"MO":5,"Series":"a"})").Status, 201);
  EXPECT_EQ(admin_->Signed("STATE", "root").InternalState, "2");
  // Anonymous answers carry the counter too, and so do refused ones such as the 403 for Zakupka.
  EXPECT_EQ(anonymous.Request("GET", "root/Timestamp").InternalState, "2");
  EXPECT_EQ(anonymous.Request("GET", "root/Zakupka").InternalState, "2");

  // Reads and refused writes change nothing.
  EXPECT_EQ(admin_->Signed("GET", "root/Recs/1").InternalState, "2");
  // A write rejected with 400 commits nothing, so the counter stays at 2.
  EXPECT_EQ(admin_->Signed("POST", "root/Recs", R"({"NoSuchColumn":1})").Status, 400);
  EXPECT_EQ(admin_->Signed("STATE", "root").InternalState, "2");

  ASSERT_EQ(admin_->Signed("PUT", "root/Recs/1", R"({"Series":"b"})").Status, 200);
  // A batch counts once, just as a single write does.
  ASSERT_EQ(admin_->Signed("PUT", "root/Recs/Batch", R"({"Recs":["POST",{"MO":5}]})").Status, 200);
  ASSERT_EQ(admin_->Signed("PUT", "root/Recs?setname=Series&set=c&wherename=ID&where=1").Status, 200);
  ASSERT_EQ(admin_->Signed("DELETE", "root/Recs/1").Status, 200);
  // An SQL update through root counts once, however many rows it touches.
  ASSERT_EQ(admin_->Signed("POST", "root", "UPDATE Recs SET Series='d'").Status, 200);
  state = admin_->Signed("STATE", "root");
  EXPECT_EQ(state.Status, 200);
  EXPECT_EQ(state.InternalState, "7");
  // STATE is answered only on the root; on a table it is a 400.
  EXPECT_EQ(admin_->Signed("STATE", "root/Recs").Status, 400);
}

// A PUT with setname/set/wherename/where changes one column in every row matching the condition.
// It obeys the same rights as an ordinary update.
TEST_F(FrameworkWire, OneFieldUpdateUnderTheRulesOfAnUpdate) {
  AddOrganisationUser("ORG5", 5);
  ASSERT_EQ(admin_->Signed("POST", "root/Recs", R"({"RowID":1,"MO":5,"DrugID":7,"Series":"ours"})").Status, 201);
  ASSERT_EQ(admin_->Signed("POST", "root/Recs", R"({"RowID":2,"MO":6,"DrugID":7,"Series":"theirs"})").Status, 201);
  ASSERT_EQ(admin_->Signed("POST", "root/Recs", R"({"RowID":3,"MO":5,"DrugID":8,"Series":"ours too"})").Status, 201);
  RawRestClient org(server_->BaseUrl());
  ASSERT_EQ(org.Login("ORG5", "PW"), 200);
  const std::string rows = "SELECT ID,MO,Series FROM Recs ORDER BY ID";

  // Cases run in order on the same rows. After holds ID,MO,Series for all rows once the case has
  // run, so every refused case must leave the previous state in place.
  struct Case {
    const char* Name;
    RawRestClient* Client;
    std::string Url;
    long Status;
    std::string After;
  } cases[] = {
      {"a quoted text by ID", admin_.get(), "root/Recs?setname=Series&set=%27S-1%27&wherename=ID&where=1", 200,
       R"(1,5,"S-1",2,6,"theirs",3,5,"ours too")"},
      {"a plain text by another column", &org, "root/Recs?setname=Series&set=S8&wherename=DrugID&where=8", 200,
       R"(1,5,"S-1",2,6,"theirs",3,5,"S8")"},
      {"a number and null", admin_.get(), "root/Recs?setname=Series&set=null&wherename=RowID&where=3", 200,
       R"(1,5,"S-1",2,6,"theirs",3,5,null)"},
      {"a row of another organisation", &org, "root/Recs?setname=Series&set=x&wherename=ID&where=2", 403,
       R"(1,5,"S-1",2,6,"theirs",3,5,null)"},
      {"rows of two organisations", &org, "root/Recs?setname=Series&set=x&wherename=DrugID&where=7", 403,
       R"(1,5,"S-1",2,6,"theirs",3,5,null)"},
      {"giving a row away", &org, "root/Recs?setname=MO&set=6&wherename=ID&where=1", 403,
       R"(1,5,"S-1",2,6,"theirs",3,5,null)"},
      {"a table the user may not write", &org, "root/Zakupka?setname=Name&set=x&wherename=ID&where=1", 403,
       R"(1,5,"S-1",2,6,"theirs",3,5,null)"},
      {"an unknown column", admin_.get(), "root/Recs?setname=Nothing&set=x&wherename=ID&where=1", 400,
       R"(1,5,"S-1",2,6,"theirs",3,5,null)"},
      {"an unknown condition column", admin_.get(), "root/Recs?setname=Series&set=x&wherename=Nothing&where=1", 400,
       R"(1,5,"S-1",2,6,"theirs",3,5,null)"},
      {"the administrator anywhere", admin_.get(), "root/Recs?setname=MO&set=7&wherename=DrugID&where=7", 200,
       R"(1,7,"S-1",2,7,"theirs",3,5,null)"},
  };
  // For example, the "giving a row away" case by ORG5 would move row 1 to MO 6, so it is refused.
  // In the final case, DrugID 7 matches rows 1 and 2 of two organisations, and the administrator
  // moves both to MO 7.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const RawAnswer answer = c.Client->Signed("PUT", c.Url);
    EXPECT_EQ(answer.Status, c.Status) << answer.Body;
    // Only failing statuses must carry the error body; successful answers are not checked for it.
    if (c.Status != 200) {
      EXPECT_TRUE(IsErrorBody(answer.Body, static_cast<int>(c.Status))) << answer.Body;
    }
    // Compares the whole table after each case, so a refused update that still wrote something
    // would show up here.
    EXPECT_EQ(AdminList(rows), c.After);
  }
}

// For each table, a row is created and deleted, and the next insert must get the deleted ID plus
// one rather than the same ID again.
TEST_F(FrameworkWire, TheIDOfADeletedRowIsNeverGivenAgain) {
  for (const char* table : {"Recs", "Zakupka", "User"}) {
    SCOPED_TRACE(table);
    // User rows need a LogonName, so the same name serves both inserts; the first row is deleted
    // before the second insert.
    const std::string body = std::string(table) == "User" ? R"({"LogonName":"GONE"})" : "{}";
    const RawAnswer first = admin_->Signed("POST", std::string("root/") + table, body);
    ASSERT_EQ(first.Status, 201);
    // Location has the form Table/ID, so the ID is read after the first slash.
    const long id = std::stol(first.Location.substr(first.Location.find('/') + 1));
    ASSERT_EQ(admin_->Signed("DELETE", std::string("root/") + table + "/" + std::to_string(id)).Status, 200);
    const RawAnswer second = admin_->Signed("POST", std::string("root/") + table, body);
    ASSERT_EQ(second.Status, 201);
    EXPECT_EQ(second.Location, std::string(table) + "/" + std::to_string(id + 1));
  }
}

// A second user with an existing logon name must be refused on insert, on a one-field update and
// in a batch.
TEST_F(FrameworkWire, ALogonNameIsUnique) {
  AddOrganisationUser("ORG5", 5);
  const nlohmann::json again = {{"LogonName", "ORG5"}, {"DisplayName", "second"}, {"MO", 6}};
  const RawAnswer answer = admin_->Signed("POST", "root/User", again.dump());
  EXPECT_EQ(answer.Status, 400);
  EXPECT_TRUE(IsErrorBody(answer.Body, 400)) << answer.Body;
  // Nor can an update or a batch make a second one.
  ASSERT_EQ(admin_->Signed("POST", "root/User", R"({"LogonName":"OTHER"})").Status, 201);
  EXPECT_EQ(admin_->Signed("PUT", "root/User?setname=LogonName&set=ORG5&wherename=LogonName&where=OTHER").Status, 400);
  // The batch status is not checked; the list on the next line must still hold exactly one ORG5.
  const RawAnswer batch = admin_->Signed("PUT", "root/User/Batch", R"({"User":["POST",{"LogonName":"ORG5"}]})");
  // Ordered by ID, the administrator created at start-up comes first.
  EXPECT_EQ(AdminList("SELECT LogonName FROM User ORDER BY ID"), R"("АДМИН","ORG5","OTHER")") << batch.Body;
}

}  // namespace

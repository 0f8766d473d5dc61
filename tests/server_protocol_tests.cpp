// The wire protocol of the register server: clock, handshake, signatures,
// session expiry, sign-out, error bodies, limits and the request log.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <regex>
#include <thread>

#include "DateTime.h"
#include "RawRestClient.h"
#include "TestServer.h"

namespace {

// Logon name of the seeded administrative account; the login test expects it to sign in as logon
// ID 1 in group 1, whose session timeout is 10.
const std::string kAdmin = "АДМИН";
const std::string kAdminPassword = "BRAXTUL";

// Every test of this suite talks to one server started once, so rows written and sessions opened
// by one test are still there in the next; each test gets its own client and so its own sessions.
class ServerProtocol : public ::testing::Test {
 protected:
  // Google Test runs this before the first fixture of the suite is built, which the Client
  // initializer below needs because it reads Server.
  static void SetUpTestSuite() { Server = new TestServer(); }
  static void TearDownTestSuite() {
    delete Server;
    Server = nullptr;
  }
  static TestServer* Server;
  // Built anew for each test, so no session or signing state passes from one test to the next
  // through the client.
  RawRestClient Client{Server->BaseUrl()};
};
TestServer* ServerProtocol::Server = nullptr;

TEST_F(ServerProtocol, TimestampIsCurrentUtcAsPlainText) {
  const RawAnswer a = Client.Request("GET", "root/Timestamp");
  ASSERT_EQ(a.Status, 200);
  EXPECT_EQ(a.ContentType, "text/plain; charset=UTF-8");
  ASSERT_TRUE(std::regex_match(a.Body, std::regex("[0-9]+"))) << a.Body;
  // The body is a time log value; once converted to a TDateTime in days, the difference times
  // 86400 is in seconds, so 0.00005 days apart is 4.32 s and passes, while 0.0001 days is 8.64 s
  // and fails.
  const TDateTime server = TimeLogToDateTime(std::stoll(a.Body));
  EXPECT_LT(std::fabs(server - NowUTC()) * 86400, 5.0);
  // Method names are matched without regard to case.
  EXPECT_EQ(Client.Request("GET", "root/TimeStamp").Status, 200);
  EXPECT_EQ(Client.Request("GET", "ROOT/timestamp").Status, 200);
}

TEST_F(ServerProtocol, NonceIsHexOfTheCurrentWindow) {
  // First step of the handshake: only the user name is sent, and the nonce comes back in the
  // "result" field.
  const RawAnswer a = Client.Request("GET", "root/Auth?UserName=" + Client.Escape(kAdmin));
  ASSERT_EQ(a.Status, 200);
  const std::string nonce = RawRestClient::Field(a.Body, "result");
  EXPECT_TRUE(std::regex_match(nonce, std::regex("[0-9a-f]{64}"))) << a.Body;
  // Any name gets a nonce: existence is checked at the second step only.
  EXPECT_EQ(RawRestClient::Field(Client.Request("GET", "root/Auth?UserName=nobody").Body, "result"), nonce);
}

TEST_F(ServerProtocol, LoginAnswersTheFullSessionObject) {
  // Login runs the whole handshake and keeps its last answer in LastLogin; the result is the
  // session ID, a plus sign and 64 upper-case hex digits.
  ASSERT_EQ(Client.Login(kAdmin, kAdminPassword), 200);
  const auto j = nlohmann::json::parse(Client.LastLogin.Body);
  EXPECT_TRUE(std::regex_match(j["result"].get<std::string>(), std::regex("[0-9]+\\+[0-9A-F]{64}")));
  EXPECT_EQ(j["logonname"], kAdmin);
  EXPECT_EQ(j["logonid"], 1);
  EXPECT_EQ(j["logongroup"], 1);
  EXPECT_EQ(j["timeout"], 10);  // the Admin group's minutes
  EXPECT_TRUE(j.contains("server"));
  EXPECT_TRUE(j.contains("version"));
  EXPECT_GT(Client.SessionID(), 1u);
  // After login, Signed adds the session signature, so a read of a protected table passes.
  EXPECT_EQ(Client.Signed("GET", "root/AuthGroup/1").Status, 200);
}

// One answer for both, so that the answer tells no logon names apart.
TEST_F(ServerProtocol, RefusedLogins) {
  // Both refusals are compared with one exact body, CRLF line ends included, so any extra hint in
  // either answer would fail the test.
  struct Case {
    const char* Name;
    std::string User, Password;
  } cases[] = {
      {"wrong password", kAdmin, "braxtul"},
      {"unknown user", "NOBODY", kAdminPassword},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // A fresh client for each case, so a refused login leaves no state behind for the next case.
    RawRestClient client(Server->BaseUrl());
    EXPECT_EQ(client.Login(c.User, c.Password), 403);
    EXPECT_EQ(client.LastLogin.Body,
              "{\r\n\"errorCode\":403,\r\n\"errorText\":\"Authentication Failed: Invalid password (3)\"\r\n}");
  }
}

TEST_F(ServerProtocol, ChallengeNeedsALongClientNonceAndTheCurrentNonce) {
  const std::string user = Client.Escape(kAdmin);
  const std::string nonce = RawRestClient::Field(Client.Request("GET", "root/Auth?UserName=" + user).Body, "result");
  const std::string hash = RawRestClient::PasswordHash(kAdminPassword);
  const std::string shortNonce(32, 'a');  // "more than 32" is required
  // The second step's answer is the SHA-256 of "root", the server nonce, the client nonce, the
  // user name and the password hash, in that order; the answer here is right, yet with a
  // 32-character client nonce the server only repeats its nonce, as at the first step.
  const std::string answer = RawRestClient::Sha256("root" + nonce + shortNonce + kAdmin + hash);
  const RawAnswer a =
      Client.Request("GET", "root/Auth?UserName=" + user + "&Password=" + answer + "&ClientNonce=" + shortNonce);
  EXPECT_EQ(a.Status, 200);
  EXPECT_EQ(RawRestClient::Field(a.Body, "result"), nonce) << "a short client nonce only gets the nonce again";

  const std::string longNonce(64, 'b');
  // Built the same way with a long enough client nonce, but over a nonce the server never issued,
  // so the answer cannot match and the login is refused.
  const std::string forged = RawRestClient::Sha256("root" + std::string(64, '0') + longNonce + kAdmin + hash);
  EXPECT_EQ(Client.Request("GET", "root/Auth?UserName=" + user + "&Password=" + forged + "&ClientNonce=" + longNonce)
                .Status,
            403);
}

TEST_F(ServerProtocol, SignatureChecks) {
  ASSERT_EQ(Client.Login(kAdmin, kAdminPassword), 200);
  // Session ID and key checksum are read once, so SignAt can build signatures with any chosen time
  // stamp, even ones the client's own clock would never give.
  const uint32_t id = Client.SessionID(), key = Client.KeyCrc();
  const std::string url = "root/AuthGroup/1";
  // Stamp 5000 goes first and is accepted; the cases below are sent after it in array order, with
  // stamps chosen around 5000.
  ASSERT_EQ(Client.Request("GET", Client.SignAt(url, 5000, id, key)).Status, 200);

  // At 256 ms a unit, 21 units back is 5.376 s and is refused while 20 units is 5.12 s and passes,
  // and 240 ahead is 61.44 s. For another URL, the first 16 characters, exactly
  // "root/AuthGroup/2", are overwritten with the path that is sent. The short signature keeps the
  // path, the question mark, the 18 characters of "session_signature=" and only 20 hex digits.
  struct Case {
    const char* Name;
    std::string Target;
    long Status;
  } cases[] = {
      {"no signature", url, 403},
      {"tampered signature", Client.SignAt(url, 5001, id, key ^ 1), 403},
      {"signed for another URL", Client.SignAt("root/AuthGroup/2", 5001, id, key).replace(0, 16, url), 403},
      {"unknown session", Client.SignAt(url, 5001, id + 1, key), 403},
      {"replayed old time stamp", Client.SignAt(url, 5000 - 21, id, key), 403},
      {"short signature", Client.SignAt(url, 5001, id, key).substr(0, url.size() + 1 + 18 + 20), 403},
      {"time stamp within 5 seconds back", Client.SignAt(url, 5000 - 20, id, key), 200},
      // The counter runs in 256 ms units: these are minutes to years ahead of
      // it, and once taken would refuse every stamp of the session's owner.
      {"far-future time stamp", Client.SignAt(url, 0xFFFFFFF0u, id, key), 403},
      {"time stamp a minute ahead", Client.SignAt(url, 5000 + 240, id, key), 403},
      {"later time stamp within 5 seconds ahead", Client.SignAt(url, 5020, id, key), 200},
      {"upper-case hex", [&] {
         // Digits only in the stamp, which the checksum covers as sent.
         std::string t = Client.SignAt(url, 5011, id, key);
         // Starts after the first '=', which belongs to the signature because the path holds none,
         // and upper-cases everything after it.
         for (size_t i = t.find('=') + 1; i < t.size(); ++i) t[i] = static_cast<char>(std::toupper(t[i]));
         return t;
       }(),
       200},
      {"anything after the signature is ignored", Client.SignAt(url, 5012, id, key) + "&extra=1", 200},
      {"the owner's own stamps still work", Client.SignAt(url, 5001, id, key), 200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const RawAnswer a = Client.Request("GET", c.Target);
    EXPECT_EQ(a.Status, c.Status) << a.Body;
    // The unsigned case is skipped because its target equals the bare url; every signed refusal
    // must name the signature in its body.
    if (c.Status == 403 && c.Target != url) {
      EXPECT_NE(a.Body.find("Invalid signature"), std::string::npos) << a.Body;
    }
  }
}

TEST_F(ServerProtocol, HeartbeatAndCacheFlush) {
  // The heartbeat itself needs a signature: without a session it is refused like any protected
  // call.
  EXPECT_EQ(Client.Request("POST", "root/CacheFlush/_ping_").Status, 403);
  ASSERT_EQ(Client.Login(kAdmin, kAdminPassword), 200);
  const RawAnswer ping = Client.Signed("POST", "root/CacheFlush/_ping_");
  EXPECT_EQ(ping.Status, 200);
  // A signed heartbeat answers a count of zero, while the plain GET flush answers with an empty
  // body.
  EXPECT_EQ(ping.Body, "{\"count\":0}");
  const RawAnswer flush = Client.Signed("GET", "root/CacheFlush");
  EXPECT_EQ(flush.Status, 200);
  EXPECT_EQ(flush.Body, "");
}

// One whole session of a client that knows only the wire protocol: clock,
// sign-in as the built-in administrative account, a query, a write, a batch
// and the sign-out.
TEST_F(ServerProtocol, AClientOfTheProtocolAloneWorksThrough) {
  ASSERT_EQ(Client.Request("GET", "root/Timestamp").Status, 200);
  ASSERT_EQ(Client.Login(kAdmin, kAdminPassword), 200);

  // The name is passed in the :(...): form; exactly one matching row is expected, as the trailing
  // row count shows.
  const RawAnswer list = Client.Signed("GET", "root", "SELECT ID,LogonName FROM User WHERE LogonName=:('АДМИН'):");
  ASSERT_EQ(list.Status, 200);
  EXPECT_NE(list.Body.find("\"rowCount\":1}"), std::string::npos) << list.Body;

  const RawAnswer added = Client.Signed("POST", "root/Reason", "{\"Name\":\"ПРОТОКОЛ\"}");
  ASSERT_EQ(added.Status, 201);
  // Location ends with the new row's ID after the last slash, so "Reason/42" gives "42".
  const std::string id = added.Location.substr(added.Location.rfind('/') + 1);
  // The batch first sets automatic transactions of 100 rows, then makes a SIMPLE insert with the
  // values in column order, then a PUT of the new row by RowID; the answer holds one entry per
  // write, the new ID and then 200.
  const RawAnswer batch = Client.Signed(
      "PUT", "root/Reason/Batch",
      "{\"Reason\":[\"automaticTransactionPerRow\",100,\"SIMPLE\",[\"ПАКЕТ\"],\"PUT\",{\"RowID\":" + id +
          ",\"Name\":\"ПРОТОКОЛ 2\"}]}");
  ASSERT_EQ(batch.Status, 200) << batch.Body;
  const auto results = nlohmann::json::parse(batch.Body);
  ASSERT_EQ(results.size(), 2u);
  EXPECT_GT(results[0].get<int64_t>(), 0);
  EXPECT_EQ(results[1], 200);
  const RawAnswer read = Client.Signed("GET", "root/Reason/" + id);
  ASSERT_EQ(read.Status, 200);
  EXPECT_EQ(nlohmann::json::parse(read.Body)["Name"], "ПРОТОКОЛ 2");

  const std::string session = std::to_string(Client.SessionID());
  // Sign-out is itself a signed request naming the user and this session; afterwards the same key
  // opens nothing.
  EXPECT_EQ(Client.Signed("GET", "root/Auth?UserName=" + Client.Escape(kAdmin) + "&Session=" + session).Status, 200);
  EXPECT_EQ(Client.Signed("GET", "root/Reason/" + id).Status, 403);
}

TEST_F(ServerProtocol, SignOutEndsOnlyTheSigningSessionOfThatUser) {
  ASSERT_EQ(Client.Login(kAdmin, kAdminPassword), 200);
  const std::string session = std::to_string(Client.SessionID());
  // First a different user, then a session other than the signing one: each is refused with 400,
  // and the session stays open.
  EXPECT_EQ(Client.Signed("GET", "root/Auth?UserName=OTHER&Session=" + session).Status, 400);
  EXPECT_EQ(Client.Signed("GET", "root/Auth?UserName=" + Client.Escape(kAdmin) + "&Session=1").Status, 400);
  ASSERT_EQ(Client.Signed("GET", "root/AuthGroup/1").Status, 200) << "a refused sign-out keeps the session";

  const RawAnswer out = Client.Signed("GET", "root/Auth?UserName=" + Client.Escape(kAdmin) + "&Session=" + session);
  EXPECT_EQ(out.Status, 200);
  EXPECT_EQ(out.Body, "");
  EXPECT_EQ(Client.Signed("GET", "root/AuthGroup/1").Status, 403);
}

TEST_F(ServerProtocol, ErrorBodiesHaveTheFrameworkLayout) {
  ASSERT_EQ(Client.Login(kAdmin, kAdminPassword), 200);
  const RawAnswer missing = Client.Signed("GET", "root/Recs/999");
  EXPECT_EQ(missing.Status, 404);
  // The exact body puts each member on its own line, separated by CRLF.
  EXPECT_EQ(missing.Body, "{\r\n\"errorCode\":404,\r\n\"errorText\":\"Not Found\"\r\n}");
  EXPECT_EQ(missing.ContentType, "application/json; charset=UTF-8");

  struct Case {
    const char* Name;
    std::string Method, Url, Body;
    long Status;
  } cases[] = {
      {"unknown root", "GET", "other/Timestamp", "", 404},
      {"unknown table", "GET", Client.Sign("root/Nothing/1"), "", 404},
      {"bad ID", "GET", Client.Sign("root/Recs/abc"), "", 400},
      {"malformed JSON", "POST", Client.Sign("root/Recs"), "{\"MO\":", 400},
      {"unknown column", "POST", Client.Sign("root/Recs"), "{\"Nothing\":1}", 400},
      {"not an object", "POST", Client.Sign("root/Recs"), "[1,2]", 400},
      {"SQL error", "GET", Client.Sign("root"), "SELECT Nothing FROM Recs", 400},
      {"empty list query", "GET", Client.Sign("root"), "", 400},
      {"unsupported verb on a table", "PATCH", Client.Sign("root/Recs/1"), "{}", 405},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const RawAnswer a = Client.Request(c.Method, c.Url, c.Body);
    EXPECT_EQ(a.Status, c.Status) << a.Body;
    // Parsed without exceptions, so a body that is not JSON becomes a discarded value and fails
    // the is_object assertion, with the body shown, instead of throwing.
    const auto j = nlohmann::json::parse(a.Body, nullptr, false);
    ASSERT_TRUE(j.is_object()) << a.Body;
    EXPECT_EQ(j.value("errorCode", 0), c.Status);
    EXPECT_TRUE(j.contains("errorText"));
    // The first 15 characters are the brace, CRLF, the quoted errorCode and its colon, so every
    // body starts exactly as the framework writes it.
    EXPECT_EQ(a.Body.substr(0, 15), "{\r\n\"errorCode\":");
  }
}

TEST_F(ServerProtocol, InvalidUtf8IsRefusedAndWritesNothing) {
  ASSERT_EQ(Client.Login(kAdmin, kAdminPassword), 200);
  // The server is shared by the suite: other tests may have added reasons.
  const std::string countBefore = Client.Signed("GET", "root", "SELECT COUNT(*) FROM Reason").Body;
  // COUNT(*) answers one row whatever the table holds, so rowCount 1 only shows that the query
  // ran; the whole body is kept for the comparison at the end.
  ASSERT_NE(countBefore.find("\"rowCount\":1}"), std::string::npos) << countBefore;
  struct Case {
    const char* Name;
    std::string Method, Url, Body;
  } cases[] = {
      {"list query", "GET", "root", "SELECT ID FROM Options WHERE Name='\xC3\x28'"},
      {"insert", "POST", "root/Reason", "{\"Name\":\"\xFF\xFE\"}"},
      {"overlong form", "POST", "root/Reason", "{\"Name\":\"\xC0\xAF\"}"},
      {"statement", "POST", "root", "INSERT INTO Reason(Name) VALUES('\xED\xA0\x80')"},
      {"batch", "PUT", "root/Reason/Batch", "{\"Reason\":[\"POST\",{\"Name\":\"\xE2\x82\"}]}"},
      {"URL", "GET", "root/Auth?UserName=%FF", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Every case is signed, so its refusal cannot be the 403 of a missing signature; the URL case
    // carries its byte percent-encoded.
    const RawAnswer a = Client.Request(c.Method, Client.Sign(c.Url), c.Body);
    EXPECT_EQ(a.Status, 400) << a.Body;
  }
  // Equal bodies show that none of the refused writes, whether insert, statement or batch, added a
  // row.
  EXPECT_EQ(Client.Signed("GET", "root", "SELECT COUNT(*) FROM Reason").Body, countBefore);
}

TEST_F(ServerProtocol, BodyOver64MiBIsRefused) {
  ASSERT_EQ(Client.Login(kAdmin, kAdminPassword), 200);
  // The "--" turns all the padding into an SQL comment, so the body stays a valid query at any
  // length.
  std::string body = "SELECT 1 --";
  // 64 × 1024 × 1024 + 1 = 67108865 bytes, one past the limit; the later resize to 67108864 bytes
  // is accepted.
  body.resize(64u * 1024 * 1024 + 1, ' ');
  const RawAnswer a = Client.Signed("GET", "root", body);
  EXPECT_EQ(a.Status, 413);
  EXPECT_EQ(a.Body, "{\r\n\"errorCode\":413,\r\n\"errorText\":\"Payload Too Large\"\r\n}");
  body.resize(64u * 1024 * 1024);
  EXPECT_EQ(Client.Signed("GET", "root", body).Status, 200) << "64 MiB itself is allowed";
}

TEST_F(ServerProtocol, LogHasOneLinePerRequestWithTheSignatureMasked) {
  ASSERT_EQ(Client.Login(kAdmin, kAdminPassword), 200);
  ASSERT_EQ(Client.Signed("GET", "root/AuthGroup/2").Status, 200);
  ASSERT_EQ(Client.Signed("GET", "root/AuthGroup/77").Status, 404);
  Server->LogWith("GET /root/AuthGroup/2?");
  const std::string log = Server->LogWith("GET /root/AuthGroup/77?");
  // Each request is one line: method, path, the signature replaced by three asterisks, the status
  // and a duration in milliseconds.
  EXPECT_TRUE(std::regex_search(log, std::regex("GET /root/AuthGroup/2\\?session_signature=\\*\\*\\* 200 [0-9.]+ ms\n"))) << log;
  EXPECT_TRUE(std::regex_search(log, std::regex("GET /root/AuthGroup/77\\?session_signature=\\*\\*\\* 404 [0-9.]+ ms\n"))) << log;
  // No hex digit may follow the parameter name anywhere in the log, so no real signature was
  // written.
  EXPECT_FALSE(std::regex_search(log, std::regex("session_signature=[0-9a-f]"))) << log;
}

TEST(ServerLifetime, SessionExpiresWhenIdleAndRequestsKeepItAlive) {
  // A server of its own, so the one-second timeout touches no session of the shared suite.
  TestServer server({"--session-timeout-seconds", "1"});
  RawRestClient client(server.BaseUrl());
  ASSERT_EQ(client.Login(kAdmin, kAdminPassword), 200);
  // The login answer reports the shortened timeout.
  EXPECT_EQ(nlohmann::json::parse(client.LastLogin.Body)["timeout"], 1);
  // Heartbeats well inside the timeout keep the session for longer than the timeout.
  for (int i = 0; i < 5; ++i) {
    // Five pings 300 ms apart span 1.5 s, longer than the 1 s timeout, so only the renewal by each
    // request keeps the session alive.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_EQ(client.Signed("POST", "root/CacheFlush/_ping_").Status, 200) << "heartbeat " << i;
  }
  // 1.3 s of silence exceeds the timeout, so the next heartbeat finds the session gone.
  std::this_thread::sleep_for(std::chrono::milliseconds(1300));
  const RawAnswer expired = client.Signed("POST", "root/CacheFlush/_ping_");
  EXPECT_EQ(expired.Status, 403);
  EXPECT_NE(expired.Body.find("Invalid signature"), std::string::npos);
}

TEST(ServerLifetime, FreshDatabaseIsSeededAndStopIsClean) {
  // A server of its own on a new database, so the seeded rows below are exactly those of a first
  // start.
  TestServer server;
  {
    // The client is scoped so that it is destroyed before Stop.
    RawRestClient client(server.BaseUrl());
    ASSERT_EQ(client.Login(kAdmin, kAdminPassword), 200);
    // Four groups in ID order, with their session timeouts.
    const auto groups = client.Signed("GET", "root", "SELECT Ident,SessionTimeout FROM AuthGroup ORDER BY ID");
    EXPECT_EQ(groups.Body,
              "{\"fieldCount\":2,\"values\":[\"Ident\",\"SessionTimeout\",\"Admin\",10,\"Supervisor\",60,"
              "\"User\",60,\"Guest\",60],\"rowCount\":4}\n");
    // Sent without a signature: the version row of Options can be read without a session.
    const auto version = client.Request("GET", "root", "SELECT MO,Name,Value FROM Options");
    EXPECT_EQ(version.Body, "{\"fieldCount\":3,\"values\":[\"MO\",\"Name\",\"Value\",0,\"version\",\"1,7\"],"
                            "\"rowCount\":1}\n");
  }
  // Stop returns the process's wait status, read with the POSIX macros: the test expects a normal
  // exit with code 0.
  const int status = server.Stop();
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // A cleanly closed WAL database leaves no write-ahead log behind.
  EXPECT_TRUE(std::filesystem::exists(server.DbPath()));
  EXPECT_FALSE(std::filesystem::exists(server.DbPath() + "-wal"));
}

}  // namespace

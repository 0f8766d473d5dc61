// The server's HTTP layer: one listener per port, requests read in pieces or
// several at once, refusals of the layer itself, and the request log.

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "RawRestClient.h"
#include "RawSocket.h"
#include "SanitizerReport.h"
#include "TestServer.h"

namespace {

// Starts a second register-server process from the program path in the REGISTER_SERVER environment
// variable, on the first server's host and port but with its own database file. It must exit with
// status 1 and print an error that names the address and says it is in use.
TEST(ServerTransport, ASecondServerOnAUsedPortFailsNamingTheAddress) {
  TestServer first;
  const std::string errors = first.Dir() + "/second.err";
  // Standard output is discarded, and standard error goes to a file in the first server's
  // directory so the message can be read after std::system returns.
  const std::string command = std::string(std::getenv("REGISTER_SERVER")) + " --db " + first.Dir() +
                              "/second.db3 --host 127.0.0.1 --port " + first.PortText() + " >/dev/null 2>" + errors;
  const int status = std::system(command.c_str());
  // std::system gives a wait status, so WIFEXITED rules out a death by signal before WEXITSTATUS
  // is read.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  std::ifstream in(errors);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Any sanitizer report in the second process fails the test under its own name, before the
  // message text is checked.
  FailOnSanitizerReport("the second register-server", text);
  EXPECT_NE(text.find("127.0.0.1:" + first.PortText()), std::string::npos) << text;
  EXPECT_NE(text.find("in use"), std::string::npos) << text;
  // The first server still has every connection.
  RawRestClient client(first.BaseUrl());
  // Twenty requests still answered show that the failed start left the first server's listener
  // working.
  for (int i = 0; i < 20; ++i) ASSERT_EQ(client.Request("GET", "root/Timestamp").Status, 200);
}

// One server serves every test in this suite. It is built once in SetUpTestSuite and deleted in
// TearDownTestSuite, so connections or rows one test leaves behind are still there for the next.
class ServerConnections : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { Server = new TestServer(); }
  static void TearDownTestSuite() {
    delete Server;
    Server = nullptr;
  }
  static TestServer* Server;
};
TestServer* ServerConnections::Server = nullptr;

// Three requests go out in one send. The second carries a body of 24 bytes that runs straight into
// the third request line, so the server has to use Content-Length to find where the third request
// starts. Since npos is the largest size_t, the two EXPECT_LT checks together with the final
// EXPECT_NE prove that all three answers were found, in order.
TEST_F(ServerConnections, RequestsSentTogetherAreAnsweredInOrder) {
  RawSocket socket(Server->Port());
  ASSERT_TRUE(socket.Connected());
  const std::string sql = "SELECT Name FROM Options";
  ASSERT_TRUE(socket.Send("GET /root/Timestamp HTTP/1.1\r\nHost: x\r\n\r\n"
                          "GET /root HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(sql.size()) +
                          "\r\n\r\n" + sql + "GET /other/Nothing HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"));
  const std::string answers = socket.ReadAnswers(3);
  const size_t clock = answers.find("text/plain");
  const size_t list = answers.find("\"rowCount\":1}\n");
  const size_t missing = answers.find("HTTP/1.1 404 Not Found\r\nConnection: close");
  EXPECT_EQ(answers.substr(0, 17), "HTTP/1.1 200 OK\r\n") << answers;
  EXPECT_LT(clock, list) << answers;
  EXPECT_LT(list, missing) << answers;
  EXPECT_NE(missing, std::string::npos) << answers;
}

TEST_F(ServerConnections, ARequestTrickledInPiecesIsServed) {
  RawSocket socket(Server->Port());
  ASSERT_TRUE(socket.Connected());
  const std::string request = "GET /root HTTP/1.1\r\nHost: x\r\nContent-Length: 24\r\n\r\nSELECT Name FROM Options";
  // Each byte is sent on its own, so the server must carry a partial request line, header or body
  // over from one read to the next.
  for (char c : request) ASSERT_TRUE(socket.Send(std::string(1, c)));
  EXPECT_NE(socket.ReadAnswers(1).find("\"values\":[\"Name\",\"version\"]"), std::string::npos);
}

// The 100 sockets stay open in the vector until the test ends, each holding a header cut off
// mid-name. The ten requests below therefore run while every one of them waits.
TEST_F(ServerConnections, SilentConnectionsHoldNothingFromOthers) {
  // More than any pool of threads: each holds only its socket.
  std::vector<std::unique_ptr<RawSocket>> silent;
  for (int i = 0; i < 100; ++i) {
    silent.push_back(std::make_unique<RawSocket>(Server->Port()));
    ASSERT_TRUE(silent.back()->Send("GET /root/Timestamp HTTP/1.1\r\nHo"));
  }
  RawRestClient client(Server->BaseUrl());
  for (int i = 0; i < 10; ++i) ASSERT_EQ(client.Request("GET", "root/Timestamp").Status, 200);
}

// Each case uses a fresh connection. It checks the status line and that the body after the blank
// line is the JSON error body with the same numeric code.
TEST_F(ServerConnections, RefusalsOfTheHttpLayerCarryTheErrorBody) {
  struct Case {
    const char* Name;
    std::string Request;
    std::string Status;
  } cases[] = {
      {"malformed request line", "garbage\r\n\r\n", "400 Bad Request"},
      {"unknown method", "BREW /root HTTP/1.1\r\nHost: x\r\n\r\n", "400 Bad Request"},
      {"method that finds nothing", "OPTIONS /root HTTP/1.1\r\nHost: x\r\n\r\n", "404 Not Found"},
      {"body over 64 MiB announced", "GET /root HTTP/1.1\r\nHost: x\r\nContent-Length: 99999999999\r\n\r\n",
       "413 Payload Too Large"},
      {"target over 8 KiB", "GET /root/" + std::string(9000, 'z') + " HTTP/1.1\r\nHost: x\r\n\r\n", "414 URI Too Long"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    RawSocket socket(Server->Port());
    ASSERT_TRUE(socket.Send(c.Request));
    const std::string answer = socket.ReadAnswers(1);
    EXPECT_EQ(answer.substr(0, 9 + c.Status.size()), "HTTP/1.1 " + c.Status) << answer;
    // substr(0, 3) takes the code, for example "413" out of "413 Payload Too Large", which the
    // body must carry as errorCode.
    EXPECT_NE(answer.find("\r\n\r\n{\r\n\"errorCode\":" + c.Status.substr(0, 3) + ","), std::string::npos) << answer;
  }
}

// After a login and one signed request, the Auth line in the log must show the user name but mask
// Password and ClientNonce as ***. Neither a session_signature value nor any run of 64 hex digits
// may appear anywhere in the log.
TEST_F(ServerConnections, TheLogHidesTheHandshakesSecrets) {
  RawRestClient client(Server->BaseUrl());
  ASSERT_EQ(client.Login("АДМИН", "BRAXTUL"), 200);
  ASSERT_EQ(client.Signed("GET", "root/AuthGroup/1").Status, 200);
  const std::string log = Server->LogText();
  EXPECT_TRUE(std::regex_search(log, std::regex("GET /root/Auth\\?UserName=[^& ]+&Password=\\*\\*\\*&ClientNonce=\\*\\*\\* "
                                                "200 [0-9.]+ ms\n")))
      << log;
  EXPECT_FALSE(std::regex_search(log, std::regex("session_signature=[0-9a-f]"))) << log;
  EXPECT_FALSE(std::regex_search(log, std::regex("[0-9a-f]{64}"))) << "a nonce or a password answer in the log";
}

}  // namespace

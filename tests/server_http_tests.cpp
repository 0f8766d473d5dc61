// The server's HTTP layer under hostile callers: ambiguous framing, bodies
// judged before they are read, slow links, floods of work and of idle
// connections. The limits are scaled down through the server's unadvertised
// options so that each case takes a second or two. The memory shares' own
// promise is checked beside them without a server.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "HttpConnection.h"
#include "RawRestClient.h"
#include "TestUsers.h"
#include "RawSocket.h"
#include "TestServer.h"

namespace {

using Clock = std::chrono::steady_clock;

const std::string kAdmin = "АДМИН";
const std::string kAdminPassword = "BRAXTUL";

double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + 1)) ++n;
  return n;
}

// Request lines of the log that begin with `what`; the error lines that name
// a request begin otherwise, so they are not counted twice.
size_t LogLines(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + 1))
    if (pos == 0 || text[pos - 1] == '\n') ++n;
  return n;
}

std::string Head(const std::string& method, const std::string& url, size_t length) {
  return method + " /" + url + " HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(length) + "\r\n\r\n";
}

// The signed url with the last digit of its signature changed.
std::string WrongSignature(std::string url) {
  url.back() = url.back() == '0' ? '1' : '0';
  return url;
}

// rows rows of table through one batch of the administrative account.
void AddRows(RawRestClient& admin, const std::string& table, int rows) {
  nlohmann::json commands = nlohmann::json::array();
  for (int i = 0; i < rows; ++i) {
    commands.push_back("POST");
    commands.push_back(table == "Options" ? nlohmann::json{{"MO", 0}, {"Name", "n" + std::to_string(i)}, {"Value", ""}}
                                          : nlohmann::json{{"Name", "r" + std::to_string(i)}});
  }
  const RawAnswer a = admin.Signed("PUT", "root/" + table + "/Batch", nlohmann::json{{table, commands}}.dump());
  ASSERT_EQ(a.Status, 200) << a.Body;
}

// A cross join that runs until the list time limit stops it.
std::string EndlessJoin(const std::string& table) {
  return "SELECT count(*) FROM " + table + " a, " + table + " b, " + table + " c, " + table + " d, " + table + " e, " +
         table + " f";
}

TEST(HttpFraming, AmbiguousFramingIsRefusedAndTheConnectionClosed) {
  TestServer server;
  // Were the first request framed as a proxy might read it, this would run as a second one.
  const std::string smuggled = "GET /root/Timestamp HTTP/1.1\r\nHost: x\r\n\r\n";
  struct Case {
    const char* Name;
    std::string Request;
    std::string Status;
  } cases[] = {
      {"chunked not the last coding",
       "POST /root/Timestamp HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked, identity\r\n\r\n0\r\n\r\n", "400"},
      {"an unknown coding beside a length",
       "GET /root/Timestamp HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: xchunked\r\nContent-Length: 0\r\n\r\n", "501"},
      {"chunked in HTTP/1.0", "GET /root/Timestamp HTTP/1.0\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n",
       "400"},
      {"chunked beside a length",
       "GET /root/Timestamp HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\nContent-Length: 5\r\n\r\n0\r\n\r\n",
       "400"},
      {"no Host", "GET /root/Timestamp HTTP/1.1\r\n\r\n", "400"},
      {"two Hosts", "GET /root/Timestamp HTTP/1.1\r\nHost: x\r\nHost: y\r\n\r\n", "400"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    RawSocket socket(server.Port());
    ASSERT_TRUE(socket.Send(c.Request + smuggled));
    std::string answers;
    EXPECT_TRUE(socket.ReadUntilClosed(answers)) << answers;
    EXPECT_EQ(answers.substr(0, 12), "HTTP/1.1 " + c.Status) << answers;
    EXPECT_NE(answers.find("\r\nConnection: close\r\n"), std::string::npos) << answers;
    EXPECT_EQ(Count(answers, "HTTP/1.1 "), 1u) << answers;
  }
}

TEST(HttpFraming, PlainChunkedBodiesAndHttp10AreServed) {
  TestServer server;
  RawSocket chunked(server.Port());
  ASSERT_TRUE(chunked.Send("GET /root HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n"
                           "18\r\nSELECT Name FROM Options\r\n0\r\n\r\n"));
  EXPECT_NE(chunked.ReadAnswers(1).find("\"values\":[\"Name\",\"version\"]"), std::string::npos);
  RawSocket old(server.Port());
  ASSERT_TRUE(old.Send("GET /root/Timestamp HTTP/1.0\r\n\r\n"));
  EXPECT_EQ(old.ReadAnswers(1).substr(0, 15), "HTTP/1.1 200 OK");
}

TEST(HttpBodies, ABodyIsJudgedByItsHeadBeforeItIsRead) {
  TestServer server;
  RawRestClient admin(server.BaseUrl());
  ASSERT_EQ(admin.Login(kAdmin, kAdminPassword), 200);
  AddUser(admin, "ORG5", 5);
  RawRestClient organisation(server.BaseUrl());
  ASSERT_EQ(organisation.Login("ORG5", "PASS"), 200);
  struct Case {
    const char* Name;
    std::string Head;
    std::string Status;
  } cases[] = {
      {"an anonymous insert", Head("POST", "root/Recs", 60'000'000), "403"},
      {"an anonymous batch", Head("PUT", "root/Batch", 60'000'000), "403"},
      {"an anonymous list query of a mebibyte", Head("GET", "root", 1 << 20), "413"},
      {"a signature of no session",
       Head("PUT", "root/Batch?session_signature=00000001000003e800000000", 60'000'000), "403"},
      {"a wrong signature of a session", Head("PUT", WrongSignature(organisation.Sign("root/Batch")), 60'000'000),
       "403"},
      {"statements of an organisation user", Head("POST", organisation.Sign("root"), 60'000'000), "403"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    RawSocket socket(server.Port(), 3);
    const auto start = Clock::now();
    ASSERT_TRUE(socket.Send(c.Head + std::string(4096, 'x')));
    std::string answer;
    EXPECT_TRUE(socket.ReadUntilClosed(answer)) << "the connection stays open for a body that is not wanted";
    EXPECT_EQ(answer.substr(0, 12), "HTTP/1.1 " + c.Status) << answer;
    EXPECT_LT(MsSince(start), 2000.0);
  }
  // The administrative account's large bodies are still read.
  std::string names;
  for (int i = 0; i < 8; ++i) names += (i ? ",\"SIMPLE\",[\"" : "\"SIMPLE\",[\"") + std::string(500'000, 'a') + "\"]";
  EXPECT_EQ(admin.Signed("PUT", "root/Reason/Batch", "{\"Reason\":[" + names + "]}").Status, 200);
}

// The index of the first of sockets with something to read (an answer, or
// the end) within ms, -1 when none has.
int FirstReadable(std::vector<std::unique_ptr<RawSocket>>& sockets, int ms) {
  const auto start = Clock::now();
  do {
    for (size_t i = 0; i < sockets.size(); ++i)
      if (sockets[i] && sockets[i]->Readable(0)) return static_cast<int>(i);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  } while (MsSince(start) < ms);
  return -1;
}

// Two holders that each fit alone but not together, as two bodies read on
// two network threads: the one whose step is refused holds nothing from
// then on, so the other's next step is not refused for its room.
TEST(HttpMemoryShares, ARefusedStepGivesBackAllItsHolderHeldAtOnce) {
  const size_t unbounded = 1u << 30;
  struct Case {
    const char* Name;
    HttpMemoryShares::Limits Limits;
    std::string Owner;
  } cases[] = {
      {"all callers' bodies", {3'000'000, unbounded, unbounded}, "АДМИН"},
      {"one user's bodies", {unbounded, 3'000'000, unbounded}, "АДМИН"},
      {"the bodies of callers without a session", {unbounded, unbounded, 3'000'000}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    HttpMemoryShares shares;
    HttpMemoryShares::Claim refused(shares, c.Owner, c.Limits), other(shares, c.Owner, c.Limits);
    ASSERT_TRUE(refused.Grow(1'000'000));
    ASSERT_TRUE(other.Grow(1'000'000));
    EXPECT_FALSE(refused.Grow(1'500'000));
    EXPECT_EQ(shares.Room(c.Owner, c.Limits), 2'000'000u);
    EXPECT_TRUE(other.Grow(1'500'000));
    // A claim refused once starts again from nothing.
    EXPECT_TRUE(refused.Grow(500'000));
    EXPECT_FALSE(refused.Settle(1'000'000));
    EXPECT_EQ(shares.Room(c.Owner, c.Limits), 500'000u);
  }
}

// A body refused its next piece drops what it read: the memory the shares
// count free again is free.
TEST(HttpMemoryShares, ABodyRefusedItsNextPieceDropsItsText) {
  const HttpMemoryShares::Limits limits{10'000, 10'000, 10'000};
  HttpMemoryShares shares;
  HttpMemoryShares::Claim claim(shares, "", limits);
  HttpBody::value_type body;
  body.Grow = [&claim](size_t bytes) { return claim.Grow(bytes); };
  boost::beast::http::request_header<> head;
  HttpBody::reader reader(head, body);
  boost::beast::error_code ec;
  reader.init(boost::none, ec);
  ASSERT_FALSE(ec);
  const std::string piece(3000, 'x'), tooMuch(20'000, 'y');
  EXPECT_EQ(reader.put(boost::asio::buffer(piece), ec), piece.size());
  ASSERT_FALSE(ec);
  EXPECT_EQ(body.Text, piece);
  EXPECT_EQ(reader.put(boost::asio::buffer(tooMuch), ec), 0u);
  EXPECT_EQ(ec, boost::beast::http::error::buffer_overflow);
  EXPECT_TRUE(body.Text.empty());
  EXPECT_EQ(body.Text.capacity(), std::string().capacity());
  EXPECT_EQ(shares.Room("", limits), 10'000u);
}

TEST(HttpBodies, TheMemoryOfBodiesInFlightIsBounded) {
  TestServer server({"--limit-bodies-bytes", "3000000"});
  RawRestClient admin(server.BaseUrl());
  ASSERT_EQ(admin.Login(kAdmin, kAdminPassword), 200);
  std::string rows;
  for (int i = 0; i < 4; ++i) rows += (i ? ",\"SIMPLE\",[\"" : "\"SIMPLE\",[\"") + std::string(500'000, 'a') + "\"]";
  const std::string body = "{\"Reason\":[" + rows + "]}";

  // Two such bodies at once do not fit: once both hold most of theirs, the
  // one that asks for more room first (either) is refused and gives its
  // room back with the refusal, so the other, which fits alone, is read whole.
  std::vector<std::unique_ptr<RawSocket>> bodies;
  for (int i = 0; i < 2; ++i) {
    bodies.push_back(std::make_unique<RawSocket>(server.Port(), 20));
    ASSERT_TRUE(bodies.back()->Send(Head("PUT", admin.Sign("root/Reason/Batch"), body.size()) + body.substr(0, 1000)));
  }
  const size_t most = 1'600'000;
  for (size_t sent = 1000; sent < most; sent += 100'000)
    for (auto& socket : bodies)
      if (!socket->Readable(0)) socket->Send(body.substr(sent, std::min<size_t>(100'000, most - sent)));
  const int refusedOne = FirstReadable(bodies, 20000);
  ASSERT_GE(refusedOne, 0) << "both bodies are being read";
  std::string refused;
  EXPECT_TRUE(bodies[refusedOne]->ReadUntilClosed(refused));
  EXPECT_EQ(refused.substr(0, 12), "HTTP/1.1 503") << refused.substr(0, 200);
  auto& first = *bodies[1 - refusedOne];
  ASSERT_TRUE(first.Send(body.substr(most)));
  EXPECT_EQ(first.ReadAnswers(1).substr(0, 15), "HTTP/1.1 200 OK");
  first.Close();
  // What the first body held is free again, and so is what a body cut
  // short held once the server has seen its connection end.
  RawSocket cut(server.Port(), 3);
  ASSERT_TRUE(cut.Send(Head("PUT", admin.Sign("root/Reason/Batch"), body.size()) + body.substr(0, most)));
  cut.Close();
  const auto start = Clock::now();
  long status = 0;
  while (status != 200 && MsSince(start) < 20000) status = admin.Signed("PUT", "root/Reason/Batch", body).Status;
  EXPECT_EQ(status, 200);
}

// Bodies take memory as they come, each caller from a share of its own: a
// user's slow bodies announced large, or many slow ones of callers without a
// session, refuse nobody; a user's or the anonymous callers' bodies that do
// hold their share refuse only their own kind.
class HttpBodyShares : public ::testing::Test {
 protected:
  HttpBodyShares()
      : Server({"--limit-bodies-bytes", "4000000", "--limit-caller-bodies-bytes", "1500000",
                "--limit-anonymous-bodies-bytes", "600000"}),
        Admin(Server.BaseUrl()) {}
  void SetUp() override {
    ASSERT_EQ(Admin.Login(kAdmin, kAdminPassword), 200);
    AddUser(Admin, "SLOW", 5);
    AddUser(Admin, "OTHER", 6);
    Slow = std::make_unique<RawRestClient>(Server.BaseUrl());
    ASSERT_EQ(Slow->Login("SLOW", "PASS"), 200);
    Other = std::make_unique<RawRestClient>(Server.BaseUrl());
    ASSERT_EQ(Other->Login("OTHER", "PASS"), 200);
  }
  // A body of others that must get through: an insert of OTHER with a text
  // of textSize, a list query of the administrative account, and the
  // version read every client makes before it signs in.
  void ExpectOthersServed(size_t textSize) {
    const RawAnswer insert =
        Other->Signed("POST", "root/Recs", nlohmann::json{{"MO", 6}, {"Series", std::string(textSize, 's')}}.dump());
    EXPECT_EQ(insert.Status, 201) << insert.Body;
    EXPECT_EQ(Admin.Signed("GET", "root", "SELECT count(*) FROM Recs").Status, 200);
    RawRestClient anonymous(Server.BaseUrl());
    EXPECT_EQ(anonymous.Request("GET", "root", "SELECT Value FROM Options WHERE Name='version'").Status, 200);
  }
  // Sockets that have started a body of announced bytes and sent sent of it.
  std::vector<std::unique_ptr<RawSocket>> StartBodies(int count, const std::string& head, size_t sent) {
    std::vector<std::unique_ptr<RawSocket>> sockets;
    for (int i = 0; i < count; ++i) {
      sockets.push_back(std::make_unique<RawSocket>(Server.Port(), 20));
      EXPECT_TRUE(sockets.back()->Send(head + std::string(sent, ' ')));
    }
    return sockets;
  }
  TestServer Server;
  RawRestClient Admin;
  std::unique_ptr<RawRestClient> Slow, Other;
};

TEST_F(HttpBodyShares, SlowBodiesAnnouncedLargeRefuseNobody) {
  // Four bodies of one user announced at 3 MB each (12 MB in all), and
  // thirty of callers without a session announced at 64 KiB, all trickling.
  std::vector<std::unique_ptr<RawSocket>> slow;
  for (int i = 0; i < 4; ++i) {
    auto sockets = StartBodies(1, Head("POST", Slow->Sign("root/Recs"), 3'000'000), 1000);
    slow.push_back(std::move(sockets[0]));
  }
  auto anonymous = StartBodies(30, Head("GET", "root", 65536), 100);
  // Every head is in once the clock has answered on each network thread.
  for (int i = 0; i < 4; ++i) ASSERT_EQ(RawRestClient(Server.BaseUrl()).Request("GET", "root/Timestamp").Status, 200);
  ExpectOthersServed(100'000);
  // And the slow bodies are all still being read.
  for (auto* group : {&slow, &anonymous})
    for (auto& socket : *group) EXPECT_FALSE(socket->Readable(0)) << socket->ReadAnswers(1).substr(0, 200);
}

TEST_F(HttpBodyShares, BodiesThatHoldTheirShareRefuseOnlyTheirOwnKind) {
  // Two bodies of one user that hold 1 MB each pass its share of 1.5 MB:
  // either may be refused, and only that one.
  auto held = StartBodies(2, Head("POST", Slow->Sign("root/Recs"), 1'000'000), 700'000);
  const int refused = FirstReadable(held, 20000);
  ASSERT_GE(refused, 0) << "both bodies are being read";
  EXPECT_EQ(held[refused]->ReadAnswers(1).substr(0, 12), "HTTP/1.1 503");
  EXPECT_FALSE(held[1 - refused]->Readable(0));
  // Others' bodies still get through, one as large as the user's share allows.
  ExpectOthersServed(1'000'000);

  // Bodies of callers without a session that hold 64 KiB each pass their share of 600 kB.
  auto anonymous = StartBodies(12, Head("GET", "root", 65536), 60'000);
  const int refusedAnonymous = FirstReadable(anonymous, 20000);
  ASSERT_GE(refusedAnonymous, 0) << "every anonymous body is being read";
  EXPECT_EQ(anonymous[refusedAnonymous]->ReadAnswers(1).substr(0, 12), "HTTP/1.1 503");
  // Signed-in callers are not refused for them, and a short query that came
  // whole is taken even from a caller without a session.
  ExpectOthersServed(1'000'000);
}

// An answer larger than the socket takes at once is sent in pieces as the
// client reads: whole, and followed by the answer to the next request.
TEST(HttpAnswers, ALongAnswerToASlowReaderArrivesWholeAndTheNextFollows) {
  TestServer server;
  RawRestClient admin(server.BaseUrl());
  ASSERT_EQ(admin.Login(kAdmin, kAdminPassword), 200);
  const std::string sql =
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 4000) "
      "SELECT i, printf('%01000d', i) AS v FROM n";
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  // A small receive buffer: the server's first send takes only part of the answer.
  const int small = 4096;
  setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  timeval timeout{10, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(server.Port()));
  inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
  ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  const std::string requests = Head("GET", admin.Sign("root"), sql.size()) + sql +
                               "GET /root/Timestamp HTTP/1.1\r\nHost: x\r\n\r\n";
  ASSERT_EQ(send(fd, requests.data(), requests.size(), MSG_NOSIGNAL), static_cast<ssize_t>(requests.size()));
  std::string text;
  char buffer[1024];
  for (;;) {
    const size_t second = text.find("HTTP/1.1", 1);
    if (second != std::string::npos && text.find("\r\n\r\n", second) != std::string::npos &&
        text.size() > text.find("\r\n\r\n", second) + 4)
      break;
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  close(fd);
  const size_t headEnd = text.find("\r\n\r\n");
  ASSERT_NE(headEnd, std::string::npos);
  const size_t length = text.find("Content-Length: ");
  ASSERT_LT(length, headEnd);
  const size_t bodySize = std::stoul(text.substr(length + 16));
  ASSERT_GT(bodySize, 4000000u);
  ASSERT_GE(text.size(), headEnd + 4 + bodySize);
  const auto list = nlohmann::json::parse(text.substr(headEnd + 4, bodySize), nullptr, false);
  ASSERT_TRUE(list.is_object()) << text.substr(headEnd + 4, 200);
  EXPECT_EQ(list["rowCount"], 4000);
  EXPECT_EQ(list["values"].back(), std::string(996, '0') + "4000");
  const std::string next = text.substr(headEnd + 4 + bodySize);
  EXPECT_EQ(next.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << next.substr(0, 200);
}

// Answers made for clients that do not read are held only up to a share of
// their caller's, and in all: past it a read is refused (503), while other
// callers' reads, and short answers of anyone, are served.
class HttpAnswerShares : public ::testing::Test {
 protected:
  HttpAnswerShares()
      : Server({"--limit-caller-answers-bytes", "14000000", "--limit-anonymous-answers-bytes", "14000000",
                "--limit-answers-bytes", "40000000"}),
        Admin(Server.BaseUrl()) {}
  void SetUp() override {
    ASSERT_EQ(Admin.Login(kAdmin, kAdminPassword), 200);
    AddUser(Admin, "HOARDER", 5);
    AddUser(Admin, "OTHER", 6);
    Hoarder = std::make_unique<RawRestClient>(Server.BaseUrl());
    ASSERT_EQ(Hoarder->Login("HOARDER", "PASS"), 200);
    Other = std::make_unique<RawRestClient>(Server.BaseUrl());
    ASSERT_EQ(Other->Login("OTHER", "PASS"), 200);
    // A row of its own Options whose answer takes 6 MB: a mebibyte of characters written as \u0001.
    const RawAnswer planted = Hoarder->Signed(
        "POST", "root/Options", nlohmann::json{{"MO", 5}, {"Name", "big"}, {"Value", std::string(1'000'000, '\x01')}}.dump());
    ASSERT_EQ(planted.Status, 201) << planted.Body;
    BigRow = "root/" + planted.Location;
  }
  // Sends request on a connection that never reads and returns the status
  // line of its answer, which comes at once whether the answer is held or
  // refused; the connection stays open.
  std::string Unread(const std::string& request) {
    Unreading.push_back(std::make_unique<RawSocket>(Server.Port(), 20, 4096));
    EXPECT_TRUE(Unreading.back()->Send(request));
    return Unreading.back()->ReadSome(12);
  }
  TestServer Server;
  RawRestClient Admin;
  std::unique_ptr<RawRestClient> Hoarder, Other;
  std::string BigRow;
  std::vector<std::unique_ptr<RawSocket>> Unreading;
};

TEST_F(HttpAnswerShares, AnswersOfClientsThatDoNotReadAreHeldOnlyUpToTheirCallersShare) {
  const std::string sql = "SELECT Value FROM Options WHERE Name='big'";
  // Two lists of 6 MB fit the share of 14 MB; the next are refused.
  std::vector<std::string> statuses;
  for (int i = 0; i < 4; ++i) statuses.push_back(Unread(Head("GET", Hoarder->Sign("root"), sql.size()) + sql));
  EXPECT_EQ(statuses, (std::vector<std::string>{"HTTP/1.1 200", "HTTP/1.1 200", "HTTP/1.1 503", "HTTP/1.1 503"}));
  // Another user reads the same list, and its own lookup of the row.
  const RawAnswer list = Other->Signed("GET", "root", sql);
  EXPECT_EQ(list.Status, 200);
  EXPECT_GT(list.Body.size(), 6'000'000u);
  EXPECT_EQ(Other->Signed("GET", BigRow).Status, 200);
  // Callers without a session: their lookups of the big row are held up to their share too.
  statuses.clear();
  for (int i = 0; i < 3; ++i) statuses.push_back(Unread("GET /" + BigRow + " HTTP/1.1\r\nHost: x\r\n\r\n"));
  EXPECT_EQ(statuses, (std::vector<std::string>{"HTTP/1.1 200", "HTTP/1.1 200", "HTTP/1.1 503"}));
  // Short answers are never refused, not even to a caller without a session.
  RawRestClient anonymous(Server.BaseUrl());
  EXPECT_EQ(anonymous.Request("GET", "root", "SELECT Value FROM Options WHERE Name='version'").Status, 200);
  EXPECT_EQ(anonymous.Request("GET", "root/Options/1").Status, 200);
  EXPECT_EQ(Hoarder->Signed("GET", "root", "SELECT Name FROM Options").Status, 200);
  // Once the unread answers go, their memory is free again.
  Unreading.clear();
  const auto start = Clock::now();
  std::string status;
  while (status != "HTTP/1.1 200" && MsSince(start) < 20000) {
    status = Unread(Head("GET", Hoarder->Sign("root"), sql.size()) + sql);
    Unreading.clear();
  }
  EXPECT_EQ(status, "HTTP/1.1 200");
}

// A row too long to answer on a network thread waits for a worker in its
// caller's share, as a list does; a short row is answered at once.
TEST(HttpLongRows, ALongRowIsReadByAWorkerAndAShortOneAtOnce) {
  TestServer server({"--limit-workers", "2", "--limit-list-ms", "3000"});
  RawRestClient admin(server.BaseUrl());
  ASSERT_EQ(admin.Login(kAdmin, kAdminPassword), 200);
  AddRows(admin, "Reason", 60);
  AddUser(admin, "READER", 5);
  RawRestClient reader(server.BaseUrl());
  ASSERT_EQ(reader.Login("READER", "PASS"), 200);
  const RawAnswer longRow =
      reader.Signed("POST", "root/Options", nlohmann::json{{"MO", 5}, {"Name", "long"}, {"Value", std::string(100'000, 'v')}}.dump());
  ASSERT_EQ(longRow.Status, 201);
  const RawAnswer shortRow = reader.Signed("POST", "root/Options", nlohmann::json{{"MO", 5}, {"Name", "short"}}.dump());
  ASSERT_EQ(shortRow.Status, 201);
  // The reader's share of the workers taken by four joins that run their
  // three seconds: a fifth is refused at once.
  std::vector<std::unique_ptr<RawSocket>> joins;
  const std::string join = EndlessJoin("Reason");
  for (int i = 0; i < 5; ++i) {
    joins.push_back(std::make_unique<RawSocket>(server.Port(), 20));
    ASSERT_TRUE(joins.back()->Send(Head("GET", reader.Sign("root"), join.size()) + join));
  }
  const int refused = FirstReadable(joins, 10000);
  ASSERT_GE(refused, 0);
  ASSERT_EQ(joins[refused]->ReadAnswers(1).substr(0, 12), "HTTP/1.1 503");
  joins.erase(joins.begin() + refused);
  EXPECT_EQ(reader.Signed("GET", "root/" + longRow.Location).Status, 503);
  EXPECT_EQ(reader.Signed("GET", "root/" + shortRow.Location).Status, 200);
  for (auto& socket : joins) EXPECT_EQ(socket->ReadAnswers(1).substr(0, 9), "HTTP/1.1 ");
  const RawAnswer read = reader.Signed("GET", "root/" + longRow.Location);
  EXPECT_EQ(read.Status, 200);
  EXPECT_NE(read.Body.find(std::string(100'000, 'v')), std::string::npos);
}

class HttpSlowLink : public ::testing::Test {
 protected:
  // A body must keep coming: no pause of a second, and at least 1,000 bytes
  // a second; both far enough from what the bodies below do that a busy
  // machine's stretched sleeps do not cross them.
  HttpSlowLink() : Server({"--limit-body-stall-ms", "1000", "--limit-body-min-rate", "1000"}), Admin(Server.BaseUrl()) {}
  void SetUp() override { ASSERT_EQ(Admin.Login(kAdmin, kAdminPassword), 200); }
  std::string Body(size_t size) {
    const std::string start = "{\"Reason\":[\"SIMPLE\",[\"";
    return start + std::string(size - start.size() - 5, 'a') + "\"]]}";
  }
  TestServer Server;
  RawRestClient Admin;
};

TEST_F(HttpSlowLink, ABodyThatKeepsComingIsReadHoweverLongItTakes) {
  const std::string body = Body(12'000);
  RawSocket socket(Server.Port());
  ASSERT_TRUE(socket.Send(Head("PUT", Admin.Sign("root/Reason/Batch"), body.size())));
  // 4,000 bytes a second for three seconds, on a schedule: a sleep that a
  // busy machine stretches is made up by the next piece, so the rate holds.
  const auto start = Clock::now();
  for (size_t sent = 0, piece = 1; sent < body.size(); sent += 200, ++piece) {
    std::this_thread::sleep_until(start + piece * std::chrono::milliseconds(50));
    ASSERT_TRUE(socket.Send(body.substr(sent, 200)));
  }
  EXPECT_EQ(socket.ReadAnswers(1).substr(0, 15), "HTTP/1.1 200 OK");
}

TEST_F(HttpSlowLink, ABodyThatStopsComingIsCut) {
  const std::string body = Body(12'000);
  RawSocket socket(Server.Port(), 10);
  const auto start = Clock::now();
  ASSERT_TRUE(socket.Send(Head("PUT", Admin.Sign("root/Reason/Batch"), body.size()) + body.substr(0, 6000)));
  std::string answer;
  EXPECT_TRUE(socket.ReadUntilClosed(answer));
  // Cut by the limit set, well before the ten seconds it replaces.
  EXPECT_LT(MsSince(start), 6000.0);
}

TEST_F(HttpSlowLink, ABodyTrickledBelowTheMinimumRateIsCut) {
  const std::string body = Body(12'000);
  RawSocket socket(Server.Port(), 10);
  ASSERT_TRUE(socket.Send(Head("PUT", Admin.Sign("root/Reason/Batch"), body.size())));
  // 100 bytes a second, never pausing long enough to be cut for stopping.
  const auto start = Clock::now();
  bool cut = false;
  for (size_t sent = 0; sent < body.size() && !cut && MsSince(start) < 9000; sent += 10) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    cut = socket.ClosedByServer() || !socket.Send(body.substr(sent, 10));
  }
  EXPECT_TRUE(cut);
  EXPECT_LT(MsSince(start), 6000.0);
}

// A kept-alive connection waits a second for its next request; a head must
// be in within 600 ms of its first byte.
class HttpDeadlines : public ::testing::Test {
 protected:
  HttpDeadlines() : Server({"--limit-idle-ms", "1000", "--limit-head-ms", "600"}) {}
  TestServer Server;
  const std::string Clock_ = "GET /root/Timestamp HTTP/1.1\r\nHost: x\r\n\r\n";
};

TEST_F(HttpDeadlines, AConnectionThatKeepsAskingStaysOpenAndASilentOneIsClosed) {
  RawSocket socket(Server.Port(), 10);
  // Requests 200 ms apart for more than three idle times, all on the one connection.
  const auto start = Clock::now();
  Clock::time_point lastAsked;
  for (int i = 0; i < 16; ++i) {
    if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    lastAsked = Clock::now();
    ASSERT_TRUE(socket.Send(Clock_)) << "request " << i;
    ASSERT_EQ(socket.ReadAnswers(1).substr(0, 15), "HTTP/1.1 200 OK") << "request " << i;
  }
  ASSERT_GT(MsSince(start), 3000.0);
  // Then silent: closed once its idle time is over, and not before. The
  // idle time starts with the last answer, after the last request was sent.
  std::string rest;
  EXPECT_TRUE(socket.ReadUntilClosed(rest));
  EXPECT_EQ(rest, "");
  EXPECT_GE(MsSince(lastAsked), 1000.0);
  EXPECT_LT(MsSince(lastAsked), 6000.0);
}

TEST_F(HttpDeadlines, AHeadThatIsNotInWithinItsTimeIsCut) {
  // The head's time starts when the server takes the connection, after this.
  const auto start = Clock::now();
  RawSocket socket(Server.Port(), 10);
  // Every piece comes well within the idle time; the head as a whole does not end.
  bool cut = !socket.Send("GET /root/Timestamp HTTP/1.1\r\nHost: x\r\n");
  for (int i = 0; i < 90 && !cut; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    cut = socket.ClosedByServer() || !socket.Send("X-Piece-" + std::to_string(i) + ": y\r\n");
  }
  EXPECT_TRUE(cut);
  EXPECT_GE(MsSince(start), 600.0);
  EXPECT_LT(MsSince(start), 6000.0);
  // A head that comes whole in time is served on a new connection.
  RawSocket next(Server.Port(), 5);
  ASSERT_TRUE(next.Send(Clock_));
  EXPECT_EQ(next.ReadAnswers(1).substr(0, 15), "HTTP/1.1 200 OK");
}

class HttpWork : public ::testing::Test {
 protected:
  // Two workers, whose lists stop after 1.5 s.
  HttpWork() : Server({"--limit-workers", "2", "--limit-list-ms", "1500"}), Admin(Server.BaseUrl()) {}
  void SetUp() override {
    ASSERT_EQ(Admin.Login(kAdmin, kAdminPassword), 200);
    AddRows(Admin, "Reason", 60);
    AddRows(Admin, "Options", 60);
  }
  // A signed list query that takes the whole list time limit, sent over a socket of its own.
  std::unique_ptr<RawSocket> SendEndless(RawRestClient& client, const std::string& url) {
    auto socket = std::make_unique<RawSocket>(Server.Port(), 5);
    const std::string sql = EndlessJoin("Reason");
    EXPECT_TRUE(socket->Send(Head("GET", client.Sign(url), sql.size()) + sql));
    return socket;
  }
  std::unique_ptr<RawRestClient> SignedIn(const std::string& name) {
    auto client = std::make_unique<RawRestClient>(Server.BaseUrl());
    EXPECT_EQ(client->Login(name, "PASS"), 200);
    return client;
  }
  TestServer Server;
  RawRestClient Admin;
};

TEST_F(HttpWork, QueuedWorkOfAClosedConnectionIsDropped) {
  AddUser(Admin, "BUSY", 1);
  AddUser(Admin, "GONE", 2);
  const auto busy = SignedIn("BUSY");
  const auto gone = SignedIn("GONE");
  std::vector<std::unique_ptr<RawSocket>> running;
  for (int i = 0; i < 2; ++i) running.push_back(SendEndless(*busy, "root?running"));
  // Both workers have taken them once a short list has to wait.
  bool taken = false;
  for (int i = 0; i < 10 && !taken; ++i) {
    RawSocket probe(Server.Port(), 5);
    const std::string sql = "SELECT 1";
    ASSERT_TRUE(probe.Send(Head("GET", Admin.Sign("root?probe"), sql.size()) + sql));
    taken = !probe.Readable(700);
  }
  ASSERT_TRUE(taken);
  for (int i = 0; i < 2; ++i) SendEndless(*gone, "root?dropped")->Close();
  for (auto& socket : running) EXPECT_EQ(socket->ReadAnswers(1).substr(0, 9), "HTTP/1.1 ");
  // Anything still queued would have run by the end of this one.
  const auto after = SendEndless(*busy, "root?after");
  EXPECT_EQ(after->ReadAnswers(1).substr(0, 9), "HTTP/1.1 ");
  const std::string log = Server.LogText();
  EXPECT_EQ(LogLines(log, "GET /root?running"), 2u) << log;
  EXPECT_EQ(LogLines(log, "GET /root?dropped"), 0u) << log;
}

TEST_F(HttpWork, OneCallerHoldsNoMoreThanItsShare) {
  AddUser(Admin, "GREEDY", 1);
  const auto greedy = SignedIn("GREEDY");
  std::vector<std::unique_ptr<RawSocket>> sockets;
  for (int i = 0; i < 8; ++i) sockets.push_back(SendEndless(*greedy, "root"));
  size_t refused = 0;
  const auto start = Clock::now();
  for (auto& socket : sockets) refused += socket->ReadAnswers(1).substr(0, 12) == "HTTP/1.1 503";
  EXPECT_EQ(refused, 4u);
  // The four it may hold: two run at once, two wait for them.
  EXPECT_LT(MsSince(start), 4000.0);
}

TEST_F(HttpWork, TheClockTheSignInAndKeyLookupsStayFastUnderAnyQueryLoad) {
  AddUser(Admin, "LOAD1", 1);
  AddUser(Admin, "LOAD2", 2);
  AddUser(Admin, "READER", 3);
  const auto reader = SignedIn("READER");
  const auto load1 = SignedIn("LOAD1");
  const auto load2 = SignedIn("LOAD2");
  std::vector<std::unique_ptr<RawSocket>> load;
  for (int i = 0; i < 4; ++i) load.push_back(SendEndless(*load1, "root"));
  for (int i = 0; i < 4; ++i) load.push_back(SendEndless(*load2, "root"));
  // And anonymous callers that ask for endless joins and go.
  const std::string join = EndlessJoin("Options");
  for (int i = 0; i < 100; ++i) {
    RawSocket anonymous(Server.Port());
    ASSERT_TRUE(anonymous.Send(Head("GET", "root", join.size()) + join));
  }

  RawRestClient clock(Server.BaseUrl());
  double slowest = 0;
  for (int i = 0; i < 20; ++i) {
    auto start = Clock::now();
    EXPECT_EQ(clock.Request("GET", "root/Timestamp").Status, 200);
    slowest = std::max(slowest, MsSince(start));
    start = Clock::now();
    EXPECT_EQ(reader->Signed("GET", "root/Reason/1").Status, 200);
    slowest = std::max(slowest, MsSince(start));
  }
  // Waiting for a worker would take the rest of a 1.5 s list; a loaded
  // machine (sanitizers, every core busy) has taken 280 ms without waiting.
  EXPECT_LT(slowest, 1000.0) << "the clock or a key lookup waited";
  const auto start = Clock::now();
  RawRestClient late(Server.BaseUrl());
  EXPECT_EQ(late.Login("READER", "PASS"), 200);
  EXPECT_LT(MsSince(start), 1000.0) << "the sign-in waited";
}

TEST(HttpConnections, PastTheDescriptorLimitTheOldestIdleConnectionsGiveWay) {
  TestServer server({}, 128);
  std::vector<std::unique_ptr<RawSocket>> idle;
  for (int i = 0; i < 200; ++i) {
    idle.push_back(std::make_unique<RawSocket>(server.Port(), 3));
    ASSERT_TRUE(idle.back()->Connected());
  }
  RawRestClient client(server.BaseUrl());
  const auto start = Clock::now();
  EXPECT_EQ(client.Request("GET", "root/Timestamp").Status, 200);
  EXPECT_LT(MsSince(start), 1000.0);
  std::string nothing;
  EXPECT_TRUE(idle.front()->ReadUntilClosed(nothing)) << "the oldest idle connection is still open";
  EXPECT_FALSE(idle.back()->ClosedByServer()) << "the newest was shed before older ones";
}

}  // namespace

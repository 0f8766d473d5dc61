// The register server's time limits against one caller's long work: one
// function call over long values, one user's many sessions, a stop asked
// for meanwhile, and a request that waits for a worker while its session's
// other requests go on. Limits are scaled down by the server's options.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "RawRestClient.h"
#include "TestUsers.h"
#include "RawSocket.h"
#include "TestServer.h"

namespace {

using Clock = std::chrono::steady_clock;

const std::string kAdmin = "АДМИН";
const std::string kAdminPassword = "BRAXTUL";
const std::string kEndless = "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c) SELECT count(*) FROM c";
// With a hundred rows in Options, 10^12 rows to count.
const std::string kCrossJoin =
    "SELECT count(*) FROM Options a, Options b, Options c, Options d, Options e, Options f";

// The processor time a process has used so far, in clock ticks.
long CpuTicks(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::stol(field);
    if (i == 15) stime = std::stol(field);
  }
  return utime + stime;
}

// Waits until the server has worked for about ms of processor time more: a
// request sent before is then running.
void WaitUntilBusy(pid_t pid, int ms) {
  const long start = CpuTicks(pid);
  const long ticks = ms * sysconf(_SC_CLK_TCK) / 1000;
  const auto until = Clock::now() + std::chrono::seconds(30);
  while (CpuTicks(pid) - start < ticks && Clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// Long values made by printf, matched by calls that run within one step of
// SQLite: every caller's query or statement still ends at its time limit
// (here 300 ms), with an error, and changes nothing.
TEST(ServerTimeLimits, OneLongFunctionCallEndsAtTheTimeLimit) {
  TestServer server({"--limit-list-ms", "300"});
  RawRestClient admin(server.BaseUrl());
  ASSERT_EQ(admin.Login(kAdmin, kAdminPassword), 200);
  AddUser(admin, "ORG5", 5);
  RawRestClient organisation(server.BaseUrl());
  ASSERT_EQ(organisation.Login("ORG5", "PASS"), 200);
  std::string rows = R"({"Recs":[)";
  for (int i = 0; i < 20; ++i) rows += std::string(i ? "," : "") + R"("POST",{"MO":5})";
  ASSERT_EQ(organisation.Signed("PUT", "root/Recs/Batch", rows + "]}").Status, 200);
  RawRestClient anonymous(server.BaseUrl());

  const std::string mib = "printf('%.1000000c','a')";
  const std::string twoMib = "printf('%.2000000c','a')";
  const std::string halfMib = "printf('%.500000c','a')";
  const std::string longPattern = "'%" + std::string(20000, 'a') + "b'";
  std::string cyrillicRun;
  for (int i = 0; i < 60; ++i) cyrillicRun += "Ж";
  enum Who { Anonymous, Organisation, Admin };
  struct Case {
    const char* Name;
    Who Caller;
    std::string Method, Sql;
    long Status;
  } cases[] = {
      {"LIKE without a session", Anonymous, "GET",
       "SELECT count(*) FROM Options WHERE printf('%.1000000c', substr(Name,1,0)||'a') LIKE " + longPattern, 400},
      {"LIKE", Organisation, "GET", "SELECT count(*) FROM Recs WHERE " + mib + " LIKE " + longPattern, 400},
      {"GLOB", Organisation, "GET", "SELECT count(*) FROM Recs WHERE " + mib + " GLOB '*" + std::string(20000, 'a') +
       "b'", 400},
      {"instr", Organisation, "GET", "SELECT instr(" + mib + "," + halfMib + "||'b') FROM Recs LIMIT 1", 400},
      {"replace", Organisation, "GET",
       "SELECT length(replace(" + mib + "," + halfMib + "||'b','x')) FROM Recs LIMIT 1", 400},
      // Rows of one call each, a second or so: SQLite asked the progress
      // handler after every ten thousand of its steps, a thousand rows.
      // (Cyrillic: an ASCII pattern is matched with strcspn, which
      // AddressSanitizer makes quadratic.)
      {"LIKE over many rows", Organisation, "GET",
       "SELECT count(*) FROM Recs a, Recs b, Recs c WHERE "
       "replace(printf('%.500000c', substr(a.ID||b.ID||c.ID,1,0)||'a'),'a','Ж') LIKE '%" + cyrillicRun + "b'",
       400},
      {"trim of a long set", Organisation, "GET",
       "SELECT length(trim(" + mib + ", printf('%.150000c','b')||'a')) FROM Recs LIMIT 1", 400},
      {"many LIKE in one row", Organisation, "GET",
       "SELECT count(*) FROM Recs WHERE " + mib + " LIKE '%aaaa' OR " + mib + " LIKE '%aaab' OR " + mib +
           " LIKE '%aaac' OR " + mib + " LIKE '%aaad' OR " + mib + " LIKE '%aaae'", 400},
      {"the administrator's list", Admin, "GET", "SELECT instr(" + twoMib + "," + mib + "||'b')", 400},
      {"the administrator's statement", Admin, "POST",
       "UPDATE Reason SET Name='changed' WHERE instr(" + twoMib + "," + mib + "||'b') = 0", 403},
  };
  const std::string reasons = admin.Signed("GET", "root", "SELECT ID,Name FROM Reason ORDER BY ID").Body;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const auto started = Clock::now();
    RawAnswer a;
    if (c.Caller == Anonymous) {
      a = anonymous.Request(c.Method, "root", c.Sql);
    } else {
      a = (c.Caller == Admin ? admin : organisation).Signed(c.Method, "root", c.Sql);
    }
    EXPECT_EQ(a.Status, c.Status) << a.Body.substr(0, 200);
    // Such a call ran for a minute within one step; the bound is generous
    // for a busy machine.
    EXPECT_LT(Clock::now() - started, std::chrono::seconds(15));
  }
  EXPECT_EQ(admin.Signed("GET", "root", "SELECT ID,Name FROM Reason ORDER BY ID").Body, reasons)
      << "the statement past its limit was undone";
  // What the clients ask of these functions still works.
  const RawAnswer usual = organisation.Signed(
      "GET", "root",
      "SELECT instr('abc','c'), replace('a-b-c','-','+'), trim('xxaxx','x'), ltrim('..a','.') FROM Recs LIMIT 1");
  EXPECT_EQ(usual.Status, 200);
  EXPECT_NE(usual.Body.find(R"(3,"a+b+c","a","a")"), std::string::npos) << usual.Body;
}

// One user's sessions, each with a query that runs to its limit, take a
// share of the workers only: another organisation's list and insert and a
// list without a session are answered while they run.
TEST(ServerTimeLimits, OneUserTakesOnlyItsShareOfTheWorkers) {
  TestServer server({"--limit-workers", "4", "--limit-list-ms", "60000"});
  RawRestClient admin(server.BaseUrl());
  ASSERT_EQ(admin.Login(kAdmin, kAdminPassword), 200);
  AddUser(admin, "ATTACKER", 7);
  AddUser(admin, "VICTIM", 8);
  nlohmann::json options = nlohmann::json::array();
  for (int i = 0; i < 100; ++i) options.insert(options.end(), {"POST", {{"MO", 7}, {"Name", "n"}, {"Value", ""}}});
  ASSERT_EQ(admin.Signed("PUT", "root/Options/Batch", nlohmann::json{{"Options", options}}.dump()).Status, 200);
  std::vector<std::future<long>> attacks;
  for (int i = 0; i < 4; ++i)
    attacks.push_back(std::async(std::launch::async, [&] {
      RawRestClient attacker(server.BaseUrl());
      if (attacker.Login("ATTACKER", "PASS") != 200) return 0L;
      return attacker.Signed("GET", "root", kCrossJoin).Status;
    }));
  WaitUntilBusy(server.Pid(), 300);

  RawRestClient victim(server.BaseUrl());
  ASSERT_EQ(victim.Login("VICTIM", "PASS"), 200);
  EXPECT_EQ(victim.Signed("GET", "root", "SELECT count(*) FROM Recs").Status, 200);
  EXPECT_EQ(victim.Signed("POST", "root/Recs", R"({"MO":8})").Status, 201);
  RawRestClient anonymous(server.BaseUrl());
  EXPECT_EQ(anonymous.Request("GET", "root", "SELECT Value FROM Options WHERE Name='version'").Status, 200);
  for (auto& attack : attacks)
    EXPECT_EQ(attack.wait_for(std::chrono::seconds(0)), std::future_status::timeout)
        << "answered while the attacker's queries still ran";
  // The attacker's queries end with the server, at once (see below).
  server.Stop();
}

// A stop asked for while a long function call runs ends it: the server
// exits long before the call would have.
TEST(ServerTimeLimits, AStopEndsALongCallAtOnce) {
  TestServer server({"--limit-list-ms", "120000"});
  RawRestClient admin(server.BaseUrl());
  ASSERT_EQ(admin.Login(kAdmin, kAdminPassword), 200);
  auto call = std::async(std::launch::async, [&] {
    RawRestClient own(server.BaseUrl());
    if (own.Login(kAdmin, kAdminPassword) != 200) return 0L;
    return own.Signed("GET", "root", "SELECT instr(printf('%.2000000c','a'), printf('%.1000000c','a')||'b')").Status;
  });
  WaitUntilBusy(server.Pid(), 300);
  const auto started = Clock::now();
  server.Stop();
  EXPECT_LT(Clock::now() - started, std::chrono::seconds(10)) << "the call alone runs for a minute";
  call.wait();
}

// A request that waits for a worker is judged by its stamp as it arrived:
// the session's key reads that meanwhile move its newest stamp on do not
// make it too old when its turn comes.
TEST(ServerTimeLimits, ARequestThatWaitedKeepsTheStampItArrivedWith) {
  TestServer server({"--limit-workers", "1", "--limit-list-ms", "4000"});
  RawRestClient admin(server.BaseUrl());
  ASSERT_EQ(admin.Login(kAdmin, kAdminPassword), 200);
  AddUser(admin, "ORG5", 5);
  RawRestClient user(server.BaseUrl());
  ASSERT_EQ(user.Login("ORG5", "PASS"), 200);
  const auto signAt = [&](const std::string& url, uint32_t ts) {
    return user.SignAt(url, ts, user.SessionID(), user.KeyCrc());
  };
  ASSERT_EQ(user.Request("GET", signAt("root/Options/1", 1000)).Status, 200) << "the session's first stamp";

  // The one worker runs the administrator's query to its limit.
  auto blocker = std::async(std::launch::async, [&] { return admin.Signed("GET", "root", kEndless).Status; });
  WaitUntilBusy(server.Pid(), 200);

  const std::string insert = "{\"MO\":5}";
  RawSocket waiting(server.Port(), 60);
  ASSERT_TRUE(waiting.Send("POST /" + signAt("root/Recs", 1000) + " HTTP/1.1\r\nHost: x\r\nContent-Length: " +
                           std::to_string(insert.size()) + "\r\n\r\n" + insert));
  // Key reads, answered at once, move the newest stamp more than 5 s on.
  const auto until = Clock::now() + std::chrono::seconds(10);
  long moved = 0;
  while ((moved = user.Request("GET", signAt("root/Options/1", 1000 + 25)).Status) != 200 && Clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_EQ(moved, 200);
  EXPECT_EQ(user.Request("GET", signAt("root/Options/1", 1000)).Status, 403) << "a new request that old is refused";

  const std::string answer = waiting.ReadAnswers(1);
  EXPECT_EQ(blocker.get(), 400) << "the insert waited for the worker";
  EXPECT_TRUE(answer.starts_with("HTTP/1.1 201")) << answer.substr(0, 200);
  EXPECT_NE(admin.Signed("GET", "root", "SELECT count(*) FROM Recs").Body.find(R"x("count(*)",1)x"), std::string::npos);
}

}  // namespace

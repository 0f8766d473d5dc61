// The server's guards that need no running server: the log's redaction, the
// sign-in slow-down and the JSON nesting check.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <array>
#include <random>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "GuardedConnection.h"
#include "JsonValues.h"
#include "RequestLog.h"
#include "ServerText.h"
#include "SignInThrottle.h"

namespace {

TEST(RequestLog, SecretsAndTheSignatureAreMasked) {
  struct Case {
    const char* Target;
    const char* Logged;
  } cases[] = {
      {"/root/Recs/5", "/root/Recs/5"},
      {"/root/Recs/5?session_signature=0000000100000002aabbccdd", "/root/Recs/5?session_signature=***"},
      {"/root/Auth?UserName=X&Session=7&session_signature=01&after=1",
       "/root/Auth?UserName=X&Session=7&session_signature=***&after=1"},
      {"/root/Auth?UserName=X&Password=abc&ClientNonce=def", "/root/Auth?UserName=X&Password=***&ClientNonce=***"},
      {"/root/Auth?password=abc&CLIENTNONCE=def&UserName=X", "/root/Auth?password=***&CLIENTNONCE=***&UserName=X"},
      {"/root/Auth?Password&UserName=X", "/root/Auth?Password&UserName=X"},
      {"/root/Auth?UserName=Password%3Dx", "/root/Auth?UserName=Password%3Dx"},
  };
  for (const auto& c : cases) EXPECT_EQ(RedactedTarget(c.Target), c.Logged) << c.Target;
  EXPECT_EQ(RequestLogLine("GET", "/root/Auth?UserName=X&Password=abc", 403, 1.5),
            "GET /root/Auth?UserName=X&Password=*** 403 1.50 ms\n");
}

TEST(RequestLog, TheDurationIsWrittenAsPrintfWritesIt) {
  // Halves that round either way, tiny and large values, and a snprintf
  // fallback for what does not fit a short line.
  const double cases[] = {0.0, 0.004, 0.005, 0.015, 0.125, 0.375, 1.005, 2.675, 9.995, 99.999,
                          123456.789, 1e-12, 1e15, 1e40, 1e300};
  for (const double ms : cases) {
    char expected[512];
    std::snprintf(expected, sizeof expected, "STATE /root 200 %.2f ms\n", ms);
    EXPECT_EQ(RequestLogLine("STATE", "/root", 200, ms), expected) << ms;
  }
  EXPECT_EQ(RequestLogLine("GET", "/root/Timestamp", 408, 0.0), "GET /root/Timestamp 408 0.00 ms\n");
  // Request times as they come: microseconds to minutes, and the halves of
  // a hundredth that the product ms * 100 may move either way.
  std::mt19937_64 random(5);
  for (int i = 0; i < 5000; ++i) {
    double ms = std::ldexp(static_cast<double>(random() % 1000000) + 0.5, -static_cast<int>(random() % 30));
    if (i % 2) ms = static_cast<double>(random() % 100000000) / 1000 + (i % 4 == 1 ? 0.005 : 0);
    char expected[512];
    std::snprintf(expected, sizeof expected, "STATE /root 200 %.2f ms\n", ms);
    ASSERT_EQ(RequestLogLine("STATE", "/root", 200, ms), expected) << ms;
  }
}

TEST(SignInThrottle, FailuresBeyondFiveAMinuteAreAnsweredEverLater) {
  using namespace std::chrono;
  TSignInThrottle throttle;
  const std::string from = "10.0.0.1";
  const auto start = steady_clock::now();
  for (int i = 0; i < 5; ++i) EXPECT_EQ(throttle.Failed(from, "ORG5", start).count(), 0) << i;
  const int64_t expected[] = {250, 500, 1000, 2000, 4000, 8000, 10000};
  for (int64_t ms : expected) EXPECT_EQ(throttle.Failed(from, "ORG5", start + seconds(1)).count(), ms);
  EXPECT_EQ(throttle.Failed(from, "OTHER", start + seconds(1)).count(), 0) << "names are counted apart";
  EXPECT_EQ(throttle.Failed(from, "org5", start + seconds(1)).count(), 10000)
      << "as the logon name lookup, ASCII case aside";

  // Failures older than a minute no longer count.
  EXPECT_EQ(throttle.Failed(from, "ORG5", start + seconds(62)).count(), 0);
  // A successful sign-in starts the count afresh.
  for (int i = 0; i < 5; ++i) throttle.Failed(from, "OTHER", start + seconds(2));
  throttle.Succeeded(from, "OTHER");
  EXPECT_EQ(throttle.Failed(from, "OTHER", start + seconds(2)).count(), 0);
}

// Guesses from one address never hold up the sign-in of the same name from
// another; an address trying name after name is slowed down as a whole.
TEST(SignInThrottle, AnAddressSlowsDownOnlyItself) {
  using namespace std::chrono;
  TSignInThrottle throttle;
  const auto start = steady_clock::now();
  for (int i = 0; i < 40; ++i) throttle.Failed("10.0.0.66", "АДМИН", start);
  EXPECT_TRUE(throttle.Begin("10.0.0.66", "АДМИН", start + seconds(1)).has_value()) << "the guesser waits";
  EXPECT_FALSE(throttle.Begin("10.0.0.7", "АДМИН", start + seconds(1)).has_value()) << "its owner does not";
  throttle.Succeeded("10.0.0.7", "АДМИН");
  EXPECT_TRUE(throttle.Begin("10.0.0.66", "АДМИН", start + seconds(1)).has_value())
      << "the owner's sign-in clears no count of the guesser";

  // A new name for every guess: past a hundred failures a minute the address
  // waits for any name.
  milliseconds delay{0};
  for (int i = 0; i < 110; ++i) delay = throttle.Failed("10.0.0.67", "NAME" + std::to_string(i), start);
  EXPECT_GT(delay.count(), 0);
  EXPECT_TRUE(throttle.Begin("10.0.0.67", "FRESH", start).has_value());
  EXPECT_FALSE(throttle.Begin("10.0.0.68", "FRESH", start).has_value());
}

// Long names from many addresses take a bounded table.
TEST(SignInThrottle, TheTableStaysBounded) {
  using namespace std::chrono;
  TSignInThrottle throttle;
  const auto start = steady_clock::now();
  const std::string longName(8000, 'x');
  for (int i = 0; i < static_cast<int>(TSignInThrottle::kMaxEntries) + 1000; ++i)
    throttle.Failed("10.1." + std::to_string(i / 256) + "." + std::to_string(i % 256), longName + std::to_string(i),
                    start + milliseconds(i));
  EXPECT_LE(throttle.Entries(), 2 * TSignInThrottle::kMaxEntries);
  // The newest callers are still counted.
  for (int i = 0; i < 10; ++i) throttle.Failed("10.9.9.9", "ORG5", start + seconds(30));
  EXPECT_TRUE(throttle.Begin("10.9.9.9", "ORG5", start + seconds(30)).has_value());
}

TEST(RequestLog, ALongTargetIsCutShort) {
  const std::string target = "/root/Auth?UserName=" + std::string(8000, 'A') + "&Password=secret";
  const std::string line = RequestLogLine("GET", target, 403, 1.0);
  EXPECT_LT(line.size(), 400u) << line.size();
  EXPECT_TRUE(line.starts_with("GET /root/Auth?UserName=AAAA")) << line.substr(0, 80);
  EXPECT_NE(line.find("bytes more) 403 1.00 ms\n"), std::string::npos) << line.substr(line.size() - 80);
  EXPECT_EQ(line.find("secret"), std::string::npos);
  // A multi-byte character is not cut in two.
  std::string cyrillic = "/root/User?where=";
  while (cyrillic.size() < 600) cyrillic += "Ж";
  EXPECT_TRUE(IsValidUtf8(LoggedTarget(cyrillic)));
}

TEST(JsonNesting, DepthIsCountedOutsideStrings) {
  struct Case {
    std::string Json;
    bool Within;  // at most 3 levels
  } cases[] = {
      {"{\"a\":[1,{\"b\":2}]}", true},
      {"[[[[1]]]]", false},
      {"{\"a\":\"[[[[[[\"}", true},
      {"{\"a\":\"\\\"[[[[\"}", true},
      {"[[[]],[[]],[[]]]", true},
      {"]]]]][[[", true},
      {std::string(1000000, '['), false},
      {"", true},
  };
  for (const auto& c : cases) EXPECT_EQ(JsonNestingWithin(c.Json, 3), c.Within) << c.Json.substr(0, 40);
}

// The server's own instr, replace and trims of a given set give what
// SQLite's built-in ones give, text, blobs, numbers, NULL and broken UTF-8
// alike, and end a call that runs too long when the connection says so.
TEST(WatchedFunctions, TheyGiveSQLitesOwnResults) {
  static bool stop = false;
  const auto progress = [](void*) { return stop ? 1 : 0; };
  sqlite3* ours = OpenGuardedConnection(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, "", nullptr,
                                        +progress, nullptr);
  sqlite3* builtIn = nullptr;
  ASSERT_EQ(sqlite3_open(":memory:", &builtIn), SQLITE_OK);
  const auto evaluate = [](sqlite3* db, const std::string& expression) {
    sqlite3_stmt* stmt = nullptr;
    const std::string sql = "SELECT typeof(" + expression + "), quote(" + expression + ")";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) return std::string("prepare failed");
    std::string out;
    if (sqlite3_step(stmt) == SQLITE_ROW) {
      out = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
      out += ' ';
      out += reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
    } else {
      out = std::string("error: ") + sqlite3_errmsg(db);
    }
    sqlite3_finalize(stmt);
    return out;
  };
  const char* arguments[][3] = {
      {"'abc'", "'c'", "'+'"},       {"'abc'", "''", "'x'"},          {"''", "''", "'x'"},
      {"NULL", "'a'", "'b'"},        {"'a'", "NULL", "'b'"},          {"'abc'", "'b'", "NULL"},
      {"'ЖЖaЖ'", "'a'", "'ж'"},      {"'ЖЖaЖ'", "'Ж'", "''"},         {"x'0102030405'", "x'0304'", "x'ff'"},
      {"x'41'", "'A'", "'b'"},       {"'A'", "x'41'", "'b'"},         {"12345", "34", "9"},
      {"1.5", "'.'", "','"},         {"'aaa'", "'aaaa'", "'x'"},      {"'abcabc'", "'cab'", "'-'"},
      {"x''", "x''", "x''"},         {"'aaa'", "'a'", "'bb'"},        {"'aaaa'", "'aa'", "'x'"},
      {"'xxaxx'", "'x'", "'y'"},     {"'  a  '", "' '", "''"},        {"'abcba'", "'ab'", "'q'"},
      {"'ЖЖxЖ'", "'жЖ'", "'Ж'"},     {"'ab'||char(0)||'c'", "'c'", "'d'"},
      {"CAST(x'80C3' AS TEXT)", "CAST(x'80' AS TEXT)", "'z'"},
      {"CAST(x'C3A9C3' AS TEXT)", "CAST(x'C3' AS TEXT)", "'z'"},
      {"CAST(x'41C3A9' AS TEXT)", "CAST(x'A9' AS TEXT)", "'z'"},
  };
  // A lead byte with 300 continuation bytes: one "character" longer than 255 bytes.
  std::string run = "CAST(x'C3";
  for (int i = 0; i < 300; ++i) run += "80";
  run += "' AS TEXT)";
  const std::string longChar[2][3] = {{run + "||'a'||" + run, run, "'z'"}, {"'a'||" + run, run + "||'a'", "'z'"}};
  std::vector<std::array<std::string, 3>> all;
  for (const auto& a : arguments) all.push_back({a[0], a[1], a[2]});
  for (const auto& a : longChar) all.push_back({a[0], a[1], a[2]});
  for (const auto& a : all) {
    const std::string two = a[0] + "," + a[1];
    for (const std::string& call : {"instr(" + two + ")", "replace(" + two + "," + a[2] + ")", "trim(" + two + ")",
                                   "ltrim(" + two + ")", "rtrim(" + two + ")"})
      EXPECT_EQ(evaluate(ours, call), evaluate(builtIn, call)) << call;
  }
  // Past its time, a call over long values ends with the statement.
  stop = true;
  EXPECT_EQ(evaluate(ours, "instr(printf('%.2000000c','a'), printf('%.1000000c','a')||'b')"), "error: interrupted");
  EXPECT_EQ(evaluate(ours, "instr('abc','c')"), "integer 3") << "a short call is not asked";
  stop = false;
  sqlite3_close(builtIn);
  sqlite3_close(ours);
}

}  // namespace

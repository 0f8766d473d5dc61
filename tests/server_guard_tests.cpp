// The server's guards that need no running server: the log's redaction, the
// sign-in slow-down and the JSON nesting check.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>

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
  const auto start = steady_clock::now();
  for (int i = 0; i < 5; ++i) EXPECT_EQ(throttle.Failed("ORG5", start).count(), 0) << i;
  const int64_t expected[] = {250, 500, 1000, 2000, 4000, 8000, 10000};
  for (int64_t ms : expected) EXPECT_EQ(throttle.Failed("ORG5", start + seconds(1)).count(), ms);
  EXPECT_EQ(throttle.Failed("OTHER", start + seconds(1)).count(), 0) << "names are counted apart";
  EXPECT_EQ(throttle.Failed("org5", start + seconds(1)).count(), 10000) << "as the logon name lookup, ASCII case aside";

  // Failures older than a minute no longer count.
  EXPECT_EQ(throttle.Failed("ORG5", start + seconds(62)).count(), 0);
  // A successful sign-in starts the count afresh.
  for (int i = 0; i < 5; ++i) throttle.Failed("OTHER", start + seconds(2));
  throttle.Succeeded("OTHER");
  EXPECT_EQ(throttle.Failed("OTHER", start + seconds(2)).count(), 0);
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

}  // namespace

// The server's rules that need no running server: the time limit of the
// administrator's statements, the session store's bounds and look-ups, the
// signature time-stamp window and the sign-in guard.

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>

#include <nlohmann/json.hpp>

#include "Database.h"
#include "RestProtocol.h"
#include "ScopedTempDir.h"
#include "Sessions.h"
#include "SignInThrottle.h"

namespace {

class StatementLimits : public ::testing::Test {
 protected:
  void SetUp() override { Db.SetListLimits(4096, std::chrono::milliseconds(300)); }
  std::pair<int, std::string> Failure(const std::string& sql) {
    auto lock = Db.Lock();
    try {
      Db.ExecuteStatements(sql);
      return {0, ""};
    } catch (const RequestError& e) {
      return {e.Status, e.what()};
    }
  }
  int64_t Count(const std::string& table) {
    Statement count(Db.Handle(), "SELECT count(*) FROM " + table);
    count.Step();
    return sqlite3_column_int64(count.Handle(), 0);
  }

  ScopedTempDir Dir;
  std::unique_ptr<TSQLModel> Model = CreateDataModel();
  TRegisterDatabase Db{(Dir.Path() / "register.db3").string(), *Model};
};

// A statement counting for ever would hold the one writing connection, and
// with it every write, until the server stopped.
TEST_F(StatementLimits, EndlessStatementsStopAtTheTimeLimit) {
  const auto started = std::chrono::steady_clock::now();
  const auto [status, text] = Failure(
      "INSERT INTO Reason(Name) VALUES('kept only with the rest');"
      "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c) INSERT INTO Zakupka(Name) SELECT max(x) FROM c");
  EXPECT_EQ(status, 400);
  EXPECT_NE(text.find("longer than 300 ms"), std::string::npos) << text;
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
  EXPECT_EQ(Count("Reason"), 0) << "all of it is undone";
  EXPECT_EQ(Count("Zakupka"), 0);
  // The connection is free and the limit is no longer in force for the server's own writes.
  EXPECT_EQ(Failure("INSERT INTO Reason(Name) VALUES('after')").first, 0);
  EXPECT_EQ(Count("Reason"), 1);
}

// Signs in and signs requests as a client of the store would.
class SessionStoreTest : public ::testing::Test {
 protected:
  using Clock = std::chrono::steady_clock;
  struct Opened {
    uint32_t ID = 0;
    uint32_t Key = 0;
  };

  Opened Open(TID user) {
    TAccountInfo account;
    account.UserID = user;
    account.LogonName = "USER" + std::to_string(user);
    account.PasswordHashHexa = PasswordHash("secret");
    const std::string result = nlohmann::json::parse(Store.Create(account))["result"];
    return {static_cast<uint32_t>(std::stoul(result.substr(0, result.find('+')))),
            Crc32(Crc32(0, result), account.PasswordHashHexa)};
  }
  // True when the store takes the request signed at ts, seen at now.
  bool Accepts(const Opened& s, uint32_t ts, Clock::time_point now = Clock::now()) {
    const std::string url = SignUrl("root/Recs/1", s.ID, s.Key, ts);
    try {
      Store.Verify(url, url.find("session_signature="), now);
      return true;
    } catch (const RequestError&) {
      return false;
    }
  }

  TSessionStore Store{"root", 0, 4};
};

// One user signing in without end keeps a bounded number of sessions; the
// oldest go, everyone else's stay.
TEST_F(SessionStoreTest, AUserHoldsABoundedNumberOfSessionsTheOldestGoFirst) {
  const Opened other = Open(2);
  std::vector<Opened> own;
  for (int i = 0; i < 10; ++i) own.push_back(Open(1));
  EXPECT_EQ(Store.OpenSessions(), 5u);
  for (size_t i = 0; i < own.size(); ++i) EXPECT_EQ(Accepts(own[i], 100), i >= 6) << i;
  EXPECT_TRUE(Accepts(other, 100));
  // A session signed out makes room without pushing out another.
  const std::string out = SignUrl("root/Auth?UserName=USER1&Session=" + std::to_string(own[9].ID), own[9].ID,
                                  own[9].Key, 101);
  Store.Verify(out, out.find("session_signature="));
  ASSERT_TRUE(Store.Close(own[9].ID, own[9].ID, "USER1"));
  Open(1);
  for (size_t i = 6; i < 9; ++i) EXPECT_TRUE(Accepts(own[i], 102)) << i;
}

// Stamps run in 256 ms units: accepted 5 seconds around where the client's
// counter stands, which a stamp far ahead would otherwise move for good.
TEST_F(SessionStoreTest, TimeStampsAreAcceptedWithinFiveSecondsOfTheClientsCounter) {
  const auto start = Clock::now();
  const Opened s = Open(1);
  ASSERT_TRUE(Accepts(s, 1000, start)) << "the first stamp sets where the counter stands";
  EXPECT_FALSE(Accepts(s, 0xFFFFFFF0u, start));
  EXPECT_FALSE(Accepts(s, 1021, start)) << "more than 5 seconds ahead";
  EXPECT_TRUE(Accepts(s, 1020, start));
  EXPECT_FALSE(Accepts(s, 999, start)) << "more than 5 seconds behind the newest";
  EXPECT_TRUE(Accepts(s, 1000, start));
  // A minute later the counter stands 234 units on; stamps a little ahead each
  // time do not add up.
  const auto later = start + std::chrono::seconds(60);
  EXPECT_FALSE(Accepts(s, 1000 + 234 + 21, later));
  EXPECT_TRUE(Accepts(s, 1000 + 234 + 20, later));
  EXPECT_TRUE(Accepts(s, 1000 + 234 + 20, later));
  EXPECT_FALSE(Accepts(s, 1000 + 234 + 21, later));
  EXPECT_TRUE(Accepts(s, 1000 + 234, later)) << "the owner's own stamp";
}

// Guesses sent side by side are checked one after another, and once the free
// failures are spent no sooner than the delay allows: an earlier attempt is
// refused unchecked, its answer held until the delay is over.
TEST(SignInGuard, OneCheckPerNameAtATimeAndTheDelayComesBeforeTheCheck) {
  using namespace std::chrono;
  TSignInThrottle throttle;
  const std::string kFrom = "10.0.0.5";
  const auto start = steady_clock::now();

  ASSERT_FALSE(throttle.Begin(kFrom, "ORG5", start));
  auto second = std::async(std::launch::async, [&] { return throttle.Begin(kFrom, "org5", start); });
  EXPECT_EQ(second.wait_for(milliseconds(100)), std::future_status::timeout) << "waits for the running check";
  EXPECT_FALSE(throttle.Begin(kFrom, "OTHER", start)) << "other names do not wait";
  throttle.Abandoned(kFrom, "OTHER");
  EXPECT_EQ(throttle.Failed(kFrom, "ORG5", start).count(), 0);
  EXPECT_FALSE(second.get()) << "runs once the first is done";
  EXPECT_EQ(throttle.Failed(kFrom, "ORG5", start).count(), 0);

  for (int i = 0; i < 3; ++i) {
    ASSERT_FALSE(throttle.Begin(kFrom, "ORG5", start));
    EXPECT_EQ(throttle.Failed(kFrom, "ORG5", start).count(), 0);
  }
  ASSERT_FALSE(throttle.Begin(kFrom, "ORG5", start));
  EXPECT_EQ(throttle.Failed(kFrom, "ORG5", start).count(), 250) << "the sixth failure within a minute";
  // Not checked before the delay is over, however many come.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(throttle.Begin(kFrom, "ORG5", start + milliseconds(100)), milliseconds(150));
  ASSERT_FALSE(throttle.Begin(kFrom, "ORG5", start + milliseconds(250)));
  EXPECT_EQ(throttle.Failed(kFrom, "ORG5", start + milliseconds(250)).count(), 500) << "the refused ones counted nothing";
  EXPECT_EQ(throttle.Begin(kFrom, "ORG5", start + milliseconds(700)), milliseconds(50));
  ASSERT_FALSE(throttle.Begin(kFrom, "ORG5", start + milliseconds(750)));
  throttle.Succeeded(kFrom, "ORG5");
  EXPECT_FALSE(throttle.Begin(kFrom, "ORG5", start + milliseconds(750))) << "a success starts afresh";
  throttle.Abandoned(kFrom, "ORG5");
}

}  // namespace

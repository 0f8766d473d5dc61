// The server's rules that need no running server: the time limit of the
// administrator's statements, the session store's bounds and look-ups, the
// signature time-stamp window and the sign-in guard.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "Database.h"
#include "ScopedTempDir.h"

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

}  // namespace

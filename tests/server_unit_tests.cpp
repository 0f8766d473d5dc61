// The server's text helpers and database limits that need no running server.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "Database.h"
#include "InlineParameters.h"
#include "ScopedTempDir.h"
#include "ServerText.h"

namespace {

TEST(InlineParameters, MarkersBecomeNumberedParameters) {
  const auto p = ExtractInlineParameters("A=:('x''y'): AND B=:(12): AND C=:(-1.5e2): AND D=:(NULL): AND E=:(\"q\"):");
  EXPECT_EQ(p.Sql, "A=?1 AND B=?2 AND C=?3 AND D=?4 AND E=?5");
  ASSERT_EQ(p.Parameters.size(), 5u);
  EXPECT_EQ(std::get<std::string>(p.Parameters[0]), "x'y");
  EXPECT_EQ(std::get<int64_t>(p.Parameters[1]), 12);
  EXPECT_EQ(std::get<double>(p.Parameters[2]), -150.0);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(p.Parameters[3]));
  EXPECT_EQ(std::get<std::string>(p.Parameters[4]), "q");
}

TEST(InlineParameters, SpecialTexts) {
  const auto blob = ExtractInlineParameters("X=:('\xEF\xBF\xB0" "AAEC'):");
  ASSERT_EQ(blob.Parameters.size(), 1u);
  EXPECT_EQ(std::get<BlobValue>(blob.Parameters[0]).Bytes, std::string("\0\1\2", 3));
  const auto date = ExtractInlineParameters("X=:('\xEF\xBF\xB1" "2024-05-17T10:30:15'):");
  EXPECT_EQ(std::get<std::string>(date.Parameters.at(0)), "2024-05-17T10:30:15");
  // A digit right after a marker must not join the parameter number.
  EXPECT_EQ(ExtractInlineParameters("X=:(1):2").Sql, "X=?1 2");
}

TEST(InlineParameters, MalformedMarkersLeaveTheTextAlone) {
  const char* cases[] = {
      "X=:('open):", "X=:(12", "X=:(1 2):", "X=:(abc):", "X=:():", "X=:(0x10):", "X=:(inf):", "X=:(1): Y=:(",
  };
  for (const char* sql : cases) {
    SCOPED_TRACE(sql);
    const auto p = ExtractInlineParameters(sql);
    EXPECT_EQ(p.Sql, sql);
    EXPECT_TRUE(p.Parameters.empty());
  }
}

TEST(InlineParameters, QuotedSqlIsNotScanned) {
  const auto p = ExtractInlineParameters("SELECT ':(1):', \":(2):\", 'it''s :(3):' WHERE X=:(4):");
  EXPECT_EQ(p.Sql, "SELECT ':(1):', \":(2):\", 'it''s :(3):' WHERE X=?1");
  ASSERT_EQ(p.Parameters.size(), 1u);
  EXPECT_EQ(std::get<int64_t>(p.Parameters[0]), 4);
}

TEST(ServerText, Utf8Validation) {
  struct Case {
    std::string Text;
    bool Valid;
  } cases[] = {
      {"plain", true},          {"Кириллица €", true}, {"\xF0\x9F\x98\x80", true}, {"\xC3\x28", false},
      {"\xC0\xAF", false},      {"\xED\xA0\x80", false}, {"\xF4\x90\x80\x80", false}, {"\xE2\x82", false},
      {"\xFF", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsValidUtf8(c.Text), c.Valid) << c.Text;
  // Text is judged eight bytes at a time where it allows: a fault is caught
  // at every place of such a window, in ASCII and in Cyrillic around it.
  for (const auto& c : cases)
    for (const std::string fill : {"abcdefghijklmnopqrstu", "ЯБВГДЕЖЗИКЛМНОПРСТУФХ"})
      for (size_t at = 0; at <= 17; at += fill[0] == 'a' ? 1 : 2) {
        const std::string text = fill.substr(0, at) + c.Text + fill.substr(at);
        EXPECT_EQ(IsValidUtf8(text), c.Valid) << text;
      }
}

TEST(ServerText, ErrorBodyAndEscaping) {
  EXPECT_EQ(ErrorBody(404), "{\r\n\"errorCode\":404,\r\n\"errorText\":\"Not Found\"\r\n}");
  EXPECT_EQ(ErrorBody(400, "bad \"x\"\n"), "{\r\n\"errorCode\":400,\r\n\"errorText\":\"bad \\\"x\\\"\\n\"\r\n}");
  std::string out;
  AppendJsonQuoted(out, std::string("a/б\\\x01", 6));
  EXPECT_EQ(out, "\"a/б\\\\\\u0001\"");
}

TEST(ServerText, Crc32IsZlibs) { EXPECT_EQ(Crc32(0, "123456789"), 0xCBF43926u); }

TEST(ServerText, Base64RoundTrip) {
  for (std::string bytes : {std::string(), std::string("a"), std::string("ab"), std::string("abc"),
                            std::string("\0\xFF\x10\x80", 4)}) {
    std::string back;
    ASSERT_TRUE(Base64Decode(Base64Encode(bytes), back));
    EXPECT_EQ(back, bytes);
  }
  std::string ignored;
  EXPECT_FALSE(Base64Decode("ab$c", ignored));
}

// Not even the administrative account, the one caller that may build rows out
// of nothing, can hold a reading connection forever or swell the server's
// memory without bound.
class ListQueryLimits : public ::testing::Test {
 protected:
  void SetUp() override {
    Db.SetListLimits(4096, std::chrono::milliseconds(300));
    Admin.Level = TAccess::Kind::Admin;
  }
  // The status and text a list query fails with; 0 when it succeeded.
  std::pair<int, std::string> Failure(const std::string& sql) {
    try {
      Db.RunListQuery(sql, Admin);
      return {0, ""};
    } catch (const RequestError& e) {
      return {e.Status, e.what()};
    }
  }

  ScopedTempDir Dir;
  std::unique_ptr<TSQLModel> Model = CreateDataModel();
  TRegisterDatabase Db{(Dir.Path() / "register.db3").string(), *Model};
  TAccess Admin;
};

TEST_F(ListQueryLimits, EndlessQueriesStopAtTheTimeLimit) {
  for (const char* sql : {"WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c) SELECT sum(x) FROM c",
                          "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c) SELECT max(x) FROM c"}) {
    const auto started = std::chrono::steady_clock::now();
    const auto [status, text] = Failure(sql);
    EXPECT_EQ(status, 400) << sql;
    EXPECT_NE(text.find("longer than 300 ms"), std::string::npos) << text;
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
  }
  // The same statement, kept prepared, runs again under a new time limit.
  EXPECT_EQ(Failure("SELECT Name, Value FROM Options").first, 0);
}

TEST_F(ListQueryLimits, AnswersStopAtTheSizeLimit) {
  const struct {
    const char* Sql;
    const char* Text;
  } cases[] = {
      {"WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c) SELECT x FROM c", "exceed 4096 bytes"},
      {"SELECT printf('%.*c', 5000, 'x')", "exceed 4096 bytes"},
      // The bytes written count, escapes included: 1,000 control characters take 6,000.
      {"SELECT printf('%.*c', 1000, char(1))", "exceed 4096 bytes"},
      // No single value may grow past what a request could bring in.
      {"SELECT length(replace(printf('%.*c', 1000000, 'x'), 'x', 'xxxxxxxx'))", "too big"},
  };
  for (const auto& c : cases) {
    const auto [status, text] = Failure(c.Sql);
    EXPECT_EQ(status, 400) << c.Sql;
    EXPECT_NE(text.find(c.Text), std::string::npos) << c.Sql << ": " << text;
  }
  // Plain text is counted as written, not at its worst case of six bytes a byte.
  EXPECT_EQ(Failure("SELECT printf('%.*c', 4000, 'x')").first, 0);
}

TEST_F(ListQueryLimits, StopEndsARunningQuery) {
  Db.SetListLimits(4096, std::chrono::hours(1));
  std::thread stopper([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    Db.RequestStop();
  });
  const auto started = std::chrono::steady_clock::now();
  const auto [status, text] =
      Failure("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c) SELECT sum(x) FROM c");
  stopper.join();
  EXPECT_EQ(status, 400);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
}

// Single writes on several threads at once: each answer learns the commit it
// waits for, is handed back once that is on disk, and a stop hands back what
// still waits before it ends (later waits are dropped, never half served).
TEST(GroupCommit, EveryAnswerIsHandedBackOnceItsCommitIsOnDisk) {
  ScopedTempDir dir;
  const std::unique_ptr<TSQLModel> model = CreateDataModel();
  TRegisterDatabase db{(dir.Path() / "register.db3").string(), *model};
  constexpr int kWriters = 8, kWrites = 50;
  std::atomic<int> handedBack{0}, unnumbered{0}, failed{0};
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w)
    writers.emplace_back([&, w] {
      for (int i = 0; i < kWrites; ++i) {
        {
          TRegisterDatabase::GroupWrite write(db);
          Statement& add = db.Cached("INSERT INTO Options(MO,Name,Value) VALUES(0,?1,'x')");
          add.Bind(1, "w" + std::to_string(w) + "." + std::to_string(i));
          add.Step();
          write.Commit();
        }
        const uint64_t commit = TRegisterDatabase::TakeAnswerCommit();
        if (commit == 0 || commit > db.CommitsSoFar() || TRegisterDatabase::TakeAnswerCommit() != 0) ++unnumbered;
        db.WhenDurable(commit, [&](const std::string& failure) { ++(failure.empty() ? handedBack : failed); });
      }
    });
  for (auto& writer : writers) writer.join();
  db.StopFlushing();
  EXPECT_EQ(unnumbered, 0);
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(handedBack, kWriters * kWrites);
  bool late = false;
  db.WhenDurable(db.CommitsSoFar(), [&](const std::string&) { late = true; });
  EXPECT_FALSE(late);
  const std::string stored =
      *db.RunListQuery("SELECT count(*) AS n FROM Options WHERE Value='x'", TAccess{TAccess::Kind::Admin});
  EXPECT_NE(stored.find("[\"n\"," + std::to_string(kWriters * kWrites) + "]"), std::string::npos) << stored;
}

}  // namespace

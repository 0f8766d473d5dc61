// The list answer as the server writes it: every kind of cell in the exact
// bytes the framework's clients read, whatever the values.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <random>
#include <string>

#include "Database.h"
#include "JsonValues.h"
#include "ScopedTempDir.h"
#include "ServerText.h"

namespace {

class ListAnswerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    model_ = CreateDataModel();
    db_ = std::make_unique<TRegisterDatabase>((dir_.Path() / "register.db3").string(), *model_);
    admin_.Level = TAccess::Kind::Admin;
  }
  std::string List(const std::string& sql) { return *db_->RunListQuery(sql, admin_); }

  ScopedTempDir dir_;
  std::unique_ptr<TSQLModel> model_;
  std::unique_ptr<TRegisterDatabase> db_;
  TAccess admin_;
};

TEST_F(ListAnswerTest, CellsOfEveryKind) {
  struct Case {
    const char* Select;
    const char* Cell;
  };
  const Case cases[] = {
      {"0", "0"},
      {"-5", "-5"},
      {"9223372036854775807", "9223372036854775807"},
      {"-9223372036854775808", "-9223372036854775808"},
      {"NULL", "null"},
      {"0.1", "0.1"},
      {"110.25", "110.25"},
      {"100.0", "100"},
      {"-0.0", "-0"},
      {"1e20", "1e+20"},
      {"1.5e-7", "1.5e-07"},
      {"0.1 + 0.2", "0.3"},
      {"9e999", "null"},  // JSON has no infinity
      {"'plain'", "\"plain\""},
      {"''", "\"\""},
      {"'ЛЕКАРСТВО «А»'", "\"ЛЕКАРСТВО «А»\""},
      {"'a\"b\\c'", "\"a\\\"b\\\\c\""},
      {"char(8,9,10,12,13,1,31)", "\"\\b\\t\\n\\f\\r\\u0001\\u001f\""},
      {"char(127)", "\"\x7f\""},
      {"'😀'", "\"😀\""},
      // Bytes that are no UTF-8 get the replacement character.
      {"CAST(X'41FF42' AS TEXT)", "\"A\xEF\xBF\xBD" "B\""},
      {"CAST(X'C3' AS TEXT)", "\"\xEF\xBF\xBD\""},
      {"X'00FF10'", "\"\xEF\xBF\xB0" "AP8Q\""},
      {"X''", "\"\xEF\xBF\xB0\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Select);
    EXPECT_EQ(List(std::string("SELECT ") + c.Select + " AS v"),
              std::string("{\"fieldCount\":1,\"values\":[\"v\",") + c.Cell + "],\"rowCount\":1}\n");
  }
}

// Plain text is judged eight bytes at a time: whatever must be escaped or
// replaced is caught at every place of such a window, in ASCII and in
// Cyrillic around it.
TEST_F(ListAnswerTest, EveryByteToEscapeOrReplaceIsCaughtWhereverItStands) {
  const std::string pieces[] = {"\"", "\\", "\x01", "\x1f", "\x7f", "\xc0\x80", "\xc1\xbf", "\xe2\x82\xac",
                                "\xf0\x9f\x98\x80", "\x80", "\xd0", "\xff", "\xed\xa0\x80"};
  const std::string fills[] = {"abcdefghijklmnopqrstu", "ЯБВГДЕЖЗИКЛМНОПРСТУФХ", "А Б В Г Д Е Ж З И К Л"};
  const auto hex = [](const std::string& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char b : bytes) {
      out += digits[b >> 4];
      out += digits[b & 15];
    }
    return out;
  };
  for (const auto& fill : fills)
    for (const auto& piece : pieces)
      for (size_t at = 0; at <= 17; ++at) {
        const std::string text = fill.substr(0, at) + piece + fill.substr(at);
        SCOPED_TRACE(hex(text));
        std::string cell;
        AppendJsonQuoted(cell, text);
        EXPECT_EQ(List("SELECT CAST(X'" + hex(text) + "' AS TEXT) AS v"),
                  "{\"fieldCount\":1,\"values\":[\"v\"," + cell + "],\"rowCount\":1}\n");
      }
}

TEST_F(ListAnswerTest, RealsReadExactlyAsPrintfWrites) {
  // Prices, markups and the odd extreme, each stored exactly and read back
  // as "%.15g" writes it.
  ASSERT_EQ(sqlite3_exec(db_->Handle(), "CREATE TABLE Reals(v REAL)", nullptr, nullptr, nullptr), SQLITE_OK);
  Statement insert(db_->Handle(), "INSERT INTO Reals(v) VALUES(?1)");
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> price(0, 100000);
  std::string expected = "{\"fieldCount\":1,\"values\":[\"v\"";
  char text[64];
  // Prices at the edges of the plain form and of a cent, then random ones.
  const double edges[] = {0.01,  -0.01, 0.005, 0.015, 0.1,   0.3,   0.1 + 0.2, 1,      -1,     100,
                          12.5,  0.05,  1e-5,  1e12,  9999999999999.99, 1e13, 1e13 + 0.5, 123456789012.34, 5e-324};
  for (const double value : edges) {
    insert.Reset();
    insert.Bind(1, value);
    insert.Step();
    std::snprintf(text, sizeof text, "%.15g", value);
    expected += std::string(",") + text;
  }
  for (int i = 0; i < 2000; ++i) {
    double value = price(random);
    if (i % 3 == 0) value = std::round(value * 100) / 100;
    if (i % 7 == 0) value = std::ldexp(value, static_cast<int>(random() % 1200) - 600);
    if (i % 11 == 0) value = -value;
    insert.Reset();
    insert.Bind(1, value);
    insert.Step();
    std::snprintf(text, sizeof text, "%.15g", value);
    expected += std::string(",") + text;
  }
  expected += "],\"rowCount\":" + std::to_string(2000 + std::size(edges)) + "}\n";
  EXPECT_EQ(List("SELECT v FROM Reals ORDER BY rowid"), expected);
}

TEST_F(ListAnswerTest, ManyRowsAndNoRows) {
  EXPECT_EQ(List("SELECT 1 AS a, 'x' AS b WHERE 0"), "{\"fieldCount\":2,\"values\":[\"a\",\"b\"],\"rowCount\":0}\n");
  // Enough rows to make the buffer grow several times.
  const std::string answer =
      List("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) "
           "SELECT i, 'строка ' || i AS t, i / 4.0 AS q FROM n");
  std::string expected = "{\"fieldCount\":3,\"values\":[\"i\",\"t\",\"q\"";
  char q[64];
  for (int i = 1; i <= 100000; ++i) {
    std::snprintf(q, sizeof q, "%.15g", i / 4.0);
    expected += ',';
    expected += std::to_string(i);
    expected += ",\"строка ";
    expected += std::to_string(i);
    expected += "\",";
    expected += q;
  }
  expected += "],\"rowCount\":100000}\n";
  EXPECT_EQ(answer, expected);
}

// The same statement with other values: long, short, long again, and a long
// one near the limit. Each answer starts from the room the last one took and
// must be whole and exact all the same.
TEST_F(ListAnswerTest, AnswersOfOneStatementOfEverySizeInTurn) {
  const auto expected = [](int rows) {
    std::string text = "{\"fieldCount\":2,\"values\":[\"i\",\"t\"";
    for (int i = 1; i <= rows; ++i) text += "," + std::to_string(i) + ",\"строка " + std::to_string(i) + "\"";
    return text + "],\"rowCount\":" + std::to_string(rows) + "}\n";
  };
  const auto list = [&](int rows) {
    return List("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 60000) "
                "SELECT i, 'строка ' || i AS t FROM n WHERE i <= :(" +
                std::to_string(rows) + "):");
  };
  for (const int rows : {50000, 3, 0, 50000, 60000, 1, 20000}) {
    const std::string answer = list(rows);
    EXPECT_EQ(answer, expected(rows)) << rows << " rows";
    EXPECT_LE(answer.capacity(), 2 * answer.size() + 64 * 1024) << rows << " rows";
  }
  // Once the last answer took more than is now allowed, the limit still holds.
  db_->SetListLimits(expected(40000).size(), std::chrono::milliseconds(30000));
  EXPECT_EQ(list(40000), expected(40000));
  EXPECT_THROW(list(40001), RequestError);
  EXPECT_EQ(list(2), expected(2));
}

TEST_F(ListAnswerTest, AnAnswerOverTheLimitIsRefusedBeforeItGrowsPastIt) {
  db_->SetListLimits(10000, std::chrono::milliseconds(30000));
  try {
    List("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) SELECT i FROM n");
    FAIL() << "no error";
  } catch (const RequestError& e) {
    EXPECT_EQ(e.Status, 400);
  }
  EXPECT_NE(List("SELECT 1 AS a").find("\"rowCount\":1"), std::string::npos);
}

}  // namespace

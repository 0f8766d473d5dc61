// The result table read from a list answer: the fast reader of the server's
// own layout must give exactly the table that the general JSON reading gives,
// for every cell and for every answer it does not know.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "ResultTable.h"

namespace {

struct Expected {
  std::vector<std::string> Names;
  std::vector<std::vector<std::optional<std::string>>> Rows;
};

// The table as the JSON library's document gives it (nullopt: no table).
std::optional<Expected> ReadWithTheLibrary(const std::string& text) {
  const auto doc = nlohmann::ordered_json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object() || !doc.contains("fieldCount") || !doc.contains("values"))
    return std::nullopt;
  const auto& count = doc["fieldCount"];
  const auto& values = doc["values"];
  if (!count.is_number_integer() || !values.is_array()) return std::nullopt;
  const auto n = count.get<int64_t>();
  if (n == 0) return Expected{};
  if (n < 0 || values.size() < static_cast<size_t>(n) || values.size() % static_cast<size_t>(n) != 0)
    return std::nullopt;
  Expected table;
  for (size_t i = 0; i < values.size(); ++i) {
    const auto& v = values[i];
    std::optional<std::string> cell;
    if (v.is_string()) {
      cell = v.get<std::string>();
    } else if (!v.is_null()) {
      cell = v.dump();
    }
    if (i < static_cast<size_t>(n)) {
      if (!v.is_string()) return std::nullopt;
      table.Names.push_back(*cell);
    } else {
      if ((i - static_cast<size_t>(n)) % static_cast<size_t>(n) == 0) table.Rows.emplace_back();
      table.Rows.back().push_back(cell);
    }
  }
  return table;
}

void ExpectSameTable(const std::string& text) {
  SCOPED_TRACE(text.substr(0, 300));
  const auto expected = ReadWithTheLibrary(text);
  const auto table = ResultTable::Parse(text);
  ASSERT_EQ(table != nullptr, expected.has_value());
  if (!table) return;
  ASSERT_EQ(table->FieldCount(), static_cast<int>(expected->Names.size()));
  ASSERT_EQ(table->RowCount(), static_cast<int>(expected->Rows.size()));
  for (int f = 0; f < table->FieldCount(); ++f) EXPECT_EQ(table->FieldName(f), expected->Names[f]);
  for (int r = 0; r < table->RowCount(); ++r)
    for (int f = 0; f < table->FieldCount(); ++f) {
      const auto cell = table->Cell(r + 1, f);
      const auto& want = expected->Rows[r][f];
      EXPECT_EQ(cell.has_value(), want.has_value()) << "row " << r << " field " << f;
      if (cell && want) {
        EXPECT_EQ(*cell, *want) << "row " << r << " field " << f;
      }
    }
}

TEST(ListParse, EveryKindOfCellAndAnswer) {
  const char* answers[] = {
      R"({"fieldCount":2,"values":["a","b",1,"x"],"rowCount":1})" "\n",
      R"({"fieldCount":1,"values":["v",0,-0,12,-5,123456789012345678,-123456789012345678],"rowCount":6})",
      R"({"fieldCount":1,"values":["v",1234567890123456789,18446744073709551615,-9223372036854775808],"rowCount":3})",
      R"({"fieldCount":1,"values":["v",0.1,110.25,100.0,-0.0,1e20,1E5,1.5e-07,2.5E+3,0.30000000000000004],"rowCount":9})",
      R"({"fieldCount":1,"values":["v",1e400,-1e400],"rowCount":2})",
      R"({"fieldCount":3,"values":["a","b","c",true,false,null],"rowCount":1})",
      R"({"fieldCount":1,"values":["v","ЛЕКАРСТВО «А»","a\"b\\c\/d","\b\f\n\r\t","\u0001\u00e9","\ud83d\ude00",""],"rowCount":6})",
      R"({"fieldCount":1,"values":["v","bad \x escape"],"rowCount":1})",
      R"({"fieldCount":0,"values":[],"rowCount":0})",
      R"({"fieldCount":2,"values":["a","b",1],"rowCount":1})",
      R"({"fieldCount":2,"values":["a",5,1,2],"rowCount":1})",
      R"({"fieldCount":1,"values":["v",[1]],"rowCount":1})",
      R"({"fieldCount":1,"values":["v",01],"rowCount":1})",
      R"({"fieldCount":1,"values":["v",1.],"rowCount":1})",
      R"({"fieldCount":1,"values":["v",-],"rowCount":1})",
      R"({"fieldCount":1,"values":["v",1],"rowCount":1} trailing)",
      R"({"fieldCount":1, "values": ["v", 1], "rowCount": 1})",
      R"({"values":["v",1],"fieldCount":1,"rowCount":1})",
      R"({"fieldCount":1,"values":["v",1]})",
      R"({"fieldCount":1,"values":["v",1],"rowCount":1)",
      R"({"fieldCount":1,"values":["v","open)",
      "",
  };
  for (const char* answer : answers) ExpectSameTable(answer);
  // Raw control characters and bytes that are no UTF-8 make no table.
  ExpectSameTable("{\"fieldCount\":1,\"values\":[\"v\",\"a\x01\"],\"rowCount\":1}");
  ExpectSameTable("{\"fieldCount\":1,\"values\":[\"v\",\"a\xff\"],\"rowCount\":1}");
  ExpectSameTable("{\"fieldCount\":1,\"values\":[\"v\",\"\xc0\x80\"],\"rowCount\":1}");
}

// Plain text is judged eight bytes at a time: an escape, a byte that is no
// UTF-8 or a longer character is caught at every place of such a window.
TEST(ListParse, EveryByteToLookAtIsCaughtWhereverItStands) {
  const std::string pieces[] = {"\\\"", "\\\\", "\\u0041", "\x01", "\x1f", "\xc0\x80", "\xc1\xbf", "\xe2\x82\xac",
                                "\xf0\x9f\x98\x80", "\x80", "\xd0", "\xff", "\xed\xa0\x80"};
  const std::string fills[] = {"abcdefghijklmnopqrstu", "ЯБВГДЕЖЗИКЛМНОПРСТУФХ", "А Б В Г Д Е Ж З И К Л"};
  for (const auto& fill : fills)
    for (const auto& piece : pieces)
      for (size_t at = 0; at <= 17; ++at)
        ExpectSameTable("{\"fieldCount\":1,\"values\":[\"v\",\"" + fill.substr(0, at) + piece + fill.substr(at) +
                        "\",1],\"rowCount\":2}\n");
}

// Prices come as the server writes them ("%.15g"); those the JSON library
// writes back digit for digit are taken as they stand, the others converted.
TEST(ListParse, DecimalsReadAsTheLibraryWritesThem) {
  ExpectSameTable(R"({"fieldCount":1,"values":["v",346.74,0.05,-0.5,0.0001,0.00001,0.000123,123456789012345.1,)"
                  R"(12345678901234.5,1234567890123456,0.123456789012345,0.1234567890123456,1.10,-0.0,)"
                  R"(999999999999999.9,100000000000000.5,7.0],"rowCount":16})");
}

TEST(ListParse, RandomAnswersOfTheServersLayout) {
  std::mt19937_64 random(11);
  std::uniform_real_distribution<double> unit(0, 1);
  const char* pieces[] = {"a", "Я", "\\\"", "\\\\", "\\n", "\\u0007", " ", "€", "😀", "0", "\\/"};
  for (int round = 0; round < 200; ++round) {
    const int columns = 1 + static_cast<int>(random() % 5);
    const int rows = static_cast<int>(random() % 20);
    std::string text = "{\"fieldCount\":" + std::to_string(columns) + ",\"values\":[";
    for (int c = 0; c < columns; ++c) text += std::string(c ? "," : "") + "\"c" + std::to_string(c) + "\"";
    char number[64];
    for (int i = 0; i < rows * columns; ++i) {
      text += ',';
      switch (random() % 5) {
        case 0: text += std::to_string(static_cast<int64_t>(random()) >> (random() % 64)); break;
        case 1: {
          double v = (unit(random) - 0.5) * std::pow(10.0, static_cast<double>(random() % 40) - 20);
          if (random() % 3 == 0) v = std::round(v * 100) / 100;
          std::snprintf(number, sizeof number, "%.15g", v);
          text += number;
          break;
        }
        case 2: text += "null"; break;
        default: {
          text += '"';
          for (int k = static_cast<int>(random() % 8); k > 0; --k) text += pieces[random() % std::size(pieces)];
          text += '"';
        }
      }
    }
    text += "],\"rowCount\":" + std::to_string(rows) + "}\n";
    ExpectSameTable(text);
  }
}

// A copy of a table (the client keeps one of its last long list) shares the
// rows; sorting either one leaves the other as it was.
TEST(ListParse, ACopySortedLeavesTheOriginalAlone) {
  const auto parsed =
      ResultTable::Parse(R"({"fieldCount":2,"values":["ID","Name","1","б",2,"а",3,"в"],"rowCount":3})");
  ASSERT_TRUE(parsed);
  ResultTable copy(*parsed);
  copy.SortFields(1, true);
  EXPECT_EQ(copy.GetString(1, 1), "а");
  EXPECT_EQ(copy.GetString(3, 1), "в");
  for (int row = 1; row <= 3; ++row) EXPECT_EQ(parsed->GetString(row, 0), std::to_string(row));
  ResultTable second(*parsed);
  EXPECT_EQ(second.GetString(2, 1), "а");
  EXPECT_EQ(second.RowCount(), 3);
}

// Sorting moves whole rows: every cell stays with its row, NULLs come first
// going up, equal keys keep their order, numbers go by value.
TEST(ListParse, SortingMovesWholeRows) {
  const auto table = ResultTable::Parse(
      R"({"fieldCount":3,"values":["ID","Price","Name",1,"10","а",2,null,"б",3,"9.5","в",4,"10","г",5,null,"д"],)"
      R"("rowCount":5})");
  ASSERT_TRUE(table);
  const auto order = [&] {
    std::string ids;
    for (int row = 1; row <= table->RowCount(); ++row) {
      ids += table->GetString(row, 0);
      // The name travels with its row.
      EXPECT_EQ(table->GetString(row, 2), std::string(std::vector<const char*>{"а", "б", "в", "г", "д"}.at(
                                                std::stoi(table->GetString(row, 0)) - 1)));
    }
    return ids;
  };
  table->SetFieldType(1, ColumnType::Float);
  table->SortFields(1, true);
  EXPECT_EQ(order(), "25314");
  EXPECT_EQ(table->Get(1, 1), nullptr);
  table->SortFields(1, false);
  EXPECT_EQ(order(), "14325");
  table->SortFields(0, true);
  EXPECT_EQ(order(), "12345");
  EXPECT_EQ(table->RowCount(), 5);
}

// Rows given one by one: a short row reads NULL at its end, a long one is cut
// to the fields.
TEST(ListParse, RowsOfUnevenLengthGiven) {
  ResultTable table({"A", "B"}, {{"1"}, {"2", "x", "extra"}, {}});
  ASSERT_EQ(table.RowCount(), 3);
  EXPECT_EQ(table.GetString(1, 0), "1");
  EXPECT_EQ(table.Get(1, 1), nullptr);
  EXPECT_EQ(table.GetString(2, 1), "x");
  EXPECT_EQ(table.Get(3, 0), nullptr);
  EXPECT_EQ(table.Get(2, 2), nullptr);
}

}  // namespace

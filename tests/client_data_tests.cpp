// What the client reads from and writes to the wire: result tables, time
// logs and the JSON form of record columns.

#include <gtest/gtest.h>

#include <cmath>

#include "DateTime.h"
#include "JsonValues.h"
#include "Model.h"
#include "ResultTable.h"
#include "RestProtocol.h"

// The array-of-objects layout and the compact layout, whose keys may come in any order, must give
// one table: names in row 0, data from row 1, numbers kept as their text and a JSON null read back
// as a null pointer.
TEST(ResultTableParse, BothLayoutsGiveTheSameTable) {
  const char* layouts[] = {
      "[{\"ID\":1,\"Name\":\"Ab\",\"Price\":12.5},{\"ID\":2,\"Name\":\"Cd\",\"Price\":null}]\n",
      "{\"fieldCount\":3,\"values\":[\"ID\",\"Name\",\"Price\",1,\"Ab\",12.5,2,\"Cd\",null],\"rowCount\":2}\n",
      "{\"fieldCount\":3,\"rowCount\":2,\"values\":[\"ID\",\"Name\",\"Price\",1,\"Ab\",12.5,2,\"Cd\",null]}",
  };
  for (const char* text : layouts) {
    SCOPED_TRACE(text);
    const auto table = ResultTable::Parse(text);
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->FieldCount(), 3);
    ASSERT_EQ(table->RowCount(), 2);
    EXPECT_EQ(table->FieldName(1), "Name");
    // Names match in any case: "name" finds the Name column.
    EXPECT_EQ(table->GetString(1, "name"), "Ab");
    EXPECT_EQ(table->GetString(1, "Price"), "12.5");
    EXPECT_EQ(table->Get(2, 2), nullptr);
    EXPECT_STREQ(table->Get(2, 0), "2");
    EXPECT_EQ(table->RowFromID(2), 2);
    // A record the loaded list does not hold selects the last row.
    EXPECT_EQ(table->RowFromID(3), 2);
    // With the second argument true, an id the list lacks gives -1 instead of the last row.
    EXPECT_EQ(table->RowFromID(3, true), -1);
  }
}

// A compact answer with no rows keeps its three names, while {"FieldCount":0} and an empty array
// give a table with no columns, not a failure.
TEST(ResultTableParse, EmptyResultsKeepTheirColumnsOrHaveNone) {
  const auto empty = ResultTable::Parse("{\"fieldCount\":3,\"values\":[\"ID\",\"Name\",\"Price\"],\"rowCount\":0}\n");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->FieldCount(), 3);
  EXPECT_EQ(empty->RowCount(), 0);
  EXPECT_EQ(empty->FieldIndex("Price"), 2);

  for (const char* text : {"{\"FieldCount\":0}", "[]\n"}) {
    const auto none = ResultTable::Parse(text);
    ASSERT_NE(none, nullptr) << text;
    EXPECT_EQ(none->FieldCount(), 0) << text;
    EXPECT_EQ(none->RowCount(), 0) << text;
  }
}

// Rejected: empty text, text that is not JSON, an error object, a bare number, values that do not
// fill whole rows (three for two fields) and an array of numbers instead of objects.
TEST(ResultTableParse, RejectsWhatIsNoTable) {
  for (const char* text : {"", "not json", "{\"errorCode\":400,\"errorText\":\"Bad Request\"}", "42",
                           "{\"fieldCount\":2,\"values\":[\"ID\",\"Name\",1]}", "[1,2]"})
    EXPECT_EQ(ResultTable::Parse(text), nullptr) << text;
}

// Names, then one line per row; "~" for a NULL cell.
std::string Render(const ResultTable& table) {
  std::string out;
  // The loop runs from 0 through RowCount() inclusive because names sit in row 0 and data rows are
  // 1..RowCount(), so one row renders as "a|b;1|2".
  for (int row = 0; row <= table.RowCount(); ++row) {
    if (row) out += ';';
    for (int field = 0; field < table.FieldCount(); ++field) {
      if (field) out += '|';
      const char* cell = table.Get(row, field);
      out += cell ? cell : "~";
    }
  }
  return out;
}

// Keys may come in any order and unknown ones, nested or not, are skipped; true stays "true"; 1E20
// becomes 1e+20 and 12.50 becomes 12.5 while -0.0 stays as written; both 64-bit extremes stay
// exact; nested arrays and objects become compact JSON text; and of repeated fieldCount keys,
// whatever their case, the last one counts.
TEST(ResultTableParse, CompactLayoutInAllItsForms) {
  const struct {
    const char* Text;
    const char* Table;
  } cases[] = {
      {R"({"FieldCount":2,"values":["a","b",1,2]})", "a|b;1|2"},
      {R"({"values":["a",1],"fieldCount":1})", "a;1"},
      {R"({"fieldCount":2,"extra":{"x":[1,{"y":2}]},"values":["a","b",true,null]})", "a|b;true|~"},
      {R"({"fieldCount":3,"values":["a","b","c",1E20,12.50,-0.0]})", "a|b|c;1e+20|12.5|-0.0"},
      {R"({"fieldCount":1,"values":["a",18446744073709551615,-9223372036854775808]})",
       "a;18446744073709551615;-9223372036854775808"},
      {R"({"fieldCount":2,"values":["a","b",[1,2],{"k":"v"}]})", R"(a|b;[1,2]|{"k":"v"})"},
      {R"({"fieldCount":5,"fieldCount":1,"values":["a",1]})", "a;1"},
      {R"({"fieldCount":1,"FieldCount":2,"values":["a","b",1,2]})", "a|b;1|2"},
      {R"({"fieldCount":1,"values":["Имя","Значение \"в кавычках\""]})", "Имя;Значение \"в кавычках\""},
  };
  for (const auto& c : cases) {
    const auto table = ResultTable::Parse(c.Text);
    ASSERT_NE(table, nullptr) << c.Text;
    EXPECT_EQ(Render(*table), c.Table) << c.Text;
  }
  // Also rejected: a field name that is not a string, a fieldCount that is fractional, quoted or
  // negative, values given as an object, and anything after the closing brace.
  for (const char* text : {R"({"fieldCount":2,"values":["a",3,1,2]})", R"({"fieldCount":2.0,"values":["a","b"]})",
                           R"({"fieldCount":"2","values":["a","b"]})", R"({"fieldCount":2,"values":{"a":"b"}})",
                           R"({"fieldCount":-1,"values":[]})", R"({"fieldCount":1,"values":["a",1]} trailing)"})
    EXPECT_EQ(ResultTable::Parse(text), nullptr) << text;
}

// With no data rows the answer is 0, the names row; with no id column it is always the last row,
// here 3.
TEST(ResultTableRows, RowFromIDWithoutMatchOrIDColumnIsTheLastRow) {
  const auto empty = ResultTable::Parse(R"({"fieldCount":1,"values":["id"],"rowCount":0})");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->RowFromID(1), 0);
  const auto noID = ResultTable::Parse(R"({"fieldCount":1,"values":["Name","a","b","c"]})");
  ASSERT_NE(noID, nullptr);
  EXPECT_EQ(noID->RowFromID(2), 3);
}

// SetFieldType finds its column in any case ("nark" types Nark) and ignores a name the table
// lacks; a column never typed reports no type and size -1.
TEST(ResultTableRows, FieldTypeAndContentSizeByName) {
  auto table = ResultTable::Parse(R"({"fieldCount":3,"values":["id","RekvDate","Nark",1,"2024-05-17",0]})");
  ASSERT_NE(table, nullptr);
  table->SetFieldType("RekvDate", ColumnType::DateTime, 7);
  table->SetFieldType("nark", ColumnType::Boolean, 0);
  table->SetFieldType("Missing", ColumnType::Text, 3);
  EXPECT_EQ(table->FieldType(1), ColumnType::DateTime);
  EXPECT_EQ(table->FieldContentSize(1), 7);
  EXPECT_EQ(table->FieldType(2), ColumnType::Boolean);
  EXPECT_EQ(table->FieldContentSize(2), 0);
  EXPECT_EQ(table->FieldType(0), std::nullopt);
  EXPECT_EQ(table->FieldContentSize(0), -1);
}

// The key is a column named ID or RowID in any case and at any position; IDX, which only starts
// with ID, gives -1.
TEST(ResultTableParse, IDColumnIsIDOrRowIDInAnyCase) {
  const struct {
    const char* Text;
    int Index;
  } cases[] = {
      {"[{\"Name\":\"a\",\"ID\":1}]", 1},
      {"[{\"RowID\":1,\"Name\":\"a\"}]", 0},
      {"[{\"Name\":\"a\",\"id\":1}]", 1},
      {"[{\"Name\":\"a\",\"rowid\":1}]", 1},
      {"[{\"Name\":\"a\",\"IDX\":1}]", -1},
  };
  for (const auto& c : cases) {
    const auto table = ResultTable::Parse(c.Text);
    ASSERT_NE(table, nullptr) << c.Text;
    EXPECT_EQ(table->FieldIndexID(), c.Index) << c.Text;
  }
}

// The third value is built from the bit layout: year shifted 26, month less one by 22, day less
// one by 17, hour by 12, minute by 6 and seconds in the low six bits, so December 31 is 11 and 30.
// Each value must convert both directly and through a TDateTime.
TEST(TimeLog, KnownValuesRoundTripThroughDateTime) {
  const struct {
    DateTimeParts Parts;
    TTimeLog Value;
  } cases[] = {
      {{2024, 5, 17, 10, 30, 15}, 135847257999},
      {{2015, 1, 1, 0, 0, 0}, 135224360960},
      {{2025, 12, 31, 23, 59, 59}, (2025LL << 26) + (11LL << 22) + (30LL << 17) + (23 << 12) + (59 << 6) + 59},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TimeLogFromParts(c.Parts), c.Value);
    TDateTime dt = 0;
    ASSERT_TRUE(TryEncodeDateTime(c.Parts, dt));
    EXPECT_EQ(TimeLogFromDateTime(dt), c.Value);
    // TDateTime is a double, so the way back is compared within 1e-9 rather than exactly.
    EXPECT_NEAR(TimeLogToDateTime(c.Value), dt, 1e-9);
    const DateTimeParts back = TimeLogToParts(c.Value);
    EXPECT_EQ(back.Year, c.Parts.Year);
    EXPECT_EQ(back.Month, c.Parts.Month);
    EXPECT_EQ(back.Day, c.Parts.Day);
    EXPECT_EQ(back.Hour, c.Parts.Hour);
    EXPECT_EQ(back.Minute, c.Parts.Minute);
    EXPECT_EQ(back.Second, c.Parts.Second);
  }
}

// 0 means no date in either direction; it is not turned into a real date.
TEST(TimeLog, ZeroMeansNoDate) {
  EXPECT_EQ(TimeLogToDateTime(0), 0);
  EXPECT_EQ(TimeLogFromDateTime(0), 0);
}

// Booleans are written as true and false but read from 0, 1, any other number such as 2, true,
// false, and null as false.
TEST(ColumnJson, BooleansAreSentTrueFalseAndReadInEveryForm) {
  bool flag = true;
  EXPECT_EQ(FieldToJson(ColumnType::Boolean, &flag).dump(), "true");
  flag = false;
  EXPECT_EQ(FieldToJson(ColumnType::Boolean, &flag).dump(), "false");

  const struct {
    const char* Json;
    bool Value;
  } cases[] = {{"0", false}, {"1", true}, {"true", true}, {"false", false}, {"null", false}, {"2", true}};
  for (const auto& c : cases) {
    // The field starts opposite to the expected value, so every case proves the read wrote it.
    bool read = !c.Value;
    FieldFromJson(ColumnType::Boolean, &read, nlohmann::json::parse(c.Json));
    EXPECT_EQ(read, c.Value) << c.Json;
  }
}

// A whole day is written without a T part and 0 as an empty string.
TEST(ColumnJson, DatesAreIsoWithTAndEmptyForZero) {
  TDateTime value = 0;
  ASSERT_TRUE(TryEncodeDateTime({2024, 5, 17, 10, 30, 15}, value));
  EXPECT_EQ(FieldToJson(ColumnType::DateTime, &value).dump(), "\"2024-05-17T10:30:15\"");
  ASSERT_TRUE(TryEncodeDateTime({2024, 5, 17}, value));
  EXPECT_EQ(FieldToJson(ColumnType::DateTime, &value).dump(), "\"2024-05-17\"");
  value = 0;
  EXPECT_EQ(FieldToJson(ColumnType::DateTime, &value).dump(), "\"\"");
  value = 0.4375;  // 10:30 of no particular day
  EXPECT_EQ(FieldToJson(ColumnType::DateTime, &value).dump(), "\"T10:30:00\"");
  EXPECT_NEAR(Iso8601ToDateTime("T10:30:00").value_or(-1), 0.4375, 1e-9);

  // Reading takes a T or a space between date and time; empty text, null and unreadable text all
  // give 0 over the starting value 1.
  TDateTime expected = 0;
  ASSERT_TRUE(TryEncodeDateTime({2024, 5, 17, 10, 30, 15}, expected));
  const struct {
    const char* Json;
    TDateTime Value;
  } cases[] = {
      {"\"2024-05-17T10:30:15\"", expected}, {"\"2024-05-17 10:30:15\"", expected}, {"\"\"", 0},
      {"null", 0},                           {"\"garbage\"", 0},
  };
  for (const auto& c : cases) {
    TDateTime read = 1;
    FieldFromJson(ColumnType::DateTime, &read, nlohmann::json::parse(c.Json));
    EXPECT_NEAR(read, c.Value, 1e-9) << c.Json;
  }
}

// At most 15 significant digits, so 0.1 + 0.2 is written 0.3 and 1/3 has fifteen threes; whole
// values lose the point, and NaN and infinities, which JSON cannot carry, go as strings.
TEST(ColumnJson, FloatsCarryAtMost15SignificantDigits) {
  const struct {
    double Value;
    const char* Json;
  } cases[] = {
      {0.1 + 0.2, "0.3"}, {1.0 / 3, "0.333333333333333"}, {12.5, "12.5"}, {3.0, "3"},
      {0, "0"},           {-2.75, "-2.75"},               {1.5e-10, "1.5e-10"},
  };
  for (const auto& c : cases) EXPECT_EQ(FloatToJson(c.Value).dump(), c.Json) << c.Value;
  EXPECT_EQ(FloatToJson(NAN).dump(), "\"NaN\"");
  EXPECT_EQ(FloatToJson(-INFINITY).dump(), "\"-Infinity\"");
}

// The key may be named ID or RowID; the quoted "77" is read into the integer DrugID, 1 reads as
// true and an unknown key is ignored.
TEST(RecordJson, FromJsonReadsServerRowsWithIDOrRowID) {
  for (const char* key : {"ID", "RowID"}) {
    TSQLRZLS drug;
    drug.FromJson(nlohmann::json::parse(std::string("{\"") + key +
                                        "\":12,\"DrugID\":\"77\",\"TradeNmR\":\"Аспирин\",\"MaxMnfPrice\":10.25,"
                                        "\"RegDate\":\"2015-01-02\",\"Nark\":1,\"Actual\":false,\"Unknown\":5}"));
    EXPECT_EQ(drug.ID, 12) << key;
    EXPECT_EQ(drug.DrugID, 77);
    EXPECT_EQ(drug.TradeNmR, "Аспирин");
    EXPECT_DOUBLE_EQ(drug.MaxMnfPrice, 10.25);
    EXPECT_EQ(DateTimeToIso8601(drug.RegDate), "2015-01-02");
    EXPECT_TRUE(drug.Nark);
    EXPECT_FALSE(drug.Actual);
  }
}

// A retrieval fills the record straight from the list answer; every cell must
// read as the same text read as a JSON value would.
TEST(RecordJson, FillFromAListRowReadsCellsAsFromJsonReadsTexts) {
  // The rows mix quoted and bare numbers, NaN and infinity texts, nulls, empty cells and malformed
  // numbers ("12abc", "garbage", "12.9" for an integer), so both readers must agree on each odd
  // form.
  const auto table = ResultTable::Parse(
      R"({"fieldCount":12,"values":["id","DrugID","TradeNmR","MaxMnfPrice","MnfPrice","Funds","RegDate","Actual",)"
      R"("Nark","Year","Unknown","InnR",)"
      R"("12","77","Аспирин","10.25","-Infinity","NaN","2015-01-02T10:30:00","1","0",2024,5,null,)"
      R"(13,"x","","1e3","garbage","12abc","","YES","true","12.9",null,"МНН"]})");
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->RowCount(), 2);
  for (int row = 1; row <= 2; ++row) {
    TSQLRZLS filled;
    filled.FillFrom(*table, row);
    // Each cell becomes a JSON string or null under its field name, so FromJson starts from the
    // very text FillFrom read.
    nlohmann::json object = nlohmann::json::object();
    for (int field = 0; field < table->FieldCount(); ++field) {
      const char* cell = table->Get(row, field);
      object[table->FieldName(field)] = cell ? nlohmann::json(cell) : nlohmann::json();
    }
    TSQLRZLS read;
    read.FromJson(object);
    EXPECT_EQ(filled.ID, read.ID) << row;
    // Comparing the written objects covers every simple column, not only those checked by name
    // below.
    EXPECT_EQ(RecordJsonObject(filled, false), RecordJsonObject(read, false)) << row;
  }
  TSQLRZLS first;
  first.FillFrom(*table, 1);
  EXPECT_EQ(first.ID, 12);
  EXPECT_EQ(first.DrugID, 77);
  EXPECT_EQ(first.TradeNmR, "Аспирин");
  EXPECT_TRUE(first.Actual);
  EXPECT_FALSE(first.Nark);
  EXPECT_EQ(DateTimeToIso8601(first.RegDate), "2015-01-02T10:30:00");
}

TEST(FormatNarcoticMarkTest, TrueTextsGiveD) {
  const struct {
    const char* Cell;
    const char* Mark;
  } cases[] = {
      {"1", "Д"}, {"true", "Д"}, {"0", "Н"}, {"false", "Н"}, {nullptr, "Н"},
  };
  // Only "1" and "true" give "Д"; "0", "false" and a null cell give "Н".
  for (const auto& c : cases) EXPECT_EQ(FormatNarcoticMark(c.Cell), c.Mark) << (c.Cell ? c.Cell : "(null)");
}

// The pure protocol pieces of the REST client, checked against known values.

#include <gtest/gtest.h>

#include <cmath>

#include <nlohmann/json.hpp>

#include "HttpClient.h"
#include "RestProtocol.h"

namespace {

// The expected PasswordHash of the password tested below, used again as the stored hash in the
// challenge and session-key examples.
const std::string kSynopseHash = "67aeea294e1cb515236fd7829c55ec820ef888e8e221814d24d83b3dc4d825dd";

// A sign-in result as SessionIDFromResult reads it: decimal digits, a plus, then 64 characters
// made of four copies of sixteen hex digits.
std::string ExampleResult() {
  std::string result = "1234567+";
  for (int i = 0; i < 4; ++i) result += "0123456789ABCDEF";
  return result;
}

}  // namespace

// Letters, digits, "_", "-" and "." pass unchanged; a space becomes "+", and every other byte, "~"
// and each UTF-8 byte of a Cyrillic letter included, becomes % and two upper-case hex digits.
TEST(UrlEncode, KeepsOnlyUnreservedCharacters) {
  const struct {
    std::string In, Out;
  } cases[] = {
      {"", ""},
      {"User", "User"},
      {"Az09_-.", "Az09_-."},
      {"a b", "a+b"},
      {"~", "%7E"},
      {"x/y?&=+%", "x%2Fy%3F%26%3D%2B%25"},
      {"O'Hara\"", "O%27Hara%22"},
      {"АДМИН", "%D0%90%D0%94%D0%9C%D0%98%D0%9D"},
      {std::string("\x01\xff", 2), "%01%FF"},
  };
  for (const auto& c : cases) EXPECT_EQ(UrlEncode(c.In), c.Out) << c.In;
}

// The standard CRC-32 check value of "123456789" must come out both from one call and from two,
// where the second is seeded with the first one's result; empty input with seed 0 gives 0.
TEST(Crc32, IsTheZlibCrcWithSeedChaining) {
  EXPECT_EQ(Crc32(0, "123456789"), 0xCBF43926u);
  EXPECT_EQ(Crc32(Crc32(0, "1234"), "56789"), 0xCBF43926u);
  EXPECT_EQ(Crc32(0, ""), 0u);
}

// Compared as text, so the digest must be lower-case hex with no separators.
TEST(Authentication, PasswordHashIsSaltedSha256InLowerCaseHex) {
  EXPECT_EQ(PasswordHash("synopse"), kSynopseHash);
}

TEST(Authentication, ChallengeOfTheWorkedExample) {
  // Fixed inputs must give exactly this text, so any change in how they are joined, hashed or
  // formatted shows here.
  EXPECT_EQ(AuthChallenge("root", "c9ab655c7b77917f1f85283529adf7ee70ad62a84649ebeb7327a93e60ede5a4",
                          "183cb2bb2711db2de5d046122139e425deae6d9334fdd71170fcaa1cee8c4a5d", "User",
                          kSynopseHash),
            "eaefe44d014ccc6d3c7b5d3ace9a8f4c4aac8f7da754b38d501eaaadd2cdf932");
}

// The key depends on the whole result and the password hash; the session id is just the digits
// before the plus.
TEST(Authentication, SessionKeyAndSignedUrlsOfTheWorkedExample) {
  const uint32_t key = SessionKey(ExampleResult(), kSynopseHash);
  EXPECT_EQ(key, 0x900a0b3bu);
  const uint32_t session = SessionIDFromResult(ExampleResult());
  EXPECT_EQ(session, 1234567u);
  // The signature is 24 hex digits: 0012d687 is the session 1234567 in hex, 000f6dd0 the timestamp
  // argument, then eight digits of the signing itself; a URL that already has a query gets "&"
  // instead of "?".
  EXPECT_EQ(SignUrl("root/People/6", session, key, 0x000f6dd0),
            "root/People/6?session_signature=0012d687000f6dd069141e4d");
  EXPECT_EQ(SignUrl("root/Auth?UserName=User&Session=1234567", session, key, 0x000f6dd1),
            "root/Auth?UserName=User&Session=1234567&session_signature=0012d687000f6dd11c2f9077");
}

// Only decimal digits followed by a plus count; a value past 32 bits (4294967296), no plus,
// nothing before it or letters before it all give 0.
TEST(Authentication, SessionIDNeedsDigitsBeforePlus) {
  const struct {
    std::string Result;
    uint32_t ID;
  } cases[] = {
      {"1234567+ABC", 1234567}, {"2+x", 2},   {"4294967295+k", 4294967295u}, {"4294967296+k", 0},
      {"123", 0},               {"+abc", 0}, {"abc+1", 0},                  {"", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(SessionIDFromResult(c.Result), c.ID) << c.Result;
}

// The id is the number after the last slash, minus sign allowed and trailing CR LF ignored; no
// digits there gives 0.
TEST(Answers, IDFromLocationTakesTrailingDigits) {
  const struct {
    std::string Location;
    TID ID;
  } cases[] = {
      {"Recs/12", 12}, {"root/People/12", 12}, {"People/-3", -3}, {"Recs/12\r\n", 12},
      {"Recs/", 0},    {"", 0},                {"Recs", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(IDFromLocation(c.Location), c.ID) << c.Location;
}

// Keys match in any case, and "error" stands in when errorText is missing; a body that is not a
// JSON object, empty included, becomes the text whole with code 0.
TEST(Answers, ErrorBodiesInEveryCasingAndForm) {
  const struct {
    std::string Body;
    int Code;
    std::string Text;
  } cases[] = {
      {"{\r\n\"errorCode\":404,\r\n\"errorText\":\"Not Found\"\r\n}", 404, "Not Found"},
      {"{\"ErrorCode\":400,\"ErrorText\":\"Bad Request\"}", 400, "Bad Request"},
      {"{\"ERRORCODE\":403,\"errortext\":\"Authentication Failed: Invalid password (3)\"}", 403,
       "Authentication Failed: Invalid password (3)"},
      {"{\"errorCode\":500,\"error\":\"boom\"}", 500, "boom"},
      {"<html>Gateway</html>", 0, "<html>Gateway</html>"},
      {"", 0, ""},
      {"[1,2]", 0, "[1,2]"},
  };
  for (const auto& c : cases) {
    const ErrorBody e = ParseErrorBody(c.Body);
    EXPECT_EQ(e.Code, c.Code) << c.Body;
    EXPECT_EQ(e.Text, c.Text) << c.Body;
  }
  // A nested error object is not dropped: its JSON text becomes the message.
  const ErrorBody nested = ParseErrorBody("{\"errorCode\":500,\"error\":{\"EORMBatchException\":{\"msg\":\"x\"}}}");
  EXPECT_EQ(nested.Code, 500);
  EXPECT_NE(nested.Text.find("EORMBatchException"), std::string::npos);
}

// Surrounding white space and quotes are allowed; empty text or a JSON object gives 0.
TEST(Answers, TimestampIsTheLeadingInteger) {
  EXPECT_EQ(ParseTimestamp("135847257999"), 135847257999);
  EXPECT_EQ(ParseTimestamp(" 135847257999\n"), 135847257999);
  EXPECT_EQ(ParseTimestamp("\"135224360960\""), 135224360960);
  EXPECT_EQ(ParseTimestamp(""), 0);
  EXPECT_EQ(ParseTimestamp("{\"errorCode\":404}"), 0);
}

// One "OK" stands for 200 for every command; otherwise there must be one integer per command.
TEST(Answers, BatchResultsAreOkOrOneIntegerPerCommand) {
  std::vector<int64_t> results;
  ASSERT_TRUE(ParseBatchResults("[\"OK\"]", 3, results));
  EXPECT_EQ(results, (std::vector<int64_t>{200, 200, 200}));
  ASSERT_TRUE(ParseBatchResults("[78,77,200,304]\n", 4, results));
  EXPECT_EQ(results, (std::vector<int64_t>{78, 77, 200, 304}));
  EXPECT_FALSE(ParseBatchResults("[78,77]", 3, results));
  // A failed parse leaves the vector empty, not holding the previous call's four results.
  EXPECT_TRUE(results.empty());
  EXPECT_FALSE(ParseBatchResults("[1,\"x\"]", 2, results));
  EXPECT_FALSE(ParseBatchResults("{\"errorCode\":500}", 1, results));
  EXPECT_FALSE(ParseBatchResults("", 0, results));
}

// Half the timeout in seconds, so 10 minutes gives 300; from 50 minutes on the cap of 1500
// applies, and 0 or a negative timeout also gives the cap.
TEST(Heartbeat, HalfTheTimeoutCappedAt25Minutes) {
  const struct {
    int Minutes, Seconds;
  } cases[] = {{10, 300}, {1, 30}, {50, 1500}, {60, 1500}, {600, 1500}, {0, 1500}, {-5, 1500}};
  for (const auto& c : cases) EXPECT_EQ(HeartbeatSecondsFor(c.Minutes), c.Seconds) << c.Minutes;
}

// The condition is copied as given, with LIMIT 1 after it; an empty one drops WHERE, and an end
// clause such as "order by" goes in without it.
TEST(SelectOne, SelectsIDAndSimpleColumnsInDeclarationOrder) {
  EXPECT_EQ(SelectOneSql(TSQLOptions::Descriptor(), "Name=:('version'):"),
            "SELECT ID,MO,Name,Value FROM Options WHERE Name=:('version'): LIMIT 1");
  // The blob column Data never travels.
  EXPECT_EQ(SelectOneSql(TSQLUser::Descriptor(), "LogonName=:('X'):"),
            "SELECT ID,LogonName,DisplayName,PasswordHashHexa,GroupRights,MO,Role,MOReadOnly,DateB,DateE "
            "FROM User WHERE LogonName=:('X'): LIMIT 1");
  EXPECT_EQ(SelectOneSql(TSQLZakupka::Descriptor(), ""), "SELECT ID,Name FROM Zakupka LIMIT 1");
  EXPECT_EQ(SelectOneSql(TSQLZakupka::Descriptor(), "order by Name desc"),
            "SELECT ID,Name FROM Zakupka order by Name desc LIMIT 1");
}

// Only a whole leading word counts, in any case and after spaces; "ORDERED=1", "LIMITED=1" and
// "Joined=1" are ordinary conditions.
TEST(SelectOne, EndClausesGetNoWhere) {
  const struct {
    std::string Where;
    bool End;
  } cases[] = {
      {"ORDER BY ID", true}, {"  group by Name", true}, {"LIMIT 3", true},     {"Offset 2", true},
      {"JOIN MO ON 1", true}, {"left join MO", true},   {"INNER JOIN X", true}, {"ORDERED=1", false},
      {"LIMITED=1", false},  {"Name=1", false},         {"", false},            {"Joined=1", false},
  };
  for (const auto& c : cases) EXPECT_EQ(WhereIsEndClause(c.Where), c.End) << c.Where;
}

// The ID is left out unless asked for, then it comes first as RowID; quotes are escaped and
// Cyrillic stays as is. The array form has values alone in declaration order, "" for an unset
// text.
TEST(RecordJson, ObjectKeepsDeclarationOrderAndRowIDFirst) {
  TSQLOptions option;
  option.ID = 7;
  option.MO = 3;
  option.Name = "Cur\"rent";
  option.Value = "Значение";
  EXPECT_EQ(RecordJsonObject(option, false), "{\"MO\":3,\"Name\":\"Cur\\\"rent\",\"Value\":\"Значение\"}");
  EXPECT_EQ(RecordJsonObject(option, true), "{\"RowID\":7,\"MO\":3,\"Name\":\"Cur\\\"rent\",\"Value\":\"Значение\"}");

  TSQLRZVendor vendor;
  vendor.VendorID = 5;
  vendor.VendorINN = "770";
  vendor.VendorNm = "A/B";
  vendor.Actual = true;
  EXPECT_EQ(RecordJsonArray(vendor), "[5,\"770\",\"A/B\",\"\",true]");
}

TEST(RecordJson, InvalidUtf8DoesNotThrow) {
  // A byte that is not valid UTF-8 must not make either writer throw.
  TSQLZakupka z;
  z.Name = std::string("bad\xff", 4);
  EXPECT_NO_THROW(RecordJsonObject(z, false));
  EXPECT_NO_THROW(RecordJsonArray(z));
}

// Request bodies are written without the JSON library; every text must come
// out exactly as the library would write it.
TEST(RecordJson, TextsAreEscapedAsTheJsonLibraryDoes) {
  // Control bytes, an embedded NUL, four-byte characters and broken UTF-8: a stray byte, a cut
  // sequence, an overlong form, a surrogate and a code point past the last one.
  const std::string texts[] = {
      "",
      "plain",
      "Аспирин «Кардио» 100 мг",
      "quote \" backslash \\ slash /",
      "\b\f\n\r\t",
      std::string("\x01\x1f\x7f", 3),
      std::string("nul\0inside", 11),
      "€ 𝄞",
      std::string("bad \xff byte"),
      std::string("cut \xd0"),
      std::string("overlong \xc0\xaf"),
      std::string("surrogate \xed\xa0\x80"),
      std::string("past the end \xf4\x90\x80\x80"),
  };
  for (const auto& text : texts) {
    // The reference replaces invalid UTF-8 instead of throwing, so the writer must replace it the
    // same way.
    const std::string library = nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    // The same text must also come out alike inside an object and inside an array.
    EXPECT_EQ(JsonQuote(text), library) << text;
    TSQLReason reason;
    reason.Name = text;
    EXPECT_EQ(RecordJsonObject(reason, false), "{\"Name\":" + library + "}") << text;
    EXPECT_EQ(RecordJsonArray(reason), "[" + library + "]") << text;
  }
}

namespace {

// The simple columns of a record as the JSON library builds them, the
// reference the request-body writer must match.
nlohmann::json LibraryObject(TSQLRecord& record) {
  nlohmann::json object = nlohmann::json::object();
  const auto& columns = record.Table().Columns;
  auto fields = record.Fields();
  // Blob columns are left out, as the writer leaves them out; fields[i] is read with the type of
  // columns[i].
  for (size_t i = 0; i < columns.size(); ++i)
    if (columns[i].Type != ColumnType::Blob) object[columns[i].Name] = FieldToJson(columns[i].Type, fields[i]);
  return object;
}

nlohmann::json LibraryArray(TSQLRecord& record) {
  nlohmann::json array = nlohmann::json::array();
  const auto& columns = record.Table().Columns;
  auto fields = record.Fields();
  for (size_t i = 0; i < columns.size(); ++i)
    if (columns[i].Type != ColumnType::Blob) array.push_back(FieldToJson(columns[i].Type, fields[i]));
  return array;
}

}  // namespace

TEST(RecordJson, ValuesOfEveryTypeAsTheJsonLibraryWritesThem) {
  // Chosen values cover each number form: a negative integer, 1/3, 1e20, a whole 7, NaN and a date
  // with a fraction of a day.
  TSQLRZLS drug;
  drug.DrugID = -12;
  drug.TradeNmR = "Т";
  drug.MaxMnfPrice = 1.0 / 3;
  drug.MnfPrice = 1e20;
  drug.PrcPrice = 2.5;
  drug.RtlPrice = 7;
  drug.Funds = NAN;
  drug.RegDate = 42000.5;
  drug.Actual = true;
  drug.Nark = false;
  drug.ID = 9;
  const std::string text = RecordJsonObject(drug, true);
  // The library's own number forms: parsing and writing again changes nothing.
  EXPECT_EQ(text, nlohmann::ordered_json::parse(text).dump());
  nlohmann::json expected = LibraryObject(drug);
  // The library object holds columns only, so RowID is added; comparing parsed values ignores key
  // order.
  expected["RowID"] = 9;
  EXPECT_EQ(nlohmann::json::parse(text), expected);
  EXPECT_EQ(nlohmann::json::parse(RecordJsonArray(drug)), LibraryArray(drug));
}

class BatchTest : public ::testing::Test {
 protected:
  // No request is ever sent: port 1 of the loop-back interface.
  std::unique_ptr<TSQLModel> Model = CreateDataModel();
  TSQLHttpClient Client{"127.0.0.1", "1", *Model};
};

// Commands are numbered 0 to 3 in order; the body names the table, then the transaction size,
// SIMPLE with values as an array, PUT with a RowID object, DELETE with its id and, for the add
// passed false, POST with an empty object. No request is sent.
TEST_F(BatchTest, BodyHoldsTransactionSizeAndCommandsInOrder) {
  TSQLRestBatch batch(Client, TSQLOptions::Descriptor(), 100);
  TSQLOptions added;
  added.MO = 1;
  added.Name = "a";
  added.Value = "b";
  TSQLOptions updated = added;
  updated.ID = 9;
  EXPECT_EQ(batch.Add(added), 0);
  EXPECT_EQ(batch.Update(updated), 1);
  EXPECT_EQ(batch.Delete(4), 2);
  EXPECT_EQ(batch.Add(added, false), 3);
  EXPECT_EQ(batch.Count(), 4);
  EXPECT_EQ(batch.ToJson(),
            "{\"Options\":[\"automaticTransactionPerRow\",100,\"SIMPLE\",[1,\"a\",\"b\"],"
            "\"PUT\",{\"RowID\":9,\"MO\":1,\"Name\":\"a\",\"Value\":\"b\"},\"DELETE\",4,\"POST\",{}]}");
  EXPECT_EQ(Client.RequestCount(), 0);
}

// Add stamps Created and Modified with the same nonzero time; Update moves only Modified and
// leaves Created at 1.
TEST_F(BatchTest, AddStampsBothTimesUpdateOnlyModified) {
  TSQLRestBatch batch(Client, TSQLRecs::Descriptor(), 0);
  TSQLRecs rec;
  ASSERT_EQ(batch.Add(rec), 0);
  EXPECT_NE(rec.Created, 0);
  EXPECT_EQ(rec.Modified, rec.Created);
  rec.ID = 3;
  rec.Created = 1;
  rec.Modified = 1;
  ASSERT_EQ(batch.Update(rec), 1);
  EXPECT_EQ(rec.Created, 1);
  EXPECT_GT(rec.Modified, 1);
  // Without a transaction size the body starts with the commands.
  EXPECT_TRUE(batch.ToJson().starts_with("{\"Recs\":[\"SIMPLE\",["));
}

// A record of another table, an update without an id and a delete of id 0 are each refused with -1
// and add nothing.
TEST_F(BatchTest, RefusesOtherTablesAndMissingIDs) {
  TSQLRestBatch batch(Client, TSQLRecs::Descriptor(), 10);
  TSQLOptions option;
  option.ID = 1;
  EXPECT_EQ(batch.Add(option), -1);
  EXPECT_EQ(batch.Update(option), -1);
  TSQLRecs unsaved;
  EXPECT_EQ(batch.Update(unsaved), -1);
  EXPECT_EQ(batch.Delete(0), -1);
  EXPECT_EQ(batch.Count(), 0);
  // An empty batch sends nothing.
  std::vector<int64_t> results{1};
  // An empty batch returns 200 without a request and empties the results vector, which held one
  // value before.
  EXPECT_EQ(Client.BatchSend(batch, &results), 200);
  EXPECT_TRUE(results.empty());
  EXPECT_EQ(Client.RequestCount(), 0);
}

// Nothing listens on port 1: every operation fails quietly, and the error is
// the framework's local 501.
TEST_F(BatchTest, UnreachableServerFailsEveryOperationWithoutThrowing) {
  EXPECT_FALSE(Client.ServerTimestampSynchronize());
  EXPECT_EQ(Client.LastErrorCode(), 501);
  EXPECT_FALSE(Client.LastErrorMessage().empty());
  EXPECT_FALSE(Client.SetUser("АДМИН", "BRAXTUL"));
  EXPECT_FALSE(Client.SessionOpened());
  EXPECT_EQ(Client.ExecuteList("SELECT ID FROM MO"), nullptr);
  TSQLOptions option;
  EXPECT_FALSE(Client.Retrieve("Name=?", {BoundText("version")}, option));
  // Failures leave the record's ID at 0; Add and CallBack report failure as 0.
  EXPECT_EQ(option.ID, 0);
  EXPECT_FALSE(Client.Retrieve(5, option));
  EXPECT_EQ(Client.Add(option), 0);
  option.ID = 5;
  EXPECT_FALSE(Client.Update(option));
  EXPECT_FALSE(Client.Delete(TSQLOptions::Descriptor(), 5));
  EXPECT_EQ(Client.CallBack("DELETE", "blob", TSQLRecs::Descriptor(), 5), 0);
  EXPECT_FALSE(Client.Execute("DELETE FROM MO"));
  TSQLRestBatch batch(Client, TSQLOptions::Descriptor(), 10);
  batch.Delete(5);
  EXPECT_EQ(Client.BatchSend(batch), 0);
  EXPECT_EQ(Client.LastErrorCode(), 501);
  // Failed attempts still count as requests.
  EXPECT_GT(Client.RequestCount(), 0);
}

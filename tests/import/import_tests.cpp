// ImportCSVTable and ImportLogins against the real server: every file rule,
// the column rules of the drug register, updates on a second import, skipped
// lines and the errors that stop a file.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ImportFiles.h"
#include "ImportFixture.h"
#include "ReferenceImport.h"

namespace {

using Table = std::vector<std::vector<std::string>>;
using Values = std::vector<std::string>;

// UTF-16 of BMP text given as UTF-8, so the fixtures can be written readably.
std::string Utf16(const std::string& utf8, bool bigEndian) {
  // Only one- to three-byte sequences are read, so every result is a single 16-bit unit.
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    unsigned code = c;
    size_t length = 1;
    // A lead byte of 0xE0 or more starts three bytes and 0xC0 or more starts two; anything lower
    // is copied as is. For example, D0 96 gives (0x10 << 6) | 0x16 = 0x416.
    if (c >= 0xE0) {
      code = ((c & 0x0Fu) << 12) | ((utf8[i + 1] & 0x3Fu) << 6) | (utf8[i + 2] & 0x3Fu);
      length = 3;
    } else if (c >= 0xC0) {
      code = ((c & 0x1Fu) << 6) | (utf8[i + 1] & 0x3Fu);
      length = 2;
    }
    // 0x416 becomes 16 04 in little-endian and 04 16 in big-endian, matching the byte order the
    // signatures announce.
    const char high = static_cast<char>(code >> 8), low = static_cast<char>(code & 0xFF);
    out += bigEndian ? std::string{high, low} : std::string{low, high};
    i += length;
  }
  return out;
}

// The second text names the column that finds an existing row on a later import. The final flag is
// true for the files whose quotes are removed (suppliers, drugs) and false for those kept as
// written (Zakupka, MO).
void ImportZakupka() { ImportCSVTable(*RestClient, NewRecordOf<TSQLZakupka>, "zakupka.csv", "Name", 100, false); }
void ImportVendors() { ImportCSVTable(*RestClient, NewRecordOf<TSQLRZVendor>, "vendors.csv", "VendorID", 100, true); }
void ImportDrugs() { ImportCSVTable(*RestClient, NewRecordOf<TSQLRZLS>, "ls.csv", "DrugID", 100, true); }
void ImportMO() { ImportCSVTable(*RestClient, NewRecordOf<TSQLMO>, "MO.csv", "Name", 100, false); }

class ImportTest : public ImportFixture {};

// The two lines "аукцион" and "запрос цён" with the given line end.
std::string ZakupkaText(const std::string& eol) { return "Name" + eol + "аукцион" + eol + "запрос цён" + eol; }
// The same two names are written as escaped single-byte text; the encoding test expects this file
// to import to the same rows as the Unicode ones.
std::string ZakupkaAnsi(const std::string& eol) {
  return "Name" + eol + "\xE0\xF3\xEA\xF6\xE8\xEE\xED" + eol + "\xE7\xE0\xEF\xF0\xEE\xF1 \xF6\xB8\xED" + eol;
}

// Each of three line ends is tried with each of four encodings, and the names must arrive
// upper-cased every time.
TEST_F(ImportTest, ReadsEveryEncodingAndLineEnd) {
  for (const std::string eol : {"\r\n", "\r", "\n"}) {
    const std::vector<std::pair<const char*, std::string>> files = {
        {"windows-1251", ZakupkaAnsi(eol)},
        {"utf-8", "\xEF\xBB\xBF" + ZakupkaText(eol)},
        {"utf-16 le", "\xFF\xFE" + Utf16(ZakupkaText(eol), false)},
        {"utf-16 be", "\xFE\xFF" + Utf16(ZakupkaText(eol), true)},
    };
    for (const auto& [encoding, bytes] : files) {
      // Emptying the table lets each combination be judged by its own rows alone.
      RestClient->Execute("delete from Zakupka");
      WriteDataFile("zakupka.csv", bytes);
      ImportZakupka();
      EXPECT_EQ(Column("select Name from Zakupka order by ID"), (Values{"АУКЦИОН", "ЗАПРОС ЦЁН"}))
          << encoding << ", line end " << (eol == "\n" ? "LF" : eol == "\r" ? "CR" : "CR LF");
    }
  }
}

TEST_F(ImportTest, HeaderOnlyFileQueuesNothing) {
  // Both a header with a final break and one without must read no rows.
  for (const std::string bytes : {"Name\r\n", "Name"}) {
    // Resetting the report makes FileReport(0) describe this import.
    ResetMaintenanceReport("test");
    WriteDataFile("zakupka.csv", bytes);
    ImportZakupka();
    const TImportFileReport& report = FileReport(0);
    EXPECT_EQ(report.RowsRead, 0);
    EXPECT_EQ(report.InsertsQueued + report.UpdatesQueued, 0);
    EXPECT_EQ(report.BatchStatus, 200);
    // An empty file still reports batch status 200 and no error.
    EXPECT_TRUE(report.Error.empty());
  }
  EXPECT_TRUE(Column("select Name from Zakupka").empty());
}

TEST_F(ImportTest, QuotedSupplierFileUpperCasesSplitsAtEverySemicolonAndSkipsEmptyNames) {
  WriteUtf8DataFile("vendors.csv", JoinLines({
                                   kVendorHeader,
                                   "\"10\";\"7701\";\"ооо \"\"ромашка\"\"\";\"г. энск\";ignored",
                                   "11;7702;\"ооо \"\"а;б\"\"\";адрес",  // the ";" in quotes splits
                                   "12;7703;;адрес",
                                   "13;7704;\"\";адрес",
                               }));
  ImportVendors();
  EXPECT_EQ(Rows("select VendorID, VendorINN, VendorNm, VendorAddress, Actual from RZVendor order by VendorID"),
            (Table{{"10", "7701", "ООО \"РОМАШКА\"", "Г. ЭНСК", "1"},
                  {"11", "7702", "\"ООО \"\"А", "Б\"\"\"", "1"}}));
  const TImportFileReport& report = FileReport(0);
  EXPECT_EQ(report.RowsRead, 4);
  EXPECT_EQ(report.Inserted, 2);
  EXPECT_EQ(report.Skipped, 2);
  // Lines skipped for an empty name are counted but leave no note.
  EXPECT_TRUE(report.Notes.empty());
}

TEST_F(ImportTest, SupplierLineWithoutNameLeavesTheExistingRowAlone) {
  WriteUtf8DataFile("vendors.csv", JoinLines({kVendorHeader, "20;7701;Старое имя;адрес"}));
  ImportVendors();
  // Setting Actual to 0 shows whether the second line is applied, since any applied import line
  // sets it back to 1.
  RestClient->Execute("update RZVendor set Actual = 0");
  WriteUtf8DataFile("vendors.csv", JoinLines({kVendorHeader, "20;7799;;новый адрес"}));
  ImportVendors();
  EXPECT_EQ(Rows("select VendorINN, VendorNm, VendorAddress, Actual from RZVendor"),
            (Table{{"7701", "СТАРОЕ ИМЯ", "АДРЕС", "0"}}));
}

TEST_F(ImportTest, DrugColumnsFollowTheirRules) {
  WriteUtf8DataFile("ls.csv", JoinLines({
                              kDrugHeader,
                              DrugLine(101, "фентанил", {{20, "~"}, {27, "00.00.2000 00:00:00"}, {9, "2015x"}}),
                              DrugLine(102, "морфин", {{20, ""}, {27, ""}, {21, "12,5"}, {28, "лишнее"}}),
                              DrugLine(103, "Диазепам", {{20, "0460123"}, {27, "05.03.2015"}, {21, "1e3"}}),
                              DrugLine(104, "Кетамин", {{20, "4,6E+12"}, {27, "06.04.2016 0:00:00"}}),
                              DrugLine(105, "Кетамин", {{20, "\"4601234567890\""}, {27, "\"07.05.2017\""}}),
                          }));
  ImportDrugs();
  // EAN follows the bar code rule. A zero day or month or an empty RegDate gives no date, while a
  // day.month.year date, with or without a time, gives an ISO date. Rows 104 and 105 show 12.5 as
  // the price they did not override, while "12,5" gives 0 and "1e3" gives 1000. "2015x" keeps its
  // leading 2015, and a quoted value has its quotes removed before conversion.
  EXPECT_EQ(Rows("select DrugID, InnR, EAN, RegDate, MaxMnfPrice, Year from RZLS order by DrugID"),
            (Table{{"101", "ФЕНТАНИЛ", "~", "", "12.5", "2015"},
                  {"102", "МОРФИН", "", "", "0", "2015"},
                  {"103", "ДИАЗЕПАМ", "460123", "2015-03-05", "1000", "2015"},
                  {"104", "КЕТАМИН", "4600000000000", "2016-04-06", "12.5", "2015"},
                  {"105", "КЕТАМИН", "4601234567890", "2017-05-07", "12.5", "2015"}}));
  // A new row is upper-cased throughout, marked Actual 1 and gets Nark 0.
  EXPECT_EQ(Rows("select TradeNmR, PackNx, DosageR, MnfNm, PckNm, Remark, ClNm, Actual, Nark from RZLS where DrugID = 101"),
            (Table{{"ТОРГОВОЕ 101", "10", "5 МГ", "ООО \"ФАРМ\"", "", "", "N01AH01", "1", "0"}}));
}

// Rows are found again by DrugID, so their IDs stay the same. The import writes Actual back to 1
// but leaves a Nark set elsewhere untouched.
TEST_F(ImportTest, SecondImportUpdatesTheSameRowsAndKeepsNark) {
  WriteUtf8DataFile("ls.csv", JoinLines({kDrugHeader, DrugLine(101, "морфин"), DrugLine(102, "аспирин")}));
  ImportDrugs();
  const Table ids = Rows("select ID, DrugID from RZLS order by DrugID");
  RestClient->Execute("update RZLS set Nark = 1, Actual = 0 where DrugID = 101");

  // Resetting here makes FileReport(0) count only the second import.
  ResetMaintenanceReport("test");
  WriteUtf8DataFile("ls.csv", JoinLines({kDrugHeader, DrugLine(101, "морфин", {{1, "Новое имя"}}), DrugLine(102, "аспирин")}));
  ImportDrugs();
  EXPECT_EQ(Rows("select ID, DrugID from RZLS order by DrugID"), ids);
  EXPECT_EQ(Rows("select TradeNmR, Actual, Nark from RZLS order by DrugID"),
            (Table{{"НОВОЕ ИМЯ", "1", "1"}, {"ТОРГОВОЕ 102", "1", "0"}}));
  EXPECT_EQ(FileReport(0).Updated, 2);
  EXPECT_EQ(FileReport(0).Inserted, 0);
}

// Server log lines of one kind written since the given log length.
size_t CountRequests(const std::string& log, size_t from, const std::string& request) {
  size_t count = 0;
  // Searching on from pos + 1 finds every occurrence, and only those at the start of a log line
  // are counted.
  for (size_t pos = log.find(request, from); pos != std::string::npos; pos = log.find(request, pos + 1))
    if (pos == 0 || log[pos - 1] == '\n') ++count;
  return count;
}

TEST_F(ImportTest, OneLookupPerDataLineAndOneBatchPerFile) {
  WriteUtf8DataFile("ls.csv", JoinLines({kDrugHeader, DrugLine(101, "морфин"), "", DrugLine(102, "аспирин"),
                                         DrugLine(103, "анальгин")}));
  WriteUtf8DataFile("logins.csv", JoinLines({"DisplayName;LogonName;Password;GroupRights;MO;Role",
                                             "Оператор;OP1;pw;3;1;1", "Оператор;OP2;pw;3;2;1"}));
  // Counting starts at the log's current length, so earlier tests' requests are left out.
  const size_t before = Server.LogText().size();
  ImportDrugs();
  ImportLogins("logins.csv");
  const std::string log = Server.LogText();
  // Three drug lines (the empty one is skipped) and two users, each looked up once.
  EXPECT_EQ(CountRequests(log, before, "GET /root?session_signature=*** "), 5u) << log.substr(before);
  EXPECT_EQ(CountRequests(log, before, "PUT /root/RZLS/Batch?session_signature=*** "), 1u) << log.substr(before);
  EXPECT_EQ(CountRequests(log, before, "PUT /root/User/Batch?session_signature=*** "), 1u) << log.substr(before);
}

TEST_F(ImportTest, UnquotedFileKeepsQuotesAndMalformedLinesAreSkippedAndListed) {
  WriteUtf8DataFile("MO.csv", JoinLines({
                              "Name;FullName;Address;Region;Login;DateB;DateE",
                              "\"больница\";Полное имя;Адрес;Регион;gb1;2014-01-01;",
                              "",
                              "поликлиника;имя;адрес",
                              "ДИСПАНСЕР;Имя;Адрес;Регион;d1;01.01.2014;2020-12-31T10:30:00",
                          }));
  ImportMO();
  // Without quote removal the quotes stay and are upper-cased along with the text, and the Login
  // is upper-cased too. Here "01.01.2014" leaves DateB empty, while the ISO date and the ISO
  // date-time are kept as written.
  EXPECT_EQ(Rows("select Name, FullName, Login, DateB, DateE from MO order by ID"),
            (Table{{"\"БОЛЬНИЦА\"", "ПОЛНОЕ ИМЯ", "GB1", "2014-01-01", ""},
                  {"ДИСПАНСЕР", "ИМЯ", "D1", "", "2020-12-31T10:30:00"}}));
  const TImportFileReport& report = FileReport(0);
  EXPECT_EQ(report.RowsRead, 4);
  EXPECT_EQ(report.Skipped, 2);
  EXPECT_EQ(report.Notes, (Values{"MO.csv, line 3: skipped, empty line", "MO.csv, line 4: skipped, 3 fields, 7 needed"}));
}

// A value that cannot be converted raises EConvertError naming the file, the line and the value.
// The value appears upper-cased ("ВЧЕРА"), so upper case is applied before conversion. The day
// 31.02 fails, and so does a bar code holding a Cyrillic О.
TEST_F(ImportTest, ValueThatDoesNotConvertStopsTheFileBeforeItsBatch) {
  struct Case {
    std::string badLine;
    std::string expectedText;
  };
  const std::vector<Case> cases = {
      {DrugLine(202, "морфин", {{27, "вчера"}}), "ls.csv, line 3: \"ВЧЕРА\""},
      {DrugLine(202, "морфин", {{27, "31.02.2015"}}), "ls.csv, line 3: \"31.02.2015\""},
      {DrugLine(202, "морфин", {{20, "46О1"}}), "ls.csv, line 3: bar code \"46О1\""},
  };
  for (const Case& c : cases) {
    ResetMaintenanceReport("test");
    WriteUtf8DataFile("ls.csv", JoinLines({kDrugHeader, DrugLine(201, "аспирин"), c.badLine, DrugLine(203, "анальгин")}));
    try {
      ImportDrugs();
      ADD_FAILURE() << "no error for " << c.badLine;
    } catch (const EConvertError& error) {
      EXPECT_NE(std::string(error.what()).find(c.expectedText), std::string::npos) << error.what();
    }
    EXPECT_TRUE(Column("select DrugID from RZLS").empty());
    // A batch status of 0 together with a filled Error shows the file failed before its batch.
    EXPECT_EQ(FileReport(0).BatchStatus, 0);
    EXPECT_FALSE(FileReport(0).Error.empty());
  }
}

// A missing file and a folder standing in its place both raise EInOutError with the file name in
// the message.
TEST_F(ImportTest, MissingOrUnreadableFileRaisesAFileErrorNamingIt) {
  // Missing first, then a folder in the file's place.
  for (const bool folder : {false, true}) {
    if (folder) std::filesystem::create_directory(DataPath + "reason.csv");
    try {
      ImportCSVTable(*RestClient, NewRecordOf<TSQLReason>, "reason.csv", "Name", 100, false);
      ADD_FAILURE() << "no error, folder " << folder;
    } catch (const EInOutError& error) {
      EXPECT_NE(std::string(error.what()).find("reason.csv"), std::string::npos) << error.what();
    }
  }
  // The folder is removed so later tests do not find it.
  std::filesystem::remove(DataPath + "reason.csv");
}

const std::string kLoginsHeader = "DisplayName;LogonName;Password;GroupRights;MO;Role";
const std::string kMOFile = JoinLines({"Name;FullName;Address;Region;Login;DateB;DateE",
                                       "ГБ1;Больница 1;Адрес;Регион;gb1;2014-01-01;",
                                       "ГБ2;Больница 2;Адрес;Регион;gb2;2014-01-01;"});

// cmImport loads the logins, then MO, Zakupka and Reason, one report per file in that order.
TEST_F(ImportTest, ModeOneLoadsUsersWithHashedPasswordsThenTheTables) {
  WriteUtf8DataFile("logins.csv", JoinLines({kLoginsHeader, "Оператор один;ОПЕР1;Пароль1;3;1;1",
                                         "\"Ревизор\";AUD;secret;2;0;3"}));
  WriteUtf8DataFile("MO.csv", kMOFile);
  WriteUtf8DataFile("zakupka.csv", "Name\r\nАукцион\r\nКонкурс\r\n");
  WriteUtf8DataFile("reason.csv", "Name\r\nРост цен\r\n");
  RunAdminTasks(cmImport);
  // The queries below run under the administrator's logon.
  ASSERT_TRUE(RestClient->SetUser(AdminLogonName, AdminPassword));

  // Logins take their values as written: no upper case, quotes kept.
  EXPECT_EQ(Rows("select LogonName, DisplayName, GroupRights, MO, Role, MOReadOnly, DateB, DateE from User "
                 "where ID > 1 order by ID"),
            (Table{{"ОПЕР1", "Оператор один", "3", "1", "1", "0", "2014-01-01", ""},
                  {"AUD", "\"Ревизор\"", "2", "0", "3", "0", "2014-01-01", ""}}));
  EXPECT_EQ(Column("select Name from MO order by ID"), (Values{"ГБ1", "ГБ2"}));
  EXPECT_EQ(Column("select Name from Zakupka order by ID"), (Values{"АУКЦИОН", "КОНКУРС"}));
  EXPECT_EQ(Column("select Name from Reason order by ID"), (Values{"РОСТ ЦЕН"}));
  EXPECT_TRUE(MaintenanceReport().Ran);
  EXPECT_EQ(MaintenanceReport().Files.size(), 4u);

  // The server knows the password only by the framework's hash, and accepts it.
  for (const char* file : {"", "-wal"}) {
    std::ifstream in(Server.DbPath() + file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes.find("Пароль1"), std::string::npos) << file;
    EXPECT_EQ(bytes.find("secret"), std::string::npos) << file;
  }
  ASSERT_TRUE(LoginUser("ОПЕР1", "Пароль1"));
  // Logging in sets CurrentMO to the user's MO.
  EXPECT_EQ(CurrentMO, 1);
  // Passwords are compared as written, so the upper-cased form is refused.
  EXPECT_FALSE(LoginUser("ОПЕР1", "ПАРОЛЬ1"));

  // A second import finds every row again: nothing is added twice.
  RunAdminTasks(cmImport);
  RestClient->SetUser(AdminLogonName, AdminPassword);
  EXPECT_EQ(Column("select LogonName from User where ID > 1 order by ID"), (Values{"ОПЕР1", "AUD"}));
  EXPECT_EQ(Column("select Name from MO").size(), 2u);
  // FileReport(0) is the logins file, whose two users are both updated and none inserted.
  EXPECT_EQ(FileReport(0).Inserted, 0);
  EXPECT_EQ(FileReport(0).Updated, 2);
}

// The logon names stay lower-case, and on the second run they still find their users.
TEST_F(ImportTest, ASecondRunOfLowerCaseFilesLeavesTheSameRowsAndIDs) {
  WriteUtf8DataFile("logins.csv", JoinLines({kLoginsHeader, "Оператор;опер1;Пароль1;3;1;1", "Ревизор;aud;pw;2;0;3"}));
  WriteUtf8DataFile("MO.csv", JoinLines({"Name;FullName;Address;Region;Login;DateB;DateE",
                                         "гб1;больница 1;адрес;регион;gb1;2014-01-01;",
                                         "гб2;больница 2;адрес;регион;gb2;2014-01-01;"}));
  WriteUtf8DataFile("zakupka.csv", "Name\r\nаукцион\r\nконкурс\r\nзапрос котировок\r\n");
  WriteUtf8DataFile("reason.csv", "Name\r\nрост цен\r\nиное\r\n");
  const std::string everything =
      "select 'MO', ID, Name, FullName from MO union all select 'Zakupka', ID, Name, '' from Zakupka union all "
      "select 'Reason', ID, Name, '' from Reason union all select 'User', ID, LogonName, DisplayName from User "
      "order by 1, 2";
  RunAdminTasks(cmImport);
  RestClient->SetUser(AdminLogonName, AdminPassword);
  // This snapshot of every table's IDs and names is the one the second run must reproduce.
  const Table first = Rows(everything);
  // The position in a list is the ID a record stores.
  EXPECT_EQ(Column("select ID || '=' || Name from Zakupka order by ID"),
            (Values{"1=АУКЦИОН", "2=КОНКУРС", "3=ЗАПРОС КОТИРОВОК"}));

  // The users' display names change on the second run: they are updated in place.
  WriteUtf8DataFile("logins.csv", JoinLines({kLoginsHeader, "Оператор 1;опер1;Пароль2;3;1;1", "Ревизор;aud;pw;2;0;3"}));
  RunAdminTasks(cmImport);
  RestClient->SetUser(AdminLogonName, AdminPassword);
  Table second = Rows(everything);
  for (auto& row : second)
    if (row[0] == "User" && row[2] == "опер1") row[3] = "Оператор";
  EXPECT_EQ(second, first);
  // The second run also updated the password.
  EXPECT_TRUE(LoginUser("опер1", "Пароль2"));
  for (size_t file = 0; file < 4; ++file) {
    SCOPED_TRACE(FileReport(file).FileName);
    EXPECT_EQ(FileReport(file).Inserted, 0);
    // In every file each row read is an update.
    EXPECT_EQ(FileReport(file).Updated, FileReport(file).RowsRead);
  }
}

TEST_F(ImportTest, FailingFileKeepsWhatEarlierFilesSentAndNoneOfItsOwn) {
  WriteUtf8DataFile("logins.csv", JoinLines({kLoginsHeader, "Оператор;OP1;pw;3;1;1"}));
  WriteUtf8DataFile("MO.csv", kMOFile);
  // zakupka.csv is missing: the import stops there.
  WriteUtf8DataFile("reason.csv", "Name\r\nРост цен\r\n");
  // The missing zakupka.csv stops the run with EInOutError.
  EXPECT_THROW(RunAdminTasks(cmImport), EInOutError);
  RestClient->SetUser(AdminLogonName, AdminPassword);
  // The logins and MO files, sent before the failure, stay stored.
  EXPECT_EQ(Column("select LogonName from User where ID > 1"), Values{"OP1"});
  EXPECT_EQ(Column("select Name from MO").size(), 2u);
  // Reason comes after the failing file and is never imported.
  EXPECT_TRUE(Column("select Name from Reason").empty());
  // Report index 2, the Zakupka file, carries the error.
  EXPECT_NE(MaintenanceReport().Files.at(2).Error.find("zakupka.csv"), std::string::npos);
}

TEST_F(ImportTest, LoginsWithANonIntegerStopBeforeAnyUserIsSent) {
  // Field 6 of the second user is not an integer.
  WriteUtf8DataFile("logins.csv", JoinLines({kLoginsHeader, "Оператор;OP1;pw;3;1;1", "Оператор;OP2;pw;3;1;один"}));
  try {
    ImportLogins("logins.csv");
    ADD_FAILURE() << "no error";
  } catch (const EConvertError& error) {
    // The message quotes the value as written, without upper case.
    EXPECT_NE(std::string(error.what()).find("logins.csv, line 3: \"один\""), std::string::npos) << error.what();
  }
  // The valid first user is not stored either, since the error comes before the batch.
  EXPECT_TRUE(Column("select LogonName from User where ID > 1").empty());
}

}  // namespace

// register-admin as a user runs it: a copy of the program in a folder of its
// own (so its data/ folder is the test's), config.xml in the current
// directory, against the real server. Also loads the committed demonstration
// files, so a broken generator shows up here.

#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "Connection.h"
#include "DateTime.h"
#include "Options.h"
#include "ImportFiles.h"
#include "OutsideTheServer.h"
#include "ScopedTempDir.h"
#include "SanitizerReport.h"
#include "Session.h"
#include "TestServer.h"

namespace fs = std::filesystem;

namespace {

// ExitCode stays -1 when the tool did not exit normally; Out and Err hold what it wrote to
// standard output and standard error.
struct RunResult {
  int ExitCode = -1;
  std::string Out;
  std::string Err;
};

// Each test gets its own server, a temporary folder holding a copy of register-admin with a data
// subfolder, and an administrative client that inspects the database apart from the tool under
// test.
class AdminToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The tool is found beside the server program named by REGISTER_SERVER, then copied so it runs
    // from the test's folder and reads that folder's data/.
    const fs::path program = fs::path(std::getenv("REGISTER_SERVER")).parent_path() / "register-admin";
    ASSERT_TRUE(fs::exists(program)) << program;
    fs::copy_file(program, Dir.Path() / "register-admin");
    fs::create_directory(Dir.Path() / "data");
    // Points the tool at this test's server before any run.
    WriteConfig(Server.PortText());
    Model = CreateDataModel();
    Admin = std::make_unique<TSQLHttpClient>(Server.Host(), Server.PortText(), *Model);
    ASSERT_TRUE(Admin->SetUser(AdminLogonName, AdminPassword));
  }

  // The port is taken as text so a test can point the tool at a port where nothing listens.
  void WriteConfig(const std::string& port) {
    Dir.Write("config.xml", "<config><connection><ip>127.0.0.1</ip><port>" + port +
                                "</port><mo_id>0</mo_id></connection></config>");
  }

  // UTF-8 fixtures carry the signature that makes the import read them as UTF-8.
  void WriteData(const std::string& name, const std::string& text) { Dir.Write("data/" + name, "\xEF\xBB\xBF" + text); }

  // Copies the six committed demonstration files from DEMO_DIR, so both import and refresh find
  // their inputs.
  void CopyDemoFiles() {
    for (const char* name : {"logins.csv", "MO.csv", "zakupka.csv", "reason.csv", "vendors.csv", "ls.csv"})
      fs::copy_file(fs::path(DEMO_DIR) / name, Dir.Path() / "data" / name);
  }

  RunResult Run(const std::string& command) {
    const std::string dir = Dir.Path().string();
    // Runs through the shell from the tool's folder, so config.xml is read from the current
    // directory; the command is pasted in as given, so a test can pass several arguments or none,
    // and the output is captured in files.
    const int status =
        std::system(("cd '" + dir + "' && ./register-admin " + command + " >out.txt 2>err.txt").c_str());
    // WEXITSTATUS only has meaning after WIFEXITED, hence -1 for any other ending.
    RunResult result{WIFEXITED(status) ? WEXITSTATUS(status) : -1, Dir.Read("out.txt"), Dir.Read("err.txt")};
    // A sanitizer report on standard error fails the test even when the exit code looks right.
    FailOnSanitizerReport("register-admin " + command, result.Err);
    return result;
  }

  // The condition must begin with a space, as callers pass it; -1 marks a failed query, distinct
  // from a count of 0.
  int Count(const std::string& table, const std::string& where = "") {
    auto result = Admin->ExecuteList("select count(*) from " + table + where);
    return result ? std::atoi(result->GetString(1, 0).c_str()) : -1;
  }

  TestServer Server;
  ScopedTempDir Dir;
  std::unique_ptr<TSQLModel> Model;
  std::unique_ptr<TSQLHttpClient> Admin;
};

TEST_F(AdminToolTest, LoadsTheDemonstrationDataAndSeedsRecordsOnce) {
  CopyDemoFiles();
  // import loads the logins and MO files, and refresh then loads vendors and drugs, as the
  // per-file output lines show.
  RunResult r = Run("import");
  ASSERT_EQ(r.ExitCode, 0) << r.Out << r.Err;
  EXPECT_NE(r.Out.find("logins.csv   read 11, inserted 11, updated 0, skipped 0"), std::string::npos) << r.Out;
  EXPECT_NE(r.Out.find("MO.csv       read 8, inserted 8"), std::string::npos) << r.Out;

  r = Run("refresh");
  ASSERT_EQ(r.ExitCode, 0) << r.Out << r.Err;
  EXPECT_NE(r.Out.find("vendors.csv  read 40, inserted 40, updated 0, skipped 0"), std::string::npos) << r.Out;
  EXPECT_NE(r.Out.find("statements sent 140, failed 0"), std::string::npos) << r.Out;
  // No stored vendor name may contain an ampersand after loading.
  EXPECT_EQ(Count("RZVendor", " where VendorNm like '%&%'"), 0);
  EXPECT_GT(Count("RZLS", " where Nark = 1"), 20);
  EXPECT_GE(Count("RZLS"), 280);

  // A second refresh updates instead of adding.
  const int drugs = Count("RZLS");
  r = Run("refresh");
  ASSERT_EQ(r.ExitCode, 0) << r.Out << r.Err;
  EXPECT_EQ(Count("RZLS"), drugs);
  // The second run must report inserted 0 and an updated count equal to the drug rows already
  // present.
  EXPECT_NE(r.Out.find("inserted 0, updated " + std::to_string(drugs)), std::string::npos) << r.Out;

  r = Run("version");
  ASSERT_EQ(r.ExitCode, 0) << r.Out << r.Err;
  EXPECT_NE(r.Out.find("client version \"1,7\""), std::string::npos) << r.Out;

  r = Run("seed-demo");
  ASSERT_EQ(r.ExitCode, 0) << r.Out << r.Err;
  const int records = Count("Recs");
  EXPECT_GE(records, 200);
  // Every seeded record belongs to one of organisations 1 to 8, and the per-organisation grouping
  // must show all eight.
  EXPECT_EQ(Count("Recs", " where MO not between 1 and 8"), 0);
  auto perMO = Admin->ExecuteList("select MO, count(*) from Recs group by MO");
  ASSERT_NE(perMO, nullptr);
  EXPECT_EQ(perMO->RowCount(), 8);
  // Every organisation's reporting period is the current month, which holds records of each.
  const DateTimeParts today = DecodeDateTime(Now());
  const std::string month = std::to_string(today.Month);
  // The year option is stored as an offset from FirstReportingYear, while records hold the full
  // calendar year, as the queries below compare.
  const std::string yearIndex = std::to_string(today.Year - FirstReportingYear);
  auto periods = Admin->ExecuteList(
      "select MO, Name, Value from Options where Name in ('CurrentMonth', 'CurrentYear') order by MO, Name");
  ASSERT_NE(periods, nullptr);
  // One CurrentMonth and one CurrentYear row for each of the 8 organisations.
  EXPECT_EQ(periods->RowCount(), 16);
  for (int row = 1; row <= periods->RowCount(); ++row)
    EXPECT_EQ(periods->GetString(row, 2), periods->GetString(row, 1) == "CurrentMonth" ? month : yearIndex)
        << "organisation " << periods->GetString(row, 0) << ", " << periods->GetString(row, 1);
  // Counting over a derived table of distinct organisations: all 8 must have records in the
  // current month.
  EXPECT_EQ(Count("(select distinct MO from Recs where Month = " + month +
                  " and Year = " + std::to_string(today.Year) + ")"),
            8);

  r = Run("seed-demo");
  ASSERT_EQ(r.ExitCode, 0) << r.Out << r.Err;
  // A second seed-demo adds nothing, so the record count stays as it was.
  EXPECT_NE(r.Out.find("nothing added"), std::string::npos) << r.Out;
  EXPECT_EQ(Count("Recs"), records);
}

TEST_F(AdminToolTest, FailingFileGivesANonZeroExitNamingFileLineAndValue) {
  WriteData("vendors.csv", JoinLines({kVendorHeader, "1;7701;Альфа;адрес"}));
  WriteData("ls.csv", JoinLines({kDrugHeader, DrugLine(201, "ФЕНТАНИЛ"), "", DrugLine(202, "МОРФИН", {{27, "32.01.2015"}})}));
  const RunResult r = Run("refresh");
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_NE(r.Err.find("ls.csv, line 4: \"32.01.2015\""), std::string::npos) << r.Err;
  EXPECT_NE(r.Out.find("ls.csv, line 3: skipped, empty line"), std::string::npos) << r.Out;
  EXPECT_EQ(Count("RZVendor"), 1);
  EXPECT_EQ(Count("RZLS"), 0);
}

TEST_F(AdminToolTest, RefusedAdministrativeSignInFailsEveryModeAndWritesNothing) {
  CopyDemoFiles();
  // Setting a distinct version first lets the test prove that the version command did not
  // overwrite it.
  ASSERT_TRUE(Admin->Execute("UPDATE Options SET Value='1,72' WHERE Name='version'"));
  TSQLUser admin;
  ASSERT_TRUE(Admin->Retrieve("LogonName = ?", {BoundText(AdminLogonName)}, admin));
  // Changing the administrative password on the server makes the tool's own sign-in fail for every
  // mode.
  admin.SetPasswordPlain("SOMETHINGELSE");
  ASSERT_TRUE(Admin->Update(admin));

  for (const char* command : {"import", "refresh", "version"}) {
    const RunResult r = Run(command);
    EXPECT_EQ(r.ExitCode, 1) << command << "\n" << r.Out << r.Err;
    EXPECT_NE(r.Err.find("sign-in was refused"), std::string::npos) << command << "\n" << r.Err;
  }
  // Only the administrative user exists and no drugs were added, so no mode wrote anything before
  // failing.
  EXPECT_EQ(Count("User"), 1);
  EXPECT_EQ(Count("RZLS"), 0);
  auto version = Admin->ExecuteList("select Value from Options where Name = 'version'");
  ASSERT_NE(version, nullptr);
  EXPECT_EQ(version->GetString(1, 0), "1,72");
}

TEST_F(AdminToolTest, MissingFileAndUnreachableServerFail) {
  // With an empty data folder, import fails and names logins.csv.
  RunResult r = Run("import");
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_NE(r.Err.find("logins.csv"), std::string::npos) << r.Err;

  // Port 1 is used as a port where the server does not answer.
  WriteConfig("1");
  r = Run("refresh");
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_NE(r.Err.find("does not answer"), std::string::npos) << r.Err;

}

TEST_F(AdminToolTest, NamesTheServerItTalksToAndTheDefaultWithoutConfig) {
  RunResult r = Run("version");
  ASSERT_EQ(r.ExitCode, 0) << r.Out << r.Err;
  // rfind from position 0 returning 0 means the output starts with this server line.
  EXPECT_EQ(r.Out.rfind("server 127.0.0.1:" + Server.PortText() + " (config.xml in " + Dir.Path().string() + ")\n", 0),
            0u)
      << r.Out;

  // Nothing to import: whatever answers on the default port gets no rows.
  fs::remove(Dir.Path() / "config.xml");
  r = Run("import");
  EXPECT_EQ(r.Out.rfind("server 127.0.0.1:8098 (the default: no config.xml in " + Dir.Path().string() + ")\n", 0), 0u)
      << r.Out;
}

TEST_F(AdminToolTest, HelpGoesToTheStandardOutputAndAWrongCallFails) {
  struct Case {
    const char* Arguments;
    int ExitCode;
    bool UsageOnOutput;
  } cases[] = {{"--help", 0, true}, {"-h", 0, true}, {"", 2, false}, {"frobnicate", 2, false}, {"import extra", 2, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Arguments);
    const RunResult r = Run(c.Arguments);
    EXPECT_EQ(r.ExitCode, c.ExitCode);
    EXPECT_EQ(r.Out.rfind("usage: register-admin COMMAND\n", 0) == 0, c.UsageOnOutput) << r.Out;
    EXPECT_EQ(r.Err.rfind("usage: register-admin COMMAND\n", 0) == 0, !c.UsageOnOutput) << r.Err;
  }
}

// Logon names are unique: of lines that repeat one, the last is imported and
// the earlier ones are skipped with a note, so the rest of the file still
// goes in.
TEST_F(AdminToolTest, ARepeatedLogonNameLeavesOneUserTheLastLineWins) {
  std::vector<std::string> lines{"DisplayName;LogonName;Password;GroupRights;MO;Role"};
  for (int i = 1; i <= 1002; ++i)
    lines.push_back("Оператор " + std::to_string(i) + ";OP" + std::to_string(i) + ";pw;3;1;1");
  lines.push_back("Исправленный;op7;pw;3;2;1");
  WriteData("logins.csv", JoinLines(lines));
  const RunResult r = Run("import");
  EXPECT_NE(r.Out.find("logins.csv   read 1003, inserted 1002, updated 0, skipped 1"), std::string::npos) << r.Out;
  EXPECT_NE(r.Out.find("logins.csv, line 8: skipped, the logon name \"OP7\" is given again on line 1004, which is "
                       "imported"),
            std::string::npos)
      << r.Out;
  // 1002 users plus the administrative one; the surviving op7 row carries the last line's
  // spelling, display name and MO 2.
  EXPECT_EQ(Count("User"), 1 + 1002);
  EXPECT_EQ(Count("User", " where LogonName = 'op7' and DisplayName = 'Исправленный' and MO = 2"), 1);
}

// When the server refuses a batch part-way, the counts are those it
// committed (the chunks before the failing row), and its reason stands beside
// the file it concerns, also when other files follow in the same run.
TEST_F(AdminToolTest, ARefusedBatchReportsWhatTheServerCommittedAndWhy) {
  // A rule of the operator's, set on the database outside the server.
  ExecOutsideTheServer(Server.DbPath(),
                          "CREATE TRIGGER NoBad BEFORE INSERT ON \"User\" WHEN NEW.LogonName = 'BAD' "
                          "BEGIN SELECT RAISE(ABORT, 'the operator refuses BAD'); END");
  std::vector<std::string> lines{"DisplayName;LogonName;Password;GroupRights;MO;Role"};
  for (int i = 1; i <= 2500; ++i)
    lines.push_back("Оператор;" + (i == 1502 ? std::string("BAD") : "OP" + std::to_string(i)) + ";pw;3;1;1");
  WriteData("logins.csv", JoinLines(lines));
  WriteData("MO.csv",
            "Name;FullName;Address;Region;Login;DateB;DateE\r\nгб1;больница 1;адрес;регион;gb1;2014-01-01;\r\n");
  WriteData("zakupka.csv", "Name\r\nаукцион\r\n");
  WriteData("reason.csv", "Name\r\nиное\r\n");
  const RunResult r = Run("import");
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_NE(r.Out.find("logins.csv   read 2500, inserted 1000, updated 0, skipped 0, refused by the server 1500"),
            std::string::npos)
      << r.Out;
  EXPECT_NE(r.Err.find("register-admin: logins.csv: the server refused the batch (HTTP 500): batch command 1502 "
                       "(POST@User) failed: the operator refuses BAD"),
            std::string::npos)
      << r.Err;
  EXPECT_EQ(Count("User"), 1 + 1000);
  // MO.csv, which follows the refused file, still loads, though the run exits 1.
  EXPECT_NE(r.Out.find("MO.csv       read 1, inserted 1"), std::string::npos) << r.Out;
}

}  // namespace

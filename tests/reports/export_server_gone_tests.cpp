// Exports whose server stops answering: before an export's query, between the
// queries of one export, and between the kinds that register-exports writes.
// A failed query is told as the server's failure and saves nothing; it never
// passes for a month without records, which stays as it was.

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "Connection.h"
#include "ExportFixture.h"
#include "Options.h"
#include "StopAtRequest.h"

namespace {

// The lookup the comparison makes for each of its rows, after its own query.
constexpr const char* kComparisonLookup = "select Max(r.MnfPrice)";

class ServerGoneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Server = ExportFixture::StartSeededServer(FirstMO);
    DataModel = CreateDataModel();
    CurrentMO = static_cast<int32_t>(FirstMO);
    DataPath = TEMPLATE_DIR;
    ExportPath = Export.Path().string() + "/";
    SetExcelMessageHandler([](const std::string& text) { ADD_FAILURE() << "template message: " << text; });
  }

  void TearDown() override {
    SetExcelMessageHandler(nullptr);
    // Signs out, from a server that may be gone.
    RestClient.reset();
    Relay.reset();
    Server.reset();
    DataModel.reset();
    CurrentMO = 0;
    DataPath.clear();
    ExportPath.clear();
  }

  void SignIn(int port) {
    RestClient = std::make_unique<TSQLHttpClient>(Server->Host(), std::to_string(port), *DataModel);
    ASSERT_TRUE(RestClient->SetUser("nurse", "secret")) << Server->LogText();
  }

  // The session goes through a relay that stops the server when a request
  // holding trigger comes.
  void StopAt(const std::string& trigger) {
    Relay = std::make_unique<StopAtRequest>(*Server, trigger);
    SignIn(Relay->Port());
  }

  bool ExportFolderEmpty() const { return std::filesystem::is_empty(Export.Path()); }

  TID FirstMO = 0;
  std::unique_ptr<TestServer> Server;
  std::unique_ptr<StopAtRequest> Relay;
  ScopedTempDir Export;
};

struct TBuilderCase {
  const char* Name;
  std::function<std::string(uint16_t month)> Run;
};

TDateTime FirstOf(int month, int year) {
  TDateTime value = 0;
  TryEncodeDateTime({year, month, 1}, value);
  return value;
}

void PrintTo(const TBuilderCase& c, std::ostream* out) { *out << c.Name; }

class BuilderServerGoneTest : public ServerGoneTest, public ::testing::WithParamInterface<TBuilderCase> {};

// June 2024 has no records at all: nothing saved, nothing said of the server.
TEST_P(BuilderServerGoneTest, AMonthWithoutRecordsSavesNothingAsBefore) {
  SignIn(Server->Port());
  EXPECT_EQ(GetParam().Run(6), "");
  EXPECT_TRUE(ExportFolderEmpty());
}

TEST_P(BuilderServerGoneTest, AServerStoppedAfterTheSignInIsTheServersFailure) {
  SignIn(Server->Port());
  Server->Stop();

  try {
    const std::string saved = GetParam().Run(3);
    ADD_FAILURE() << "no failure; saved: \"" << saved << "\"";
  } catch (const EServerQueryError& error) {
    EXPECT_TRUE(std::string(error.what()).starts_with("Сервер не ответил на запрос выгрузки (")) << error.what();
  }
  EXPECT_TRUE(ExportFolderEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Builders, BuilderServerGoneTest,
    ::testing::Values(
        TBuilderCase{"List", [](uint16_t m) { return ExportDrugList(m, 2024); }},
        TBuilderCase{"ListByCreation",
                     [](uint16_t m) { return ExportDrugListByCreation(FirstOf(m, 2024), FirstOf(m + 1, 2024)); }},
        TBuilderCase{"AllOrganisations", [](uint16_t m) { return ExportDrugListAllMO(m, 2024, false); }},
        TBuilderCase{"AllOrganisationsExceeded", [](uint16_t m) { return ExportDrugListAllMO(m, 2024, true); }},
        TBuilderCase{"Comparison", [](uint16_t m) { return ExportComparison(m, 1, 2024); }},
        TBuilderCase{"Statistics", [](uint16_t m) { return ExportDrugStatistics(m, 2024, 101); }},
        TBuilderCase{"RecordCount", [](uint16_t m) { return ExportRecordCount(m, 2024); }},
        TBuilderCase{"Upload", [](uint16_t m) { return ExportUploadCSV(m, 2024, false); }},
        TBuilderCase{"UploadSkipExceeded", [](uint16_t m) { return ExportUploadCSV(m, 2024, true); }}),
    [](const ::testing::TestParamInfo<TBuilderCase>& info) { return std::string(info.param.Name); });

// The comparison's own query is answered; the server stops before its first
// lookup. A workbook without the second month's figures would look like one
// whose drugs were not bought then.
TEST_F(ServerGoneTest, TheComparisonStoppedBetweenItsQueriesSavesNothing) {
  StopAt(kComparisonLookup);

  EXPECT_THROW(ExportComparison(3, 1, 2024), EServerQueryError);

  EXPECT_TRUE(Relay->Triggered());
  EXPECT_TRUE(ExportFolderEmpty());
}

// register-exports run as a user runs it, for the organisation's reporting
// period.
class ExportToolServerGoneTest : public ServerGoneTest {
 protected:
  struct TRun {
    int Status = -1;
    std::string Out, Err;
  };

  void SetPeriod(int month, int year) {
    SignIn(Server->Port());
    SetMOOption("CurrentMonth", month);
    SetMOOption("CurrentYear", year - FirstReportingYear);
    RestClient.reset();
  }

  TRun RunTool(int port) {
    ServerAddress = Server->Host();
    ServerPort = std::to_string(port);
    EXPECT_TRUE(SaveConfig());
    const std::string command = "cd '" + Cwd.Path().string() + "' && '" REGISTER_EXPORTS "' nurse secret '" +
                                (Cwd.Path() / "out").string() + "' >out.txt 2>err.txt";
    const int status = std::system(command.c_str());
    TRun run;
    EXPECT_TRUE(WIFEXITED(status)) << status;
    run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.Out = Cwd.Read("out.txt");
    run.Err = Cwd.Read("err.txt");
    return run;
  }

  std::string Written(const std::string& file) const { return (Cwd.Path() / "out" / file).string() + "\n"; }

  ScopedTempDir Cwd{true};
};

// The server stops inside the fifth kind, the comparison, after its own
// query: the four kinds before it are written, and each kind from it on names
// the server's failure instead of saying that it saved nothing.
TEST_F(ExportToolServerGoneTest, EveryKindAfterTheServerStoppedNamesTheServersFailure) {
  SetPeriod(3, 2024);
  Relay = std::make_unique<StopAtRequest>(*Server, kComparisonLookup);

  const TRun run = RunTool(Relay->Port());

  EXPECT_TRUE(Relay->Triggered());
  EXPECT_EQ(run.Status, 1) << run.Err;
  EXPECT_EQ(run.Out, Written("1-list.xlsx") + Written("2-list-by-creation.xlsx") +
                         Written("3-all-organisations.xlsx") + Written("4-all-organisations-exceeded.xlsx"));
  std::istringstream lines(run.Err);
  std::string line;
  for (const char* kind : {"5-comparison", "6-statistics", "7-record-count", "8-upload"}) {
    ASSERT_TRUE(std::getline(lines, line)) << run.Err;
    EXPECT_TRUE(line.starts_with("register-exports: " + std::string(kind) + ": Сервер не ответил на запрос выгрузки ("))
        << line;
  }
  EXPECT_FALSE(std::getline(lines, line)) << run.Err;
  EXPECT_EQ(run.Err.find("saved nothing"), std::string::npos) << run.Err;
}

// Nothing in June 2025 nor created since: every kind says that it saved
// nothing, as it always has.
TEST_F(ExportToolServerGoneTest, AMonthWithoutRecordsSavesNothingForEveryKindAsBefore) {
  SetPeriod(6, 2025);

  const TRun run = RunTool(Server->Port());

  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Out, "");
  std::string expected;
  for (const char* kind : {"1-list", "2-list-by-creation", "3-all-organisations", "4-all-organisations-exceeded",
                           "5-comparison", "6-statistics", "7-record-count", "8-upload"})
    expected += "register-exports: " + std::string(kind) + " saved nothing\n";
  EXPECT_EQ(run.Err, expected);
}

}  // namespace

// Connecting to the register server, the start-up session and the login.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <regex>

#include "Options.h"
#include "SessionFixture.h"

namespace {

// cmNormal yields all-zero timeouts, while each maintenance mode gets the same larger set, with
// the send timeout twice the other two.
TEST(ConnectTimeouts, NormalStartUsesTheDefaultsAndMaintenanceLongOnes) {
  const TConnectTimeouts normal = ConnectTimeoutsFor(cmNormal);
  EXPECT_EQ(normal.Send, 0);
  EXPECT_EQ(normal.Receive, 0);
  EXPECT_EQ(normal.Connect, 0);
  for (uint8_t mode : {cmImport, cmRefresh, cmServerVersion}) {
    const TConnectTimeouts t = ConnectTimeoutsFor(mode);
    EXPECT_EQ(t.Send, 1000000);
    EXPECT_EQ(t.Receive, 500000);
    EXPECT_EQ(t.Connect, 500000);
  }
}

// A local port that nothing listens on: bound once, then released.
int ClosedLocalPort() {
  // Binding to port 0 on loopback lets the kernel pick a free port and getsockname reads which one
  // it was. Closing the socket releases the port, so a connection there is refused.
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  close(fd);
  return ntohs(addr.sin_port);
}

TEST(ConnectToServer, AnUnreachableServerFailsWithinTheConnectTimeoutAndPreparesNothing) {
  ScopedTempDir cwd(true);
  const std::string port = std::to_string(ClosedLocalPort());
  cwd.Write("config.xml",
            "<config><connection><ip>127.0.0.1</ip><port>" + port + "</port><mo_id>4</mo_id></connection></config>");
  // Clears the path globals first, so the empty checks below show that the failed connect set
  // none.
  FinalizePaths();

  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(ConnectToServer(cmNormal));
  // Sixty seconds is a loose ceiling: it only shows that the refused connect returns instead of
  // hanging.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(60000));

  EXPECT_EQ(ServerPort, port);  // config.xml was read again
  EXPECT_EQ(CurrentMO, 4);
  // A failed connect still leaves RestClient and DataModel built, but with no session.
  ASSERT_NE(RestClient, nullptr);
  ASSERT_NE(DataModel, nullptr);
  EXPECT_FALSE(RestClient->SessionOpened());
  EXPECT_EQ(AppPath, "");
  EXPECT_EQ(DataPath, "");
  EXPECT_EQ(ExportPath, "");
  // With no session, a login is refused.
  EXPECT_FALSE(LoginUser("ИВАНОВ", "PW"));
  // A plain TEST has no fixture, so the session globals and CurrentMO are reset by hand.
  FreeSession();
  CurrentMO = 0;
}

// The requests of the log text, as "METHOD path" without query or signature.
std::vector<std::string> Requests(const std::string& log) {
  // Group 1 is the method, group 2 the path from root up to whitespace or a question mark, and
  // group 4 the query. A leading slash is optional.
  static const std::regex line(R"((GET|POST|PUT|DELETE)\s+/?(root[^\s?]*)(\?(\S*))?)");
  std::vector<std::string> out;
  for (std::sregex_iterator it(log.begin(), log.end(), line), end; it != end; ++it) {
    std::string entry = (*it)[1].str() + " " + (*it)[2].str();
    const std::string query = (*it)[4].str();
    // Auth calls differ only by their query, checked in this order: Session= marks a sign-out,
    // Password= the password step, and anything else the nonce request.
    if (entry.find("/Auth") != std::string::npos)
      entry += query.find("Session=") != std::string::npos    ? " (sign-out)"
               : query.find("Password=") != std::string::npos ? " (password)"
                                                              : " (nonce)";
    out.push_back(entry);
  }
  return out;
}

class Connected : public SessionFixture {
 protected:
  // Each test starts connected in cmNormal, with one organisation and one urMO user of it; Mo_
  // keeps that organisation's ID.
  void SetUp() override {
    SessionFixture::SetUp();
    ASSERT_TRUE(ConnectToServer(cmNormal)) << Server.LogText();
    Mo_ = AddMO("Поликлиника 1");
    AddUser("ИВАНОВ", "PW1", urMO, Mo_);
  }
  TID Mo_ = 0;
};

TEST_F(Connected, StartUpPreparesTheFoldersAndLeavesNoSessionOpen) {
  const std::string program = std::filesystem::read_symlink("/proc/self/exe").parent_path().string() + "/";
  EXPECT_EQ(DataPath, program + "data/");
  EXPECT_EQ(ExportPath, program + "export/");
  EXPECT_TRUE(std::filesystem::is_directory(DataPath));
  EXPECT_TRUE(std::filesystem::is_directory(ExportPath));
  EXPECT_FALSE(RestClient->SessionOpened());
  EXPECT_EQ(ServerAddress, Server.Host());
  EXPECT_EQ(ServerPort, Server.PortText());
}

TEST_F(Connected, StartUpOpensAndClosesOneAdministrativeSession) {
  // FreeSession drops the fixture's connection so ConnectToServer runs from the start. mark limits
  // the log to the requests of this call.
  FreeSession();
  const size_t mark = Server.LogText().size();
  ASSERT_TRUE(ConnectToServer(cmNormal));
  // The expected sequence is a timestamp read, then one nonce-and-password sign-in closed by a
  // sign-out: a single administrative session that start-up leaves closed.
  EXPECT_EQ(Requests(LogSince(mark)),
            (std::vector<std::string>{"GET root/Timestamp", "GET root/Auth (nonce)", "GET root/Auth (password)",
                                      "GET root/Auth (sign-out)"}))
      << LogSince(mark);
}

TEST_F(Connected, AnOrganisationUserLogsInWithRequestsInOrder) {
  const size_t mark = Server.LogText().size();
  ASSERT_TRUE(LoginUser("ИВАНОВ", "PW1")) << LogSince(mark);
  EXPECT_EQ(CurrentMO, Mo_);
  EXPECT_TRUE(RestClient->SessionOpened());
  // The first sign-in is the administrative session of the user lookup, which ends with a
  // sign-out. The user's own nonce-and-password sign-in follows it.
  EXPECT_EQ(Requests(LogSince(mark)),
            (std::vector<std::string>{"GET root/Auth (nonce)", "GET root/Auth (password)", "GET root",
                                      "GET root/Auth (sign-out)", "GET root/Auth (nonce)",
                                      "GET root/Auth (password)"}))
      << LogSince(mark);
  // The user's session works for an organisation's reads.
  EXPECT_NE(RestClient->ExecuteList("SELECT ID,Name FROM MO"), nullptr);
}

// One refused login: Name becomes the test suffix and the rest goes to AddUser, with
// WithOrganisation choosing between Mo_ and 0.
struct RefusedCase {
  const char* Name;
  const char* Login;
  TUserRole Role;
  bool WithOrganisation;
  TDateTime DateE;
};

class RefusedUser : public Connected, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedUser, IsRefusedWithNoOrganisation) {
  const RefusedCase& c = GetParam();
  AddUser(c.Login, "PW", c.Role, c.WithOrganisation ? Mo_ : 0, c.DateE);
  // A non-zero CurrentMO beforehand shows that the refusal resets it to 0.
  CurrentMO = 99;
  EXPECT_FALSE(LoginUser(c.Login, "PW"));
  EXPECT_EQ(CurrentMO, 0);
  // The user's own sign-in was never tried: the lookup's administrative
  // session is still the open one.
  EXPECT_TRUE(RestClient->SessionOpened());
}

// An end date, the two non-organisation roles and a missing organisation are each refused.
INSTANTIATE_TEST_SUITE_P(
    Users, RefusedUser,
    ::testing::Values(RefusedCase{"EndDate", "ПЕТРОВ", urMO, true, 45000},
                      RefusedCase{"Administrator", "СИДОРОВ", urAdmin, true, 0},
                      RefusedCase{"Auditor", "КУЗНЕЦОВ", urAuditor, true, 0},
                      RefusedCase{"NoOrganisation", "СМИРНОВ", urMO, false, 0}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(Connected, AnEmptyLoginFindsNoUser) {
  EXPECT_FALSE(LoginUser("", ""));
  EXPECT_EQ(CurrentMO, 0);
}

TEST_F(Connected, AWrongPasswordLeavesTheUsersOrganisationAndNoSession) {
  // The lookup found the user, so CurrentMO becomes their organisation even though the sign-in
  // itself fails.
  EXPECT_FALSE(LoginUser("ИВАНОВ", "WRONG"));
  EXPECT_EQ(CurrentMO, Mo_);
  EXPECT_FALSE(RestClient->SessionOpened());

  // FinalizeClientAppData writes CurrentMO into config.xml as mo_id.
  FinalizeClientAppData();
  EXPECT_NE(Cwd.Read("config.xml").find("<mo_id>" + std::to_string(Mo_) + "</mo_id>"), std::string::npos);
}

// A refusal is the user's to mend; only a server that gave no answer is an outage.
TEST_F(Connected, OnlyAServerThatGaveNoAnswerIsReportedAsNotAnswering) {
  // A wrong password, an empty login and an unknown login each still get an answer from the
  // server.
  const std::pair<const char*, const char*> refusals[] = {{"ИВАНОВ", "WRONG"}, {"", ""}, {"НЕТТАКОГО", "PW"}};
  for (const auto& [login, password] : refusals) {
    SCOPED_TRACE(login);
    EXPECT_FALSE(LoginUser(login, password));
    EXPECT_FALSE(LoginServerNotAnswering());
  }
  // Once the server stops, the same login gets no answer, the one case that
  // LoginServerNotAnswering reports.
  Server.Stop();
  EXPECT_FALSE(LoginUser("ИВАНОВ", "PW1"));
  EXPECT_TRUE(LoginServerNotAnswering());
}

TEST_F(Connected, AnUnknownLoginWritesOrganisationZeroAtExit) {
  // CurrentMO 12 beforehand shows that an unknown login resets it, and 0 is the value saved.
  CurrentMO = 12;
  EXPECT_FALSE(LoginUser("НЕТТАКОГО", "PW"));
  FinalizeClientAppData();
  EXPECT_NE(Cwd.Read("config.xml").find("<mo_id>0</mo_id>"), std::string::npos);
}

TEST_F(Connected, TheLoginTextIsNotTrimmedOrCaseFolded) {
  EXPECT_FALSE(LoginUser(" ИВАНОВ", "PW1"));
  EXPECT_FALSE(LoginUser("ИВАНОВ ", "PW1"));
  EXPECT_TRUE(LoginUser("ИВАНОВ", "PW1"));
}

TEST_F(Connected, QuotesInTheLoginAreBoundNotInjected) {
  AddUser("O'BRIEN", "PW", urMO, Mo_);
  // Spliced into the statement unbound, this text would match every row; bound as a value, it
  // finds none.
  EXPECT_FALSE(LoginUser("X' or '1'='1", "PW"));
  EXPECT_EQ(CurrentMO, 0);
  EXPECT_TRUE(LoginUser("O'BRIEN", "PW"));
  EXPECT_EQ(CurrentMO, Mo_);
}

TEST_F(Connected, ASecondLoginReplacesTheFirstUsersSession) {
  const TID other = AddMO("Поликлиника 2");
  AddUser("ПАВЛОВ", "PW2", urMO, other);
  ASSERT_TRUE(LoginUser("ИВАНОВ", "PW1"));
  // The session IDs are compared to show that the second login opens a new session instead of
  // reusing the first.
  const uint32_t first = RestClient->SessionID();
  ASSERT_TRUE(LoginUser("ПАВЛОВ", "PW2"));
  EXPECT_EQ(CurrentMO, other);
  EXPECT_NE(RestClient->SessionID(), first);
}

TEST_F(Connected, Mode3WritesTheRequiredVersion) {
  // Stores a version above the default, so the cmServerVersion run visibly rewrites it.
  ASSERT_TRUE(Admin->Execute("UPDATE Options SET Value='1,72' WHERE Name='version'"));
  FreeSession();
  // cmServerVersion writes the default version text under organisation 0 and closes its session
  // afterwards.
  ASSERT_TRUE(ConnectToServer(cmServerVersion));
  EXPECT_FALSE(RestClient->SessionOpened());
  EXPECT_EQ(OptionRows(), (std::vector<OptionRow>{{"0", "version", "1,7"}}));
}

TEST_F(Connected, ARefusedAdministrativeSignInStillConnectsButNoUserIsFound) {
  ASSERT_TRUE(Admin->Execute("UPDATE Options SET Value='1,72' WHERE Name='version'"));
  TSQLUser admin;
  // Changes the administrative account's stored password, so the next administrative sign-in is
  // refused.
  ASSERT_TRUE(Admin->Retrieve("LogonName = ?", {BoundText(AdminLogonName)}, admin));
  admin.SetPasswordPlain("SOMETHINGELSE");
  ASSERT_TRUE(Admin->Update(admin));
  FreeSession();

  // Connecting still succeeds and prepares the folders, but the version task is skipped and no
  // user lookup can run.
  ASSERT_TRUE(ConnectToServer(cmServerVersion));
  EXPECT_FALSE(RestClient->SessionOpened());
  EXPECT_TRUE(std::filesystem::is_directory(DataPath));
  EXPECT_EQ(OptionRows(), (std::vector<OptionRow>{{"0", "version", "1,72"}}));  // the task was skipped
  EXPECT_FALSE(LoginUser("ИВАНОВ", "PW1"));
  EXPECT_EQ(CurrentMO, 0);
}

}  // namespace

// The REST client against the real register server stand-in: every operation
// on success and on failure, sessions, heartbeat and sign-out.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "DateTime.h"
#include "HttpClient.h"
#include "RestProtocol.h"
#include "TestServer.h"

namespace {

const char* const kAdmin = "АДМИН";
const char* const kAdminPassword = "BRAXTUL";

// Polls cond until it holds or the time is up; for effects of a background thread.
bool WaitFor(const std::function<bool()>& cond, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
  // The deadline uses the steady clock, so changes to the wall clock neither shorten nor stretch
  // the wait.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    if (cond()) return true;
    // With the default 10 s and 50 ms naps, the condition is polled about 200 times before giving
    // up.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // A last check after the deadline still counts a condition that became true during the final
  // nap.
  return cond();
}

size_t CountOf(const std::string& text, const std::string& part) {
  size_t count = 0;
  // Each search restarts one character past the last hit, so overlapping matches count: "aaa"
  // holds "aa" twice. An empty part matches at every position including the end, so "abc" gives 4.
  for (size_t pos = text.find(part); pos != std::string::npos; pos = text.find(part, pos + 1)) ++count;
  return count;
}

TSQLRecs SampleRecs() {
  TSQLRecs r;
  r.MO = 4;
  r.DrugID = 1001;
  // The single and double quotes and the Cyrillic text test that the client's escaping round-trips
  // them unchanged.
  r.Series = "AB'12\"Серия";
  r.MnfPrice = 123.45;
  // 0.1 + 0.2 is not exactly 0.3 in binary. The round-trip test compares it to 0.3 with
  // EXPECT_DOUBLE_EQ, which allows a few units of last-place difference.
  r.PrcPrice = 0.1 + 0.2;
  r.TotDrugQn = 3;
  r.VendorID = 55;
  r.ZakupkaID = 2;
  r.RekvType = "Договор";
  r.RekvNum = "№ 7/1";
  // The result of the encode is not checked; the later read expects the date back as "2024-05-17".
  TryEncodeDateTime({2024, 5, 17}, r.RekvDate);
  r.Reason = 0;
  r.Year = 2024;
  r.Month = 5;
  return r;
}

// A record of table Zakupka with one column too many: the server cannot store
// its batch "SIMPLE" values, which makes that row fail.
struct MisfitZakupka : TSQLRecord {
  std::string Name, Extra;
  static const TableDescriptor& Descriptor() {
    // Built once on first use. The table name matches TSQLZakupka's, so a Zakupka batch accepts
    // this record, but the second column makes its row fail on the server.
    static const TableDescriptor d{"Zakupka", {{"Name", ColumnType::Text}, {"Extra", ColumnType::Text}}};
    return d;
  }
  const TableDescriptor& Table() const override { return Descriptor(); }
  // The pointers follow the descriptor's column order, Name then Extra.
  std::vector<FieldRef> Fields() override { return {&Name, &Extra}; }
};

}  // namespace

// Each test gets its own TestServer, data model and client connected to it.
class ClientServerTest : public ::testing::Test {
 protected:
  // The client keeps a reference to *Model, so the model must outlive every client made here.
  std::unique_ptr<TSQLHttpClient> NewClient() {
    return std::make_unique<TSQLHttpClient>(Server.Host(), Server.PortText(), *Model);
  }
  void SignInAdmin() {
    ASSERT_TRUE(Client->ServerTimestampSynchronize());
    // The error code and message are printed only when sign-in fails. A failed ASSERT here returns
    // only from this helper, not from the calling test.
    ASSERT_TRUE(Client->SetUser(kAdmin, kAdminPassword)) << Client->LastErrorCode() << " "
                                                          << Client->LastErrorMessage();
  }
  // An organisation user of the User group (added by the signed-in administrator).
  bool AddOrganisationUser(const std::string& logon, const std::string& password, int32_t mo) {
    // The group's ID is needed as the user's GroupRights. No match, or more than one, makes the
    // helper fail before any write.
    auto group = Client->ExecuteList("SELECT ID FROM AuthGroup WHERE Ident='User'");
    if (!group || group->RowCount() != 1) return false;
    TSQLUser user;
    user.LogonName = logon;
    user.DisplayName = logon;
    user.SetPasswordPlain(password);
    // Row 1 is the first data row and column 0 the ID. stoll throws if that text is not a number.
    user.GroupRights = std::stoll(group->GetString(1, 0));
    user.MO = mo;
    user.Role = urMO;
    // Add returns the new ID, and 0 when the server refuses the write.
    return Client->Add(user) > 0;
  }
  // The server accepted a signed sign-out of that session (it answers 400
  // when the signing session and the one named differ).
  bool SignedOut(uint32_t session) {
    // The log masks signatures as *** and writes the status after them. For session 5 this looks
    // for "&Session=5&session_signature=*** 200". The & after the number keeps session 55 from
    // matching.
    return Server.LogText().find("&Session=" + std::to_string(session) + "&session_signature=*** 200") != std::string::npos;
  }
  int CountRows(const std::string& table) {
    auto list = Client->ExecuteList("SELECT COUNT(*) AS N FROM " + table);
    // -1 marks a failed query or an odd row count, so it cannot be mistaken for an empty table's
    // 0.
    return list && list->RowCount() == 1 ? std::stoi(list->GetString(1, 0)) : -1;
  }

  // Declaration order matters. The server is built first so the client can take its host and port.
  // Members are destroyed in reverse, so the client signs out before the server goes away.
  TestServer Server;
  std::unique_ptr<TSQLModel> Model = CreateDataModel();
  std::unique_ptr<TSQLHttpClient> Client = NewClient();
};

TEST_F(ClientServerTest, ClockSynchronisesAndStampsServerUtc) {
  ASSERT_TRUE(Client->ServerTimestampSynchronize());
  // Synchronising the clock costs exactly one request.
  EXPECT_EQ(Client->RequestCount(), 1);
  const TTimeLog stamp = Client->ServerTimestamp();
  // Same machine, so the server's clock is ours within a couple of seconds.
  EXPECT_NEAR(TimeLogToDateTime(stamp), NowUTC(), 3.0 / 86400);
}

TEST_F(ClientServerTest, SignInWithRightAndWrongPasswords) {
  ASSERT_TRUE(Client->ServerTimestampSynchronize());
  const auto before = Client->RequestCount();
  ASSERT_TRUE(Client->SetUser(kAdmin, kAdminPassword));
  // One request fetches the nonce and one answers the challenge, hence two.
  EXPECT_EQ(Client->RequestCount(), before + 2);  // nonce, then the challenge
  EXPECT_TRUE(Client->SessionOpened());
  EXPECT_GT(Client->SessionID(), 1u);
  EXPECT_EQ(Client->SessionTimeoutMinutes(), 10);  // the Admin group
  EXPECT_EQ(Client->HeartbeatSeconds(), 300);

  // A failed sign-in leaves no session open, even though one was open before the call.
  EXPECT_FALSE(Client->SetUser(kAdmin, "WRONG"));
  EXPECT_FALSE(Client->SessionOpened());
  EXPECT_EQ(Client->LastErrorCode(), 403);
  EXPECT_FALSE(Client->LastErrorMessage().empty());

  EXPECT_FALSE(Client->SetUser("NOBODY", kAdminPassword));
  EXPECT_FALSE(Client->SessionOpened());
  EXPECT_FALSE(Client->SetUser("", ""));

  // With the third argument true, the password is passed already hashed.
  EXPECT_TRUE(Client->SetUser(kAdmin, PasswordHash(kAdminPassword), true));
  EXPECT_TRUE(Client->SessionOpened());
}

TEST_F(ClientServerTest, NewSignInClosesTheOpenSessionFirst) {
  SignInAdmin();
  const uint32_t first = Client->SessionID();
  const auto before = Client->RequestCount();
  ASSERT_TRUE(Client->SetUser(kAdmin, kAdminPassword));
  // The open session is signed out first, so this sign-in costs one request more than a fresh one.
  EXPECT_EQ(Client->RequestCount(), before + 3);  // sign-out, nonce, challenge
  EXPECT_NE(Client->SessionID(), first);
  EXPECT_TRUE(SignedOut(first)) << Server.LogText();
}

TEST_F(ClientServerTest, SessionCloseAndDestructorSignOut) {
  SignInAdmin();
  const uint32_t first = Client->SessionID();
  Client->SessionClose();
  EXPECT_FALSE(Client->SessionOpened());
  EXPECT_TRUE(SignedOut(first)) << Server.LogText();
  // Closing again sends nothing.
  const auto count = Client->RequestCount();
  // A second close finds no session and sends no request.
  Client->SessionClose();
  EXPECT_EQ(Client->RequestCount(), count);

  ASSERT_TRUE(Client->SetUser(kAdmin, kAdminPassword));
  const uint32_t second = Client->SessionID();
  // Destroying the client signs its session out.
  Client.reset();
  EXPECT_TRUE(SignedOut(second)) << Server.LogText();
}

TEST_F(ClientServerTest, ManySignedRequestsInARowAreAccepted) {
  SignInAdmin();
  // Forty consecutive signed requests show that every signature in the sequence is accepted.
  for (int i = 0; i < 40; ++i) ASSERT_NE(Client->ExecuteList("SELECT ID FROM MO"), nullptr) << i;
}

TEST_F(ClientServerTest, ListsWithAndWithoutSession) {
  ASSERT_TRUE(Client->ServerTimestampSynchronize());
  // Options may be read before any sign-in; the seeded version is there.
  auto options = Client->ExecuteList("SELECT ID,MO,Name,Value FROM Options WHERE Name='version'");
  ASSERT_NE(options, nullptr) << Client->LastErrorCode() << " " << Client->LastErrorMessage();
  ASSERT_EQ(options->RowCount(), 1);
  // The fresh server holds this seeded version, which can be read before any sign-in.
  EXPECT_EQ(options->GetString(1, "Value"), "1,7");
  EXPECT_EQ(options->FieldName(3), "Value");

  // Users are not readable without the administrative session.
  EXPECT_EQ(Client->ExecuteList("SELECT ID,LogonName FROM User"), nullptr);
  // An unauthorised list gives nullptr and a nonzero error code.
  EXPECT_NE(Client->LastErrorCode(), 0);

  SignInAdmin();
  auto users = Client->ExecuteList("SELECT ID,LogonName FROM User");
  ASSERT_NE(users, nullptr);
  EXPECT_GE(users->RowCount(), 1);

  auto empty = Client->ExecuteList("SELECT ID,Name FROM Zakupka WHERE ID<0");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->RowCount(), 0);
  // An empty result still reports its two columns.
  EXPECT_EQ(empty->FieldCount(), 2);

  EXPECT_EQ(Client->ExecuteList("SELECT NoSuchColumn FROM Zakupka"), nullptr);
  EXPECT_GE(Client->LastErrorCode(), 400);
}

TEST_F(ClientServerTest, AddRetrieveUpdateDeleteRecs) {
  SignInAdmin();
  TSQLRecs rec = SampleRecs();
  const TID id = Client->Add(rec);
  ASSERT_GT(id, 0) << Client->LastErrorCode() << " " << Client->LastErrorMessage();
  // Add writes the new ID back into the record it was given.
  EXPECT_EQ(rec.ID, id);
  EXPECT_NE(rec.Created, 0);
  // On insert both time stamps get the same value.
  EXPECT_EQ(rec.Modified, rec.Created);

  TSQLRecs read;
  ASSERT_TRUE(Client->Retrieve(id, read));
  EXPECT_EQ(read.ID, id);
  EXPECT_EQ(read.Series, rec.Series);
  EXPECT_DOUBLE_EQ(read.MnfPrice, 123.45);
  // The stored 0.1 + 0.2 reads back as equal to 0.3 within EXPECT_DOUBLE_EQ's tolerance.
  EXPECT_DOUBLE_EQ(read.PrcPrice, 0.3);
  EXPECT_EQ(read.RekvNum, rec.RekvNum);
  EXPECT_EQ(DateTimeToIso8601(read.RekvDate), "2024-05-17");
  EXPECT_EQ(read.Created, rec.Created);
  EXPECT_EQ(read.Modified, rec.Modified);
  EXPECT_EQ(read.Year, 2024);

  read.Series = "новая";
  // Modified is zeroed, so the following checks show that Update sets it again rather than keeping
  // the old value.
  read.Modified = 0;
  ASSERT_TRUE(Client->Update(read));
  EXPECT_GE(read.Modified, rec.Modified);
  TSQLRecs again;
  ASSERT_TRUE(Client->Retrieve(id, again));
  EXPECT_EQ(again.Series, "новая");
  EXPECT_EQ(again.Modified, read.Modified);
  EXPECT_EQ(again.Created, rec.Created);

  // CallBack returns the HTTP status of the call.
  EXPECT_EQ(Client->CallBack("DELETE", "blob", TSQLRecs::Descriptor(), id), 200);
  ASSERT_TRUE(Client->Retrieve(id, again));  // the blob delete leaves the row

  ASSERT_TRUE(Client->Delete(TSQLRecs::Descriptor(), id));
  EXPECT_FALSE(Client->Retrieve(id, again));
  // A failed Retrieve clears the record, so ID and Series are back to empty, and the error code is
  // 404.
  EXPECT_EQ(again.ID, 0);
  EXPECT_EQ(again.Series, "");
  EXPECT_EQ(Client->LastErrorCode(), 404);
}

TEST_F(ClientServerTest, WritesFailWithoutRightsOrRecord) {
  ASSERT_TRUE(Client->ServerTimestampSynchronize());
  TSQLRecs rec = SampleRecs();
  // Without a session Add returns 0 and leaves the record's ID at 0.
  EXPECT_EQ(Client->Add(rec), 0);  // no session
  EXPECT_EQ(rec.ID, 0);
  EXPECT_NE(Client->LastErrorCode(), 0);
  rec.ID = 1;
  EXPECT_FALSE(Client->Update(rec));
  EXPECT_FALSE(Client->Delete(TSQLRecs::Descriptor(), 1));
  EXPECT_FALSE(Client->Execute("DELETE FROM Options"));

  SignInAdmin();
  TSQLRecs unsaved;
  const auto count = Client->RequestCount();
  EXPECT_FALSE(Client->Update(unsaved));  // no ID: nothing is sent
  EXPECT_FALSE(Client->Delete(TSQLRecs::Descriptor(), 0));
  EXPECT_FALSE(Client->Retrieve(0, unsaved));
  // Update, Delete and Retrieve with ID 0 fail locally; the unchanged request count shows that
  // none of them sent anything.
  EXPECT_EQ(Client->RequestCount(), count);
  EXPECT_FALSE(Client->Retrieve(999999, unsaved));
  EXPECT_EQ(unsaved.ID, 0);
}

TEST_F(ClientServerTest, RetrieveByConditionInlinesQuotedValues) {
  SignInAdmin();
  TSQLOptions option;
  option.MO = 7;
  option.Name = "O'Hara \"x\" ?";
  // The value carries a quote and SQL text; it must be stored and read back literally.
  option.Value = "a';DROP TABLE Options;--";
  ASSERT_GT(Client->Add(option), 0);

  TSQLOptions found;
  // Each ? is replaced, in order, by its bound value inlined and quoted.
  ASSERT_TRUE(Client->Retrieve("Name = ? and MO = ?", {BoundText(option.Name), BoundInt(7)}, found));
  EXPECT_EQ(found.ID, option.ID);
  EXPECT_EQ(found.Value, option.Value);

  // Only the MO differs. The failed lookup clears the record, just as Retrieve by ID does.
  EXPECT_FALSE(Client->Retrieve("Name = ? and MO = ?", {BoundText(option.Name), BoundInt(8)}, found));
  EXPECT_EQ(found.ID, 0);
  EXPECT_EQ(found.Name, "");

  // The lookup of the login: quotes in the name, a Boolean-like integer, a date test.
  TSQLUser user;
  ASSERT_TRUE(Client->Retrieve("LogonName = ? and Date(DateE) is Null", {BoundText(kAdmin)}, user))
      << Client->LastErrorCode() << " " << Client->LastErrorMessage();
  EXPECT_EQ(user.LogonName, kAdmin);
  // The stored hash is not the PasswordHash of the plain password.
  EXPECT_NE(user.PasswordHashHexa, PasswordHash(kAdminPassword));
  // The embedded quote is kept literal by the quoting, so it matches no logon.
  EXPECT_FALSE(Client->Retrieve("LogonName = ?", {BoundText("АД'МИН")}, user));

  // An end clause gets no WHERE.
  TSQLOptions last;
  // A condition that starts with ORDER BY is appended without WHERE. Here it selects the newest
  // option, the one just added.
  ASSERT_TRUE(Client->Retrieve("ORDER BY ID DESC", {}, last));
  EXPECT_EQ(last.ID, option.ID);

  EXPECT_FALSE(Client->Retrieve("NoSuchColumn = ?", {BoundInt(1)}, found));
  EXPECT_EQ(found.ID, 0);
}

TEST_F(ClientServerTest, ExecuteAndExecuteFmt) {
  SignInAdmin();
  // % takes the table name from the second list; each ? takes the bound values in order.
  ASSERT_TRUE(Client->ExecuteFmt("UPDATE % SET Value=? WHERE Name=? AND MO=?", {"Options"},
                                 {BoundText("2'0"), BoundText("version"), BoundInt(0)}))
      << Client->LastErrorCode() << " " << Client->LastErrorMessage();
  TSQLOptions version;
  ASSERT_TRUE(Client->Retrieve("Name=?", {BoundText("version")}, version));
  EXPECT_EQ(version.Value, "2'0");

  ASSERT_TRUE(Client->Execute("INSERT INTO Zakupka (Name) VALUES ('x')"));
  // The fresh server's Zakupka table starts empty, so the one insert gives a count of 1.
  EXPECT_EQ(CountRows("Zakupka"), 1);
  EXPECT_FALSE(Client->Execute("UPDATE NoSuchTable SET A=1"));
  EXPECT_GE(Client->LastErrorCode(), 400);
}

TEST_F(ClientServerTest, BatchAddsUpdatesAndDeletes) {
  SignInAdmin();
  // The last argument is the number of rows per transaction. The five adds form three chunks, yet
  // the count check shows the whole batch goes in one request.
  TSQLRestBatch adds(*Client, TSQLZakupka::Descriptor(), 2);
  for (const char* name : {"Аукцион", "Конкурс", "Запрос котировок", "Единственный поставщик", "Иное"}) {
    TSQLZakupka z;
    z.Name = name;
    adds.Add(z);
  }
  std::vector<int64_t> ids;
  const auto count = Client->RequestCount();
  ASSERT_EQ(Client->BatchSend(adds, &ids), 200) << Client->LastErrorMessage();
  EXPECT_EQ(Client->RequestCount(), count + 1);
  ASSERT_EQ(ids.size(), 5u);
  for (auto id : ids) EXPECT_GT(id, 0);
  TSQLZakupka third;
  ASSERT_TRUE(Client->Retrieve(ids[2], third));
  EXPECT_EQ(third.Name, "Запрос котировок");

  TSQLRestBatch changes(*Client, TSQLZakupka::Descriptor(), 1000);
  third.Name = "Запрос предложений";
  changes.Update(third);
  changes.Delete(ids[4]);
  std::vector<int64_t> results;
  ASSERT_EQ(Client->BatchSend(changes, &results), 200);
  // For updates and deletes each result is a status, 200 here, while for adds the results are the
  // new IDs.
  EXPECT_EQ(results, (std::vector<int64_t>{200, 200}));
  ASSERT_TRUE(Client->Retrieve(ids[2], third));
  EXPECT_EQ(third.Name, "Запрос предложений");
  // Five added, one deleted: four rows remain.
  EXPECT_EQ(CountRows("Zakupka"), 4);

  // Batches of Recs stamp both times.
  TSQLRestBatch recs(*Client, TSQLRecs::Descriptor(), 100);
  TSQLRecs rec = SampleRecs();
  recs.Add(rec);
  ASSERT_EQ(Client->BatchSend(recs, &results), 200);
  ASSERT_EQ(results.size(), 1u);
  TSQLRecs stored;
  ASSERT_TRUE(Client->Retrieve(results[0], stored));
  EXPECT_NE(stored.Created, 0);
  // The batch stamps Created and Modified on the local record as well, so the stored values equal
  // the local ones.
  EXPECT_EQ(stored.Created, rec.Created);
  EXPECT_EQ(stored.Modified, rec.Modified);
  EXPECT_EQ(stored.Series, rec.Series);
}

TEST_F(ClientServerTest, FailingBatchRowKeepsEarlierChunks) {
  SignInAdmin();
  ASSERT_TRUE(AddOrganisationUser("КЛИНИКА", "PAROL", 1));
  ASSERT_TRUE(Client->SetUser("КЛИНИКА", "PAROL")) << Client->LastErrorMessage();

  // Two rows per transaction; the fourth row names another organisation,
  // which this user may not write.
  TSQLRestBatch batch(*Client, TSQLRecs::Descriptor(), 2);
  // The chunks are {1,1}, {1,2} and {1}. The second chunk fails at its MO 2 row and is rolled
  // back; the first chunk's two rows are committed. The results stay empty even so.
  for (int32_t mo : {1, 1, 1, 2, 1}) {
    TSQLRecs rec = SampleRecs();
    rec.MO = mo;
    batch.Add(rec);
  }
  std::vector<int64_t> results;
  EXPECT_NE(Client->BatchSend(batch, &results), 200);
  EXPECT_TRUE(results.empty());
  EXPECT_GE(Client->LastErrorCode(), 400);
  EXPECT_FALSE(Client->LastErrorMessage().empty());
  EXPECT_EQ(CountRows("Recs"), 2);  // the first chunk stays, the failing one is gone
}

TEST_F(ClientServerTest, MalformedBatchWritesNothing) {
  SignInAdmin();
  // One row per chunk. The misfit comes second, after the good row.
  TSQLRestBatch batch(*Client, TSQLZakupka::Descriptor(), 1);
  TSQLZakupka good;
  good.Name = "one";
  batch.Add(good);
  MisfitZakupka bad;
  ASSERT_EQ(batch.Add(bad), 1);
  std::vector<int64_t> results;
  EXPECT_EQ(Client->BatchSend(batch, &results), 400);
  EXPECT_TRUE(results.empty());
  // Unlike a failing row, a malformed batch is refused with 400 before any chunk is written, even
  // the first good one.
  EXPECT_EQ(CountRows("Zakupka"), 0);
}

TEST_F(ClientServerTest, BatchNeedsTheAdministrator) {
  ASSERT_TRUE(Client->ServerTimestampSynchronize());
  TSQLRestBatch batch(*Client, TSQLZakupka::Descriptor(), 10);
  TSQLZakupka z;
  z.Name = "x";
  batch.Add(z);
  std::vector<int64_t> results;
  // Without a session the batch is refused and no IDs come back.
  EXPECT_NE(Client->BatchSend(batch, &results), 200);
  EXPECT_TRUE(results.empty());
}

TEST_F(ClientServerTest, HeartbeatPingsWhileSessionIsOpen) {
  ASSERT_TRUE(Client->ServerTimestampSynchronize());
  // The shortened interval is set before sign-in, so the heartbeat of the session opened next uses
  // it.
  Client->SetHeartbeatSecondsForTest(1);
  ASSERT_TRUE(Client->SetUser(kAdmin, kAdminPassword));
  EXPECT_EQ(Client->HeartbeatSeconds(), 1);
  // The pings are signed with the session, so the server accepts them.
  ASSERT_TRUE(WaitFor([&] { return CountOf(Server.LogText(), "CacheFlush/_ping_?session_signature=*** 200") >= 2; }))
      << Server.LogText();
  // Requests of the caller keep working in between.
  ASSERT_NE(Client->ExecuteList("SELECT ID FROM User"), nullptr);

  const auto started = std::chrono::steady_clock::now();
  Client->SessionClose();
  // Closing the session returns in well under the 1 s interval, so the close does not wait for the
  // heartbeat's pause to end.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(900));
  const auto pings = CountOf(Server.LogText(), "CacheFlush/_ping_");
  const auto count = Client->RequestCount();
  // 2.5 s spans two intervals. The unchanged ping and request counts show that the heartbeat
  // stopped with the session.
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  EXPECT_EQ(CountOf(Server.LogText(), "CacheFlush/_ping_"), pings);
  EXPECT_EQ(Client->RequestCount(), count);
}

TEST(ClientSessionTimeout, HeartbeatKeepsAnIdleSessionAliveAndAnExpiredOneSignsInAgain) {
  // Sessions expire after 2 s idle. One client pings every second, the other effectively never.
  TestServer server({"--session-timeout-seconds", "2"});
  auto model = CreateDataModel();
  TSQLHttpClient beating(server.Host(), server.PortText(), *model);
  TSQLHttpClient idle(server.Host(), server.PortText(), *model);
  beating.SetHeartbeatSecondsForTest(1);
  idle.SetHeartbeatSecondsForTest(3600);
  ASSERT_TRUE(beating.SetUser(kAdmin, kAdminPassword));
  ASSERT_TRUE(idle.SetUser(kAdmin, kAdminPassword));
  const uint32_t beatingSession = beating.SessionID();
  const uint32_t idleSession = idle.SessionID();
  // 3.5 s is longer than the timeout, so only the pinged session is still known to the server.
  std::this_thread::sleep_for(std::chrono::milliseconds(3500));

  EXPECT_NE(beating.ExecuteList("SELECT ID FROM User"), nullptr) << beating.LastErrorMessage();
  EXPECT_EQ(beating.SessionID(), beatingSession);

  // The idle session expired: the server refuses it, the client signs in
  // anew and the query is answered all the same.
  const size_t refusedBefore = CountOf(server.LogText(), "GET /root?session_signature=*** 403");
  EXPECT_NE(idle.ExecuteList("SELECT ID FROM User"), nullptr) << idle.LastErrorMessage();
  EXPECT_EQ(idle.LastErrorCode(), 0);
  // Exactly one refused request precedes the automatic new sign-in that answers the query.
  EXPECT_EQ(CountOf(server.LogText(), "GET /root?session_signature=*** 403"), refusedBefore + 1);
  EXPECT_NE(idle.SessionID(), idleSession);
  EXPECT_NE(idle.SessionID(), 0u);
}

TEST(ClientSessionTimeout, ExpiredSessionOfAnAccountThatIsGoneStaysClosed) {
  // A one-second session timeout.
  TestServer server({"--session-timeout-seconds", "1"});
  auto model = CreateDataModel();
  TSQLHttpClient admin(server.Host(), server.PortText(), *model);
  ASSERT_TRUE(admin.SetUser(kAdmin, kAdminPassword));
  TSQLUser account;
  account.LogonName = "ВРЕМЕННЫЙ";
  account.SetPasswordPlain("PAROL");
  account.GroupRights = 3;
  account.MO = 1;
  account.Role = urMO;
  ASSERT_GT(admin.Add(account), 0);
  TSQLHttpClient user(server.Host(), server.PortText(), *model);
  user.SetHeartbeatSecondsForTest(3600);
  ASSERT_TRUE(user.SetUser("ВРЕМЕННЫЙ", "PAROL"));
  admin.SetHeartbeatSecondsForTest(1);
  ASSERT_TRUE(admin.SetUser(kAdmin, kAdminPassword));
  // Deleting the account means that signing in again after expiry must fail.
  ASSERT_TRUE(admin.Delete(TSQLUser::Descriptor(), account.ID));
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));

  // The expired session is refused and the new sign-in fails, so the query gives nullptr with 403
  // and the client keeps no session.
  EXPECT_EQ(user.ExecuteList("SELECT ID FROM Recs"), nullptr);
  EXPECT_EQ(user.LastErrorCode(), 403);
  EXPECT_FALSE(user.SessionOpened());
}

TEST_F(ClientServerTest, SignOutDoesNotWaitForTheHeartbeatInterval) {
  SignInAdmin();  // interval 300 s
  const auto started = std::chrono::steady_clock::now();
  Client.reset();
  // Destroying the client does not wait out the 300 s heartbeat pause before signing out.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(900));
}

TEST_F(ClientServerTest, StoppedServerGivesTransportFailure) {
  SignInAdmin();
  Server.Stop();
  EXPECT_EQ(Client->ExecuteList("SELECT ID FROM MO"), nullptr);
  // With no server answering, the client reports 501.
  EXPECT_EQ(Client->LastErrorCode(), 501);
  TSQLRecs rec;
  EXPECT_FALSE(Client->Retrieve(1, rec));
  EXPECT_FALSE(Client->ServerTimestampSynchronize());
  // CallBack returns 0 when no HTTP answer arrives.
  EXPECT_EQ(Client->CallBack("DELETE", "blob", TSQLRecs::Descriptor(), 1), 0);
}

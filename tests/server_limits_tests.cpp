// What one caller's request may cost the others: the memory of a list answer
// and of the values a query makes, and the time a batch holds the writer.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <future>
#include <string>

#include <nlohmann/json.hpp>

#include "RawRestClient.h"
#include "TestServer.h"

namespace {

const std::string kAdmin = "АДМИН";
const std::string kAdminPassword = "BRAXTUL";

enum Actor { Anonymous, Organisation, Admin };

// prefix + i, built so that GCC 12 sees no overlapping copy in it.
std::string Numbered(const char* prefix, int i) {
  std::string text = prefix;
  text += std::to_string(i);
  return text;
}

// The peak resident memory of a process so far, in MiB (VmHWM).
long PeakMiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6)) / 1024;
  return -1;
}

class ServerLimits : public ::testing::Test {
 protected:
  void SetUp() override {
    Server = std::make_unique<TestServer>();
    for (auto& c : Clients) c = std::make_unique<RawRestClient>(Server->BaseUrl());
    ASSERT_EQ(Clients[Admin]->Login(kAdmin, kAdminPassword), 200);
    const nlohmann::json user = {{"LogonName", "ORG5"}, {"DisplayName", "ORG5"},
                                 {"PasswordHashHexa", RawRestClient::PasswordHash("PASS5")},
                                 {"GroupRights", 3},     {"MO", 5},
                                 {"Role", 1},            {"MOReadOnly", 0},
                                 {"DateB", ""},          {"DateE", ""}};
    ASSERT_EQ(Clients[Admin]->Signed("POST", "root/User", user.dump()).Status, 201);
    ASSERT_EQ(Clients[Organisation]->Login("ORG5", "PASS5"), 200);
  }
  RawAnswer Send(Actor actor, const std::string& method, const std::string& url, const std::string& body = {}) {
    RawRestClient& c = *Clients[actor];
    return actor == Anonymous ? c.Request(method, url, body) : c.Signed(method, url, body);
  }
  void ExpectServing() {
    RawRestClient other(Server->BaseUrl());
    EXPECT_EQ(other.Request("GET", "root/Timestamp").Status, 200);
    EXPECT_EQ(other.Request("GET", "root", "SELECT Value FROM Options WHERE Name='version'").Status, 200);
  }
  int64_t Count(const std::string& table) {
    const RawAnswer a = Send(Admin, "GET", "root", "SELECT count(*) FROM " + table);
    return nlohmann::json::parse(a.Body)["values"][1].get<int64_t>();
  }

  std::unique_ptr<TestServer> Server;
  std::unique_ptr<RawRestClient> Clients[3];
};

// Values a query makes out of nothing, few rows but big ones, wide rows,
// many values in one expression: each is refused, or made NULL, before it
// takes much memory, and the server serves on.
TEST_F(ServerLimits, BigValuesAndAnswersAreRefusedWhileTheyAreMade) {
  const std::string big = "printf('%.*c',67108863,'x')";
  const std::string over = "printf('%.*c',3000000,'x')";
  const std::string mib = "printf('%.*c',1048576,'x')";
  std::string wide = "SELECT " + mib;
  for (int i = 0; i < 60; ++i) wide += "," + mib;
  std::string sum = "SELECT length(" + mib + ")";
  for (int i = 0; i < 400; ++i) sum += "+length(" + mib + ")";
  struct Case {
    const char* Name;
    Actor Who;
    std::string Sql;
  } cases[] = {
      {"a value of 64 MiB in three rows", Anonymous, "SELECT " + big + " AS a FROM Options LIMIT 3"},
      {"four values of 64 MiB in one row", Anonymous,
       "SELECT " + big + "," + over + "," + over + "," + over + " FROM Options LIMIT 1"},
      {"a value of 64 MiB for an organisation", Organisation, "SELECT " + big + " FROM Reason, Options"},
      {"sixty values of 1 MiB in one row", Anonymous, wide + " FROM Options LIMIT 1"},
      {"four hundred values of 1 MiB in one sum", Organisation, sum + " FROM Options LIMIT 1"},
      {"an answer of 9 MiB without a session", Anonymous, "SELECT " + mib + " FROM Options"},
  };
  // Options rows of an organisation, short ones, that every caller may read.
  for (int i = 0; i < 8; ++i)
    ASSERT_EQ(Send(Organisation, "POST", "root/Options", nlohmann::json{{"MO", 5}, {"Name", Numbered("o", i)}}.dump())
                  .Status,
              201);
  const long before = PeakMiB(Server->Pid());
  ASSERT_GT(before, 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const RawAnswer a = Send(c.Who, "GET", "root", c.Sql);
    EXPECT_TRUE(a.Status == 400 || a.Status == 200) << a.Status;
    EXPECT_LT(a.Body.size(), 2000u) << a.Body.substr(0, 200);
    ExpectServing();
  }
  // Each case alone used to take from 200 MiB to 2 GiB. (AddressSanitizer
  // keeps freed memory aside for a while, so its figures say nothing here.)
  const long after = PeakMiB(Server->Pid());
  std::printf("peak resident memory of the server: %ld MiB before the queries, %ld MiB after\n", before, after);
#ifndef __SANITIZE_ADDRESS__
  EXPECT_LT(after - before, 100) << "peak resident memory went from " << before << " to " << after << " MiB";
#endif

  // What the data needs still works: a value of 1 MiB is stored and read
  // back, also without a session where the table is open.
  const std::string value(1024 * 1024 - 64, 'v');
  ASSERT_EQ(Send(Organisation, "POST", "root/Options", nlohmann::json{{"MO", 5}, {"Name", "n"}, {"Value", value}}.dump())
                .Status,
            201);
  const RawAnswer read = Send(Anonymous, "GET", "root", "SELECT Value FROM Options WHERE Name='n'");
  ASSERT_EQ(read.Status, 200) << read.Body.substr(0, 200);
  EXPECT_EQ(nlohmann::json::parse(read.Body)["values"][1], value);
  EXPECT_EQ(Send(Admin, "GET", "root", "SELECT " + mib + " AS a").Status, 200);
}

// An organisation's batch is bounded in rows; refused, it writes nothing.
TEST_F(ServerLimits, AnOrganisationsBatchIsBoundedInRows) {
  auto batch = [](int rows) {
    nlohmann::json commands = nlohmann::json::array({"automaticTransactionPerRow", 0});
    for (int i = 0; i < rows; ++i) {
      commands.push_back("POST");
      commands.push_back({{"MO", 5}, {"Series", Numbered("S", i)}});
    }
    return nlohmann::json{{"Recs", commands}}.dump();
  };
  const RawAnswer refused = Send(Organisation, "PUT", "root/Recs/Batch", batch(5001));
  EXPECT_EQ(refused.Status, 413) << refused.Body.substr(0, 200);
  // The organisation is told the status; the log says why.
  EXPECT_NE(Server->LogText().find("5000"), std::string::npos);
  EXPECT_EQ(Count("Recs"), 0);
  EXPECT_EQ(Send(Organisation, "PUT", "root/Recs/Batch", batch(5000)).Status, 200);
  EXPECT_EQ(Count("Recs"), 5000);
  // The administrative account's batches (the register refresh) have no such bound.
  EXPECT_EQ(Send(Admin, "PUT", "root/Recs/Batch", batch(6000)).Status, 200);
  EXPECT_EQ(Count("Recs"), 11000);
}

// A long batch in transactions lets other writers in between them: an
// insert sent while it runs is answered long before the batch is.
TEST_F(ServerLimits, OtherWritersGetInBetweenTheTransactionsOfALongBatch) {
  nlohmann::json commands = nlohmann::json::array({"automaticTransactionPerRow", 20});
  for (int i = 0; i < 4000; ++i) {
    commands.push_back("SIMPLE");
    commands.push_back({Numbered("R", i)});
  }
  const std::string body = nlohmann::json{{"Reason", commands}}.dump();
  using Clock = std::chrono::steady_clock;
  auto batch = std::async(std::launch::async, [&] {
    RawRestClient admin(Server->BaseUrl());
    admin.Login(kAdmin, kAdminPassword);
    const long status = admin.Signed("PUT", "root/Reason/Batch", body).Status;
    return std::make_pair(status, Clock::now());
  });
  // Once its first transactions are committed, another organisation writes.
  while (Count("Reason") == 0) ASSERT_NE(batch.wait_for(std::chrono::milliseconds(1)), std::future_status::ready);
  const auto started = Clock::now();
  ASSERT_EQ(Send(Organisation, "POST", "root/Recs", R"({"MO":5})").Status, 201);
  const auto inserted = Clock::now();
  const auto [status, finished] = batch.get();
  EXPECT_EQ(status, 200);
  // Answers of the two may cross on the wire; what counts is that the
  // insert did not wait for most of the batch.
  EXPECT_GT(finished - inserted, (finished - started) / 2) << "the insert waited for the whole batch";
  EXPECT_EQ(Count("Reason"), 4000);
}

}  // namespace

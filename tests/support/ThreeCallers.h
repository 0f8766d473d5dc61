#pragma once
// A server shared by the tests of a suite, and its three kinds of caller: one
// without a session, an organisation user (ORG5 of organisation 5) and the
// administrative account.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>

#include "RawRestClient.h"
#include "TestServer.h"

inline const std::string kAdmin = "АДМИН";
inline const std::string kAdminPassword = "BRAXTUL";

enum Actor { Anonymous, Organisation, Admin };

// One query or statement of a caller, and the status it is answered with.
struct SqlCase {
  const char* Name;
  Actor Who;
  std::string Method, Sql;
  long Status;
};

class ThreeCallers : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Server = new TestServer();
    for (auto& c : Clients) c = std::make_unique<RawRestClient>(Server->BaseUrl());
    ASSERT_EQ(Clients[Admin]->Login(kAdmin, kAdminPassword), 200);
    AddUser("ORG5", "PASS5", 5);
    ASSERT_EQ(Clients[Organisation]->Login("ORG5", "PASS5"), 200);
  }
  static void TearDownTestSuite() {
    for (auto& c : Clients) c.reset();
    delete Server;
    Server = nullptr;
  }
  // An organisation user of organisation mo.
  static void AddUser(const std::string& name, const std::string& password, int mo) {
    const nlohmann::json user = {{"LogonName", name},       {"DisplayName", name},
                                 {"PasswordHashHexa", RawRestClient::PasswordHash(password)},
                                 {"GroupRights", 3},        {"MO", mo},
                                 {"Role", 1},               {"MOReadOnly", 0},
                                 {"DateB", ""},             {"DateE", ""}};
    ASSERT_EQ(Clients[Admin]->Signed("POST", "root/User", user.dump()).Status, 201);
  }
  static RawAnswer Send(Actor actor, const std::string& method, const std::string& url, const std::string& body = {}) {
    RawRestClient& c = *Clients[actor];
    return actor == Anonymous ? c.Request(method, url, body) : c.Signed(method, url, body);
  }
  static std::string AdminList(const std::string& sql) { return Send(Admin, "GET", "root", sql).Body; }

  inline static TestServer* Server = nullptr;
  inline static std::unique_ptr<RawRestClient> Clients[3];
};

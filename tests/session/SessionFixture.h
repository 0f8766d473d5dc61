#pragma once
// A running register server, a temporary current directory whose config.xml
// points at it, and an administrative client of the test's own for seeding
// and inspecting rows. The session globals are freed after each test; the
// working folders that connecting creates beside the test program are locked
// against the other test processes and removed again when the test created
// them.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "Connection.h"
#include "ScopedTempDir.h"
#include "Session.h"
#include "TestServer.h"
#include "WorkingFoldersLock.h"

class SessionFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    Folders_ = std::make_unique<WorkingFoldersLock>(std::initializer_list<const char*>{"data", "export"});
    WriteConfig(Server.Host(), Server.PortText(), 0);
    AdminModel_ = CreateDataModel();
    Admin = std::make_unique<TSQLHttpClient>(Server.Host(), Server.PortText(), *AdminModel_);
    ASSERT_TRUE(Admin->SetUser(AdminLogonName, AdminPassword)) << Server.LogText();
  }

  void TearDown() override {
    FreeSession();
    FinalizePaths();
    CurrentMO = 0;
    Admin.reset();
    Folders_.reset();
  }

  void WriteConfig(const std::string& host, const std::string& port, int32_t mo) {
    Cwd.Write("config.xml", "<config><connection><ip>" + host + "</ip><port>" + port + "</port><mo_id>" +
                                std::to_string(mo) + "</mo_id></connection></config>");
  }

  TID AddMO(const std::string& name) {
    TSQLMO mo;
    mo.Name = name;
    mo.Login = name;
    const TID id = Admin->Add(mo);
    EXPECT_NE(id, 0) << Admin->LastErrorMessage();
    return id;
  }

  TID AddUser(const std::string& login, const std::string& password, TUserRole role, TID mo, TDateTime dateE = 0) {
    TSQLUser user;
    user.LogonName = login;
    user.DisplayName = login;
    user.SetPasswordPlain(password);
    user.GroupRights = 3;  // the User group of a fresh server
    user.MO = mo;
    user.Role = role;
    user.DateB = 42000;
    user.DateE = dateE;
    const TID id = Admin->Add(user);
    EXPECT_NE(id, 0) << Admin->LastErrorMessage();
    return id;
  }

  using OptionRow = std::tuple<std::string, std::string, std::string>;  // MO, Name, Value
  std::vector<OptionRow> OptionRows() {
    std::vector<OptionRow> rows;
    auto table = Admin->ExecuteList("SELECT MO,Name,Value FROM Options ORDER BY ID");
    EXPECT_NE(table, nullptr) << Admin->LastErrorMessage();
    if (!table) return rows;
    for (int r = 1; r <= table->RowCount(); ++r)
      rows.emplace_back(table->GetString(r, "MO"), table->GetString(r, "Name"), table->GetString(r, "Value"));
    return rows;
  }

  // The request lines the server logged since `from` (an offset into its log).
  std::string LogSince(size_t from) { return Server.LogText().substr(from); }

  TestServer Server;
  ScopedTempDir Cwd{true};
  std::unique_ptr<TSQLHttpClient> Admin;

 private:
  std::unique_ptr<WorkingFoldersLock> Folders_;
  std::unique_ptr<TSQLModel> AdminModel_;
};

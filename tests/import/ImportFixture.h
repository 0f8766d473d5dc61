#pragma once
// A running register server, RestClient signed in under the administrative
// account, and the data folder beside this test program (where the import
// reads its files) emptied of reference files. The data folder is shared by
// every test of this program, so each test holds a lock on it; the program
// has its own output folder so that no other test program uses it.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Connection.h"
#include "MaintenanceReport.h"
#include "Session.h"
#include "TestServer.h"
#include "WorkingFolders.h"

class ImportFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    InitializePaths({pdData});
    LockFd_ = open((AppPath + ".data-folder.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(LockFd_, 0);
    ASSERT_EQ(flock(LockFd_, LOCK_EX), 0);
    for (const auto& entry : std::filesystem::directory_iterator(DataPath))
      if (entry.path().extension() == ".csv") std::filesystem::remove(entry.path());

    ServerAddress = Server.Host();
    ServerPort = Server.PortText();
    DataModel = CreateDataModel();
    RestClient = std::make_unique<TSQLHttpClient>(ServerAddress, ServerPort, *DataModel);
    ASSERT_TRUE(RestClient->ServerTimestampSynchronize()) << Server.LogText();
    ASSERT_TRUE(RestClient->SetUser(AdminLogonName, AdminPassword)) << Server.LogText();
    ResetMaintenanceReport("test");
  }

  void TearDown() override {
    FreeSession();
    if (LockFd_ >= 0) close(LockFd_);  // also releases the lock
  }

  // Writes a reference file of the data folder, bytes as given.
  static void WriteDataFile(const std::string& name, const std::string& bytes) {
    std::ofstream out(DataPath + name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

  // A UTF-8 fixture, with the signature that makes the import read it as UTF-8.
  static void WriteUtf8DataFile(const std::string& name, const std::string& text) {
    WriteDataFile(name, "\xEF\xBB\xBF" + text);
  }

  // The rows of a query as cell texts (NULL as ""), the administrative session's view.
  static std::vector<std::vector<std::string>> Rows(const std::string& sql) {
    std::vector<std::vector<std::string>> rows;
    auto table = RestClient->ExecuteList(sql);
    EXPECT_NE(table, nullptr) << sql << ": " << RestClient->LastErrorMessage();
    if (!table) return rows;
    for (int r = 1; r <= table->RowCount(); ++r) {
      std::vector<std::string> row;
      for (int f = 0; f < table->FieldCount(); ++f) row.push_back(table->GetString(r, f));
      rows.push_back(std::move(row));
    }
    return rows;
  }

  static std::vector<std::string> Column(const std::string& sql) {
    std::vector<std::string> values;
    for (auto& row : Rows(sql)) values.push_back(row.empty() ? std::string() : row[0]);
    return values;
  }

  static const TImportFileReport& FileReport(size_t index) { return MaintenanceReport().Files.at(index); }

  TestServer Server;

 private:
  int LockFd_ = -1;
};

#pragma once
// A register server with fixture records over two months and several
// organisations, the session globals signed in as a user of the first
// organisation, the templates in the data folder and a fresh export folder
// for every test. The server and its records are shared by a test suite; the
// exports only read them.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include "DateTime.h"
#include "Formatting.h"
#include "Exports.h"
#include "ReadBack.h"
#include "ScopedTempDir.h"
#include "Session.h"
#include "TestServer.h"
#include "WorkingFolders.h"

class ExportFixture : public ::testing::Test {
 public:
  struct Rec {
    std::string MO;  // the organisation's short name
    int32_t Drug;
    std::string Series;
    double MnfPrice, PrcPrice, Packages;
    int32_t Vendor, Zakupka;
    std::string RekvType, RekvNum;
    int RekvYear, RekvMonth, RekvDay;  // 0: no contract date
    int32_t Year, Month;
    DateTimeParts Created;
  };

  // The records in the order the server stores (and lists) them.
  static const std::vector<Rec>& Records() {
    static const std::vector<Rec> records = {
        // March 2024, the first organisation
        {"ГБ №1", 101, "S1", 40, 50, 12, 501, 1, "Договор", "15", 2024, 3, 5, 2024, 3, {2024, 3, 1}},
        {"ГБ №1", 102, "S2", 40, 50, 3, 502, 2, "Контракт", "7", 0, 0, 0, 2024, 3, {2024, 3, 10, 23, 59, 59}},
        {"ГБ №1", 103, "S\"3", 100, 100, 3, 501, 1, "Договор", "16", 2024, 3, 6, 2024, 3, {2024, 3, 10}},
        {"ГБ №1", 101, "S4", 0, 10, 1, 501, 1, "Договор", "17", 2024, 3, 7, 2024, 3, {2024, 3, 20}},
        {"ГБ №1", 101, "S5", 80, 100, 1, 501, 1, "Договор", "18", 2024, 3, 8, 2024, 3, {2024, 4, 1}},
        // March 2024, the others
        {"ЦРБ", 101, "S6", 40, 47.6, 5, 502, 1, "Договор", "1", 2024, 3, 1, 2024, 3, {2024, 3, 2}},
        {"ЦРБ", 102, "S7", 100, 135, 2, 502, 2, "Договор", "2", 2024, 3, 1, 2024, 3, {2024, 3, 2}},
        {"Поликлиника", 103, "S8", 10, 11, 1, 501, 1, "Договор", "3", 2024, 3, 1, 2024, 3, {2024, 3, 2}},
        // January 2024, the month compared with
        {"ГБ №1", 101, "J1", 45, 50, 2, 501, 1, "Договор", "20", 2024, 1, 9, 2024, 1, {2024, 1, 9}},
        {"ГБ №1", 101, "J2", 44, 60, 4, 501, 1, "Договор", "21", 2024, 1, 9, 2024, 1, {2024, 1, 9}},
        {"ГБ №1", 103, "J3", 100, 0, 1, 501, 1, "Договор", "22", 2024, 1, 9, 2024, 1, {2024, 1, 9}},
        // January 2025 and November 2024
        {"ЦРБ", 101, "Y1", 50, 55, 1, 502, 1, "Договор", "30", 2025, 1, 9, 2025, 1, {2025, 1, 9}},
        {"ГБ №1", 103, "N1", 10, 11, 1, 501, 1, "Договор", "31", 2024, 11, 9, 2024, 11, {2024, 11, 9}},
        // May 2024: one record, over its limit
        {"ГБ №1", 101, "M1", 40, 50, 1, 501, 1, "Договор", "32", 2024, 5, 9, 2024, 5, {2024, 5, 9}},
    };
    return records;
  }

  static void SetUpTestSuite();
  static void TearDownTestSuite();

  // A server of its own with the records above and the user "nurse"
  // (password "secret") of the first organisation, whose ID goes to firstMO.
  static std::unique_ptr<TestServer> StartSeededServer(TID& firstMO);

 protected:
  void SetUp() override;
  void TearDown() override;

  // The only file of the export folder; "" when there is none.
  std::string OnlyExportFile() const;
  int ExportFileCount() const;
  std::string Today() const { return FormatNow(false); }

  static TestServer* Server_;
  static TID FirstMO_;
  std::unique_ptr<ScopedTempDir> Export_;
  std::vector<std::string> Messages_;
};

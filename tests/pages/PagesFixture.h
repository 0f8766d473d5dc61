#pragma once
// The main window as the program builds it, with the sort popup, and the
// register rows the pages show: drugs, suppliers, purchase methods and
// records of one reporting period.

#include <QDate>
#include <memory>
#include <ostream>
#include <string>

#include "MainWindowFixture.h"
#include "SortOrder.h"
#include "sortmenu/TfrmMenuSort.h"

// Readable failure messages for the texts the tests compare; a no-break
// space shows as "<nbsp>".
inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << QString(text).replace(QChar(0x00A0), QStringLiteral("<nbsp>")).toStdString() << '"';
}

inline TDateTime DateOf(int year, int month, int day) {
  return static_cast<TDateTime>(QDate(1899, 12, 30).daysTo(QDate(year, month, day)));
}

class PagesFixture : public MainWindowFixture {
 protected:
  static constexpr int kMonth = 3;
  static constexpr int kYear = 2024;

  void SetUp() override {
    MainWindowFixture::SetUp();
    // Each run of the program starts without a clause; so does each test.
    OrderByClause.clear();
    StorePeriod(kMonth, kYear);
  }

  void TearDown() override {
    Sort.reset();
    MainWindowFixture::TearDown();
  }

  void CreateWindows() {
    CreateMainWindow();
    Sort = std::make_unique<TfrmMenuSort>();
  }

  void AddDrug(TSQLRZLS drug) {
    drug.Actual = true;
    ASSERT_NE(Admin->Add(drug), 0) << Admin->LastErrorMessage();
  }

  void AddVendor(int32_t vendorID, const std::string& name, const std::string& address) {
    TSQLRZVendor vendor;
    vendor.VendorID = vendorID;
    vendor.VendorNm = name;
    vendor.VendorAddress = address;
    vendor.Actual = true;
    ASSERT_NE(Admin->Add(vendor), 0) << Admin->LastErrorMessage();
  }

  void AddPurchaseMethod(const std::string& name) {
    TSQLZakupka method;
    method.Name = name;
    ASSERT_NE(Admin->Add(method), 0) << Admin->LastErrorMessage();
  }

  // A record of the organisation in the fixture's period.
  TID AddRecs(TSQLRecs record) {
    record.MO = static_cast<int32_t>(MOID);
    record.Month = kMonth;
    record.Year = kYear;
    const TID id = Admin->Add(record);
    EXPECT_NE(id, 0) << Admin->LastErrorMessage();
    return id;
  }

  std::unique_ptr<TfrmMenuSort> Sort;
};

#pragma once
// The main window with the entry register: the drugs and suppliers of
// TEntryRegister, two purchase methods and two price-change reasons, the
// organisation's reporting period set to the current month, and the window
// shown. Helpers type into the boxes as a user would.

#include <QDate>
#include <QLabel>
#include <QTabWidget>
#include <QTest>

#include "EntryRegister.h"
#include "MainModes.h"
#include "MainWindowFixture.h"
#include "Options.h"
#include "RecordEntry.h"
#include "RecordList.h"
#include "Session.h"
#include "TDataPage.h"
#include "TDrugPage.h"
#include "TRzComboBox.h"
#include "TRzDateTimeEdit.h"
#include "TRzEdit.h"
#include "TRzPanel.h"
#include "TListPage.h"
#include "TSettingPage.h"

inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

class EntryFixture : public MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    if (HasFatalFailure()) return;
    TEntryRegister::Write(*Admin);
    for (const char* name : {"АУКЦИОН", "ЕДИНСТВЕННЫЙ ПОСТАВЩИК"}) {
      TSQLZakupka method;
      method.Name = name;
      ASSERT_NE(Admin->Add(method), 0);
    }
    for (const char* name : {"ИНФЛЯЦИЯ", "КУРС ВАЛЮТ"}) {
      TSQLReason reason;
      reason.Name = name;
      ASSERT_NE(Admin->Add(reason), 0);
    }
    Today = QDate::currentDate();
    StorePeriod(Today.month(), Today.year());
  }

  // Builds and shows the window; the message window's showings are
  // answered as `answer` says (Esc by default, which cancels).
  void Open() {
    CreateMainWindow();
    ShowMainWindow();
  }

  TDrugPage& DrugPage() const { return *Main->tsDataLS; }
  TDataPage& DataPage() const { return *Main->tsDataInfo; }

  // Types into the box key by key after giving it the focus.
  void Type(QWidget* box, const QString& text) {
    box->setFocus(Qt::OtherFocusReason);
    TypeText(box, text);
  }
  // Empties the box with one Backspace over all of its text.
  void Erase(TRzEdit* box) {
    box->setFocus(Qt::OtherFocusReason);
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Backspace);
  }
  // Replaces the box's text by typing over all of it.
  void Retype(TRzEdit* box, const QString& text) {
    box->setFocus(Qt::OtherFocusReason);
    box->selectAll();
    TypeText(box, text);
  }

  // A complete, valid form of the add page: drug, supplier and details.
  void FillValidForm() {
    ClientControl(0);
    Type(DrugPage().edtDrug, QStringLiteral("АСПИРИН"));
    Type(DrugPage().edtVendor, QStringLiteral("ПЛЮС"));
    Type(DataPage().edtSeries, QStringLiteral("AB12"));
    Type(DataPage().edtTotDrugQn, QStringLiteral("10"));
    Type(DataPage().edtMnfPrice, QStringLiteral("100,5"));
    Type(DataPage().edtPrcPrice, QStringLiteral("110"));
    DataPage().cbbZakupka->setCurrentIndex(1);
    DataPage().cbbRekvType->setCurrentIndex(1);
    Type(DataPage().edtRekvNum, QStringLiteral("7/1"));
    DataPage().dedtRekvDate->setDate(Today.addDays(-3));
  }

  // A record of the organisation in the reporting period, written by the
  // administrator; returns its ID.
  TID AddStoredRecord(int32_t drugID, int32_t vendorID, int32_t zakupka = 2, const std::string& rekvType = "КОНТРАКТ",
                      int32_t reason = 0) {
    TSQLRecs rec;
    rec.MO = static_cast<int32_t>(MOID);
    rec.DrugID = drugID;
    rec.Series = "S-1";
    rec.TotDrugQn = 12;
    rec.MnfPrice = 40.5;
    rec.PrcPrice = 44.25;
    rec.VendorID = vendorID;
    rec.ZakupkaID = zakupka;
    rec.RekvType = rekvType;
    rec.RekvNum = "15";
    rec.RekvDate = 43831;  // 1 January 2020
    rec.Reason = reason;
    rec.Month = Today.month();
    rec.Year = Today.year();
    const TID id = Admin->Add(rec);
    EXPECT_NE(id, 0) << Admin->LastErrorMessage();
    return id;
  }

  // The stored record of that ID, read by the administrator.
  TSQLRecs StoredRecord(TID id) {
    TSQLRecs rec;
    Admin->Retrieve(id, rec);
    return rec;
  }

  int StoredRecordCount() {
    const auto table = Admin->ExecuteList("select id from Recs");
    return table ? table->RowCount() : -1;
  }

  static QColor FrameOf(QWidget* control) {
    if (auto* edit = qobject_cast<TRzEdit*>(control)) return edit->FrameColor();
    if (auto* box = qobject_cast<TRzComboBox*>(control)) return box->FrameColor();
    if (auto* date = qobject_cast<TRzDateTimeEdit*>(control)) return date->FrameColor();
    return {};
  }

  static QColor TextColorOf(const QLabel* label) { return label->palette().color(QPalette::WindowText); }

  QDate Today;
};

// The main window shown and its entry pages opened on a new record.
class EntryPagesFixture : public EntryFixture {
 protected:
  void SetUp() override {
    EntryFixture::SetUp();
    if (HasFatalFailure()) return;
    Open();
    ClientControl(0);
  }
};

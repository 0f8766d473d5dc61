#pragma once
// The main window built as the program builds it after a login: the seeded
// server, its organisation user signed in, the second message window (its
// showings are recorded and answered), TfrmMain and ClientAfterLogin.
// Records are added under the administrative account, with drugs of the
// register made for them.

#include <QTabWidget>
#include <QTest>
#include <memory>

#include "Application.h"
#include "GuiFixture.h"
#include "MainFrame.h"
#include "MainModes.h"
#include "Program.h"
#include "RecordList.h"
#include "SortOrder.h"
#include "TAboutPage.h"
#include "TDataPage.h"
#include "TDrugPage.h"
#include "TExportPage.h"
#include "THelpPage.h"
#include "TInfoPage.h"
#include "TListPage.h"
#include "TReportPage.h"
#include "TRzComboBox.h"
#include "TSettingPage.h"
#include "TStatisticsPage.h"
#include "TfrmMain.h"

// One record of the fixture list: the drug's trade name, narcotic flag and
// the two prices.
struct TListRecord {
  std::string TradeName;
  bool Narcotic = false;
  double MnfPrice = 100;
  double PrcPrice = 110;
  std::string Series = "A1";
};

class MainWindowFixture : public SeededServerFixture {
 protected:
  void SetUp() override {
    SeededServerFixture::SetUp();
    if (HasFatalFailure()) return;
    // The window's module state starts as at program start.
    CurrentMode = 0;
    OrderByClause.clear();
    ListHScrolled = false;
    SetApplicationTitle(QString::fromStdString(AppTitle));
    Connect();
    ASSERT_TRUE(LoginUser(kUserLogin.toStdString(), kUserPassword.toStdString()));
  }

  void TearDown() override {
    Main.reset();
    SetApplicationMainForm(nullptr);
    frmMessage = nullptr;
    Message.reset();
    SeededServerFixture::TearDown();
  }

  // The reporting period the organisation starts with.
  void StorePeriod(int month, int year) {
    SetMOOption("CurrentMonth", month);
    SetMOOption("CurrentYear", year - FirstReportingYear);
  }

  // Adds a drug to the register and a record of it in the period; returns
  // the record's ID.
  TID AddRecord(const TListRecord& record, int month, int year) {
    TSQLRZLS drug;
    drug.DrugID = ++LastDrugID_;
    drug.TradeNmR = record.TradeName;
    drug.InnR = "МНН " + record.TradeName;
    drug.DosageR = "10 МГ";
    drug.Actual = true;
    drug.Nark = record.Narcotic;
    EXPECT_NE(Admin->Add(drug), 0) << Admin->LastErrorMessage();
    TSQLRecs rec;
    rec.MO = static_cast<int32_t>(MOID);
    rec.DrugID = drug.DrugID;
    rec.Series = record.Series;
    rec.MnfPrice = record.MnfPrice;
    rec.PrcPrice = record.PrcPrice;
    rec.TotDrugQn = 5;
    rec.VendorID = 1;
    rec.ZakupkaID = 1;
    rec.RekvType = "ДОГОВОР";
    rec.RekvNum = "1";
    rec.Year = year;
    rec.Month = month;
    const TID id = Admin->Add(rec);
    EXPECT_NE(id, 0) << Admin->LastErrorMessage();
    return id;
  }

  // Builds the window as the program entry does, without showing it.
  void CreateMainWindow() {
    AnswerShowings([](TfrmMessage* form, int) { PressKey(form, Qt::Key_Escape); });
    Message = std::make_unique<TfrmMessage>();
    Main = std::make_unique<TfrmMain>();
    SetApplicationMainForm(Main.get());
    frmMessage = Message.get();
    ClientAfterLogin();
  }

  void ShowMainWindow() {
    Main->show();
    Main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Main.get()));
  }

  template <class T = QWidget>
  T* Find(const char* name) const {
    T* widget = Main->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }

  // The captions of the visible tabs, in page order.
  QStringList VisibleTabs() const {
    QStringList tabs;
    for (int i = 0; i < Main->pcMain->count(); ++i)
      if (Main->pcMain->isTabVisible(i)) tabs << Main->pcMain->tabText(i);
    return tabs;
  }

  std::unique_ptr<TfrmMessage> Message;
  std::unique_ptr<TfrmMain> Main;

 private:
  int32_t LastDrugID_ = 1000;
};

// The pick-list window: opening by kind, refiltering on every key release,
// the found-count line, the widths, choosing and handing back.

#include <gtest/gtest.h>

#include <QHeaderView>

#include "EntryFixture.h"
#include "EntryLookups.h"
#include "PickList.h"
#include "ResultTable.h"
#include "TPngSpeedButton.h"
#include "TSQLTableToGrid.h"
#include "TfrmTable.h"

class PickListTest : public EntryFixture {
 protected:
  void SetUp() override {
    EntryFixture::SetUp();
    if (HasFatalFailure()) return;
    Open();
    Table = std::make_unique<TfrmTable>();
    ClientControl(0);
  }
  void TearDown() override {
    Table.reset();
    EntryFixture::TearDown();
  }

  void OpenDrugs() { Opened(DrugPage().btnSelectDrug); }
  void OpenVendors() { Opened(DrugPage().btnSelectVendor); }
  // Clicks the opener and waits until the list is the active window with
  // its filter box focused, as the window system makes it.
  void Opened(QWidget* button) {
    // A window manager activates the main window when the list or a message
    // closes; the offscreen platform has none and leaves the hidden window
    // its focus window, so a list shown again would never be activated.
    if (!QApplication::activeWindow()) {
      Main->activateWindow();
      ASSERT_TRUE(QTest::qWaitForWindowActive(Main.get()));
    }
    if (button) QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(Table->isVisible());
    ASSERT_TRUE(QTest::qWaitForWindowActive(Table.get()));
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Table->edtFilter));
  }

  // Types into the filter box as a user would.
  void Filter(const QString& text) {
    Table->edtFilter->setFocus();
    TypeText(Table->edtFilter, text);
  }
  void PressKey(Qt::Key key) {
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : Table.get();
    QTest::keyClick(target, key);
  }

  int Rows() const { return LookupTable ? LookupTable->RowCount() : -1; }

  // The values of one column of the shown table.
  QStringList Column(const char* name) const {
    QStringList values;
    if (!LookupTable) return values;
    const int field = LookupTable->FieldIndex(name);
    for (int row = 1; row <= LookupTable->RowCount(); ++row)
      values << QString::fromStdString(LookupTable->GetString(row, field));
    return values;
  }

  int ColumnWidths() const {
    int total = 0;
    for (int i = 0; i < Table->dgTable->horizontalHeader()->count(); ++i)
      total += Table->dgTable->horizontalHeader()->sectionSize(i);
    return total;
  }

  std::unique_ptr<TfrmTable> Table;
};

TEST_F(PickListTest, DrugListFromAnEmptyBoxHoldsTheWholeRegister) {
  EXPECT_EQ(Table->lblFilter->text(), QStringLiteral("Фильтрация"));
  OpenDrugs();
  EXPECT_EQ(Table->lblInfo->text(), QStringLiteral("Выберите препарат"));
  EXPECT_EQ(Rows(), 4);  // current and not current alike
  EXPECT_EQ(LookupTable->FieldCount(), 10);
  EXPECT_EQ(Table->dgTable->CellText(1, 0), QStringLiteral("ТРН"));
  EXPECT_EQ(Table->dgTable->CellText(8, 0), QStringLiteral("Макс. цена"));
  // Opening leaves the found-count line as the last refiltering left it.
  EXPECT_EQ(Table->lblFilter->text(), QStringLiteral("Фильтрация"));
  // The grid spreads its width over the columns.
  EXPECT_NEAR(ColumnWidths(), Table->dgTable->viewport()->width() - 4, 10);
}

TEST_F(PickListTest, RefilteringFollowsEveryKeyWithTheCountAndAManufacturerPart) {
  OpenDrugs();
  Filter(QStringLiteral("АСП"));
  // A name brings the current flag with it: the old aspirin is gone.
  EXPECT_EQ(Column("DrugID"), QStringList{QStringLiteral("1234")});
  EXPECT_EQ(Table->lblFilter->text(), QStringLiteral("Фильтрация, найдено 1"));

  Table->edtFilter->clear();
  Filter(QStringLiteral("А+ФАРМ"));
  EXPECT_EQ(Column("TradeNmR"), QStringList{QStringLiteral("АНАЛЬГИН")});

  Table->edtFilter->clear();
  Filter(QStringLiteral("Я"));
  EXPECT_EQ(Rows(), 0);
  EXPECT_EQ(Table->lblFilter->text(), QStringLiteral("Фильтрация, значений не найдено"));
  // Enter chooses nothing from an empty list; Esc closes without a change.
  PressKey(Qt::Key_Return);
  EXPECT_TRUE(Table->isVisible());
  PressKey(Qt::Key_Escape);
  EXPECT_FALSE(Table->isVisible());
  EXPECT_TRUE(DrugPage().edtDrug->text().isEmpty());
  EXPECT_EQ(DrugPage().edtDrug->Tag(), 0);

  // "Очистить" lists everything again.
  OpenDrugs();
  QTest::mouseClick(Table->btnSelectDrug, Qt::LeftButton);
  EXPECT_TRUE(Table->edtFilter->text().isEmpty());
  EXPECT_EQ(Table->lblFilter->text(), QStringLiteral("Фильтрация, найдено 4"));
}

TEST_F(PickListTest, DigitsInTheDrugBoxListByNameAndLeaveTheFilterAlone) {
  OpenDrugs();
  Filter(QStringLiteral("МОР"));
  PressKey(Qt::Key_Escape);
  Type(DrugPage().edtDrug, QStringLiteral("123"));
  OpenDrugs();
  EXPECT_EQ(Table->edtFilter->text(), QStringLiteral("МОР"));
  EXPECT_EQ(Rows(), 0);  // no trade name holds the digits
  Filter(QStringLiteral("Ф"));
  EXPECT_EQ(Column("TradeNmR"), QStringList{QStringLiteral("МОРФИН")});
}

TEST_F(PickListTest, ChoosingByEnterButtonOrDoubleClickHandsTheRowBack) {
  Type(DrugPage().edtDrug, QStringLiteral("АН"));
  OpenDrugs();
  EXPECT_EQ(Table->edtFilter->text(), QStringLiteral("АН"));
  ASSERT_EQ(Column("DrugID"), QStringList{QStringLiteral("5678")});
  // The row is fetched again when chosen: a renamed drug comes back renamed.
  TSQLRZLS drug;
  ASSERT_TRUE(Admin->Retrieve("DrugID = ?", {BoundInt(TEntryRegister::kAnalgin)}, drug));
  drug.TradeNmR = "АНАЛЬГИН-УЛЬТРА";
  ASSERT_TRUE(Admin->Update(drug));
  PressKey(Qt::Key_Return);
  EXPECT_FALSE(Table->isVisible());
  EXPECT_EQ(DrugPage().edtDrug->text(), QStringLiteral("АНАЛЬГИН-УЛЬТРА"));
  EXPECT_EQ(DrugPage().edtDrug->Tag(), TEntryRegister::kAnalgin);
  EXPECT_EQ(DrugPage().lblDrugInfo->text(), CardText(DrugCardText(drug)));

  OpenVendors();
  EXPECT_EQ(Table->lblInfo->text(), QStringLiteral("Выберите поставщика"));
  Table->edtFilter->clear();
  Filter(QStringLiteral("ОПТ"));
  ASSERT_EQ(Column("VendorID"), QStringList{QStringLiteral("78")});  // the old supplier is not current
  QTest::mouseClick(Table->btnSave, Qt::LeftButton);
  EXPECT_EQ(DrugPage().edtVendor->Tag(), TEntryRegister::kAptekaOpt);
  EXPECT_EQ(DrugPage().lblVendor->text(), QStringLiteral("Поставщик: АПТЕКА-ОПТ\nАдрес: КАЗАНЬ, УЛ. БАУМАНА, 5"));

  DrugPage().edtVendor->clear();
  OpenVendors();
  EXPECT_EQ(Rows(), 3);  // an empty box lists every supplier
  Table->dgTable->SetRow(1);
  const QString first = QString::fromStdString(LookupTable->GetString(1, "VendorNm"));
  emit Table->dgTable->DblClick();
  EXPECT_FALSE(Table->isVisible());
  EXPECT_EQ(DrugPage().edtVendor->text(), first);
}

TEST_F(PickListTest, EnterChoosesAgainAfterAChoiceWhoseReleaseReachedTheMainWindow) {
  for (const char* name : {"АН", "МОР"}) {
    SCOPED_TRACE(name);
    DrugPage().edtDrug->clear();
    Type(DrugPage().edtDrug, QString::fromUtf8(name));
    OpenDrugs();
    // The choice hides the list: the key's release goes to the main window.
    QTest::keyPress(Table->edtFilter, Qt::Key_Return);
    EXPECT_FALSE(Table->isVisible());
    QTest::keyRelease(Main.get(), Qt::Key_Return);
  }
  EXPECT_EQ(DrugPage().edtDrug->Tag(), TEntryRegister::kMorphine);
}

TEST_F(PickListTest, UpOrDownMovesToTheGridAndWideColumnsLastUntilTheNextKey) {
  OpenDrugs();
  PressKey(Qt::Key_Down);
  EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(Table->dgTable));
  EXPECT_EQ(Table->dgTable->Row(), 1);

  QTest::mouseClick(Table->btnSetColMaxWidth, Qt::LeftButton);
  EXPECT_NEAR(ColumnWidths(), 2500, 10);
  Filter(QStringLiteral("А"));
  EXPECT_LT(ColumnWidths(), 2000);
}

TEST_F(PickListTest, AFailedRefilteringShowsNoRowsToChoose) {
  OpenDrugs();
  ASSERT_EQ(Rows(), 4);
  Server.Stop();
  Filter(QStringLiteral("А"));
  EXPECT_EQ(LookupTable, nullptr);
  EXPECT_FALSE(CheckTableRows());
  EXPECT_EQ(Table->dgTable->model()->columnCount(), 0);
  EXPECT_EQ(Table->lblFilter->text(), QStringLiteral("Фильтрация, значений не найдено"));
  PressKey(Qt::Key_Return);
  EXPECT_TRUE(Table->isVisible());
  QTest::mouseClick(Table->btnSave, Qt::LeftButton);
  EXPECT_EQ(DrugPage().edtDrug->Tag(), 0);
}

TEST_F(PickListTest, OrganisationsWithRecordsInThePeriodThenAllByName) {
  AddStoredRecord(TEntryRegister::kAspirin, TEntryRegister::kFarmaPlus);
  TSQLMO other;
  other.Name = "ГБУЗ ДРУГАЯ";
  ASSERT_NE(Admin->Add(other), 0);
  ClientCancelClick();
  ShowSelectionDialog(Main->tsList->edtMO, pkMO);
  Opened(nullptr);
  EXPECT_EQ(Table->lblInfo->text(), QStringLiteral("Выберите медицинскую организацию"));
  EXPECT_TRUE(Table->edtFilter->text().isEmpty());
  EXPECT_EQ(Column("Name"), QStringList{QStringLiteral("ГБУЗ ТЕСТОВАЯ БОЛЬНИЦА")});
  Filter(QStringLiteral("ГБУЗ"));
  EXPECT_EQ(Rows(), 2);
  Table->dgTable->SetRow(2);
  PressKey(Qt::Key_Return);
  EXPECT_EQ(Main->tsList->edtMO->text(), QStringLiteral("ГБУЗ ДРУГАЯ"));
  EXPECT_EQ(Main->tsList->edtMO->Tag(), other.ID);
  EXPECT_EQ(Main->pcMain->currentWidget(), static_cast<QWidget*>(Main->tsList));
}

TEST_F(PickListTest, AnOpeningQueryThatFailsSaysSoAndShowsNoList) {
  Server.Stop();
  QTest::mouseClick(DrugPage().btnSelectDrug, Qt::LeftButton);
  EXPECT_FALSE(Table->isVisible());
  ASSERT_EQ(Showings.size(), 1u);
  EXPECT_EQ(Showings[0].Caption, QStringLiteral("Ошибка!"));
  EXPECT_EQ(Showings[0].Text, QString::fromStdString(GetServerNotAnsweringText()));
  EXPECT_FALSE(CheckTableRows());
}

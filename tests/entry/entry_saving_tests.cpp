// Validation, saving and deleting of a record in the main window, against
// the real server.

#include <gtest/gtest.h>

#include <functional>

#include "EntryFixture.h"
#include "RecordSaving.h"
#include "TDrawGrid.h"
#include "TPngSpeedButton.h"
#include "TextConvert.h"

// Each test starts with the main window opened on top of the base fixture's server and session, so
// the tests below only drive controls and inspect the stored records.
class EntrySavingTest : public EntryFixture {
 protected:
  void SetUp() override {
    EntryFixture::SetUp();
    // Open() is skipped after a fatal failure in the base SetUp, since it would run against a
    // fixture that never finished setting up.
    if (HasFatalFailure()) return;
    Open();
  }

  // Every later showing of the message window is answered with the key.
  void AnswerWith(Qt::Key key) {
    // The handler is installed for every later showing, not just the next one, so a test that
    // expects two warnings gets both answered with the same key.
    AnswerShowings([key](TfrmMessage* form, int) { PressKey(form, key); });
  }

  // DELETE requests the server has logged so far.
  size_t DeleteRequests() const {
    // The whole server log is read on each call, so the result is a running total; callers take a
    // count before an action and compare against it afterwards.
    const std::string log = Server.LogText();
    size_t count = 0;
    // Each search resumes one character past the last hit, so every occurrence is counted once; a
    // log holding "DELETE " twice yields 2.
    for (size_t at = log.find("DELETE "); at != std::string::npos; at = log.find("DELETE ", at + 1)) ++count;
    return count;
  }

  // The control that holds the main window's focus. When the message window
  // closes, the offscreen platform, having no window manager, activates no
  // other window, so the application's focus widget stays empty there.
  QString FocusName() const {
    QWidget* focus = Main->focusWidget();
    // An empty name stands for "no focus widget", which is what the offscreen platform leaves
    // after a message window closes.
    return focus ? focus->objectName() : QString();
  }
};

// One way of spoiling an otherwise valid form, with the control expected to be reported first and
// a flag for which page holds it.
struct FormFault {
  const char* what;
  std::function<void(TDrugPage&, TDataPage&)> spoil;
  const char* firstRed;  // the control that gets the focus
  // When true, the spoiled control is on the drug page (tsDataLS); the test starts from the data
  // page so the switch back is visible, and the reverse holds when false.
  bool drugPage;         // the page shown afterwards
};

// Each fault starts from a freshly filled valid form, so faults never accumulate between
// iterations.
TEST_F(EntrySavingTest, EveryFaultStopsTheSaveOnItsPageWithTheFocusOnTheFirstRedControl) {
  const QDate today = QDate::currentDate();
  const std::vector<FormFault> faults = {
      {"no series", [](TDrugPage&, TDataPage& d) { d.edtSeries->clear(); }, "edtSeries", false},
      {"no quantity", [](TDrugPage&, TDataPage& d) { d.edtTotDrugQn->clear(); }, "edtTotDrugQn", false},
      {"a lone separator", [](TDrugPage&, TDataPage& d) { d.edtMnfPrice->setText(QStringLiteral(",")); },
       "edtMnfPrice", false},
      {"blanks for a quantity", [](TDrugPage&, TDataPage& d) { d.edtTotDrugQn->setText(QStringLiteral("  ")); },
       "edtTotDrugQn", false},
      {"a pasted word", [](TDrugPage&, TDataPage& d) { d.edtPrcPrice->setText(QStringLiteral("ДОРОГО")); },
       "edtPrcPrice", false},
      {"no purchase method", [](TDrugPage&, TDataPage& d) { d.cbbZakupka->setCurrentIndex(-1); }, "cbbZakupka",
       false},
      {"no contract number", [](TDrugPage&, TDataPage& d) { d.edtRekvNum->clear(); }, "edtRekvNum", false},
      {"no contract date", [](TDrugPage&, TDataPage& d) { d.dedtRekvDate->clear(); }, "dedtRekvDate", false},
      {"a date in 1900", [](TDrugPage&, TDataPage& d) { d.dedtRekvDate->setDate(QDate(1900, 12, 31)); },
       "dedtRekvDate", false},
      {"a date after today",
       [today](TDrugPage&, TDataPage& d) { d.dedtRekvDate->setDate(today.addDays(1)); }, "dedtRekvDate", false},
      {"a drug name without a chosen row", [](TDrugPage& p, TDataPage&) { p.edtDrug->SetTag(0); }, "edtDrug", true},
      {"no drug", [](TDrugPage& p, TDataPage&) { p.edtDrug->clear(); }, "edtDrug", true},
      {"a supplier without a chosen row", [](TDrugPage& p, TDataPage&) { p.edtVendor->SetTag(0); }, "edtVendor",
       true},
      {"no drug and no series",
       [](TDrugPage& p, TDataPage& d) {
         // With faults on both pages, the drug control is expected first, so the drug page takes
         // precedence over the data page.
         p.edtDrug->clear();
         d.edtSeries->clear();
       },
       "edtDrug", true},
  };
  const int stored = StoredRecordCount();
  for (const FormFault& fault : faults) {
    SCOPED_TRACE(fault.what);
    FillValidForm();
    fault.spoil(DrugPage(), DataPage());
    // The opposite page is shown on purpose: a save that did not move to the faulty page would
    // fail the page check below.
    Main->pcMain->setCurrentWidget(fault.drugPage ? static_cast<QWidget*>(Main->tsDataInfo) : Main->tsDataLS);
    // Clearing here lets the size check catch both a missing warning and a duplicate one.
    Showings.clear();
    Main->btnSaveClick();

    ASSERT_EQ(Showings.size(), 1u);
    EXPECT_EQ(Showings[0].Caption, QStringLiteral("Внимание"));
    EXPECT_EQ(Showings[0].Text, QStringLiteral("Все поля должны быть верно заполнены"));
    EXPECT_EQ(InvalidControlName, QString::fromLatin1(fault.firstRed));
    // The red frame is looked up by the same name the check reported, tying the frame, the focus
    // and InvalidControlName to one control.
    EXPECT_EQ(FrameOf(Main->findChild<QWidget*>(QString::fromLatin1(fault.firstRed))), kFrameInvalid);
    EXPECT_EQ(Main->pcMain->currentWidget(),
              fault.drugPage ? static_cast<QWidget*>(Main->tsDataLS) : Main->tsDataInfo);
    EXPECT_EQ(FocusName(), QString::fromLatin1(fault.firstRed));
    // No record may reach the server for any fault.
    EXPECT_EQ(StoredRecordCount(), stored);
  }
}

// Both closing keys are tried, because Return is the very key whose repetition would fire a second
// save.
TEST_F(EntrySavingTest, EnterInABoxShowsTheWarningOnceWhateverKeyClosesIt) {
  // The box passes Enter on to its parents; the key that closes the warning
  // must not make them take it for a new Enter.
  for (Qt::Key answer : {Qt::Key_Escape, Qt::Key_Return}) {
    SCOPED_TRACE(answer == Qt::Key_Escape ? "Esc" : "Enter");
    AnswerWith(answer);
    FillValidForm();
    DataPage().edtSeries->clear();
    Main->pcMain->setCurrentWidget(Main->tsDataInfo);
    DataPage().edtRekvNum->setFocus(Qt::OtherFocusReason);
    Showings.clear();
    QTest::keyClick(DataPage().edtRekvNum, Qt::Key_Return);
    // Exactly one warning for the first Enter, even when Return closed it.
    EXPECT_EQ(Showings.size(), 1u);
    // The next Enter is a key of its own.
    QTest::keyClick(DataPage().edtSeries, Qt::Key_Return);
    // A second, separate Enter must warn again, so the guard swallows only the closing key and not
    // later ones.
    EXPECT_EQ(Showings.size(), 2u);
    // Cancelling resets the pages before the next closing key is tried.
    ClientCancelClick();
  }
}

TEST_F(EntrySavingTest, BlankTextsAndTodaysDateAreValidAndEveryFrameTurnsGreen) {
  FillValidForm();
  // Texts made only of blanks pass the check, as does today's date, the latest one allowed.
  DataPage().edtSeries->setText(QStringLiteral("   "));
  DataPage().edtRekvNum->setText(QStringLiteral(" "));
  DataPage().dedtRekvDate->setDate(QDate::currentDate());
  ASSERT_TRUE(CheckRecordForm());
  EXPECT_TRUE(Showings.empty());
  for (QWidget* control : RequiredFields) EXPECT_EQ(FrameOf(control), kFrameValid) << control->objectName().toStdString();
  // The reason box is hidden by the check; when shown and empty it stays neutral.
  EXPECT_TRUE(DataPage().cbbReason->isHidden());
  DataPage().cbbReason->setCurrentIndex(-1);
  // Clearing the name lets the optional check start without a leftover from the required one.
  InvalidControlName.clear();
  EXPECT_TRUE(CheckControls(OptionalFields));
  // An empty optional box passes and stays neutral rather than turning green or red.
  EXPECT_EQ(FrameOf(DataPage().cbbReason), kFrameNeutral);
}

TEST_F(EntrySavingTest, OpeningTheEntryPagesResetsTheFramesToSilver) {
  FillValidForm();
  DataPage().edtSeries->clear();
  // A failed save leaves a red frame; cancelling and reopening the pages must clear it to neutral.
  Main->btnSaveClick();
  ASSERT_EQ(FrameOf(DataPage().edtSeries), kFrameInvalid);
  ClientCancelClick();
  ClientControl(0);
  for (QWidget* control : RequiredFields) EXPECT_EQ(FrameOf(control), kFrameNeutral) << control->objectName().toStdString();
}

TEST_F(EntrySavingTest, EnterOnTheDataPageSavesANewRecordAndTheListShowsIt) {
  FillValidForm();
  Main->pcMain->setCurrentWidget(Main->tsDataInfo);
  DataPage().edtRekvNum->setFocus();
  // Return in the last data box submits the whole form, just as the save button does.
  QTest::keyClick(DataPage().edtRekvNum, Qt::Key_Return);

  EXPECT_TRUE(Showings.empty());
  EXPECT_EQ(Main->pcMain->currentWidget(), static_cast<QWidget*>(Main->tsList));
  ASSERT_NE(ListTable, nullptr);
  ASSERT_EQ(ListTable->RowCount(), 1);
  EXPECT_EQ(ListTable->GetString(1, 1), "АСПИРИН");
  // Column 0 of the list holds the record's ID, used to fetch the stored row directly.
  const TSQLRecs rec = StoredRecord(StrToInt(ListTable->GetString(1, 0)));
  EXPECT_EQ(rec.MO, MOID);
  EXPECT_EQ(rec.DrugID, TEntryRegister::kAspirin);
  EXPECT_EQ(rec.VendorID, TEntryRegister::kFarmaPlus);
  EXPECT_EQ(rec.Series, "AB12");
  EXPECT_EQ(rec.TotDrugQn, 10);
  EXPECT_EQ(rec.MnfPrice, 100.5);
  EXPECT_EQ(rec.PrcPrice, 110);
  EXPECT_EQ(rec.ZakupkaID, 2);
  EXPECT_EQ(rec.RekvType, "КОНТРАКТ");
  EXPECT_EQ(rec.RekvNum, "7/1");
  // FillValidForm sets the contract date three days before today; month and year come from the
  // current period, not from that date.
  EXPECT_EQ(rec.RekvDate, DateTimeFromDate(Today.addDays(-3)));
  EXPECT_EQ(rec.Month, Today.month());
  EXPECT_EQ(rec.Year, Today.year());
  EXPECT_EQ(rec.Reason, 0);
}

TEST_F(EntrySavingTest, EditingWritesTheSameRecordKeepsItsPeriodAndDropsItsReason) {
  AddStoredRecord(TEntryRegister::kAnalgin, TEntryRegister::kAptekaOpt);
  const TID id = AddStoredRecord(TEntryRegister::kAspirin, TEntryRegister::kFarmaPlus, 1, "ДОГОВОР", 2);
  ASSERT_TRUE(LoadRecordList());
  // Row 2 is the second record added, so the edit targets a record that is not the first.
  Main->tsList->dgList->SetRow(2);
  ClientControl(1);
  ASSERT_FALSE(DataPage().cbbReason->isHidden());
  Retype(DataPage().edtSeries, QStringLiteral("NEW"));
  // "КАЗАНЬ" matches the supplier's address, not its name, and resolves to the wholesale supplier.
  Retype(DrugPage().edtVendor, QStringLiteral("КАЗАНЬ"));
  Main->btnSaveClick();

  EXPECT_TRUE(Showings.empty());
  const TSQLRecs rec = StoredRecord(id);
  EXPECT_EQ(rec.Series, "NEW");
  EXPECT_EQ(rec.VendorID, TEntryRegister::kAptekaOpt);
  // The reason stored with the record is reset on saving an edit.
  EXPECT_EQ(rec.Reason, 0);
  EXPECT_EQ(rec.Month, Today.month());
  EXPECT_EQ(StoredRecordCount(), 2);
  // The list keeps the edited row selected after it reloads.
  EXPECT_EQ(SelectedListRow(), 2);
  EXPECT_EQ(Main->pcMain->currentWidget(), static_cast<QWidget*>(Main->tsList));
}

TEST_F(EntrySavingTest, AFailedInsertKeepsThePagesAndEverythingTyped) {
  FillValidForm();
  // With the server stopped, the insert fails after validation has passed.
  Server.Stop();
  Main->btnSaveClick();

  ASSERT_EQ(Showings.size(), 1u);
  EXPECT_EQ(Showings[0].Caption, QStringLiteral("Ошибка!"));
  EXPECT_EQ(Showings[0].Text, QStringLiteral("Ошибка при добавления записи"));
  EXPECT_NE(Main->pcMain->currentWidget(), static_cast<QWidget*>(Main->tsList));
  // The entry pages stay open and every typed value survives for a retry.
  EXPECT_EQ(VisibleTabs(), (QStringList{QStringLiteral("Препарат"), QStringLiteral("Данные")}));
  EXPECT_EQ(DrugPage().edtDrug->Tag(), TEntryRegister::kAspirin);
  EXPECT_EQ(DrugPage().edtVendor->Tag(), TEntryRegister::kFarmaPlus);
  EXPECT_EQ(DataPage().edtSeries->text(), QStringLiteral("AB12"));
  EXPECT_EQ(DataPage().edtMnfPrice->text(), QStringLiteral("100,5"));
  EXPECT_EQ(DataPage().edtRekvNum->text(), QStringLiteral("7/1"));
  EXPECT_TRUE(Main->btnSave->isEnabled());
}

TEST_F(EntrySavingTest, AnUpdateOfARecordDeletedMeanwhileFailsAndKeepsThePages) {
  const TID id = AddStoredRecord(TEntryRegister::kAspirin, TEntryRegister::kFarmaPlus);
  ASSERT_TRUE(LoadRecordList());
  ClientControl(1);
  Retype(DataPage().edtSeries, QStringLiteral("LOST"));
  // The record disappears between loading and saving, so the update has no target.
  ASSERT_TRUE(Admin->Delete(TSQLRecs::Descriptor(), id));
  Main->btnSaveClick();

  ASSERT_EQ(Showings.size(), 1u);
  EXPECT_EQ(Showings[0].Text, QStringLiteral("Ошибка при изменении записи"));
  EXPECT_EQ(DataPage().edtSeries->text(), QStringLiteral("LOST"));
  EXPECT_NE(Main->pcMain->currentWidget(), static_cast<QWidget*>(Main->tsList));
  // The failed update does not recreate the deleted record.
  EXPECT_EQ(StoredRecordCount(), 0);
}

TEST_F(EntrySavingTest, DeletingAsksAndTheListFollows) {
  AddStoredRecord(TEntryRegister::kAspirin, TEntryRegister::kFarmaPlus);
  const TID second = AddStoredRecord(TEntryRegister::kAnalgin, TEntryRegister::kFarmaPlus);
  ASSERT_TRUE(LoadRecordList());
  Main->tsList->dgList->SetRow(2);

  // Escape answers the delete question as "no", and nothing is deleted.
  AnswerWith(Qt::Key_Escape);  // the question cancelled
  ClientControl(2);
  ASSERT_EQ(Showings.size(), 1u);
  EXPECT_EQ(Showings[0].Kind, msgtButton);
  EXPECT_EQ(Showings[0].Caption, QStringLiteral("Удаление записи"));
  EXPECT_EQ(Showings[0].Text, QStringLiteral("Вы действительно хотите удалить выбранную запись?"));
  EXPECT_EQ(StoredRecordCount(), 2);

  AnswerWith(Qt::Key_Return);
  const size_t deletes = DeleteRequests();
  ClientControl(2);
  // A record costs two DELETE requests, so the difference is 2, not 1.
  EXPECT_EQ(DeleteRequests(), deletes + 2);  // the record's blob, then the record
  EXPECT_EQ(StoredRecordCount(), 1);
  EXPECT_EQ(StoredRecord(second).ID, 0);
  ASSERT_EQ(ListTable->RowCount(), 1);
  EXPECT_EQ(SelectedListRow(), 1);
  EXPECT_TRUE(Main->tsList->btnDel->isEnabled());

  // A record another user deleted first: nothing is sent, the list reloads.
  ASSERT_TRUE(Admin->Delete(TSQLRecs::Descriptor(), StrToInt(ListTable->GetString(1, 0))));
  const size_t before = DeleteRequests();
  ClientControl(2);
  // A row already gone sends no request; the list reloads empty and the delete button turns off.
  EXPECT_EQ(DeleteRequests(), before);
  EXPECT_EQ(ListTable->RowCount(), 0);
  EXPECT_FALSE(Main->tsList->btnDel->isEnabled());

  // An empty list asks nothing.
  const size_t asked = Showings.size();
  // With no rows, delete does not even ask.
  ClientControl(2);
  EXPECT_EQ(Showings.size(), asked);
}

TEST_F(EntrySavingTest, SavingTheSettingsStoresThePeriodAndShowsItsList) {
  AddStoredRecord(TEntryRegister::kAspirin, TEntryRegister::kFarmaPlus);
  ASSERT_TRUE(LoadRecordList());
  ClientControl(3);
  // Month index 2 is stored as "3" and year index 4 as "4", as the option checks below pin down.
  Main->tsSetting->cbbCurrentMonth->setCurrentIndex(2);
  Main->tsSetting->cbbCurrentYear->setCurrentIndex(4);
  Main->btnSaveClick();

  EXPECT_EQ(ValueToText(GetMOOption("CurrentMonth", -1)), "3");
  EXPECT_EQ(ValueToText(GetMOOption("CurrentYear", -1)), "4");
  EXPECT_EQ(Main->pcMain->currentWidget(), static_cast<QWidget*>(Main->tsList));
  EXPECT_EQ(VisibleTabs(), QStringList{QStringLiteral("Список")});
  // The list switches to the saved period, which holds none of the earlier records, so edit is
  // disabled.
  EXPECT_EQ(ListTable->RowCount(), 0);
  EXPECT_FALSE(Main->tsList->btnEdit->isEnabled());
  EXPECT_TRUE(ApplicationTitle().endsWith(QStringLiteral("Март 2019")));
}

// The entry pages in the main window: the type-ahead of the drug and
// supplier boxes, the live price panel and loading a stored record.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>
#include <QPushButton>

#include "EntryFixture.h"
#include "EntryLookups.h"
#include "PriceRules.h"
#include "TDrawGrid.h"
#include "TPngSpeedButton.h"

namespace {

// The panel colour these tests treat as over the price limit; only the panel's colour is compared
// against it, while the label's text colour is checked separately.
const QColor kExceeded(200, 50, 50);

// Builds the expected drug card from the register row itself, so the tests follow whatever
// DrugCardText produces. EXPECT_TRUE rather than ASSERT lets a missing drug be recorded as a
// failure and still return a text.
QString Card(int32_t drugID) {
  TSQLRZLS drug;
  EXPECT_TRUE(RetrieveDrugByID(drugID, drug));
  return CardText(DrugCardText(drug));
}

}  // namespace

using EntryFormTest = EntryPagesFixture;

// Each case is typed afresh into the drug box. The box text, the chosen drug in Tag() and the card
// must all agree; a Tag() of 0 means nothing was found.
TEST_F(EntryFormTest, DrugBoxFindsByNameNumberOrBarCodeWithoutRewritingTheText) {
  struct Case {
    QString typed;
    int32_t drug;
  };
  const Case cases[] = {
      {QStringLiteral("асп"), TEntryRegister::kAspirin},     // the box forces upper case
      {QStringLiteral("123"), TEntryRegister::kAspirin},     // a register number before the bar code 1234999
      {QStringLiteral("1234999"), TEntryRegister::kAnalgin}, // no such register number: the bar code
      {QStringLiteral("  МОРФ"), TEntryRegister::kMorphine}, // leading blanks are dropped
      {QStringLiteral("А%ГИН"), TEntryRegister::kAnalgin},   // "%" is a pattern character
      {QStringLiteral("СПИРИН"), 0},                         // a prefix, not anywhere
  };
  TRzEdit* box = DrugPage().edtDrug;
  for (const Case& c : cases) {
    Retype(box, c.typed);
    // The text is compared with the upper-cased input, blanks included, so "  МОРФ" must still
    // show its two leading blanks even though the lookup ignores them.
    EXPECT_EQ(box->text(), c.typed.toUpper()) << c.typed.toStdString();
    EXPECT_EQ(box->Tag(), c.drug) << c.typed.toStdString();
    // With no drug chosen the card must be empty, not left over from the previous case.
    EXPECT_EQ(DrugPage().lblDrugInfo->text(), c.drug ? Card(c.drug) : QString()) << c.typed.toStdString();
  }
}

// After a real choice, a box holding only blanks must drop the choice locally without asking the
// server.
TEST_F(EntryFormTest, BlankBoxDropsTheChoiceWithoutARequest) {
  TRzEdit* box = DrugPage().edtDrug;
  Type(box, QStringLiteral("АСП"));
  ASSERT_EQ(box->Tag(), TEntryRegister::kAspirin);
  Erase(box);
  // The count is taken after Erase, so any request made by erasing is not counted against the
  // blanks.
  const int64_t before = RestClient->RequestCount();
  Type(box, QStringLiteral("   "));
  EXPECT_EQ(RestClient->RequestCount(), before);
  EXPECT_EQ(box->Tag(), 0);
  EXPECT_TRUE(DrugPage().lblDrugInfo->text().isEmpty());
}

// setText changes the text without a key. If a release triggered a lookup, Tag() could move or the
// request count grow; unchanged values prove Return, Enter and Escape releases do nothing.
TEST_F(EntryFormTest, EnterAndEscReleasesKeepTheChoice) {
  for (TRzEdit* box : {DrugPage().edtDrug, DrugPage().edtVendor}) {
    Type(box, QStringLiteral("ОПТ"));
    box->setText(QStringLiteral("НЕЧТО ДРУГОЕ"));
    const int tag = box->Tag();
    const int64_t before = RestClient->RequestCount();
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) QTest::keyRelease(box, key);
    EXPECT_EQ(box->Tag(), tag) << box->objectName().toStdString();
    EXPECT_EQ(RestClient->RequestCount(), before);
  }
}

// The drug that is no longer current is shown, and a Home release must cost exactly one request
// and find it again.
TEST_F(EntryFormTest, AnyOtherKeyReleaseLooksTheShownNameUpAgain) {
  TRzEdit* box = DrugPage().edtDrug;
  ASSERT_TRUE(ShowDrugByID(DrugPage(), TEntryRegister::kOldAspirin));
  EXPECT_EQ(box->text(), QStringLiteral("АСПИРИН КАРДИО"));
  const int64_t before = RestClient->RequestCount();
  QTest::keyRelease(box, Qt::Key_Home);
  EXPECT_EQ(RestClient->RequestCount(), before + 1);
  EXPECT_EQ(box->Tag(), TEntryRegister::kOldAspirin);
  // Two rows start with the shown name: the first of the answer wins.
  ASSERT_TRUE(ShowDrugByID(DrugPage(), TEntryRegister::kAspirin));
  QTest::keyRelease(box, Qt::Key_Shift);
  // "АСПИРИН" is a prefix of both "АСПИРИН" and "АСПИРИН КАРДИО", so either can come first in the
  // answer; only the text is required to stay as shown.
  EXPECT_TRUE(box->Tag() == TEntryRegister::kAspirin || box->Tag() == TEntryRegister::kOldAspirin);
  EXPECT_EQ(box->text(), QStringLiteral("АСПИРИН"));
}

// In this register, " ФАРМА" finds nothing: the only name containing ФАРМА starts with it, so no
// blank comes before it, and no address contains it. "78" finds nothing because digits are matched
// against taxpayer numbers only, never supplier IDs.
TEST_F(EntryFormTest, SupplierBoxFindsByTaxpayerNumberNameOrAddress) {
  struct Case {
    QString typed;
    int32_t vendor;
  };
  const Case cases[] = {
      {QStringLiteral("770123"), TEntryRegister::kFarmaPlus},  // digits: the taxpayer number only
      {QStringLiteral("78"), 0},
      {QStringLiteral("ПЛЮС"), TEntryRegister::kFarmaPlus},    // anywhere in the name
      {QStringLiteral(" ПЛЮС"), TEntryRegister::kFarmaPlus},   // the leading blank is looked for too
      {QStringLiteral(" ФАРМА"), 0},
      {QStringLiteral("КАЗАНЬ"), TEntryRegister::kAptekaOpt},  // no such name: the address
      {QStringLiteral("Т_ЕРЬ"), TEntryRegister::kOldVendor},   // "_" is a pattern character
  };
  TRzEdit* box = DrugPage().edtVendor;
  for (const Case& c : cases) {
    Retype(box, c.typed);
    EXPECT_EQ(box->Tag(), c.vendor) << c.typed.toStdString();
    TSQLRZVendor vendor;
    // The supplier row is fetched only for a found case; otherwise the card must be empty.
    if (c.vendor) {
      ASSERT_TRUE(RetrieveVendorByID(c.vendor, vendor));
    }
    EXPECT_EQ(DrugPage().lblVendor->text(), c.vendor ? CardText(VendorCardText(vendor)) : QString());
  }
}

// paste() inserts text with no key event, so no release follows it. The box must then drop its
// earlier choice and its card rather than keep a drug or supplier that no longer matches the text.
TEST_F(EntryFormTest, PasteWithTheMouseDropsTheChoiceAndAPastedKeyLooksUpAgain) {
  for (TRzEdit* box : {DrugPage().edtDrug, DrugPage().edtVendor}) {
    // Each box has its own card: drug info for the drug box, supplier for the supplier box.
    QLabel* card = box == DrugPage().edtDrug ? DrugPage().lblDrugInfo : DrugPage().lblVendor;
    Type(box, QStringLiteral("А"));
    ASSERT_NE(box->Tag(), 0);
    // A paste from the context menu: text without a key.
    QApplication::clipboard()->setText(QStringLiteral("МОРФИН"));
    box->selectAll();
    box->paste();
    EXPECT_EQ(box->text(), QStringLiteral("МОРФИН"));
    EXPECT_EQ(box->Tag(), 0) << box->objectName().toStdString();
    EXPECT_TRUE(card->text().isEmpty());
  }
  // Ctrl+V is a key: its release looks the pasted text up.
  TRzEdit* box = DrugPage().edtDrug;
  box->setFocus();
  box->selectAll();
  // The clipboard still holds "МОРФИН" from the loop, so the Ctrl+V release should look it up and
  // choose Morphine.
  QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(box->Tag(), TEntryRegister::kMorphine);
}

TEST_F(EntryFormTest, APasteAfterAKeyWhoseReleaseWentToTheMessageWindowDropsTheChoice) {
  // Enter in the drug box saves; the refused insert shows its message,
  // which takes the key's release.
  FillValidForm();
  // With the server stopped, the save on Enter fails and shows one message.
  Server.Stop();
  Main->pcMain->setCurrentWidget(Main->tsDataLS);
  TRzEdit* box = DrugPage().edtDrug;
  box->setFocus(Qt::OtherFocusReason);
  Showings.clear();
  // Only the press is sent. The assert on Tag() below shows the choice survived the refused save.
  QTest::keyPress(box, Qt::Key_Return);
  ASSERT_EQ(Showings.size(), 1u);
  ASSERT_EQ(box->Tag(), TEntryRegister::kAspirin);
  // Flushes pending events, so the paste is handled after everything the message left queued.
  QCoreApplication::processEvents();
  QApplication::clipboard()->setText(QStringLiteral("МОРФИН"));
  box->selectAll();
  // Even after that sequence, a paste without a key must drop the choice.
  box->paste();
  EXPECT_EQ(box->Tag(), 0);
  EXPECT_TRUE(DrugPage().lblDrugInfo->text().isEmpty());
}

// Quantity 10 and maker price 40. 47.61 is 40 plus 19.025 %, which the test requires to be red;
// 47.5 is plus 18.75 %, which must not be red.
TEST_F(EntryFormTest, PricePanelTurnsRedOverTheLimitAndBackWithin) {
  TDataPage& page = DataPage();
  EXPECT_TRUE(page.lblPrice->text().isEmpty());
  EXPECT_EQ(TextColorOf(page.lblPrice), QColor(75, 75, 75));
  Type(page.edtTotDrugQn, QStringLiteral("10"));
  Type(page.edtMnfPrice, QStringLiteral("40"));
  // The label stays empty until quantity, maker price and sale price are all typed.
  EXPECT_TRUE(page.lblPrice->text().isEmpty());  // not yet three numbers
  Type(page.edtPrcPrice, QStringLiteral("47,61"));
  EXPECT_EQ(page.lblPrice->text(), CardText(FormatPriceInfo(10, 40, 47.61)));
  EXPECT_EQ(page.pnlPrice->Color(), kExceeded);
  EXPECT_EQ(TextColorOf(page.lblPrice), QColor(Qt::white));

  // Two Backspaces turn "47,61" into "47,", and typing "5" gives "47,5".
  QTest::keyClick(page.edtPrcPrice, Qt::Key_Backspace);
  QTest::keyClick(page.edtPrcPrice, Qt::Key_Backspace);
  Type(page.edtPrcPrice, QStringLiteral("5"));  // 47,5: 18.75 %
  EXPECT_EQ(page.lblPrice->text(), CardText(FormatPriceInfo(10, 40, 47.5)));
  EXPECT_NE(page.pnlPrice->Color(), kExceeded);
  EXPECT_EQ(TextColorOf(page.lblPrice), QColor(Qt::black));

  // An emptied box leaves the last state on screen.
  Retype(page.edtPrcPrice, QStringLiteral("99"));
  ASSERT_EQ(page.pnlPrice->Color(), kExceeded);
  // Emptying the quantity does not redraw the panel: the colour and the text built with quantity
  // 10 stay.
  Erase(page.edtTotDrugQn);
  EXPECT_EQ(page.pnlPrice->Color(), kExceeded);
  EXPECT_EQ(page.lblPrice->text(), CardText(FormatPriceInfo(10, 40, 99)));
}

// Quantity 1 with maker price 300 and sale price 375 is plus 25 %, which the test requires to be
// red.
TEST_F(EntryFormTest, PricePanelKeepsItsStateForALoneSeparatorOrAZeroPrice) {
  TDataPage& page = DataPage();
  Type(page.edtTotDrugQn, QStringLiteral("1"));
  Type(page.edtMnfPrice, QStringLiteral("300"));
  Type(page.edtPrcPrice, QStringLiteral("375"));  // a narcotic band does not count here: red
  ASSERT_EQ(page.pnlPrice->Color(), kExceeded);
  const QString shown = page.lblPrice->text();
  // A lone comma or a zero maker price gives no usable ratio; each must leave the last text and
  // colour on screen.
  for (const QString& price : {QStringLiteral(","), QStringLiteral("0"), QStringLiteral("0,00")}) {
    Retype(page.edtMnfPrice, price);
    EXPECT_EQ(page.lblPrice->text(), shown) << price.toStdString();
    EXPECT_EQ(page.pnlPrice->Color(), kExceeded);
  }
}

TEST_F(EntryFormTest, LoadingARecordFillsBothPagesAndThePeriod) {
  AddStoredRecord(TEntryRegister::kAspirin, TEntryRegister::kAptekaOpt, 2, "контракт", 2);
  ASSERT_TRUE(LoadRecordList());
  // Sets a month index different from the current month (index 1 in January, else 0), so the later
  // check proves loading changed it back.
  Main->tsSetting->cbbCurrentMonth->setCurrentIndex(Today.month() == 1 ? 1 : 0);
  // Opens the selected list row for editing; the other test pairs ClientControl(0) with adding.
  ClientControl(1);

  EXPECT_EQ(Main->pcMain->currentWidget(), static_cast<QWidget*>(Main->tsDataLS));
  EXPECT_EQ(DrugPage().edtDrug->text(), QStringLiteral("АСПИРИН"));
  EXPECT_EQ(DrugPage().edtDrug->Tag(), TEntryRegister::kAspirin);
  EXPECT_EQ(DrugPage().lblDrugInfo->text(), Card(TEntryRegister::kAspirin));
  EXPECT_EQ(DrugPage().edtVendor->text(), QStringLiteral("АПТЕКА-ОПТ"));
  EXPECT_EQ(DrugPage().edtVendor->Tag(), TEntryRegister::kAptekaOpt);
  EXPECT_EQ(DrugPage().lblVendor->text(),
            QStringLiteral("Поставщик: АПТЕКА-ОПТ\nАдрес: КАЗАНЬ, УЛ. БАУМАНА, 5"));
  const TDataPage& page = DataPage();
  EXPECT_EQ(page.edtSeries->text(), QStringLiteral("S-1"));
  EXPECT_EQ(page.edtTotDrugQn->text(), QStringLiteral("12"));
  EXPECT_EQ(page.edtMnfPrice->text(), QStringLiteral("40,5"));
  EXPECT_EQ(page.edtPrcPrice->text(), QStringLiteral("44,25"));
  EXPECT_EQ(page.cbbZakupka->currentIndex(), 1);
  // The record was stored with the type in lower case, yet the upper-case list item is chosen.
  EXPECT_EQ(page.cbbRekvType->currentText(), QStringLiteral("КОНТРАКТ"));  // letter case ignored
  EXPECT_EQ(page.edtRekvNum->text(), QStringLiteral("15"));
  EXPECT_EQ(page.dedtRekvDate->date(), QDate(2020, 1, 1));
  EXPECT_EQ(Main->tsSetting->cbbCurrentMonth->currentIndex(), Today.month() - 1);
  EXPECT_EQ(Main->tsSetting->cbbCurrentYear->currentText(), QString::number(Today.year()));
  EXPECT_FALSE(page.lblReason->isHidden());
  EXPECT_FALSE(page.cbbReason->isHidden());
  EXPECT_EQ(page.cbbReason->currentText(), QStringLiteral("КУРС ВАЛЮТ"));
  EXPECT_EQ(page.lblPrice->text(), CardText(FormatPriceInfo(12, 40.5, 44.25)));
}

TEST_F(EntryFormTest, LoadingLeavesUnknownChoicesEmpty) {
  // A supplier the register does not hold, an unknown purchase method and
  // contract type, no reason, no contract date.
  const TID id = AddStoredRecord(TEntryRegister::kAnalgin, 0, 9, "СЧЕТ", 0);
  TSQLRecs rec = StoredRecord(id);
  rec.RekvDate = 0;
  // Stores the record with RekvDate 0, so that it has no contract date.
  ASSERT_TRUE(Admin->Update(rec));
  ASSERT_TRUE(LoadRecordList());
  // What an earlier use left in the supplier box must not stay chosen.
  ShowVendorByID(DrugPage(), TEntryRegister::kFarmaPlus);
  ClientControl(1);

  EXPECT_EQ(DrugPage().edtDrug->Tag(), TEntryRegister::kAnalgin);
  EXPECT_TRUE(DrugPage().edtVendor->text().isEmpty());
  EXPECT_EQ(DrugPage().edtVendor->Tag(), 0);
  EXPECT_TRUE(DrugPage().lblVendor->text().isEmpty());
  EXPECT_EQ(DataPage().cbbZakupka->currentIndex(), -1);
  EXPECT_EQ(DataPage().cbbRekvType->currentIndex(), -1);
  EXPECT_TRUE(DataPage().dedtRekvDate->IsEmpty());
  EXPECT_TRUE(DataPage().lblReason->isHidden());
  EXPECT_TRUE(DataPage().cbbReason->isHidden());
}

TEST_F(EntryFormTest, LoadingARecordWhoseDrugLeftTheRegisterClearsTheDrugBox) {
  AddStoredRecord(TEntryRegister::kMorphine, TEntryRegister::kFarmaPlus);
  ASSERT_TRUE(LoadRecordList());
  ShowDrugByID(DrugPage(), TEntryRegister::kAspirin);
  TSQLRZLS drug;
  ASSERT_TRUE(Admin->Retrieve("DrugID = ?", {BoundInt(TEntryRegister::kMorphine)}, drug));
  // The drug is deleted after the list was loaded, so the row still refers to it while the
  // register no longer holds it.
  ASSERT_TRUE(Admin->Delete(TSQLRZLS::Descriptor(), drug.ID));
  ClientControl(1);

  EXPECT_TRUE(DrugPage().edtDrug->text().isEmpty());
  EXPECT_EQ(DrugPage().edtDrug->Tag(), 0);
  EXPECT_TRUE(DrugPage().lblDrugInfo->text().isEmpty());
  EXPECT_EQ(DrugPage().edtVendor->Tag(), TEntryRegister::kFarmaPlus);
}

TEST_F(EntryFormTest, EditingARecordThatIsGoneSaysSoAndDropsItsRow) {
  AddStoredRecord(TEntryRegister::kAnalgin, TEntryRegister::kFarmaPlus);
  const TID id = AddStoredRecord(TEntryRegister::kAspirin, TEntryRegister::kFarmaPlus);
  ASSERT_TRUE(LoadRecordList());
  // Both records are listed; the second row, whose record is deleted next, is selected.
  ASSERT_EQ(ListTable->RowCount(), 2);
  Main->tsList->dgList->SetRow(2);
  // Another user deletes the record behind this client's back.
  ASSERT_TRUE(Admin->Delete(TSQLRecs::Descriptor(), id));
  const size_t shown = Showings.size();
  ClientControl(1);

  ASSERT_EQ(Showings.size(), shown + 1);
  EXPECT_EQ(Showings.back().Caption, QStringLiteral("Внимание"));
  EXPECT_EQ(Showings.back().Text, QStringLiteral("Эта запись уже удалена. Список записей обновлен."));
  EXPECT_EQ(Main->pcMain->currentWidget(), static_cast<QWidget*>(Main->tsList));
  EXPECT_EQ(VisibleTabs(), QStringList{QStringLiteral("Список")});
  // The dead row is gone, so Enter now opens the record that is there.
  ASSERT_EQ(ListTable->RowCount(), 1);
  EXPECT_EQ(SelectedListRow(), 1);
  EXPECT_TRUE(Main->tsList->btnEdit->isEnabled());
  // A second open must go to the remaining record with no further message.
  ClientControl(1);
  EXPECT_EQ(Showings.size(), shown + 1);
  EXPECT_EQ(Main->pcMain->currentWidget(), static_cast<QWidget*>(Main->tsDataLS));
  EXPECT_EQ(DrugPage().edtDrug->Tag(), TEntryRegister::kAnalgin);
}

TEST_F(EntryFormTest, EditingWhileTheServerDoesNotAnswerSaysSoAndKeepsTheList) {
  AddStoredRecord(TEntryRegister::kAspirin, TEntryRegister::kFarmaPlus);
  ASSERT_TRUE(LoadRecordList());
  // With the server stopped, opening the record fails and the list must stay as it was.
  Server.Stop();
  const size_t shown = Showings.size();
  ClientControl(1);

  ASSERT_EQ(Showings.size(), shown + 1);
  EXPECT_EQ(Showings.back().Caption, QStringLiteral("Ошибка!"));
  EXPECT_EQ(Showings.back().Text, QString::fromStdString(GetServerNotAnsweringText()));
  EXPECT_EQ(Main->pcMain->currentWidget(), static_cast<QWidget*>(Main->tsList));
  EXPECT_EQ(ListTable->RowCount(), 1);
}

TEST_F(EntryFormTest, AddingStartsWithoutTheChoicesAndPricesOfTheLastRecord) {
  AddStoredRecord(TEntryRegister::kAspirin, TEntryRegister::kFarmaPlus);
  ASSERT_TRUE(LoadRecordList());
  // Editing fills the boxes, then Cancel and adding show whether those values leak into a new
  // record.
  ClientControl(1);
  ASSERT_NE(DrugPage().edtDrug->Tag(), 0);
  ClientCancelClick();
  ClientControl(0);

  EXPECT_TRUE(DrugPage().edtDrug->text().isEmpty());
  EXPECT_EQ(DrugPage().edtDrug->Tag(), 0);
  EXPECT_EQ(DrugPage().edtVendor->Tag(), 0);
  EXPECT_TRUE(DrugPage().lblDrugInfo->text().isEmpty());
  EXPECT_TRUE(DrugPage().lblVendor->text().isEmpty());
  EXPECT_TRUE(DataPage().lblPrice->text().isEmpty());
  EXPECT_NE(DataPage().pnlPrice->Color(), kExceeded);
  // The contract type is left as it was.
  EXPECT_EQ(DataPage().cbbRekvType->currentText(), QStringLiteral("КОНТРАКТ"));
}

// The Today and Clear buttons sit in the calendar's popup window and are found there by object
// name.
TEST_F(EntryFormTest, TheContractDateCalendarSetsTodayOrEmptiesTheBox) {
  TRzDateTimeEdit* box = DataPage().dedtRekvDate;
  box->setDate(QDate(2020, 5, 5));
  auto* today = box->calendarWidget()->window()->findChild<QPushButton*>(QStringLiteral("btnCalendarToday"));
  auto* clear = box->calendarWidget()->window()->findChild<QPushButton*>(QStringLiteral("btnCalendarClear"));
  ASSERT_NE(today, nullptr);
  ASSERT_NE(clear, nullptr);
  EXPECT_EQ(today->text(), QStringLiteral("Сегодня"));
  EXPECT_EQ(clear->text(), QStringLiteral("Очистить"));
  today->click();
  EXPECT_EQ(box->date(), QDate::currentDate());
  clear->click();
  EXPECT_TRUE(box->IsEmpty());
  // An emptied box reports 0 from Date(), the same value a record with no contract date stores.
  EXPECT_EQ(box->Date(), 0);
}

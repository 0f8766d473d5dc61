// The main window's modes: which tabs and page a mode shows, the title bar's
// task look and the way back, the side menu and the window's keys.

#include <gtest/gtest.h>

#include <functional>

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>

#include "AnimationEngine.h"
#include "ControlHelpers.h"
#include "MainModes.h"
#include "MainWindowFixture.h"
#include "RecordList.h"
#include "TDataPage.h"
#include "TDrawGrid.h"
#include "TDrugPage.h"
#include "TListPage.h"
#include "TPngSpeedButton.h"
#include "TRzEdit.h"
#include "TRzPanel.h"
#include "TSideMenu.h"

namespace {

// Every record is added in this period, and SetUp stores the same period, so the list shows the
// records.
constexpr int kMonth = 3;
constexpr int kYear = 2024;

// Colours the animated panels settle on. The title and close panels have one set for the list and
// another for a task mode; the save panel has one colour for task modes that offer saving.
const QColor kListTitle(240, 240, 240), kTaskTitle(255, 255, 225), kListClose(255, 21, 21),
    kTaskClose(255, 128, 0), kSave(128, 255, 0);

}  // namespace

// SetUp only stores the period. The window is built later in OpenWithRecords, after the records
// exist, so its first list query finds them.
class MainModesTest : public MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    if (HasFatalFailure()) return;
    StorePeriod(kMonth, kYear);
  }

  // Rows in the list, then the shown window with the grid focused.
  void OpenWithRecords(int records) {
    // Trade names are ПРЕПАРАТ 0, ПРЕПАРАТ 1 and so on. Every other field takes the TListRecord
    // and AddRecord defaults.
    for (int i = 0; i < records; ++i) AddRecord({"ПРЕПАРАТ " + std::to_string(i)}, kMonth, kYear);
    CreateMainWindow();
    ShowMainWindow();
    // The grid gets the focus because Press delivers keys to the focused widget, and list keys act
    // only there.
    Main->tsList->dgList->setFocus();
  }

  void WaitUntilStill() {
    // Colours and positions are read only after all four panels have stopped animating, so a
    // colour caught mid-slide is never compared.
    QTRY_VERIFY(!IsAnimating(Main->pnlTitle) && !IsAnimating(Main->pnlCloseHolder) &&
                !IsAnimating(Main->pnlSaveHolder) && !IsAnimating(Main->pnlMenu));
  }

  void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // The main window takes the key when nothing has the focus, so keyClick never gets a null
    // target.
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : Main.get();
    QTest::keyClick(target, key, modifiers);
  }

  QWidget* ActivePage() const { return Main->pcMain->currentWidget(); }

  // True once the widget has the focus, within the usual wait; says which
  // widget has it otherwise.
  static ::testing::AssertionResult FocusComes(QWidget* widget) {
    // qWaitFor polls for its default time, which lets queued focus changes take effect before the
    // check fails.
    if (QTest::qWaitFor([widget] { return QApplication::focusWidget() == widget; }))
      return ::testing::AssertionSuccess();
    QWidget* focus = QApplication::focusWidget();
    return ::testing::AssertionFailure() << "the focus is on "
                                         << (focus ? focus->objectName().toStdString() : std::string("nothing"))
                                         << ", not on " << widget->objectName().toStdString();
  }

  // The list look: only the Список tab, the button Закрыть with the Close action, the application
  // title in the info label, and a hidden, disabled save panel.
  void ExpectListLook() {
    EXPECT_EQ(VisibleTabs(), QStringList{QStringLiteral("Список")});
    EXPECT_EQ(ActivePage(), Main->tsList);
    EXPECT_EQ(Main->btnClose->text(), QStringLiteral("Закрыть"));
    EXPECT_EQ(Main->CloseAction(), TCloseAction::Close);
    EXPECT_EQ(Main->lblInfo->text(), ApplicationTitle());
    WaitUntilStill();
    EXPECT_EQ(Main->pnlTitle->Color(), kListTitle);
    EXPECT_EQ(Main->pnlCloseHolder->Color(), kListClose);
    EXPECT_FALSE(Main->pnlSaveHolder->isVisible());
    EXPECT_FALSE(Main->btnSave->isEnabled());
  }
};

// One mode of the table. Mode is the code passed to ClientControl, Tabs lists the visible captions
// in page order, and Page is the object name of the active page.
struct ModeCase {
  const char* Name;
  quint8 Mode;
  QStringList Tabs;
  const char* Page;
  const char* Caption;
  bool Save;
};

// gtest prints a failing case by its Name rather than by its raw bytes.
void PrintTo(const ModeCase& mode, std::ostream* out) { *out << mode.Name; }

class ModeTableTest : public MainModesTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(ModeTableTest, ModeShowsItsTabsPageAndTaskLookAndCancelReturns) {
  const ModeCase& mode = GetParam();
  OpenWithRecords(2);

  // The window was opened with two records, so the Edit mode has rows to act on.
  ClientControl(mode.Mode);

  EXPECT_EQ(CurrentMode, mode.Mode);
  EXPECT_EQ(VisibleTabs(), mode.Tabs);
  EXPECT_EQ(ActivePage()->objectName(), QString::fromLatin1(mode.Page));
  EXPECT_EQ(Main->lblInfo->text(), QString::fromUtf8(mode.Caption));
  EXPECT_EQ(Main->btnClose->text(), QStringLiteral("Отмена"));
  EXPECT_EQ(Main->CloseAction(), TCloseAction::Cancel);
  WaitUntilStill();
  EXPECT_EQ(Main->pnlTitle->Color(), kTaskTitle);
  EXPECT_EQ(Main->pnlCloseHolder->Color(), kTaskClose);
  EXPECT_EQ(Main->pnlSaveHolder->isVisible(), mode.Save);
  EXPECT_EQ(Main->btnSave->isEnabled(), mode.Save);
  if (mode.Save) {
    EXPECT_EQ(Main->pnlSaveHolder->Color(), kSave);
  }

  // "Отмена" leads back; the mode stays as it was.
  QTest::mouseClick(Main->btnClose, Qt::LeftButton);
  // Cancelling restores the list look but leaves CurrentMode at the task's code.
  ExpectListLook();
  EXPECT_EQ(CurrentMode, mode.Mode);
  EXPECT_TRUE(Main->isVisible());
}

// Code 2 is not in this table; the Delete tests reach it through the Delete key.
INSTANTIATE_TEST_SUITE_P(
    Modes, ModeTableTest,
    ::testing::Values(
        ModeCase{"Add", 0, {QStringLiteral("Препарат"), QStringLiteral("Данные")}, "tsDataLS", "Добавление данных", true},
        ModeCase{"Edit", 1, {QStringLiteral("Препарат"), QStringLiteral("Данные")}, "tsDataLS", "Изменение данных", true},
        ModeCase{"Settings", 3, {QStringLiteral("Настройки")}, "tsSetting", "Настройки", true},
        ModeCase{"About", 4, {QStringLiteral("О программе")}, "tsAbout", "О программе", false},
        ModeCase{"Statistics", 5, {QStringLiteral("Статистика")}, "tsStatistics", "Статистика", false},
        ModeCase{"Help", 6, {QStringLiteral("Помощь")}, "tsHelp", "Помощь по программе", false},
        ModeCase{"RecordInfo", 7, {QStringLiteral("Список"), QStringLiteral("Информация")}, "tsInfo",
                 "Информация о препарате", false},
        ModeCase{"Export", 8, {QStringLiteral("Экспорт")}, "tsExport", "Экспорт", false}),
    [](const auto& info) { return std::string(info.param.Name); });

// Codes 9 and 200 open no page. CurrentMode still takes each value, and the window keeps the list
// look.
TEST_F(MainModesTest, CodesThatOpenNothingAreStillStored) {
  OpenWithRecords(1);
  for (quint8 mode : {quint8(9), quint8(200)}) {
    ClientControl(mode);
    EXPECT_EQ(CurrentMode, mode);
    ExpectListLook();
  }
}

// The boxes are filled, a frame is reddened and the combos are set first, so entering mode 0 has
// something to clear.
TEST_F(MainModesTest, AddEmptiesTheEntryBoxesAndResetsTheirFrames) {
  OpenWithRecords(1);
  TDrugPage* drug = Main->tsDataLS;
  TDataPage* data = Main->tsDataInfo;
  drug->edtDrug->setText(QStringLiteral("ОСТАЛОСЬ"));
  drug->edtDrug->SetFrameColor(Qt::red);
  data->edtSeries->setText(QStringLiteral("С1"));
  data->cbbZakupka->addItem(QStringLiteral("СПОСОБ"));
  data->cbbZakupka->setCurrentIndex(0);
  data->cbbRekvType->setCurrentIndex(1);

  ClientControl(0);

  EXPECT_TRUE(drug->edtDrug->text().isEmpty());
  EXPECT_TRUE(data->edtSeries->text().isEmpty());
  EXPECT_EQ(data->cbbZakupka->currentIndex(), -1);
  // Add resets the frame to grey 192,192,192, not just to any colour other than red.
  EXPECT_EQ(drug->edtDrug->FrameColor(), QColor(192, 192, 192));
  // The contract type is not among the emptied boxes.
  EXPECT_EQ(data->cbbRekvType->currentIndex(), 1);
}

// Three ways of opening the entry form are each checked after a previous entry left the focus deep
// inside both pages.
TEST_F(MainModesTest, EntryStartsInTheDrugBoxWhicheverBoxWasUsedLast) {
  OpenWithRecords(2);
  const std::pair<const char*, std::function<void()>> openings[] = {
      {"Insert", [this] { Press(Qt::Key_Insert); }},
      {"Добавить", [this] { QTest::mouseClick(Main->tsList->btnAdd, Qt::LeftButton); }},
      {"Enter on the list", [this] { Press(Qt::Key_Return); }},
  };
  for (const auto& [name, open] : openings) {
    SCOPED_TRACE(name);
    // A box of the last entry kept the focus when the pages were left.
    ClientControl(0);
    Main->tsDataLS->edtVendor->setFocus(Qt::OtherFocusReason);
    Main->pcMain->setCurrentWidget(Main->tsDataInfo);
    Main->tsDataInfo->edtRekvNum->setFocus(Qt::OtherFocusReason);
    Main->pcMain->setCurrentWidget(Main->tsDataLS);
    // The page remembers its last box, since edtVendor gets the focus back when the page returns.
    // Each opening must override that.
    ASSERT_TRUE(FocusComes(Main->tsDataLS->edtVendor));
    // Escape cancels back to the list before the next opening is tried.
    Press(Qt::Key_Escape);
    ASSERT_EQ(ActivePage(), Main->tsList);

    open();

    EXPECT_EQ(ActivePage(), Main->tsDataLS);
    EXPECT_TRUE(FocusComes(Main->tsDataLS->edtDrug));
    // The data page starts at its first box too.
    Press(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(ActivePage(), Main->tsDataInfo);
    EXPECT_TRUE(FocusComes(Main->tsDataInfo->edtSeries));
    Press(Qt::Key_Escape);
  }
}

// Help, code 6, is a task page. The menu is slid open over it before Escape is pressed.
TEST_F(MainModesTest, EscWithTheMenuOpenOnATaskPageClosesBothAtOnce) {
  OpenWithRecords(1);
  ClientControl(6);
  WaitUntilStill();
  ToggleMenu();
  WaitUntilStill();
  ASSERT_EQ(Main->pnlMenu->x(), MenuOpenLeft());

  // One Escape both cancels the task and parks the menu; the test checks both without a second
  // key.
  Press(Qt::Key_Escape);

  EXPECT_EQ(ActivePage(), Main->tsList);
  WaitUntilStill();
  EXPECT_EQ(Main->pnlMenu->x(), MenuParkedLeft());
  ExpectListLook();
}

// On the list, Escape has nothing to cancel, and the window stays shown.
TEST_F(MainModesTest, EscNeverClosesTheWindow) {
  OpenWithRecords(1);
  Press(Qt::Key_Escape);
  WaitUntilStill();
  EXPECT_TRUE(Main->isVisible());
  ExpectListLook();
}

// With rows present, Return opens the selected record in mode 1.
TEST_F(MainModesTest, EnterOnTheListEditsTheSelectedRecord) {
  OpenWithRecords(2);
  Press(Qt::Key_Return);
  EXPECT_EQ(CurrentMode, 1);
  EXPECT_EQ(ActivePage(), Main->tsDataLS);
}

// With no rows, Return falls back to Add, mode 0.
TEST_F(MainModesTest, EnterOnAnEmptyListAdds) {
  OpenWithRecords(0);
  Press(Qt::Key_Return);
  EXPECT_EQ(CurrentMode, 0);
  EXPECT_EQ(ActivePage(), Main->tsDataLS);
}

TEST_F(MainModesTest, EnterAfterAFailedFirstQueryDoesNothing) {
  OpenWithRecords(1);
  // What a first query that returned no table leaves.
  ListTable = nullptr;
  // Mode 4 is a value that Return never sets, so an unchanged mode proves that the key did
  // nothing.
  CurrentMode = 4;
  Press(Qt::Key_Return);
  EXPECT_EQ(CurrentMode, 4);
  EXPECT_EQ(ActivePage(), Main->tsList);
}

// F1 opens Help, mode 6. F3 on the list opens record information, mode 7, next to the list tab.
TEST_F(MainModesTest, FunctionKeysOnTheList) {
  OpenWithRecords(1);
  Press(Qt::Key_F1);
  EXPECT_EQ(CurrentMode, 6);
  EXPECT_EQ(ActivePage(), Main->tsHelp);
  // List keys act only on the list page.
  Press(Qt::Key_Insert);
  EXPECT_EQ(CurrentMode, 6);

  Press(Qt::Key_Escape);
  Press(Qt::Key_F3);
  EXPECT_EQ(CurrentMode, 7);
  EXPECT_EQ(VisibleTabs(), (QStringList{QStringLiteral("Список"), QStringLiteral("Информация")}));

  Press(Qt::Key_Escape);
  Press(Qt::Key_Insert);
  EXPECT_EQ(CurrentMode, 0);
  EXPECT_EQ(ActivePage(), Main->tsDataLS);
}

TEST_F(MainModesTest, F3AndDeleteDoNothingOnAnEmptyList) {
  OpenWithRecords(0);
  // Mode 4 is preset so that any action by F3 or Delete would show up as a change.
  CurrentMode = 4;
  Press(Qt::Key_F3);
  Press(Qt::Key_Delete);
  EXPECT_EQ(CurrentMode, 4);
  ExpectListLook();
}

TEST_F(MainModesTest, DeleteAnsweredByKeyAsksOnceAndDeletesOneRecord) {
  OpenWithRecords(3);
  // The question is answered with Enter, as a user at the keyboard does.
  AnswerShowings([](TfrmMessage* form, int) { PressKey(form, Qt::Key_Return); });

  Press(Qt::Key_Delete);

  // Showings are recorded by the fixture. Exactly one question is asked, and one of the three rows
  // is deleted.
  ASSERT_EQ(Showings.size(), 1u);
  EXPECT_EQ(Showings[0].Caption, QStringLiteral("Удаление записи"));
  EXPECT_EQ(ListTable->RowCount(), 2);
}

TEST_F(MainModesTest, EnterOnAnIncompleteFormAnsweredByKeyWarnsOnce) {
  OpenWithRecords(1);
  AnswerShowings([](TfrmMessage* form, int) { PressKey(form, Qt::Key_Return); });
  ClientControl(0);
  Main->pcMain->setCurrentWidget(Main->tsDataInfo);
  Main->tsDataInfo->edtSeries->setFocus();

  Press(Qt::Key_Return);

  // One warning; the entry form stays open on the page of the first fault.
  EXPECT_EQ(Showings.size(), 1u);
  EXPECT_EQ(ActivePage(), Main->tsDataLS);
  EXPECT_EQ(ListTable->RowCount(), 1);
}

TEST_F(MainModesTest, DeleteOnTheListTypesNothingIntoTheSearch) {
  OpenWithRecords(2);
  const int resting = SearchPanelRestingTop();

  // The X11 keyboard gives the key the character DEL.
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier, QStringLiteral("\x7f"));
  // The event goes straight to the grid and carries the text \x7f, so the grid sees the key with a
  // character attached.
  QApplication::sendEvent(Main->tsList->dgList, &press);
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_Delete, Qt::NoModifier, QStringLiteral("\x7f"));
  QApplication::sendEvent(Main->tsList->dgList, &release);

  // The question came and was declined; the key is no character to search.
  ASSERT_EQ(Showings.size(), 1u);
  // The delete question leaves mode 2 behind even when it is declined, and both rows stay.
  EXPECT_EQ(CurrentMode, 2);
  EXPECT_EQ(ListTable->RowCount(), 2);
  EXPECT_FALSE(Main->tsList->edtSearch->hasFocus());
  // The search panel is still at its resting top and not sliding, so the key started no search.
  EXPECT_EQ(Main->tsList->pnlSearch->y(), resting);
  EXPECT_FALSE(IsAnimating(Main->tsList->pnlSearch));
}

TEST_F(MainModesTest, DeleteAndInsertWhileSearching) {
  OpenWithRecords(2);
  // Typing a letter on the grid moves the focus into the search box.
  TypeText(Main->tsList->dgList, QStringLiteral("П"));
  ASSERT_TRUE(Main->tsList->edtSearch->hasFocus());
  CurrentMode = 4;

  Press(Qt::Key_Delete);
  // Delete typed while searching deletes nothing, so the preset mode 4 stays.
  EXPECT_EQ(CurrentMode, 4);

  Press(Qt::Key_Insert);
  // Insert still opens Add from the search box.
  EXPECT_EQ(CurrentMode, 0);
  EXPECT_EQ(ActivePage(), Main->tsDataLS);
}

TEST_F(MainModesTest, EnterOnAnEntryPageIsNoListKey) {
  OpenWithRecords(2);
  ClientControl(0);
  Main->pcMain->setCurrentWidget(Main->tsDataInfo);
  Main->tsDataInfo->edtSeries->setFocus();
  const quint8 before = CurrentMode;
  Press(Qt::Key_Return);
  // The key goes to saving; it does not open the selected record as on the list.
  EXPECT_EQ(CurrentMode, before);
  EXPECT_NE(ActivePage(), Main->tsList);
}

TEST_F(MainModesTest, MenuOpensClosesAndIgnoresClicksWhileSliding) {
  OpenWithRecords(1);
  TPngSpeedButton* menuButton = Main->tsList->btnMenu;
  ASSERT_EQ(Main->pnlMenu->x(), MenuParkedLeft());

  QTest::mouseClick(menuButton, Qt::LeftButton);
  // "Меню" looks pressed from the start of the slide; "Закрыть меню" never does.
  EXPECT_TRUE(menuButton->Down());
  EXPECT_FALSE(Main->pnlMenu->btnMenuClose->Down());
  // The slide must still be running when the second click comes, or the test would not show that
  // clicks are ignored during the slide.
  ASSERT_TRUE(IsAnimating(Main->pnlMenu));
  // A second click while it slides changes nothing.
  QTest::mouseClick(menuButton, Qt::LeftButton);
  WaitUntilStill();
  EXPECT_EQ(Main->pnlMenu->x(), MenuOpenLeft());

  QTest::mouseClick(Main->pnlMenu->btnMenuClose, Qt::LeftButton);
  WaitUntilStill();
  EXPECT_EQ(Main->pnlMenu->x(), MenuParkedLeft());
  EXPECT_FALSE(menuButton->Down());
}

TEST_F(MainModesTest, OpeningAPageFromTheMenuSlidesTheMenuOut) {
  OpenWithRecords(1);
  ToggleMenu();
  WaitUntilStill();
  QTest::mouseClick(Main->pnlMenu->btnAbout, Qt::LeftButton);
  EXPECT_EQ(ActivePage(), Main->tsAbout);
  WaitUntilStill();
  EXPECT_EQ(Main->pnlMenu->x(), MenuParkedLeft());
}

TEST_F(MainModesTest, PointerLeavingTheMenuClosesItUnlessItIsOnTheMenusOwnButton) {
  OpenWithRecords(1);
  ToggleMenu();
  WaitUntilStill();
  TSideMenu* menu = Main->pnlMenu;

  QCursor::setPos(Main->pnlMenu->btnAbout->mapToGlobal(Main->pnlMenu->btnAbout->rect().center()));
  // Where setting the pointer has no effect, the pointer stays outside the menu, so the test is
  // skipped rather than failed.
  if (IsMouseOutside(menu)) GTEST_SKIP() << "the platform does not move the pointer";
  // The leave handler is called directly instead of through a real pointer event.
  Main->pnlMenuMouseLeave();
  WaitUntilStill();
  EXPECT_EQ(menu->x(), MenuOpenLeft());

  // A point 20 px in from the window's left edge at mid-height. The leave handler closes the menu
  // when the pointer is here.
  QCursor::setPos(Main->mapToGlobal(QPoint(20, Main->height() / 2)));
  Main->pnlMenuMouseLeave();
  WaitUntilStill();
  EXPECT_EQ(menu->x(), MenuParkedLeft());
}

TEST_F(MainModesTest, CtrlTabMovesBetweenTheShownEntryPagesOnlyAndIntoTheirBoxes) {
  OpenWithRecords(2);
  Press(Qt::Key_Insert);
  ASSERT_EQ(ActivePage(), Main->tsDataLS);
  Main->tsDataLS->edtVendor->setFocus(Qt::OtherFocusReason);
  // Each step gives the Tab modifiers, the page expected next and the box that then holds the
  // focus.
  const struct {
    Qt::KeyboardModifiers Modifiers;
    QWidget* Page;
    QWidget* Box;  // the box the typing goes to
  } steps[] = {
      {Qt::ControlModifier, Main->tsDataInfo, Main->tsDataInfo->edtSeries},
      // Past the last shown page to the first, never to a hidden one.
      {Qt::ControlModifier, Main->tsDataLS, Main->tsDataLS->edtVendor},
      {Qt::ControlModifier | Qt::ShiftModifier, Main->tsDataInfo, Main->tsDataInfo->edtSeries},
      {Qt::ControlModifier | Qt::ShiftModifier, Main->tsDataLS, Main->tsDataLS->edtVendor},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.Box->objectName().toStdString());
    Press(Qt::Key_Tab, step.Modifiers);
    EXPECT_EQ(ActivePage(), step.Page);
    // Both entry tabs stay visible at every step, so Ctrl+Tab never reveals or lands on a hidden
    // page.
    EXPECT_EQ(VisibleTabs(), (QStringList{QStringLiteral("Препарат"), QStringLiteral("Данные")}));
    EXPECT_TRUE(FocusComes(step.Box));
  }
}

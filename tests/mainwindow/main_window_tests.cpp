// The main window's frame: what its creation and the steps after login
// leave, the title, fitting to the work area and closing.

#include <gtest/gtest.h>

#include <QDate>
#include <QScreen>
#include <QStyle>
#include <QToolTip>

#include "Animations.h"
#include "MainWindowFixture.h"
#include "TPngSpeedButton.h"
#include "TRzComboBox.h"
#include "TRzEdit.h"
#include "TRzPanel.h"

namespace {

// Maps a 1-based month to the locale's long name by indexing LongMonthNames at month - 1, so 3
// reads element 2; callers pass 1..12.
QString MonthName(int month) { return QString::fromStdString(FormatSettings.LongMonthNames[month - 1]); }

}  // namespace

using MainFrameTest = MainWindowFixture;

TEST_F(MainFrameTest, CreationLeavesTheListLookWithTheLayoutsObjects) {
  // No ShowMainWindow call is made, so these checks see only what creation and the post-login
  // steps leave; focus and title checks live in the activation test.
  CreateMainWindow();

  // Each name is looked up only to prove it exists; the result is discarded, so whatever Find does
  // on a missing name is the whole check.
  for (const char* name : {"pnlTitle", "pnlCloseHolder", "btnClose", "pnlSaveHolder", "btnSave", "lblInfo",
                           "pnlHolderBG", "pcMain", "lblCountInfo", "pnlMenu", "tsList", "pcButtons", "tsClient",
                           "btnAdd", "btnEdit", "btnDel", "btnSort", "btnMenu", "dgList", "pnlSearch", "edtSearch",
                           "pnlMO", "edtMO", "PngSpeedButton1", "btnClear", "tsDataLS", "edtDrug", "tsDataInfo", "cbbZakupka", "cbbReason", "tsSetting",
                           "cbbCurrentMonth", "cbbCurrentYear", "tsAbout", "lblPO", "tsHelp", "lblHelp", "tsExport",
                           "btnExportOP", "pcExpDateType", "tsExpOP", "cbbExpMonth", "cbbExpYear", "tsInfo",
                           "tsStatistics", "cbbStatMonth", "cbbStatYear", "tsReport", "cbbRepYear", "btnMenuClose",
                           "btnExport", "btnHelp", "btnAbout", "btnSetting", "btnStatistics", "btnInfoAdmin"})
    Find(name);

  // Only the list tab is visible after creation, and it is also the current page.
  EXPECT_EQ(VisibleTabs(), QStringList{QStringLiteral("Список")});
  EXPECT_EQ(Main->pcMain->currentWidget(), Find("tsList"));
  EXPECT_EQ(Find<QAbstractButton>("btnClose")->text(), QStringLiteral("Закрыть"));
  // The close button starts in its Close role, which matches its caption and the hidden save
  // holder below.
  EXPECT_EQ(Main->CloseAction(), TCloseAction::Close);
  EXPECT_FALSE(Find("pnlSaveHolder")->isVisibleTo(Main.get()));
  EXPECT_EQ(Find<TRzPanel>("pnlCloseHolder")->Color(), QColor(255, 21, 21));
  EXPECT_EQ(Find<TRzEdit>("edtMO")->text(), QStringLiteral("ВСЕ МЕДИЦИНСКИЕ ОРГАНИЗАЦИИ"));
  // The organisation panel's pick button, beside its box.
  EXPECT_EQ(Find("PngSpeedButton1")->parentWidget(), Find("pnlMO"));
  EXPECT_TRUE(Find<TPngSpeedButton>("btnExportOP")->Down());
  // QString::size counts UTF-16 units, not UTF-8 bytes, so the Cyrillic help text is measured in
  // characters.
  EXPECT_EQ(Find<QLabel>("lblHelp")->text().size(), 1273);
  // Every hint of the window is shown in Tahoma 19 px.
  EXPECT_EQ(QToolTip::font().family(), QStringLiteral("Tahoma"));
  // The tooltip font is read from QToolTip, so it covers every hint and not one widget's.
  EXPECT_EQ(QToolTip::font().pixelSize(), 19);
  // Mode buttons carry their mode in the Tag.
  const std::pair<const char*, int> tags[] = {{"btnAdd", 0},   {"btnEdit", 1},       {"btnDel", 2},
                                              {"btnSetting", 3}, {"btnAbout", 4},    {"btnStatistics", 5},
                                              {"btnHelp", 6},  {"btnInfoAdmin", 7}, {"btnExport", 8}};
  // Streaming the name makes a failure report which button carries the wrong tag.
  for (const auto& [name, tag] : tags) EXPECT_EQ(Find<TPngSpeedButton>(name)->Tag(), tag) << name;
}

TEST_F(MainFrameTest, TheWindowsHintsWait300MillisecondsOtherWindowsKeepThePlatformsPause) {
  const QPalette palette = QApplication::palette();
  const int platformPause = QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay);
  // If the platform's own delay were already 300, the window-only check below could not tell the
  // two apart, so the test stops here.
  ASSERT_NE(platformPause, 300);
  CreateMainWindow();

  // The names span several pages, lblMnfPrice among them, to show the delay reaches children
  // beyond the list page.
  for (const char* name : {"btnAdd", "lblInfo", "dgList", "btnSave", "edtDrug", "lblMnfPrice"}) {
    QWidget* widget = Find(name);
    EXPECT_EQ(widget->style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay, nullptr, widget), 300) << name;
  }
  // Message is a separate window; its delay staying at the platform value shows the 300 ms is set
  // on the main window's style, not application-wide.
  EXPECT_EQ(Message->style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay, nullptr, Message.get()), platformPause);
  // The window's own pause changes nothing else of the look.
  EXPECT_EQ(QApplication::palette(), palette);
}

TEST_F(MainFrameTest, NewOrganisationStartsAt2015AndTheClocksMonthBothStored) {
  CreateMainWindow();

  const QDate today = QDate::currentDate();
  // With nothing stored the box shows 2015 while the stored CurrentYear is "0", the index of 2015
  // in a list starting there.
  EXPECT_EQ(Find<QComboBox>("cbbCurrentYear")->currentText(), QStringLiteral("2015"));
  EXPECT_EQ(Find<QComboBox>("cbbCurrentMonth")->currentText(), MonthName(today.month()));
  EXPECT_EQ(ValueToText(GetMOOption("CurrentYear", -1)), "0");
  // The month is stored as the clock's 1-based number, while the month boxes use that number minus
  // one as their index.
  EXPECT_EQ(ValueToText(GetMOOption("CurrentMonth", -1)), std::to_string(today.month()));
  // The export and statistics pages start at the same period.
  EXPECT_EQ(Find<QComboBox>("cbbExpMonth")->currentIndex(), today.month() - 1);
  EXPECT_EQ(Find<QComboBox>("cbbExpYear")->currentText(), QStringLiteral("2015"));
  EXPECT_EQ(Find<QComboBox>("cbbStatMonth")->currentIndex(), today.month() - 1);
  EXPECT_EQ(Find<QComboBox>("cbbStatYear")->currentText(), QStringLiteral("2015"));
  // The report year alone is left without a selection.
  EXPECT_EQ(Find<QComboBox>("cbbRepYear")->currentIndex(), -1);
}

TEST_F(MainFrameTest, EveryYearListRunsFrom2015ThroughTheCurrentYear) {
  const int thisYear = QDate::currentDate().year();
  StorePeriod(3, thisYear);
  CreateMainWindow();

  for (const char* name : {"cbbCurrentYear", "cbbExpYear", "cbbStatYear", "cbbRepYear"}) {
    auto* box = Find<QComboBox>(name);
    // Both ends count: in 2025 that gives 2025 - 2015 + 1 = 11 entries.
    ASSERT_EQ(box->count(), thisYear - 2015 + 1) << name;
    EXPECT_EQ(box->itemText(0), QStringLiteral("2015")) << name;
    EXPECT_EQ(box->itemText(box->count() - 1), QString::number(thisYear)) << name;
  }
  // StorePeriod(3, thisYear) selects the last year entry and the third month's name.
  EXPECT_EQ(Find<QComboBox>("cbbCurrentYear")->currentText(), QString::number(thisYear));
  EXPECT_EQ(Find<QComboBox>("cbbCurrentMonth")->currentText(), MonthName(3));
}

// A stored Month and Year text and the combo indexes they should yield, with -1 meaning no
// selection; Name labels the case.
struct StoredPeriodCase {
  const char* Name;
  const char* Month;
  const char* Year;
  int MonthIndex;
  int YearIndex;
};

// Lets gtest print a failing case by its name instead of its raw bytes.
void PrintTo(const StoredPeriodCase& period, std::ostream* out) { *out << period.Name; }

class StoredPeriodTest : public MainWindowFixture, public ::testing::WithParamInterface<StoredPeriodCase> {};

TEST_P(StoredPeriodTest, StoredValuesOutsideTheListsLeaveTheBoxWithoutSelection) {
  // Values are stored as strings so out-of-range and non-numeric texts reach the window as they
  // are.
  SetMOOption("CurrentMonth", std::string(GetParam().Month));
  SetMOOption("CurrentYear", std::string(GetParam().Year));
  CreateMainWindow();

  EXPECT_EQ(Find<QComboBox>("cbbCurrentMonth")->currentIndex(), GetParam().MonthIndex);
  EXPECT_EQ(Find<QComboBox>("cbbCurrentYear")->currentIndex(), GetParam().YearIndex);
}

// Month is read as 1-based ("12" gives index 11, "0" and "13" none) and Year as an index ("1"
// gives 1, "0" gives 0, "99" none).
INSTANTIATE_TEST_SUITE_P(Values, StoredPeriodTest,
                         ::testing::Values(StoredPeriodCase{"Inside", "12", "1", 11, 1},
                                           StoredPeriodCase{"MonthZero", "0", "0", -1, 0},
                                           StoredPeriodCase{"Beyond", "13", "99", -1, -1},
                                           StoredPeriodCase{"NotANumber", "май", "x", -1, -1}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(MainFrameTest, TitleIsBuiltOnActivationAndKeptWhileThePeriodStands) {
  StorePeriod(5, 2020);
  CreateMainWindow();
  ShowMainWindow();

  // For StorePeriod(5, 2020) the title is AppTitle, " v1.71, ", the fifth month's long name and "
  // 2020".
  const QString expected = QString::fromStdString(AppTitle) + QStringLiteral(" v1.71, ") + MonthName(5) +
                           QStringLiteral(" 2020");
  EXPECT_EQ(Main->lblInfo->text(), expected);
  EXPECT_EQ(Main->windowTitle(), expected);
  EXPECT_EQ(ApplicationTitle(), expected);
  EXPECT_EQ(Find<QLabel>("lblPO")->text(), expected);
  EXPECT_EQ(Message->windowTitle(), expected);
  // Shown, the list page gives the grid the focus.
  EXPECT_TRUE(Find("dgList")->hasFocus());

  // A task's caption survives an activation while the period is unchanged.
  Main->lblInfo->setText(QStringLiteral("Помощь по программе"));
  // The activation leaves the manual caption in place because the period is unchanged.
  ClientOnActivate();
  EXPECT_EQ(Main->lblInfo->text(), QStringLiteral("Помощь по программе"));

  // A new period shows at the next rebuild.
  Find<QComboBox>("cbbCurrentMonth")->setCurrentIndex(0);
  // Index 0 is the first month, so the rebuilt title names month 1 with the unchanged year.
  ClientOnActivate();
  EXPECT_EQ(Main->lblInfo->text(),
            QString::fromStdString(AppTitle) + QStringLiteral(" v1.71, ") + MonthName(1) + QStringLiteral(" 2020"));
}

TEST_F(MainFrameTest, WideTitleBarGetsTheTitleAsItsHint) {
  CreateMainWindow();
  ShowMainWindow();
  // Below 580 px this test would not reach the hint check, so it stops with an assertion instead.
  ASSERT_GT(Main->lblInfo->width(), 580);
  EXPECT_EQ(Main->lblInfo->toolTip(), Main->lblInfo->text());
}

TEST_F(MainFrameTest, WindowFillsTheWorkAreaAfterLogin) {
  CreateMainWindow();
  // availableGeometry excludes panels and taskbars, so the window fills the work area rather than
  // the whole screen.
  EXPECT_EQ(Main->geometry(), Main->screen()->availableGeometry());
}

TEST_F(MainFrameTest, CloseFadesOutThenClosesTheWindow) {
  CreateMainWindow();
  ShowMainWindow();
  QTest::mouseClick(Find("btnClose"), Qt::LeftButton);
  // Right after the click the window is still shown, because the close waits for the fade.
  EXPECT_TRUE(Main->isVisible());
  // Polls for up to 3000 ms until the fade has ended and the window is hidden.
  QTRY_VERIFY_WITH_TIMEOUT(!Main->isVisible(), 3000);
  // Alpha at 0 shows the fade ran to its end before the window closed.
  EXPECT_EQ(AlphaBlendValue(Main.get()), 0);
}

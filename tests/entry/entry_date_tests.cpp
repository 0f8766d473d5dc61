// The contract date box of the entry pages: dates typed with and without
// points, into an emptied box and over a date, as the save stores them; the
// calendar it opens; the contract row's layout.

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QCalendarWidget>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QStyleOptionComboBox>
#include <QTableView>
#include <QToolButton>

#include "EntryFixture.h"
#include "FormatSettings.h"
#include "Fonts.h"
#include "RecordSaving.h"
#include "TextConvert.h"

namespace {

// How the box looks and where the caret stands when the typing begins.
enum class TStart {
  Cleared,       // emptied with the calendar's "Очистить", entered with Tab
  ErasedByKeys,  // holds a date, entered with Tab, erased with Backspace
  TabbedOver,    // holds 12.12.2025, entered with Tab (its text selected)
  FromItsStart,  // holds 12.12.2025, entered with Tab, then Home
};

struct TTypedDate {
  const char* what;
  TStart start;
  const char* typed;  // '\b' is Backspace
  QDate stored;       // invalid: the save is refused
  const char* shown;  // the box's text once it was left
};

}  // namespace

class EntryDateTest : public EntryFixture {
 protected:
  void SetUp() override {
    EntryFixture::SetUp();
    if (HasFatalFailure()) return;
    // The program's own fonts, so that the layout is measured as users see it.
    RegisterApplicationFonts();
    Open();
  }

  TRzDateTimeEdit* Box() const { return DataPage().dedtRekvDate; }

  // Enters the box from the contract number with Tab, as a user moves on.
  void TabIntoTheBox() {
    Main->pcMain->setCurrentWidget(Main->tsDataInfo);
    // The warning of a refused save may have left no window active.
    Main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Main.get()));
    DataPage().edtRekvNum->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([this] { return DataPage().edtRekvNum->hasFocus(); }));
    QTest::keyClick(DataPage().edtRekvNum, Qt::Key_Tab);
    ASSERT_TRUE(QTest::qWaitFor([this] { return Box()->hasFocus(); }));
  }

  // The calendar's window, opened with a click on the box's arrow.
  QWidget* OpenCalendar() {
    Main->pcMain->setCurrentWidget(Main->tsDataInfo);
    QTest::mouseClick(Box(), Qt::LeftButton, Qt::NoModifier, QPoint(Box()->width() - 6, Box()->height() / 2));
    QWidget* popup = Box()->calendarWidget()->window();
    [popup] { QTRY_VERIFY(popup->isVisible()); }();
    return popup;
  }

  QList<TID> StoredIDs() {
    QList<TID> ids;
    const auto table = Admin->ExecuteList("select id from Recs order by id");
    for (int row = 1; table && row <= table->RowCount(); ++row) ids << StrToInt(table->GetString(row, 0));
    return ids;
  }
};

TEST_F(EntryDateTest, TypedDatesAreStoredExactlyAndImpossibleOnesAreRefused) {
  const std::vector<TTypedDate> cases = {
      {"points, into a box the calendar emptied", TStart::Cleared, "10.12.2025", {2025, 12, 10}, "10.12.2025"},
      {"digits alone, into the emptied box", TStart::Cleared, "10122025", {2025, 12, 10}, "10.12.2025"},
      {"points, into a box erased by keys", TStart::ErasedByKeys, "10.12.2025", {2025, 12, 10}, "10.12.2025"},
      {"points, over a date", TStart::TabbedOver, "05.11.2025", {2025, 11, 5}, "05.11.2025"},
      {"digits alone, over a date", TStart::TabbedOver, "05112025", {2025, 11, 5}, "05.11.2025"},
      {"points, over a date from its start", TStart::FromItsStart, "05.11.2025", {2025, 11, 5}, "05.11.2025"},
      {"digits alone, over a date from its start", TStart::FromItsStart, "05112025", {2025, 11, 5}, "05.11.2025"},
      {"one-digit day and month", TStart::Cleared, "5.1.2025", {2025, 1, 5}, "05.01.2025"},
      {"commas for points", TStart::TabbedOver, "07,03,2024", {2024, 3, 7}, "07.03.2024"},
      {"a mistyped year corrected", TStart::Cleared, "10.12.2024\b5", {2025, 12, 10}, "10.12.2025"},
      {"a leap day", TStart::Cleared, "29.02.2024", {2024, 2, 29}, "29.02.2024"},
      {"31 February", TStart::Cleared, "31.02.2025", {}, "31.02.2025"},
      {"31 February over a date", TStart::TabbedOver, "31.02.2025", {}, "31.02.2025"},
      {"29 February of a common year", TStart::Cleared, "29022025", {}, "29.02.2025"},
      {"a thirteenth month", TStart::TabbedOver, "10.13.2025", {}, "10.13.2025"},
      {"day 0", TStart::Cleared, "00.12.2025", {}, "00.12.2025"},
      {"a two-digit year", TStart::Cleared, "10.12.25", {}, "10.12.25"},
  };
  for (const TTypedDate& c : cases) {
    SCOPED_TRACE(c.what);
    FillValidForm();
    Box()->setDate(QDate(2025, 12, 12));
    if (c.start == TStart::Cleared) {
      auto* clear = Box()->calendarWidget()->window()->findChild<QPushButton*>(QStringLiteral("btnCalendarClear"));
      ASSERT_NE(clear, nullptr);
      clear->click();
      ASSERT_TRUE(Box()->IsEmpty());
    }
    TabIntoTheBox();
    if (HasFatalFailure()) return;
    if (c.start == TStart::ErasedByKeys) {
      QTest::keyClick(Box(), Qt::Key_Backspace);
      EXPECT_TRUE(Box()->IsEmpty()) << Box()->text().toStdString();
    }
    if (c.start == TStart::FromItsStart) QTest::keyClick(Box(), Qt::Key_Home);
    QTest::keyClicks(Box(), QString::fromLatin1(c.typed));
    // Leaving the box keeps what it shows.
    DataPage().edtSeries->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(!Box()->hasFocus());
    EXPECT_EQ(Box()->text(), QString::fromLatin1(c.shown));

    const QList<TID> before = StoredIDs();
    Showings.clear();
    Main->btnSaveClick();
    const QList<TID> after = StoredIDs();
    if (c.stored.isValid()) {
      EXPECT_TRUE(Showings.empty());
      EXPECT_EQ(after.size(), before.size() + 1);
      if (after.size() > before.size()) {
        EXPECT_EQ(DateFromDateTime(StoredRecord(after.last()).RekvDate), c.stored);
      }
      if (Showings.empty()) continue;
      ClientCancelClick();
    } else {
      ASSERT_EQ(Showings.size(), 1u);
      EXPECT_EQ(Showings[0].Text, QStringLiteral("Все поля должны быть верно заполнены"));
      EXPECT_EQ(InvalidControlName, QStringLiteral("dedtRekvDate"));
      EXPECT_EQ(Box()->FrameColor(), kFrameInvalid);
      EXPECT_EQ(Box()->text(), QString::fromLatin1(c.shown));
      EXPECT_EQ(Box()->Date(), 0);
      EXPECT_EQ(after, before);
      ClientCancelClick();
    }
  }
}

TEST_F(EntryDateTest, TheCalendarOpensOnTheBoxsDateOrOnTodaysMonth) {
  ClientControl(0);
  QCalendarWidget* calendar = Box()->calendarWidget();

  Box()->setDate(QDate(2020, 3, 5));
  QWidget* popup = OpenCalendar();
  EXPECT_EQ(calendar->yearShown(), 2020);
  EXPECT_EQ(calendar->monthShown(), 3);
  EXPECT_EQ(calendar->selectedDate(), QDate(2020, 3, 5));
  // A day picked in the calendar goes into the box.
  QTest::keyClick(calendar->findChild<QTableView*>(), Qt::Key_Right);
  QTest::keyClick(calendar->findChild<QTableView*>(), Qt::Key_Return);
  QTRY_VERIFY(!popup->isVisible());
  EXPECT_EQ(Box()->date(), QDate(2020, 3, 6));
  EXPECT_EQ(Box()->text(), QStringLiteral("06.03.2020"));

  Box()->clear();
  popup = OpenCalendar();
  const QDate today = QDate::currentDate();
  EXPECT_EQ(calendar->yearShown(), today.year());
  EXPECT_EQ(calendar->monthShown(), today.month());
  // Esc closes it and leaves the box empty, and the entry pages open.
  QTest::keyClick(calendar->findChild<QTableView*>(), Qt::Key_Escape);
  QTRY_VERIFY(!popup->isVisible());
  EXPECT_TRUE(Box()->IsEmpty());
  EXPECT_EQ(Main->pcMain->currentWidget(), static_cast<QWidget*>(Main->tsDataInfo));

  // A text that is no date opens today's month too.
  TabIntoTheBox();
  QTest::keyClicks(Box(), "31.02.2025");
  OpenCalendar();
  EXPECT_EQ(calendar->monthShown(), today.month());
  EXPECT_EQ(calendar->yearShown(), today.year());
}

TEST_F(EntryDateTest, TheCalendarNamesMonthsAndWeekdaysInRussianAndShowsAllSixWeeks) {
  ClientControl(0);
  Box()->setDate(QDate(2026, 3, 1));  // a month over six weeks, Sunday the 1st
  QWidget* popup = OpenCalendar();
  QCalendarWidget* calendar = Box()->calendarWidget();

  auto* month = calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton"));
  ASSERT_NE(month, nullptr);
  EXPECT_EQ(month->text(), QStringLiteral("Март"));
  QStringList menu;
  for (QAction* action : month->menu()->actions()) menu << action->text();
  QStringList names;
  for (const std::string& name : FormatSettings.LongMonthNames) names << QString::fromStdString(name);
  EXPECT_EQ(menu, names);
  calendar->showNextMonth();
  EXPECT_EQ(month->text(), QStringLiteral("Апрель"));
  calendar->showPreviousMonth();

  // The weekday row, Monday first, shown as the program's short day names.
  ASSERT_NE(calendar->horizontalHeaderFormat(), QCalendarWidget::NoHorizontalHeader);
  auto* view = calendar->findChild<QTableView*>();
  ASSERT_NE(view, nullptr);
  QAbstractItemModel* model = view->model();
  const int first = model->columnCount() - 7;
  QStringList weekdays;
  for (int column = first; column < first + 7; ++column) {
    const QString name = model->index(0, column).data(Qt::DisplayRole).toString();
    const QFont font = model->index(0, column).data(Qt::FontRole).value<QFont>();
    weekdays << (font.capitalization() == QFont::Capitalize ? name.left(1).toUpper() + name.mid(1) : name);
  }
  EXPECT_EQ(weekdays, (QStringList{"Пн", "Вт", "Ср", "Чт", "Пт", "Сб", "Вс"}));

  // Every row of the six weeks lies inside the view, above the buttons.
  for (int row = 0; row < model->rowCount(); ++row) {
    const QRect cell = view->visualRect(model->index(row, first));
    EXPECT_LE(cell.bottom(), view->viewport()->height() - 1) << "row " << row;
  }
  auto* today = popup->findChild<QPushButton*>(QStringLiteral("btnCalendarToday"));
  ASSERT_NE(today, nullptr);
  EXPECT_GE(today->mapTo(popup, QPoint(0, 0)).y(), view->mapTo(popup, QPoint(0, view->height())).y());
  EXPECT_TRUE(today->isVisible());
  // The last week of March 2026 is the 30th and 31st.
  EXPECT_EQ(model->index(6, first).data(Qt::DisplayRole).toInt(), 30);
}

TEST_F(EntryDateTest, TheContractTypeAndTheDateFitTheirBoxes) {
  ClientControl(0);
  Main->pcMain->setCurrentWidget(Main->tsDataInfo);
  TRzComboBox* type = DataPage().cbbRekvType;
  for (int index = 0; index < type->count(); ++index) {
    type->setCurrentIndex(index);
    QStyleOptionComboBox option;
    option.initFrom(type);
    option.editable = false;
    option.currentText = type->currentText();
    const QRect field = type->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, type);
    EXPECT_GE(field.width(), type->fontMetrics().horizontalAdvance(type->currentText()))
        << type->currentText().toStdString();
  }

  // The widest date keeps a gap before the arrow.
  Box()->setDate(QDate(2008, 8, 28));
  const int textRight = Box()->TextRect().left() + Box()->fontMetrics().horizontalAdvance(Box()->text());
  EXPECT_LE(textRight + 4, Box()->ArrowRect().left());
  EXPECT_GE(Box()->ArrowRect().left(), Box()->width() / 2);
}

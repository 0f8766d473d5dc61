/*
 * Drives the widget classes TRzEdit, TRzComboBox, TRzDateTimeEdit and TPngSpeedButton as a user
 * would, through typed keys, mouse clicks and focus changes, then reads back their properties,
 * text and painted pixels. The static qtEnvironment pointer is set by AddQtTestApplication during
 * static initialisation, before any test body runs. Frame, focus and glyph tests grab each
 * widget's rendering into an image and sample chosen pixels, so they depend on the sizes set
 * before the grab. The speed-button tests share a fixture panel of four grouped buttons whose
 * states are compared as a vector of down flags.
 */
#include <gtest/gtest.h>

#include <QCalendarWidget>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include "QtTestApplication.h"
#include "TPngSpeedButton.h"
#include "TRzComboBox.h"
#include "TRzDateTimeEdit.h"
#include "TRzEdit.h"
#include "TypeText.h"

static auto* const qtEnvironment = AddQtTestApplication();

namespace {

// Exact colours compared pixel for pixel, so the frame must be painted in these values unchanged,
// because EdgeColor returns the raw pixel.
const QColor kRed(255, 0, 0);
const QColor kSilver(192, 192, 192);
const QColor kGreen(0, 128, 0);

// The colour drawn at the box's outer edge, away from the corners.
QColor EdgeColor(QWidget* box) {
  // grab renders the widget offscreen, so no shown window is needed; the sample at the middle of
  // the top row keeps clear of the corners, e.g. (70, 0) for a 140x31 box.
  const QImage image = box->grab().toImage();
  return image.pixelColor(image.width() / 2, 0);
}

// Accepts any widget type offering the frame-colour setters and getters, so the three classes
// below are checked through the same calls.
template <typename Box>
void ExpectFrameInItsColours(Box* box) {
  // A fixed size gives EdgeColor the same sample point whatever each class's default size is.
  box->resize(140, 31);
  box->SetFrameColor(kRed);
  box->SetFrameHotColor(kGreen);
  EXPECT_EQ(box->FrameColor(), kRed);
  EXPECT_EQ(box->FrameHotColor(), kGreen);
  EXPECT_EQ(EdgeColor(box), kRed);
  // Under the mouse the hot colour is drawn.
  box->setAttribute(Qt::WA_UnderMouse, true);
  // Setting WA_UnderMouse directly simulates hovering without a real pointer; the next grab
  // repaints, so it must pick the hot colour.
  EXPECT_EQ(EdgeColor(box), kGreen);
  box->setAttribute(Qt::WA_UnderMouse, false);
  // With hover cleared, a new normal colour must show on the next grab, so the colour is read at
  // paint time.
  box->SetFrameColor(kSilver);
  EXPECT_EQ(EdgeColor(box), kSilver);
}

TEST(StandIns, FramesAreDrawnInTheirColours) {
  TRzEdit edit;
  ExpectFrameInItsColours(&edit);
  TRzComboBox combo;
  combo.addItems({"ДОГОВОР", "КОНТРАКТ"});
  ExpectFrameInItsColours(&combo);
  TRzDateTimeEdit date;
  ExpectFrameInItsColours(&date);
}

// Focus moves only within an active window, hence the shown, activated window; QTRY_VERIFY lets
// the focus events be handled before the palette is read.
TEST(StandIns, BackgroundFollowsTheFocus) {
  QWidget window;
  auto* edit = new TRzEdit(&window);
  auto* other = new TRzEdit(&window);
  other->move(0, 40);
  edit->SetColor(QColor(160, 210, 255));
  edit->SetFocusColor(QColor(255, 255, 244));
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  other->setFocus();
  QTRY_VERIFY(other->hasFocus());
  // Unfocused, the Base role holds the SetColor value; once focused it holds the SetFocusColor
  // value, as checked below.
  EXPECT_EQ(edit->palette().color(QPalette::Base), QColor(160, 210, 255));
  edit->setFocus();
  QTRY_VERIFY(edit->hasFocus());
  EXPECT_EQ(edit->palette().color(QPalette::Base), QColor(255, 255, 244));
  const QImage image = edit->grab().toImage();
  // The pixel 6 in from the right edge at mid height lies inside the field, away from its frame,
  // so it shows the painted Base colour.
  EXPECT_EQ(image.pixelColor(image.width() - 6, image.height() / 2), QColor(255, 255, 244));
}

// The extremes of a signed 32-bit int; the minimum is written as -2147483647 - 1 because
// 2147483648 alone is not an int literal.
TEST(StandIns, TagsHoldThirtyTwoBits) {
  TRzEdit edit;
  TRzComboBox combo;
  TRzDateTimeEdit date;
  TPngSpeedButton button;
  // A fresh tag reads 0.
  EXPECT_EQ(edit.Tag(), 0);
  edit.SetTag(-2147483647 - 1);
  combo.SetTag(2147483647);
  date.SetTag(42);
  button.SetTag(99);
  EXPECT_EQ(edit.Tag(), -2147483647 - 1);
  EXPECT_EQ(combo.Tag(), 2147483647);
  EXPECT_EQ(date.Tag(), 42);
  EXPECT_EQ(button.Tag(), 99);
}

TEST(StandIns, UpperCaseEditRaisesTypedAndPastedLetters) {
  TRzEdit edit;
  edit.SetUpperCase(true);
  // Cyrillic letters check that raising covers non-ASCII case mapping, e.g. ё becomes Ё.
  TypeText(&edit, QString::fromUtf8("admin ёж"));
  EXPECT_EQ(edit.text(), QString::fromUtf8("ADMIN ЁЖ"));
  // With the caret after ADMIN, a typed x is raised and inserted there, giving ADMINX ЁЖ with the
  // caret at 6, so raising keeps the insert point.
  edit.setCursorPosition(5);
  TypeText(&edit, "x");
  EXPECT_EQ(edit.text(), QString::fromUtf8("ADMINX ЁЖ"));
  EXPECT_EQ(edit.cursorPosition(), 6);

  // Without SetUpperCase the text stays as typed.
  TRzEdit plain;
  TypeText(&plain, "abc");
  EXPECT_EQ(plain.text(), "abc");
}

TEST(StandIns, PasswordEditIsUpperCasedToo) {
  TRzEdit edit;
  edit.SetUpperCase(true);
  // text() returns the real content, not the mask, so the raising is checked under password echo.
  edit.setEchoMode(QLineEdit::Password);
  TypeText(&edit, "secret");
  EXPECT_EQ(edit.text(), "SECRET");
}

TEST(StandIns, DateEditStartsEmptyOnlyWhenCleared) {
  TRzDateTimeEdit edit;
  // The number is shown as dd.MM.yyyy text.
  edit.SetDate(42053);
  EXPECT_EQ(edit.text(), "18.02.2015");
  edit.clear();
  // After clear the edit is empty and Date reports 0.
  EXPECT_TRUE(edit.IsEmpty());
  EXPECT_EQ(edit.Date(), 0);
}

TEST(StandIns, DateEditTakesDigitsAndPointsWhereverTheCaretStands) {
  struct Case {
    const char* what;
    const char* start;
    int caret;  // -1: the whole text selected
    const char* keys;
    const char* text;
  };
  // Traces: in "a1b0+" only 1 and 0 are taken and a point follows the two-digit day, giving "10.";
  // in "..5.." leading points are dropped and only the first point after 5 is kept; at caret 3 a 0
  // overwrites the 1 of the month, while at caret 1 in "1.12.2025" the 1 is inserted before the
  // point.
  const Case cases[] = {
      {"the point keys of a Russian keyboard", "", 0, "10ю12б2025", "10.12.2025"},
      {"letters and signs are not taken", "", 0, "a1b0+", "10."},
      {"a point cannot begin the date or follow a point", "", 0, "..5..", "5."},
      {"a full date takes no more digits", "10.12.2025", 10, "1", "10.12.2025"},
      {"a digit inside replaces the one under the caret", "10.12.2025", 3, "0", "10.02.2025"},
      {"a one-digit day grows to two", "1.12.2025", 1, "1", "11.12.2025"},
      {"a point cannot replace the whole date", "10.12.2025", -1, ".", "10.12.2025"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TRzDateTimeEdit edit;
    edit.setText(QString::fromLatin1(c.start));
    // With everything selected a typed key would replace the whole text, which the last case
    // checks for a lone point.
    if (c.caret < 0)
      edit.selectAll();
    else
      edit.setCursorPosition(c.caret);
    TypeText(&edit, QString::fromUtf8(c.keys));
    EXPECT_EQ(edit.text(), QString::fromUtf8(c.text));
  }
}

TEST(StandIns, DateEditReadsDayMonthAndFourDigitYearOnly) {
  // Surrounding spaces are trimmed and a slash is accepted as separator, day before month; eight
  // digits without separators are read as ddMMyyyy.
  EXPECT_EQ(TRzDateTimeEdit::ReadDate(" 5/1/2025 "), QDate(2025, 1, 5));
  EXPECT_EQ(TRzDateTimeEdit::ReadDate("05012025"), QDate(2025, 1, 5));
  // Rejected: a two- or five-digit year, six bare digits, a three-digit day, an April 31st that
  // does not exist, empty text and a word.
  for (const char* text : {"5.1.25", "05.01.20250", "050125", "005.01.2025", "31.04.2025", "", "пять"})
    EXPECT_FALSE(TRzDateTimeEdit::ReadDate(QString::fromUtf8(text)).isValid()) << text;
  TRzDateTimeEdit edit;
  // setText bypasses the key filter, so an impossible date can stand in the text; the edit is then
  // not empty, yet Date reports 0.
  edit.setText(QStringLiteral("31.04.2025"));
  EXPECT_FALSE(edit.IsEmpty());
  EXPECT_EQ(edit.Date(), 0);
  // An invalid date set from outside changes nothing.
  edit.setDate(QDate());
  EXPECT_EQ(edit.text(), QStringLiteral("31.04.2025"));
}

TEST(StandIns, DateEditOpensItsCalendarWithF4OrAltDown) {
  QWidget window;
  auto* edit = new TRzDateTimeEdit(&window);
  edit->resize(140, 31);
  window.show();
  edit->setDate(QDate(2019, 7, 14));
  // The calendar's top-level window is the popup, so its visibility tells whether the calendar is
  // open.
  QWidget* popup = edit->calendarWidget()->window();
  for (const auto& [key, modifiers] : {std::pair{Qt::Key_F4, Qt::NoModifier}, std::pair{Qt::Key_Down, Qt::AltModifier}}) {
    // Focus is set again each round so the key goes to the edit.
    edit->setFocus();
    QTest::keyClick(edit, key, modifiers);
    QTRY_VERIFY(popup->isVisible());
    EXPECT_TRUE(popup->isVisible());
    // The calendar opens on the edit's date rather than today's.
    EXPECT_EQ(edit->calendarWidget()->selectedDate(), QDate(2019, 7, 14));
    popup->hide();
  }
}

// Four buttons share group index 100 on one panel; the panel owns them through Qt parenting, so
// fButtons holds pointers that are deleted with fPanel.
class SpeedButtonGroup : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 4; ++i) {
      auto* button = new TPngSpeedButton(&fPanel);
      button->SetGroupIndex(100);
      button->SetTag(i);
      // Stacked 36 pixels apart and 30 high, so the buttons do not overlap and a click at a
      // button's centre reaches only that button.
      button->setGeometry(8, 6 + 36 * i, 225, 30);
      fButtons.push_back(button);
    }
  }

  std::vector<bool> DownStates() const {
    std::vector<bool> states;
    for (auto* button : fButtons) states.push_back(button->Down());
    return states;
  }

  QWidget fPanel;
  std::vector<TPngSpeedButton*> fButtons;
};

TEST_F(SpeedButtonGroup, OnlyOneButtonOfTheGroupStaysDown) {
  fButtons[0]->SetDown(true);
  EXPECT_EQ(DownStates(), (std::vector<bool>{true, false, false, false}));
  bool downWhenClicked = false;
  // Reading Down inside the clicked handler shows that the group state changes before clicked is
  // emitted.
  QObject::connect(fButtons[2], &QAbstractButton::clicked, [&] { downWhenClicked = fButtons[2]->Down(); });
  // Clicking button 2 puts it down and releases button 0, its group partner.
  QTest::mouseClick(fButtons[2], Qt::LeftButton);
  EXPECT_TRUE(downWhenClicked) << "the click handler sees the new state";
  EXPECT_EQ(DownStates(), (std::vector<bool>{false, false, true, false}));
  // Without AllowAllUp a second click keeps it down.
  QTest::mouseClick(fButtons[2], Qt::LeftButton);
  EXPECT_EQ(DownStates(), (std::vector<bool>{false, false, true, false}));
}

TEST_F(SpeedButtonGroup, AllowAllUpReleasesOnASecondClick) {
  // AllowAllUp set on this button alone is enough for its own second click to release it.
  fButtons[1]->SetAllowAllUp(true);
  QTest::mouseClick(fButtons[1], Qt::LeftButton);
  EXPECT_TRUE(fButtons[1]->Down());
  QTest::mouseClick(fButtons[1], Qt::LeftButton);
  EXPECT_EQ(DownStates(), (std::vector<bool>{false, false, false, false}));
}

TEST(SpeedButton, WithoutGroupItCannotStayDown) {
  TPngSpeedButton button;
  QSignalSpy clicks(&button, &QAbstractButton::clicked);
  // A fresh button, like one set back to group 0 below, cannot stay down.
  button.SetDown(true);
  EXPECT_FALSE(button.Down());
  button.resize(100, 30);
  QTest::mouseClick(&button, Qt::LeftButton);
  // The click still emits clicked once even though the button does not latch.
  EXPECT_EQ(clicks.count(), 1);
  EXPECT_FALSE(button.Down());
  // Leaving a group releases the button.
  button.SetGroupIndex(7);
  button.SetDown(true);
  EXPECT_TRUE(button.Down());
  button.SetGroupIndex(0);
  EXPECT_FALSE(button.Down());
}

TEST(SpeedButton, GlyphStandsBesideTheCaptionAtTheGap) {
  QPixmap glyph(16, 16);
  glyph.fill(Qt::blue);
  TPngSpeedButton button;
  button.setText("Закрыть");
  button.SetGlyph(glyph);
  // The 16-pixel glyph starts at the margin, covering x 11 to 26, so 11 and 26 are blue and 10 is
  // not; spacing 10 leaves x 27 to 36 clear and the caption begins at 37.
  button.SetMargin(11);
  button.SetSpacing(10);
  button.resize(225, 30);
  QPalette palette = button.palette();
  // Black caption text keeps the ink count below independent of the style's default text colour.
  palette.setColor(QPalette::ButtonText, Qt::black);
  button.setPalette(palette);
  const QImage image = button.grab().toImage();
  EXPECT_EQ(image.pixelColor(11, 15), QColor(Qt::blue));
  EXPECT_EQ(image.pixelColor(26, 15), QColor(Qt::blue));
  EXPECT_NE(image.pixelColor(10, 15), QColor(Qt::blue));
  // Nothing is drawn in the gap; the caption starts after it.
  const QColor background = image.pixelColor(2, 2);
  bool gapClear = true;
  for (int x = 27; x < 37; ++x)
    for (int y = 0; y < image.height(); ++y) gapClear &= image.pixelColor(x, y) == background;
  EXPECT_TRUE(gapClear);
  int captionInk = 0;
  for (int x = 37; x < image.width(); ++x)
    for (int y = 0; y < image.height(); ++y) captionInk += image.pixelColor(x, y) != background;
  // More than 20 differing pixels right of the gap show the caption was drawn there without
  // depending on the font's exact shape.
  EXPECT_GT(captionInk, 20);
}

}  // namespace

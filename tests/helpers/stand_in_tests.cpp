#include <gtest/gtest.h>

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

const QColor kRed(255, 0, 0);
const QColor kSilver(192, 192, 192);
const QColor kGreen(0, 128, 0);

// The colour drawn at the box's outer edge, away from the corners.
QColor EdgeColor(QWidget* box) {
  const QImage image = box->grab().toImage();
  return image.pixelColor(image.width() / 2, 0);
}

template <typename Box>
void ExpectFrameInItsColours(Box* box) {
  box->resize(140, 31);
  box->SetFrameColor(kRed);
  box->SetFrameHotColor(kGreen);
  EXPECT_EQ(box->FrameColor(), kRed);
  EXPECT_EQ(box->FrameHotColor(), kGreen);
  EXPECT_EQ(EdgeColor(box), kRed);
  // Under the mouse the hot colour is drawn.
  box->setAttribute(Qt::WA_UnderMouse, true);
  EXPECT_EQ(EdgeColor(box), kGreen);
  box->setAttribute(Qt::WA_UnderMouse, false);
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
  EXPECT_EQ(edit->palette().color(QPalette::Base), QColor(160, 210, 255));
  edit->setFocus();
  QTRY_VERIFY(edit->hasFocus());
  EXPECT_EQ(edit->palette().color(QPalette::Base), QColor(255, 255, 244));
  const QImage image = edit->grab().toImage();
  EXPECT_EQ(image.pixelColor(image.width() - 6, image.height() / 2), QColor(255, 255, 244));
}

TEST(StandIns, TagsHoldThirtyTwoBits) {
  TRzEdit edit;
  TRzComboBox combo;
  TRzDateTimeEdit date;
  TPngSpeedButton button;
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
  TypeText(&edit, QString::fromUtf8("admin ёж"));
  EXPECT_EQ(edit.text(), QString::fromUtf8("ADMIN ЁЖ"));
  edit.setCursorPosition(5);
  TypeText(&edit, "x");
  EXPECT_EQ(edit.text(), QString::fromUtf8("ADMINX ЁЖ"));
  EXPECT_EQ(edit.cursorPosition(), 6);

  TRzEdit plain;
  TypeText(&plain, "abc");
  EXPECT_EQ(plain.text(), "abc");
}

TEST(StandIns, PasswordEditIsUpperCasedToo) {
  TRzEdit edit;
  edit.SetUpperCase(true);
  edit.setEchoMode(QLineEdit::Password);
  TypeText(&edit, "secret");
  EXPECT_EQ(edit.text(), "SECRET");
}

TEST(StandIns, DateEditStartsEmptyOnlyWhenCleared) {
  TRzDateTimeEdit edit;
  edit.SetDate(42053);
  EXPECT_EQ(edit.text(), "18.02.2015");
  edit.clear();
  EXPECT_TRUE(edit.IsEmpty());
  EXPECT_EQ(edit.Date(), 0);
}

class SpeedButtonGroup : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 4; ++i) {
      auto* button = new TPngSpeedButton(&fPanel);
      button->SetGroupIndex(100);
      button->SetTag(i);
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
  QObject::connect(fButtons[2], &QAbstractButton::clicked, [&] { downWhenClicked = fButtons[2]->Down(); });
  QTest::mouseClick(fButtons[2], Qt::LeftButton);
  EXPECT_TRUE(downWhenClicked) << "the click handler sees the new state";
  EXPECT_EQ(DownStates(), (std::vector<bool>{false, false, true, false}));
  // Without AllowAllUp a second click keeps it down.
  QTest::mouseClick(fButtons[2], Qt::LeftButton);
  EXPECT_EQ(DownStates(), (std::vector<bool>{false, false, true, false}));
}

TEST_F(SpeedButtonGroup, AllowAllUpReleasesOnASecondClick) {
  fButtons[1]->SetAllowAllUp(true);
  QTest::mouseClick(fButtons[1], Qt::LeftButton);
  EXPECT_TRUE(fButtons[1]->Down());
  QTest::mouseClick(fButtons[1], Qt::LeftButton);
  EXPECT_EQ(DownStates(), (std::vector<bool>{false, false, false, false}));
}

TEST(SpeedButton, WithoutGroupItCannotStayDown) {
  TPngSpeedButton button;
  QSignalSpy clicks(&button, &QAbstractButton::clicked);
  button.SetDown(true);
  EXPECT_FALSE(button.Down());
  button.resize(100, 30);
  QTest::mouseClick(&button, Qt::LeftButton);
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
  button.SetMargin(11);
  button.SetSpacing(10);
  button.resize(225, 30);
  QPalette palette = button.palette();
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
  EXPECT_GT(captionInk, 20);
}

}  // namespace

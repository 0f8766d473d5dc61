// The message window on a desktop of two monitors whose primary one is not at
// the desktop's origin and has 144 pixels per inch: the window takes its size
// from the primary screen's pixels per inch and centres itself on it.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QScreen>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "Animations.h"
#include "GuiFixture.h"

namespace {

// The platform reads its screens when the application object is made, which
// the shared main does; so the screens are described before main runs. The
// first screen by name is the primary one. Qt's own scaling is off, so the
// screen's pixels per inch reach the window as a desktop without it reports
// them.
std::filesystem::path ScreensFile() {
  return std::filesystem::temp_directory_path() / ("register-gui-screens-" + std::to_string(getpid()) + ".json");
}

const bool ScreensDescribed = [] {
  std::ofstream(ScreensFile()) << R"({"screens": [
    {"name": "a-primary", "x": 1000, "y": 100, "width": 1280, "height": 800, "logicalDpi": 144},
    {"name": "b-left", "x": 0, "y": 0, "width": 1000, "height": 700, "logicalDpi": 96}]})";
  setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + ScreensFile().string()).c_str(), 1);
  setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 1);
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove(ScreensFile(), ignored);
  });
  return true;
}();

struct ScreenCase {
  TMsgType Kind;
  QSize Expected;
};

class MessageFormScreensTest : public GuiFixture, public ::testing::WithParamInterface<ScreenCase> {
 protected:
  void SetUp() override {
    GuiFixture::SetUp();
    // The real screen's reading, not the fixed one the other window tests use.
    TfrmMessage::PixelsPerInchOverride = 0;
    SetAppDefaults();
    InitializeAnimationModule();
  }
};

}  // namespace

TEST_P(MessageFormScreensTest, SizedByThePrimaryScreensPixelsPerInchAndCentredOnIt) {
  ASSERT_TRUE(ScreensDescribed);
  const QScreen* primary = QGuiApplication::primaryScreen();
  ASSERT_EQ(QGuiApplication::screens().size(), 2);
  ASSERT_EQ(primary->geometry(), QRect(1000, 100, 1280, 800));
  TfrmMessage form;
  QPoint shownAt;
  AnswerShowings([&](TfrmMessage* shown, int) {
    shownAt = shown->pos();
    PressKey(shown, Qt::Key_Escape);
  });

  form.ShowModalForm(GetParam().Kind, QStringLiteral("Внимание"), QStringLiteral("Текст"));

  ASSERT_EQ(Showings.size(), 1u);
  const QSize size = GetParam().Expected;
  EXPECT_EQ(Showings[0].Size, size);
  EXPECT_EQ(shownAt, QPoint(1000 + (1280 - size.width()) / 2, 100 + (800 - size.height()) / 2));
}

INSTANTIATE_TEST_SUITE_P(Kinds, MessageFormScreensTest,
                         ::testing::Values(ScreenCase{msgtError, {825, 315}}, ScreenCase{msgtLogin, {750, 540}},
                                           ScreenCase{msgtButton, {750, 420}}),
                         [](const auto& info) {
                           return std::to_string(info.param.Expected.width()) + "x" +
                                  std::to_string(info.param.Expected.height());
                         });

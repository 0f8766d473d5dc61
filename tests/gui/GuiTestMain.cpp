// The main of the window tests: one application object for the whole run, on
// the offscreen platform unless the environment names another (set here so
// that test discovery runs without a display too).

#include <gtest/gtest.h>

#include <QApplication>

#include "Application.h"
#include "RuntimeFolder.h"
#include <cstdlib>

namespace {

QtMessageHandler DefaultHandler = nullptr;

// The offscreen platform cannot make windows translucent or raise them; its
// complaint about every fade step would bury the test output.
void QuietHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (message.startsWith(QLatin1String("This plugin does not support"))) return;
  DefaultHandler(type, context, message);
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ::testing::InitGoogleTest(&argc, argv);
  DefaultHandler = qInstallMessageHandler(QuietHandler);
  EnsureRuntimeFolder();
  QApplication application(argc, argv);
  KeepNumbersInCLocale();
  return RUN_ALL_TESTS();
}

#pragma once
// One QApplication for a GUI test program, made before the first test and
// removed after the last. Tests link gtest_main, so the application is set up
// by a global environment that each GUI test file registers:
//
//   static auto* const qtEnvironment = AddQtTestApplication();
//
// Test discovery lists the tests without running the environment, so it never
// needs a display; the offscreen platform is chosen when none is set.

#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <memory>

class QtTestApplication : public ::testing::Environment {
 public:
  void SetUp() override {
    if (QApplication::instance()) return;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    fApplication = std::make_unique<QApplication>(fArgc, fArgv);
  }
  void TearDown() override { fApplication.reset(); }

 private:
  int fArgc = 1;
  char fName[16] = "gui-tests";
  char* fArgv[2] = {fName, nullptr};
  std::unique_ptr<QApplication> fApplication;
};

inline ::testing::Environment* AddQtTestApplication() {
  static ::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new QtTestApplication);
  return environment;
}

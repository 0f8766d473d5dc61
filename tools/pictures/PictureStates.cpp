/*
 * Keeps every registered picture state in one list that each registration object appends to while
 * static objects are built, and hands out a copy of it sorted by name. SettleWindows waits, up to
 * five seconds, until no top-level window or any of its children animates.
 */
#include "PictureStates.h"

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <algorithm>

#include "AnimationEngine.h"

namespace {

// A function-local static is built on first use, so registrations in other files find it ready
// whatever order their static objects are built in.
std::vector<TPictureState>& Registry() {
  static std::vector<TPictureState> states;
  return states;
}

bool AnythingAnimates() {
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (IsAnimating(window)) return true;
    for (QWidget* child : window->findChildren<QWidget*>())
      if (IsAnimating(child)) return true;
  }
  return false;
}

}  // namespace

std::vector<TPictureState> PictureStates() {
  std::vector<TPictureState> states = Registry();
  std::sort(states.begin(), states.end(), [](const auto& a, const auto& b) { return a.Name < b.Name; });
  return states;
}

TPictureStateRegistration::TPictureStateRegistration(std::initializer_list<TPictureState> states) {
  Registry().insert(Registry().end(), states.begin(), states.end());
}

void SettleWindows() {
  QTest::qWait(50);
  (void)QTest::qWaitFor([] { return !AnythingAnimates(); }, 5000);
  QTest::qWait(50);
}

#pragma once
// The states the picture tool takes pictures of. Each window's states live
// in a file of their own in this folder that registers them:
//
//   static const TPictureStateRegistration registered{
//       {"20-side-menu", [] { ToggleMenu(); }},
//       {"21-search", [] { ToggleSearchPanel(QStringLiteral("А")); }}};
//
// Before each state the window is brought back to the list look with the
// menu and the search panel parked; the state's setup then runs, the tool
// waits until nothing animates and saves <name>.png. States run in the
// order of their names.

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

struct TPictureState {
  std::string Name;
  std::function<void()> Enter;
  // Runs after the picture was saved, for states that open something the
  // return to the list look does not close.
  std::function<void()> Leave = {};
};

// Every registered state, sorted by name.
std::vector<TPictureState> PictureStates();

struct TPictureStateRegistration {
  TPictureStateRegistration(std::initializer_list<TPictureState> states);
};

// Lets the window's animations and pending events run to their end.
void SettleWindows();

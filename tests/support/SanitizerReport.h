#pragma once
// A child process of a test (the server, the maintenance tool) built with the
// sanitizers prints its report to its own standard error and exits. That
// output usually lands in a file the test removes afterwards, so whoever
// collects it passes it here: a report fails the running test and is copied
// into the test's output.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

inline bool HasSanitizerReport(std::string_view text) {
  for (const std::string_view marker :
       {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error: ", "SUMMARY: UndefinedBehaviorSanitizer",
        "WARNING: ThreadSanitizer"})
    if (text.find(marker) != std::string_view::npos) return true;
  return false;
}

inline void FailOnSanitizerReport(std::string_view who, const std::string& output) {
  if (HasSanitizerReport(output)) ADD_FAILURE() << who << " reported a fault; its output:\n" << output;
}

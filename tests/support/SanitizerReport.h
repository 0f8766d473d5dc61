#pragma once
// A child process of a test (the server, the maintenance tool) built with the
// sanitizers prints its report to its own standard error and exits. That
// output usually lands in a file the test removes afterwards, so whoever
// collects it passes it here: a report is copied to this program's standard
// error and ends the program, which fails the running test. No gtest here:
// the benchmarks start the test server too.

#include <cstdlib>
#include <iostream>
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
  if (!HasSanitizerReport(output)) return;
  std::cerr << "\n" << who << " reported a fault; its output:\n" << output << "\nEnding the test program.\n";
  std::abort();
}

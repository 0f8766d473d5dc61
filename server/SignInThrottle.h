#pragma once
// Slows down password guessing: once a logon name has failed to sign in five
// times within a minute, each further failure is answered later, the delay
// doubling from 250 ms up to 10 s. A successful sign-in clears the count. The
// answers stay those of the protocol; only their time changes.

#include <chrono>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

class TSignInThrottle {
 public:
  using Clock = std::chrono::steady_clock;

  // Counts a failure of name at now; returns how long its answer waits.
  std::chrono::milliseconds Failed(const std::string& name, Clock::time_point now = Clock::now());
  void Succeeded(const std::string& name);

 private:
  std::mutex Mutex_;
  std::unordered_map<std::string, std::deque<Clock::time_point>> Failures_;
};

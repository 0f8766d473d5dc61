#pragma once
// Slows down password guessing. Checks of one logon name run one at a time;
// once a name has failed five times within a minute, its next check may run
// only after a delay, doubling from 250 ms up to 10 s. A sign-in that comes
// before then is refused without being checked, its answer held back until
// the delay is over, so guesses sent side by side gain nothing. A successful
// sign-in clears the count. The answers stay those of the protocol; only
// their time changes.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

class TSignInThrottle {
 public:
  using Clock = std::chrono::steady_clock;

  // Before a check of name: nullopt when it may run now (the caller then ends
  // it with Failed, Succeeded or Abandoned; another check of that name waits
  // until then), otherwise how long the refusal of this unchecked attempt waits.
  std::optional<std::chrono::milliseconds> Begin(const std::string& name, Clock::time_point now = Clock::now());
  // Counts a failure of name at now; returns how long its answer waits, the
  // time before the name's next check.
  std::chrono::milliseconds Failed(const std::string& name, Clock::time_point now = Clock::now());
  void Succeeded(const std::string& name);
  // A check that could not be made (the database failed): counts nothing.
  void Abandoned(const std::string& name);

 private:
  struct Name {
    bool Checking = false;
    std::deque<Clock::time_point> Failures;  // within the last minute
    Clock::time_point NextCheck{};
  };
  void End(const std::string& key);
  void Sweep(Clock::time_point now);

  std::mutex Mutex_;
  std::condition_variable Ended_;
  std::unordered_map<std::string, Name> Names_;
  Clock::time_point NextSweep_{};
};

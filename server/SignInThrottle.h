#pragma once
// Slows down password guessing, counted by the caller's address and the
// logon name together, so that guesses from one address never delay the
// sign-ins of another (the administrative account that every client signs in
// with first above all). Checks of one name from one address run one at a
// time; once they have failed five times within a minute, the next check may
// run only after a delay, doubling from 250 ms up to 10 s. The address as a
// whole gets the same after a hundred failures a minute, whatever the names, so
// that trying name after name gains nothing. A sign-in that comes before its
// time is refused without being checked, its answer held back until the
// delay is over, so guesses sent side by side gain nothing. A successful
// sign-in clears the count of its name. The answers stay those of the
// protocol; only their time changes. The table holds a bounded number of
// names and addresses: past it the one unused the longest is forgotten.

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
  static constexpr size_t kMaxEntries = 4096;

  // Before a check of name from address: nullopt when it may run now (the
  // caller then ends it with Failed, Succeeded or Abandoned; another check of
  // that name from that address waits until then), otherwise how long the
  // refusal of this unchecked attempt waits.
  std::optional<std::chrono::milliseconds> Begin(const std::string& address, const std::string& name,
                                                 Clock::time_point now = Clock::now());
  // Counts a failure of name from address at now; returns how long its answer
  // waits, the time before the next check of either.
  std::chrono::milliseconds Failed(const std::string& address, const std::string& name,
                                   Clock::time_point now = Clock::now());
  void Succeeded(const std::string& address, const std::string& name);
  // A check that could not be made (the database failed): counts nothing.
  void Abandoned(const std::string& address, const std::string& name);

  // Names and addresses held (for tests of the bound).
  size_t Entries();

 private:
  struct Counter {
    bool Checking = false;
    std::deque<Clock::time_point> Failures;  // within the last minute
    Clock::time_point NextCheck{};
    Clock::time_point LastUse{};
  };
  using Table = std::unordered_map<std::string, Counter>;
  // The counter of key, made (and room made for it) when missing.
  static Counter& Entry(Table& table, const std::string& key, Clock::time_point now);
  static std::chrono::milliseconds Count(Counter& counter, size_t freeFailures, Clock::time_point now);
  void End(const std::string& key);
  void Sweep(Clock::time_point now);

  std::mutex Mutex_;
  std::condition_variable Ended_;
  Table Names_;      // by address and name
  Table Addresses_;  // by address
  Clock::time_point NextSweep_{};
};

/*
 * Keeps failure counters in two tables, one by address and name and one by address alone, under
 * one mutex with a condition variable for waiting checks. A sign-in calls Begin, which waits until
 * no check of the same pair is running, then either returns the time left to wait or marks the
 * pair as Checking. The caller must then call Failed, Succeeded or Abandoned; each clears the mark
 * (or the whole entry) and wakes waiters. Failed counts the failure in both tables through Count
 * and returns the longer of the two delays.
 */
#include "SignInThrottle.h"

#include <algorithm>

#include "JsonValues.h"

namespace {

constexpr auto kWindow = std::chrono::minutes(1);
constexpr size_t kFreeFailures = 5;
constexpr size_t kFreeFailuresOfAnAddress = 100;
constexpr std::chrono::milliseconds kFirstDelay{250};
constexpr std::chrono::milliseconds kLongestDelay{10000};

// Logon names are compared without regard to ASCII case, so is their count;
// a name of any length takes the room of its digest.
std::string NameKey(const std::string& address, const std::string& name) {
  // Only ASCII letters are lower-cased; the key is the address, a newline and the name's digest.
  std::string lower = name;
  for (auto& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return address + '\n' + Sha256Hex(lower);
}

std::chrono::milliseconds Remaining(TSignInThrottle::Clock::time_point until, TSignInThrottle::Clock::time_point now) {
  // Rounded up, so 0.2 ms left reports 1 ms, not 0.
  return std::chrono::ceil<std::chrono::milliseconds>(until - now);
}

}  // namespace

void TSignInThrottle::Sweep(Clock::time_point now) {
  // Names tried once and long ago go, so that guessing names cannot fill memory.
  if (now < NextSweep_) return;
  NextSweep_ = now + kWindow;
  const auto stale = [now](const auto& entry) {
    const Counter& n = entry.second;
    // An entry goes only when no check is running, no delay is pending and its newest failure is
    // over a minute old.
    return !n.Checking && n.NextCheck <= now && (n.Failures.empty() || n.Failures.back() + kWindow < now);
  };
  std::erase_if(Names_, stale);
  std::erase_if(Addresses_, stale);
}

TSignInThrottle::Counter& TSignInThrottle::Entry(Table& table, const std::string& key, Clock::time_point now) {
  auto it = table.find(key);
  if (it == table.end()) {
    if (table.size() >= kMaxEntries) {
      // Full of callers from everywhere: the one unused the longest goes.
      auto oldest = table.end();
      for (auto candidate = table.begin(); candidate != table.end(); ++candidate)
        if (!candidate->second.Checking && (oldest == table.end() || candidate->second.LastUse < oldest->second.LastUse))
          oldest = candidate;
      if (oldest != table.end()) table.erase(oldest);
    }
    it = table.emplace(key, Counter{}).first;
  }
  it->second.LastUse = now;
  return it->second;
}

std::optional<std::chrono::milliseconds> TSignInThrottle::Begin(const std::string& address, const std::string& name,
                                                                Clock::time_point now) {
  const std::string key = NameKey(address, name);
  std::unique_lock<std::mutex> lock(Mutex_);
  Sweep(now);
  // A check takes microseconds: the next one of the same name waits for it
  // rather than run beside it.
  Ended_.wait(lock, [&] {
    const auto it = Names_.find(key);
    return it == Names_.end() || !it->second.Checking;
  });
  Counter& n = Entry(Names_, key, now);
  const auto from = Addresses_.find(address);
  // The later of the name's and the address's next allowed check decides.
  const Clock::time_point next = std::max(n.NextCheck, from == Addresses_.end() ? n.NextCheck : from->second.NextCheck);
  if (now < next) return Remaining(next, now);
  // Checking is set only when the check may run; a refused attempt leaves nothing to end.
  n.Checking = true;
  return std::nullopt;
}

std::chrono::milliseconds TSignInThrottle::Count(Counter& n, size_t freeFailures, Clock::time_point now) {
  std::chrono::milliseconds delay{0};
  while (!n.Failures.empty() && n.Failures.front() + kWindow < now) n.Failures.pop_front();
  n.Failures.push_back(now);
  if (n.Failures.size() > freeFailures) {
    // Example with 5 free failures: the 6th gives 250 ms, the 7th 500 ms, the 11th 8000 ms, and
    // the 12th would give 16000 ms but is held to 10 s.
    const size_t doublings = std::min<size_t>(n.Failures.size() - freeFailures - 1, 16);
    delay = std::min(kLongestDelay, kFirstDelay * (int64_t{1} << doublings));
    // Only the newest failures are needed to count on from here.
    while (n.Failures.size() > freeFailures + 17) n.Failures.pop_front();
  }
  // NextCheck never moves earlier, so a short delay cannot cut a longer one already set.
  n.NextCheck = std::max(n.NextCheck, now + delay);
  return delay;
}

std::chrono::milliseconds TSignInThrottle::Failed(const std::string& address, const std::string& name,
                                                  Clock::time_point now) {
  const std::string key = NameKey(address, name);
  std::chrono::milliseconds delay{0};
  {
    std::lock_guard<std::mutex> lock(Mutex_);
    Counter& n = Entry(Names_, key, now);
    n.Checking = false;
    delay = Count(n, kFreeFailures, now);
    // The address counter only starts delaying after 100 failures a minute.
    delay = std::max(delay, Count(Entry(Addresses_, address, now), kFreeFailuresOfAnAddress, now));
  }
  // Waiters are woken after the lock is released.
  Ended_.notify_all();
  return delay;
}

void TSignInThrottle::Succeeded(const std::string& address, const std::string& name) {
  {
    std::lock_guard<std::mutex> lock(Mutex_);
    // Erasing the entry also clears Checking; the address counter is left as it was.
    Names_.erase(NameKey(address, name));
  }
  Ended_.notify_all();
}

// Only clears Checking: no failure is counted and the entry stays.
void TSignInThrottle::Abandoned(const std::string& address, const std::string& name) { End(NameKey(address, name)); }

void TSignInThrottle::End(const std::string& key) {
  {
    std::lock_guard<std::mutex> lock(Mutex_);
    if (const auto it = Names_.find(key); it != Names_.end()) it->second.Checking = false;
  }
  Ended_.notify_all();
}

size_t TSignInThrottle::Entries() {
  std::lock_guard<std::mutex> lock(Mutex_);
  return Names_.size() + Addresses_.size();
}

#include "SignInThrottle.h"

#include <algorithm>

namespace {

constexpr auto kWindow = std::chrono::minutes(1);
constexpr size_t kFreeFailures = 5;
constexpr std::chrono::milliseconds kFirstDelay{250};
constexpr std::chrono::milliseconds kLongestDelay{10000};

// Logon names are compared without regard to ASCII case, so is their count.
std::string Key(const std::string& name) {
  std::string key = name;
  for (auto& c : key)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return key;
}

std::chrono::milliseconds Remaining(TSignInThrottle::Clock::time_point until, TSignInThrottle::Clock::time_point now) {
  return std::chrono::ceil<std::chrono::milliseconds>(until - now);
}

}  // namespace

void TSignInThrottle::Sweep(Clock::time_point now) {
  // Names tried once and long ago go, so that guessing names cannot fill memory.
  if (now < NextSweep_) return;
  NextSweep_ = now + kWindow;
  std::erase_if(Names_, [now](const auto& entry) {
    const Name& n = entry.second;
    return !n.Checking && n.NextCheck <= now && (n.Failures.empty() || n.Failures.back() + kWindow < now);
  });
}

std::optional<std::chrono::milliseconds> TSignInThrottle::Begin(const std::string& name, Clock::time_point now) {
  const std::string key = Key(name);
  std::unique_lock<std::mutex> lock(Mutex_);
  Sweep(now);
  // A check takes microseconds: the next one of the same name waits for it
  // rather than run beside it.
  Ended_.wait(lock, [&] {
    const auto it = Names_.find(key);
    return it == Names_.end() || !it->second.Checking;
  });
  Name& n = Names_[key];
  if (now < n.NextCheck) return Remaining(n.NextCheck, now);
  n.Checking = true;
  return std::nullopt;
}

std::chrono::milliseconds TSignInThrottle::Failed(const std::string& name, Clock::time_point now) {
  const std::string key = Key(name);
  std::chrono::milliseconds delay{0};
  {
    std::lock_guard<std::mutex> lock(Mutex_);
    Name& n = Names_[key];
    n.Checking = false;
    while (!n.Failures.empty() && n.Failures.front() + kWindow < now) n.Failures.pop_front();
    n.Failures.push_back(now);
    if (n.Failures.size() > kFreeFailures) {
      const size_t doublings = std::min<size_t>(n.Failures.size() - kFreeFailures - 1, 16);
      delay = std::min(kLongestDelay, kFirstDelay * (int64_t{1} << doublings));
      // Only the newest failures are needed to count on from here.
      while (n.Failures.size() > kFreeFailures + 17) n.Failures.pop_front();
    }
    n.NextCheck = now + delay;
  }
  Ended_.notify_all();
  return delay;
}

void TSignInThrottle::Succeeded(const std::string& name) {
  {
    std::lock_guard<std::mutex> lock(Mutex_);
    Names_.erase(Key(name));
  }
  Ended_.notify_all();
}

void TSignInThrottle::Abandoned(const std::string& name) { End(Key(name)); }

void TSignInThrottle::End(const std::string& key) {
  {
    std::lock_guard<std::mutex> lock(Mutex_);
    if (const auto it = Names_.find(key); it != Names_.end()) it->second.Checking = false;
  }
  Ended_.notify_all();
}

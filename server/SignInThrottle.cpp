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

}  // namespace

std::chrono::milliseconds TSignInThrottle::Failed(const std::string& name, Clock::time_point now) {
  std::lock_guard<std::mutex> lock(Mutex_);
  // Names tried once and long ago go, so that guessing names cannot fill memory.
  if (Failures_.size() > 10000) {
    std::erase_if(Failures_, [now](const auto& entry) { return entry.second.back() + kWindow < now; });
  }
  auto& times = Failures_[Key(name)];
  while (!times.empty() && times.front() + kWindow < now) times.pop_front();
  times.push_back(now);
  if (times.size() <= kFreeFailures) return std::chrono::milliseconds(0);
  const size_t doublings = std::min<size_t>(times.size() - kFreeFailures - 1, 16);
  return std::min(kLongestDelay, kFirstDelay * (int64_t{1} << doublings));
}

void TSignInThrottle::Succeeded(const std::string& name) {
  std::lock_guard<std::mutex> lock(Mutex_);
  Failures_.erase(Key(name));
}

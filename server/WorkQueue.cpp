#include "WorkQueue.h"

#include <algorithm>
#include <limits>

WorkQueue::WorkQueue(const WorkLimits& limits) : Limits_(limits) {
  Limits_.Workers = std::max(1u, Limits_.Workers);
  if (Limits_.AnonymousRunning == 0) Limits_.AnonymousRunning = std::max(1u, Limits_.Workers / 4);
  // Two at least: a user's quick request beside its own long list.
  if (Limits_.UserRunning == 0) Limits_.UserRunning = std::max(2u, Limits_.Workers / 4);
  for (unsigned i = 0; i < Limits_.Workers; ++i) Threads_.emplace_back([this] { Serve(false); });
  Threads_.emplace_back([this] { Serve(true); });
}

WorkQueue::~WorkQueue() { Stop(); }

bool WorkQueue::Submit(Lane lane, const std::string& caller, bool anonymous, DropFlag dropped,
                       std::function<void()> job, const std::string& user) {
  std::unique_lock<std::mutex> lock(Mutex_);
  if (Stopping_) return false;
  auto full = [&] {
    if (lane == Lane::Quick) return QuickHeld_ >= Limits_.Quick;
    if (anonymous) return AnonymousHeld_ >= Limits_.Anonymous;
    const auto held = Held_.find(caller);
    return held != Held_.end() && held->second >= Limits_.PerCaller;
  };
  if (full()) {
    // Work of clients that have gone may still count against the share.
    DropGone(Quick_);
    DropGone(Normal_);
    if (full()) return false;
  }
  Job queued{lane, anonymous ? std::string() : caller, anonymous ? std::string() : user, anonymous, std::move(dropped),
             std::move(job)};
  Hold(queued, +1);
  (lane == Lane::Quick ? Quick_ : Normal_).push_back(std::move(queued));
  lock.unlock();
  // The quick lane's own thread hears of its work even when every worker is busy.
  if (lane == Lane::Quick) QuickReady_.notify_one();
  Ready_.notify_one();
  return true;
}

void WorkQueue::Stop() {
  std::deque<Job> quick, normal;
  {
    std::lock_guard<std::mutex> lock(Mutex_);
    if (Stopping_ && Threads_.empty()) return;
    Stopping_ = true;
    quick.swap(Quick_);
    normal.swap(Normal_);
  }
  Ready_.notify_all();
  QuickReady_.notify_all();
  for (auto& t : Threads_) t.join();
  Threads_.clear();
  // The dropped jobs go here, outside the lock: they may own their connections.
}

void WorkQueue::Serve(bool quickOnly) {
  for (;;) {
    Job job;
    {
      std::unique_lock<std::mutex> lock(Mutex_);
      (quickOnly ? QuickReady_ : Ready_).wait(lock, [&] { return Stopping_ || Take(quickOnly, job); });
      if (Stopping_ && !job.Run) return;
    }
    if (!job.Dropped || !*job.Dropped) job.Run();
    job.Run = nullptr;  // what it owns goes before the share is given back
    std::lock_guard<std::mutex> lock(Mutex_);
    if (job.Anonymous && job.Way == Lane::Normal) --AnonymousRunning_;
    if (!job.User.empty() && job.Way == Lane::Normal) {
      const auto running = UserRunning_.find(job.User);
      if (running != UserRunning_.end() && --running->second == 0) UserRunning_.erase(running);
    }
    Hold(job, -1);
  }
}

bool WorkQueue::Take(bool quickOnly, Job& job) {
  if (!Quick_.empty()) {
    job = std::move(Quick_.front());
    Quick_.pop_front();
  } else if (quickOnly) {
    return false;
  } else {
    // The first job of whoever runs the fewest: a user whose sessions keep
    // many long queries queued does not make another's one request wait
    // behind all of them.
    const auto running = [&](const Job& queued) -> unsigned {
      if (queued.Anonymous) return AnonymousRunning_;
      const auto held = UserRunning_.find(queued.User);
      return held == UserRunning_.end() ? 0 : held->second;
    };
    const auto share = [&](const Job& queued) {
      if (queued.Anonymous) return Limits_.AnonymousRunning;
      return queued.User.empty() ? std::numeric_limits<unsigned>::max() : Limits_.UserRunning;
    };
    auto best = Normal_.end();
    unsigned fewest = 0;
    for (auto it = Normal_.begin(); it != Normal_.end(); ++it) {
      const unsigned n = running(*it);
      if (n >= share(*it)) continue;
      if (best == Normal_.end() || n < fewest) {
        best = it;
        fewest = n;
        if (n == 0) break;
      }
    }
    if (best == Normal_.end()) return false;
    job = std::move(*best);
    Normal_.erase(best);
  }
  if (job.Anonymous && job.Way == Lane::Normal) ++AnonymousRunning_;
  if (!job.User.empty() && job.Way == Lane::Normal) ++UserRunning_[job.User];
  return true;
}

void WorkQueue::Hold(const Job& job, int change) {
  if (job.Way == Lane::Quick) {
    QuickHeld_ += change;
  } else if (job.Anonymous) {
    AnonymousHeld_ += change;
  } else if (change > 0) {
    ++Held_[job.Caller];
  } else {
    const auto held = Held_.find(job.Caller);
    if (held != Held_.end() && --held->second == 0) Held_.erase(held);
  }
}

void WorkQueue::DropGone(std::deque<Job>& queue) {
  for (auto it = queue.begin(); it != queue.end();) {
    if (it->Dropped && *it->Dropped) {
      Hold(*it, -1);
      // The connection this job owns may end here; nothing of it needs this lock.
      it = queue.erase(it);
    } else {
      ++it;
    }
  }
}

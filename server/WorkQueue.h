#pragma once
// The worker threads that run the handling of requests, with the shares that
// keep any one caller from holding them all: a session holds a few requests
// at once, queued or running; callers without a session hold a bounded
// number together and run on a part of the workers only (an address tells
// no caller apart: many users may share one, and one attacker may have
// many). Sign-ins have a lane of their own with a thread that takes nothing
// else, so that they never wait behind long queries. Work whose client has
// gone is dropped before it runs.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

struct WorkLimits {
  unsigned Workers = 8;
  // Queued and running requests of one session.
  unsigned PerCaller = 4;
  // Queued and running requests of every caller without a session together.
  unsigned Anonymous = 32;
  // Queued and running requests of the quick lane (short by nature).
  unsigned Quick = 1024;
  // Workers that requests without a session may take at once (0: a quarter).
  unsigned AnonymousRunning = 0;
  // Workers that the sessions of one user may take at once (0: a quarter,
  // two at least): a user with many sessions leaves the others their share.
  unsigned UserRunning = 0;
};

class WorkQueue {
 public:
  enum class Lane { Quick, Normal };
  // Set once the client has gone: the work is dropped unless it is running.
  using DropFlag = std::shared_ptr<std::atomic<bool>>;

  explicit WorkQueue(const WorkLimits& limits);
  WorkQueue(const WorkQueue&) = delete;
  WorkQueue& operator=(const WorkQueue&) = delete;
  ~WorkQueue();

  // Queues job; false (and nothing queued) when its lane, its session or the
  // callers without a session together already hold their share. caller
  // names the session and user its user ("": none); neither is used for
  // anonymous work.
  bool Submit(Lane lane, const std::string& caller, bool anonymous, DropFlag dropped, std::function<void()> job,
              const std::string& user = {});
  // Drops what waits, lets what runs finish and ends the threads.
  void Stop();

 private:
  struct Job {
    Lane Way = Lane::Normal;
    std::string Caller;
    std::string User;
    bool Anonymous = false;
    DropFlag Dropped;
    std::function<void()> Run;
  };
  void Serve(bool quickOnly);
  // Takes the next job this thread may run; false when there is none.
  bool Take(bool quickOnly, Job& job);
  // Counts a job against its share (+1) or gives the share back (-1).
  void Hold(const Job& job, int change);
  void DropGone(std::deque<Job>& queue);

  WorkLimits Limits_;
  std::mutex Mutex_;
  // Workers and the quick lane's thread wait apart, so that a wake-up meant
  // for one is never taken by the other.
  std::condition_variable Ready_;
  std::condition_variable QuickReady_;
  std::deque<Job> Quick_;
  std::deque<Job> Normal_;
  std::unordered_map<std::string, unsigned> Held_;
  unsigned AnonymousHeld_ = 0;
  unsigned QuickHeld_ = 0;
  unsigned AnonymousRunning_ = 0;
  std::unordered_map<std::string, unsigned> UserRunning_;
  bool Stopping_ = false;
  std::vector<std::thread> Threads_;
};

// register-server --db FILE [--host 127.0.0.1] [--port 8098]
// Serves the register over HTTP until SIGINT or SIGTERM; --port 0 picks a free
// port. Prints "listening on HOST:PORT" once it accepts connections and one
// line per request on standard error.

#include <malloc.h>
#include <pthread.h>
#include <sys/resource.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <thread>

#include "FileSizeLimit.h"
#include "RegisterServer.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: register-server --db FILE [--host 127.0.0.1] [--port 8098]\n");
  return 2;
}

bool ParseNumber(const char* text, int low, int high, int& value) {
  char* end = nullptr;
  const long n = std::strtol(text, &end, 10);
  if (!*text || *end || n < low || n > high) return false;
  value = static_cast<int>(n);
  return true;
}

template <class T>
struct NamedLimit {
  const char* Name;
  T HttpLimits::*Limit;
};
const NamedLimit<std::chrono::milliseconds> kTimeLimits[] = {
    {"idle-ms", &HttpLimits::Idle}, {"head-ms", &HttpLimits::Head}, {"body-stall-ms", &HttpLimits::BodyStall}};
const NamedLimit<size_t> kSizeLimits[] = {
    {"body-min-rate", &HttpLimits::BodyMinRate},
    {"bodies-bytes", &HttpLimits::BodiesInFlight},
    {"caller-bodies-bytes", &HttpLimits::CallerBodies},
    {"anonymous-bodies-bytes", &HttpLimits::AnonymousBodies},
    {"answers-bytes", &HttpLimits::AnswersInFlight},
    {"caller-answers-bytes", &HttpLimits::CallerAnswers},
    {"anonymous-answers-bytes", &HttpLimits::AnonymousAnswers},
};

template <class T, size_t N>
bool SetLimit(const NamedLimit<T> (&limits)[N], const std::string& name, T value, HttpLimits& http) {
  for (const auto& limit : limits) {
    if (name == limit.Name) {
      http.*(limit.Limit) = value;
      return true;
    }
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  ServerOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) return Usage();
    const char* value = argv[++i];
    if (arg == "--db") {
      options.DbPath = value;
    } else if (arg == "--host") {
      options.Host = value;
    } else if (arg == "--port") {
      if (!ParseNumber(value, 0, 65535, options.Port)) return Usage();
    } else if (arg == "--session-timeout-seconds") {
      // Not advertised: lets tests watch a session expire.
      if (!ParseNumber(value, 1, 86400 * 365, options.SessionTimeoutSeconds)) return Usage();
    } else if (arg.rfind("--limit-", 0) == 0) {
      // Not advertised either: limits scaled down for tests.
      int n = 0;
      if (!ParseNumber(value, 1, 1 << 30, n)) return Usage();
      const std::string name = arg.substr(std::strlen("--limit-"));
      if (name == "workers") {
        options.Workers = static_cast<unsigned>(n);
      } else if (name == "list-ms") {
        options.ListTimeLimitMs = n;
      } else if (!SetLimit(kTimeLimits, name, std::chrono::milliseconds(n), options.Http) &&
                 !SetLimit(kSizeLimits, name, static_cast<size_t>(n), options.Http)) {
        return Usage();
      }
    } else {
      return Usage();
    }
  }
  if (options.DbPath.empty()) return Usage();

  // Signals go to one waiting thread, which stops the server; every other
  // thread (the HTTP workers included) inherits the blocked mask.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  signal(SIGPIPE, SIG_IGN);
  // The log of commits, the database or the log of requests reaching a
  // file-size limit fails that write, answered as a full disk is.
  IgnoreFileSizeSignal();
  // Blocks of a mebibyte and more (bodies, answers, long values) come from
  // the system and go back to it when freed. Left to itself the allocator
  // raises that bound to 32 MiB after the first such block is freed, and
  // keeps what the answers of an attack took for the rest of the run.
  mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
  // Every connection, an idle or slow one too, holds a descriptor.
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
  }

  try {
    RegisterServer server(options);
    const int port = server.Listen();
    if (port <= 0) {
      std::fprintf(stderr, "register-server: %s\n", server.ListenError().c_str());
      return 1;
    }
    std::thread waiter([&server, signals] {
      int received = 0;
      sigwait(&signals, &received);
      server.Stop();
    });
    std::printf("listening on %s:%d\n", options.Host.c_str(), port);
    std::fflush(stdout);
    const bool ran = server.Run();
    server.Stop();
    // The waiter may still be waiting when the server ended on its own.
    pthread_kill(waiter.native_handle(), SIGTERM);
    waiter.join();
    if (!ran) {
      std::fprintf(stderr, "register-server: the server stopped unexpectedly\n");
      return 1;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "register-server: %s\n", e.what());
    return 1;
  }
  return 0;
}

#pragma once
// Starts the real register-server program for a test: 127.0.0.1, a free port,
// a fresh database in a temporary folder of its own. The program's path comes
// from the environment variable REGISTER_SERVER (set by add_register_test).
// Its standard error (one log line per request) goes to a file that LogText()
// reads; the destructor stops the server and removes the folder. A sanitizer
// report in that log ends the test program when the server stops.
//
//   TestServer server;                     // throws std::runtime_error on failure
//   curl ... "http://" + server.Host() + ":" + server.PortText() + "/root/Timestamp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "SanitizerReport.h"

class TestServer {
 public:
  // extraArgs are appended to the command line, e.g. {"--session-timeout-seconds", "2"}.
  explicit TestServer(std::vector<std::string> extraArgs = {}) : TestServer(std::move(extraArgs), 0) {}

  // What the server's process may use, set between fork and exec; 0 leaves
  // the test program's own limit.
  struct ProcessLimits {
    rlim_t Files = 0;     // descriptors (RLIMIT_NOFILE)
    rlim_t FileSize = 0;  // bytes of any file it writes, its log too (RLIMIT_FSIZE)
  };

  // A server that may hold at most fileLimit descriptors (0: the usual limit).
  TestServer(std::vector<std::string> extraArgs, rlim_t fileLimit) : Limits_{.Files = fileLimit} {
    MakeDir();
    DbPath_ = Dir_ + "/register.db3";
    Start(std::move(extraArgs));
  }

  // A server on an existing database file, which stays when the server goes
  // (benchmarks on a generated region, a restart on the same data).
  struct ExistingDatabase {
    std::string Path;
  };
  explicit TestServer(const ExistingDatabase& database, std::vector<std::string> extraArgs = {})
      : TestServer(database, std::move(extraArgs), ProcessLimits{}) {}
  TestServer(const ExistingDatabase& database, std::vector<std::string> extraArgs, ProcessLimits limits)
      : Limits_(limits) {
    MakeDir();
    DbPath_ = database.Path;
    Start(std::move(extraArgs));
  }

  TestServer(const TestServer&) = delete;
  TestServer& operator=(const TestServer&) = delete;

  ~TestServer() {
    Stop();
    std::error_code ignored;
    std::filesystem::remove_all(Dir_, ignored);
  }

  const std::string& Host() const { return Host_; }
  int Port() const { return Port_; }
  std::string PortText() const { return std::to_string(Port_); }
  // "http://127.0.0.1:PORT"
  std::string BaseUrl() const { return "http://" + Host_ + ":" + PortText(); }
  const std::string& DbPath() const { return DbPath_; }
  // The temporary folder of this server; removed with it.
  const std::string& Dir() const { return Dir_; }
  pid_t Pid() const { return Pid_; }

  // Everything the server wrote to its standard error so far.
  std::string LogText() const {
    std::ifstream in(LogPath_, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }

  // The log once it holds `text`, or as it is after five seconds. The line of
  // a clock or key lookup is written just after its answer went out.
  std::string LogWith(const std::string& text) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    std::string log = LogText();
    while (log.find(text) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      log = LogText();
    }
    return log;
  }

  // Sends SIGTERM and waits for the process; returns its exit status as
  // waitpid reports it, or -1 when it was not running.
  int Stop() {
    if (OutFd_ >= 0) {
      close(OutFd_);
      OutFd_ = -1;
    }
    if (Pid_ <= 0) return -1;
    kill(Pid_, SIGTERM);
    int status = 0;
    waitpid(Pid_, &status, 0);
    Pid_ = -1;
    FailOnSanitizerReport("register-server", LogText());
    return status;
  }

 private:
  void MakeDir() {
    char pattern[] = "/tmp/register-server-test-XXXXXX";
    if (!mkdtemp(pattern)) throw std::runtime_error("TestServer: cannot create a temporary folder");
    Dir_ = pattern;
    LogPath_ = Dir_ + "/server.log";
  }

  void Start(std::vector<std::string> extraArgs) {
    const char* program = std::getenv("REGISTER_SERVER");
    if (!program || !*program) throw std::runtime_error("TestServer: REGISTER_SERVER is not set");

    std::vector<std::string> args = {program, "--db", DbPath_, "--host", Host_, "--port", "0"};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("TestServer: pipe failed");
    const int logFd = open(LogPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (logFd < 0) throw std::runtime_error("TestServer: cannot create " + LogPath_);
    const pid_t parent = getpid();

    Pid_ = fork();
    if (Pid_ == 0) {
      // Only async-signal-safe calls between fork and exec.
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      if (getppid() != parent) _exit(127);
      if (Limits_.Files) {
        const rlimit files{Limits_.Files, Limits_.Files};
        if (setrlimit(RLIMIT_NOFILE, &files) != 0) _exit(127);
      }
      if (Limits_.FileSize) {
        const rlimit size{Limits_.FileSize, Limits_.FileSize};
        if (setrlimit(RLIMIT_FSIZE, &size) != 0) _exit(127);
      }
      dup2(pipeFds[1], STDOUT_FILENO);
      dup2(logFd, STDERR_FILENO);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(pipeFds[1]);
    close(logFd);
    if (Pid_ < 0) {
      close(pipeFds[0]);
      throw std::runtime_error("TestServer: fork failed");
    }
    OutFd_ = pipeFds[0];
    Port_ = ReadPort();
    if (Port_ <= 0) {
      Stop();
      throw std::runtime_error("TestServer: the server did not start. Its log:\n" + LogText());
    }
  }

  // Reads standard output until the line "listening on HOST:PORT" arrives.
  int ReadPort() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    std::string text;
    while (std::chrono::steady_clock::now() < deadline) {
      const auto pos = text.find("listening on ");
      if (pos != std::string::npos) {
        const auto eol = text.find('\n', pos);
        if (eol != std::string::npos) {
          const auto colon = text.rfind(':', eol);
          if (colon == std::string::npos || colon < pos) return -1;
          return std::atoi(text.substr(colon + 1, eol - colon - 1).c_str());
        }
      }
      pollfd p{OutFd_, POLLIN, 0};
      const int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                            deadline - std::chrono::steady_clock::now())
                                            .count());
      if (poll(&p, 1, left > 0 ? left : 0) <= 0) continue;
      char buf[256];
      const ssize_t n = read(OutFd_, buf, sizeof buf);
      if (n <= 0) return -1;  // the program ended before listening
      text.append(buf, static_cast<size_t>(n));
    }
    return -1;
  }

  std::string Host_ = "127.0.0.1";
  std::string Dir_;
  std::string DbPath_;
  std::string LogPath_;
  pid_t Pid_ = -1;
  int OutFd_ = -1;
  int Port_ = -1;
  ProcessLimits Limits_;
};

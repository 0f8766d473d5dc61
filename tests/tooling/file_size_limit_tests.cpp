// Every program of the system under a file-size limit (`ulimit -f`, systemd's
// LimitFSIZE): a write past it fails and is handled; it does not end the
// program by SIGXFSZ.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "ScopedTempDir.h"

namespace {

namespace fs = std::filesystem;

// How a child ended: "exit N" or "signal N".
std::string Ending(int status) {
  if (WIFEXITED(status)) return "exit " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
  return "?";
}

// Starts program with a file-size limit of one byte, its output into a file
// of folder: the first line it writes meets the limit. Returns its pid.
pid_t StartLimited(const std::string& program, const fs::path& folder, const std::vector<std::string>& environment) {
  std::vector<std::string> args = {program};
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::vector<std::string> env = environment;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    bool given = false;
    for (const std::string& own : environment) given |= entry.rfind(own.substr(0, own.find('=') + 1), 0) == 0;
    if (!given) env.push_back(entry);
  }
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  const int out = open((folder / "output.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (out < 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    // Only async-signal-safe calls between fork and exec.
    const rlimit size{1, 1};
    if (chdir(folder.c_str()) != 0 || setrlimit(RLIMIT_FSIZE, &size) != 0) _exit(127);
    dup2(out, STDOUT_FILENO);
    dup2(out, STDERR_FILENO);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  close(out);
  return pid;
}

// The command-line programs tell their usage when started without
// arguments; under the limit that line is cut and they end as they would
// without it, with their usage status.
TEST(FileSizeLimitTest, TheCommandLineProgramsSurviveAWritePastTheLimit) {
  for (const char* program : {REGISTER_EXPORTS, REGISTER_ADMIN, REGISTER_PICTURES, MAKE_TEMPLATES}) {
    ScopedTempDir folder;
    const pid_t pid = StartLimited(program, folder.Path(), {});
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_EQ(Ending(status), "exit 2") << program << " (signal " << SIGXFSZ << " is SIGXFSZ)";
    EXPECT_EQ(fs::file_size(folder.Path() / "output.txt"), 1u) << program << " met the limit";
  }
}

// The signals a process ignores, as the system shows them; 0 when unknown.
unsigned long long IgnoredSignals(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("SigIgn:", 0) == 0) return std::stoull(line.substr(7), nullptr, 16);
  return 0;
}

// The client writes nothing before its first window, so the system's own
// account tells whether it ignores the signal. It makes its runtime folder
// (in TMPDIR when the session has none) just after it settled that; without a
// server it then waits at its error box until it is ended here.
TEST(FileSizeLimitTest, TheClientIgnoresTheSignalFromItsStart) {
  ScopedTempDir folder;
  const pid_t pid = StartLimited(REGISTER_CLIENT, folder.Path(),
                                 {"TMPDIR=" + folder.Path().string(), "XDG_RUNTIME_DIR=", "QT_QPA_PLATFORM=offscreen"});
  ASSERT_GT(pid, 0);
  const fs::path runtime = folder.Path() / ("register-client-runtime-" + std::to_string(getuid()));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  int status = 0;
  bool ended = false;
  while (!fs::exists(runtime) && std::chrono::steady_clock::now() < deadline && !ended) {
    ended = waitpid(pid, &status, WNOHANG) == pid;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_FALSE(ended) << "the client ended early: " << Ending(status);
  ASSERT_TRUE(fs::exists(runtime)) << "the client made no runtime folder within a minute";
  const unsigned long long ignored = IgnoredSignals(pid);
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  EXPECT_NE(ignored & (1ull << (SIGXFSZ - 1)), 0u) << std::hex << "SigIgn " << ignored;
}

}  // namespace

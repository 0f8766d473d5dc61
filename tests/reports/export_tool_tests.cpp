// The program that writes one file of every export kind, run as a user runs
// it, against the real server.

#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "ExportFixture.h"
#include "Options.h"

namespace {

namespace fs = std::filesystem;

class ExportToolTest : public ExportFixture {
 protected:
  // config.xml in the current folder, naming the test server.
  void WriteConfig() {
    ServerAddress = Server_->Host();
    ServerPort = Server_->PortText();
    ASSERT_TRUE(SaveConfig());
  }
};

// How a run of the program ended and what it wrote.
struct ToolRun {
  int ExitCode = -1;  // -1 when a signal ended it
  int Signal = 0;
  std::string Out, Err;
};

// Runs the program in cwd as a user's shell would after `ulimit -f`: the
// file-size limit (bytes; 0 for none) is set between fork and exec. Its
// output goes through pipes, which the limit does not reach.
ToolRun RunTool(const fs::path& cwd, const fs::path& output, rlim_t limit) {
  std::vector<std::string> args = {REGISTER_EXPORTS, "nurse", "secret", output.string()};
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  int out[2], err[2];
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    // Only async-signal-safe calls between fork and exec.
    if (chdir(cwd.c_str()) != 0) _exit(127);
    if (limit) {
      const rlimit size{limit, limit};
      if (setrlimit(RLIMIT_FSIZE, &size) != 0) _exit(127);
    }
    dup2(out[1], STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(out[1]);
  close(err[1]);
  ToolRun run;
  pollfd ends[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* texts[2] = {&run.Out, &run.Err};
  for (int open = 2; open > 0;) {
    if (poll(ends, 2, -1) < 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (ends[i].fd < 0 || ends[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = read(ends[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        texts[i]->append(buffer, static_cast<size_t>(n));
      } else {
        close(ends[i].fd);
        ends[i].fd = -1;
        --open;
      }
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) run.ExitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.Signal = WTERMSIG(status);
  return run;
}

// The names in folder with the bytes of each file.
std::map<std::string, std::string> FolderFiles(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.is_directory()) {
      files[entry.path().filename().string() + "/"] = "";
      continue;
    }
    std::ifstream in(entry.path(), std::ios::binary);
    files[entry.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
  }
  return files;
}

// An output folder that cannot be made (a file stands where a folder of its
// path must go) is said plainly and ends the program with status 1, not with
// an exception that nothing catches.
TEST_F(ExportToolTest, AnOutputFolderThatCannotBeMadeIsAClearErrorWithStatusOne) {
  ScopedTempDir cwd(true);
  WriteConfig();
  std::ofstream(cwd.Path() / "file") << "x";
  const std::string output = (cwd.Path() / "file" / "exports").string();
  const std::string command = "cd '" + cwd.Path().string() + "' && '" REGISTER_EXPORTS "' nurse secret '" + output +
                              "' >out.txt 2>err.txt";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status)) << cwd.Read("err.txt");
  EXPECT_EQ(WEXITSTATUS(status), 1) << cwd.Read("err.txt");
  const std::string said = cwd.Read("err.txt");
  EXPECT_NE(said.find("register-exports: cannot create the output folder " + output + ": "), std::string::npos)
      << said;
  EXPECT_EQ(said.find("terminate"), std::string::npos) << said;
  EXPECT_EQ(cwd.Read("out.txt"), "");
}

// A file-size limit (`ulimit -f`, systemd's LimitFSIZE) used to end the
// program by SIGXFSZ midway through a workbook, without a word and with the
// unfinished file and its folder of parts left in the output folder. It is
// told as a full disk; the files of the earlier run stay as they were.
TEST_F(ExportToolTest, AFileSizeLimitIsToldAsAFullDiskAndLeavesNoPartialFiles) {
  ScopedTempDir cwd(true);
  WriteConfig();
  // March 2024, where every kind has rows.
  SetMOOption("CurrentMonth", 3);
  SetMOOption("CurrentYear", 2024 - FirstReportingYear);
  const fs::path output = cwd.Path() / "exports";
  const ToolRun first = RunTool(cwd.Path(), output, 0);
  ASSERT_EQ(first.ExitCode, 0) << first.Err;
  const auto before = FolderFiles(output);
  ASSERT_EQ(before.size(), 8u) << first.Out;
  // Half the smallest file: every kind outgrows it.
  size_t smallest = SIZE_MAX;
  for (const auto& [name, bytes] : before) smallest = std::min(smallest, bytes.size());

  const ToolRun limited = RunTool(cwd.Path(), output, smallest / 2);
  EXPECT_EQ(limited.Signal, 0) << "ended by signal " << limited.Signal << "; it wrote: " << limited.Err;
  EXPECT_EQ(limited.ExitCode, 1) << limited.Err;
  // One line for each kind, each naming the reason.
  std::istringstream lines(limited.Err);
  int told = 0;
  for (std::string line; std::getline(lines, line); ++told)
    EXPECT_NE(line.find("на диске не хватает места"), std::string::npos) << line;
  EXPECT_EQ(told, 8) << limited.Err;
  EXPECT_EQ(limited.Out, "");
  const auto after = FolderFiles(output);
  std::vector<std::string> names, namesBefore;
  for (const auto& [name, bytes] : after) names.push_back(name);
  for (const auto& [name, bytes] : before) namesBefore.push_back(name);
  EXPECT_EQ(names, namesBefore) << "nothing is left beside the files";
  EXPECT_TRUE(after == before) << "the files of the earlier run are kept";
}

}  // namespace

#include "OfficeLock.h"

#include <dirent.h>
#include <fcntl.h>
#include <netdb.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <optional>
#include <string_view>

#include "Model.h"

namespace {

// Far above what LibreOffice writes (five short fields); a larger file is
// not its lock.
constexpr off_t kLargestLock = 64 << 10;

// The lock's bytes when it is a regular file that this process may read.
// A link is not followed: LibreOffice writes the file itself.
std::optional<std::string> ReadLock(const std::string& lock) {
  const int fd = open(lock.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::optional<std::string> text;
  struct stat info {};
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= kLargestLock) {
    std::string bytes(static_cast<size_t>(info.st_size), '\0');
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = read(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    if (done == bytes.size()) text = std::move(bytes);
  }
  close(fd);
  return text;
}

// The machine a lock names. LibreOffice writes one entry of five fields: the
// name the user gave it, the system user, the machine, the time ("dd.mm.yyyy
// hh:mm") and the user profile's URL. Each field ends with a comma, the last
// with a semicolon; a comma, semicolon or backslash inside a field has a
// backslash before it. Anything else is not a lock that can be judged.
std::optional<std::string> MachineOfLock(std::string_view text) {
  constexpr size_t kFields = 5;
  constexpr size_t kMachine = 2;
  std::array<std::string, kFields> fields;
  size_t field = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\\') {
      if (++i == text.size()) return std::nullopt;
      c = text[i];
      if (c != ',' && c != ';' && c != '\\') return std::nullopt;
      fields[field] += c;
    } else if (c == ',') {
      if (++field == kFields) return std::nullopt;
    } else if (c == ';') {
      if (field != kFields - 1 || i + 1 != text.size()) return std::nullopt;
      return fields[kMachine];
    } else {
      fields[field] += c;
    }
  }
  return std::nullopt;
}

// Whether machine is this machine's name, as LibreOffice writes it: the host
// name, or, in the versions that looked it up, the full name the resolver
// gives for a host name without a domain. Names of machines ignore case.
bool IsThisMachine(const std::string& machine) {
  char own[HOST_NAME_MAX + 1] = {};
  if (gethostname(own, sizeof own - 1) != 0 || own[0] == '\0') return false;
  const std::string_view name = own;
  if (SameTextAscii(machine, name)) return true;
  // Only a name that begins like ours is looked up: the resolver may wait on
  // the network.
  if (name.find('.') != std::string_view::npos || machine.size() <= name.size() || machine[name.size()] != '.' ||
      !SameTextAscii(std::string_view(machine).substr(0, name.size()), name))
    return false;
  addrinfo hints{};
  hints.ai_flags = AI_CANONNAME;
  addrinfo* found = nullptr;
  if (getaddrinfo(own, nullptr, &hints, &found) != 0) return false;
  const bool same = found && found->ai_canonname && SameTextAscii(machine, found->ai_canonname);
  freeaddrinfo(found);
  return same;
}

// The names LibreOffice's processes show: the office itself, its start-up
// program and the scripts that start it.
bool IsLibreOfficeName(std::string_view comm) {
  return comm == "soffice.bin" || comm == "soffice" || comm == "oosplash" || comm == "libreoffice";
}

// Whether a LibreOffice of any user may run on this machine. The process
// table is read whole or not at all: when /proc hides other users' processes
// (hidepid), a LibreOffice among them could not be seen, so one may run.
bool LibreOfficeMayRun() {
  // With hidepid=invisible the first process is missing; with hidepid=noaccess
  // its name cannot be read, like any other user's.
  if (access("/proc/1/comm", R_OK) != 0) return true;
  DIR* processes = opendir("/proc");
  if (!processes) return true;
  bool found = false;
  while (const dirent* entry = readdir(processes)) {
    const std::string_view pid = entry->d_name;
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string_view::npos) continue;
    const std::string path = "/proc/" + std::string(pid) + "/comm";
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      // A process that ended meanwhile is no LibreOffice; one this process
      // may not look at may be.
      if (errno == ENOENT || errno == ESRCH) continue;
      found = true;
      break;
    }
    char comm[64];
    const ssize_t n = read(fd, comm, sizeof comm);
    close(fd);
    if (n <= 0) continue;
    std::string_view name(comm, static_cast<size_t>(n));
    if (name.ends_with('\n')) name.remove_suffix(1);
    if (IsLibreOfficeName(name)) {
      found = true;
      break;
    }
  }
  closedir(processes);
  return found;
}

}  // namespace

std::string LibreOfficeLockFor(const std::string& path) {
  const std::filesystem::path target(path);
  return (target.parent_path() / (".~lock." + target.filename().string() + "#")).string();
}

std::string ExcelOwnerFileFor(const std::string& path) {
  const std::filesystem::path target(path);
  return (target.parent_path() / ("~$" + target.filename().string())).string();
}

// The process table is the judge, not whether the document or the lock is
// open: LibreOffice closes its lock once written, and keeps the document
// open only where its own file locking is on. No LibreOffice left running on
// the machine the lock names is what a crash leaves, whatever the settings;
// while one runs, even for other documents, the lock is kept and the user,
// who is told its name, decides.
bool IsAbandonedLibreOfficeLock(const std::string& lock) {
  const std::optional<std::string> text = ReadLock(lock);
  if (!text) return false;
  const std::optional<std::string> machine = MachineOfLock(*text);
  return machine && IsThisMachine(*machine) && !LibreOfficeMayRun();
}

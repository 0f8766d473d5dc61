#include "RuntimeFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

std::string FallbackRuntimeFolder() {
  const char* temporary = std::getenv("TMPDIR");
  const std::string base = temporary && *temporary ? temporary : "/tmp";
  return base + "/register-client-runtime-" + std::to_string(getuid());
}

void EnsureRuntimeFolder() {
  const char* current = std::getenv("XDG_RUNTIME_DIR");
  if (current && *current) return;
  const std::string folder = FallbackRuntimeFolder();
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return;
  // The temporary folder is shared: whatever already has the name must be a
  // real folder of this user before anything is kept in it. Its mode is then
  // narrowed, as Qt refuses a runtime folder that others may enter.
  struct stat info {};
  if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid()) return;
  if ((info.st_mode & 0777) != 0700 && chmod(folder.c_str(), 0700) != 0) return;
  setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
}

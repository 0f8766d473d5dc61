#pragma once
// The working folders beside a test program (data/, export/, ...) are shared
// by every test process that ctest runs from that folder at the same time.
// A test that lets them be created, looks at them or removes them holds this
// lock for its whole run; on release the folders that did not exist when the
// lock was taken are removed again.
//
//   WorkingFoldersLock folders({"data", "export"});

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <initializer_list>
#include <stdexcept>
#include <vector>

class WorkingFoldersLock {
 public:
  explicit WorkingFoldersLock(std::initializer_list<const char*> names) {
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    Fd_ = open((program / ".working-folders.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (Fd_ < 0 || flock(Fd_, LOCK_EX) != 0) throw std::runtime_error("WorkingFoldersLock: cannot lock");
    for (const char* name : names)
      if (!std::filesystem::exists(program / name)) Created_.push_back(program / name);
  }
  WorkingFoldersLock(const WorkingFoldersLock&) = delete;
  WorkingFoldersLock& operator=(const WorkingFoldersLock&) = delete;
  ~WorkingFoldersLock() {
    std::error_code ignored;
    for (const auto& folder : Created_) std::filesystem::remove_all(folder, ignored);
    close(Fd_);  // also releases the lock
  }

 private:
  int Fd_ = -1;
  std::vector<std::filesystem::path> Created_;
};

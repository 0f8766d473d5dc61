#pragma once
// A fresh temporary folder for one test, removed afterwards. With
// enterAsCurrent the process works in it until the object goes, for code that
// reads and writes files of the current directory.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

class ScopedTempDir {
 public:
  explicit ScopedTempDir(bool enterAsCurrent = false) {
    char pattern[] = "/tmp/register-test-XXXXXX";
    if (!mkdtemp(pattern)) throw std::runtime_error("ScopedTempDir: cannot create a temporary folder");
    Path_ = pattern;
    if (enterAsCurrent) {
      Previous_ = std::filesystem::current_path();
      std::filesystem::current_path(Path_);
    }
  }
  ScopedTempDir(const ScopedTempDir&) = delete;
  ScopedTempDir& operator=(const ScopedTempDir&) = delete;
  ~ScopedTempDir() {
    std::error_code ignored;
    if (!Previous_.empty()) std::filesystem::current_path(Previous_, ignored);
    std::filesystem::remove_all(Path_, ignored);
  }

  const std::filesystem::path& Path() const { return Path_; }

  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream out(Path_ / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(Path_ / name, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }

 private:
  std::filesystem::path Path_;
  std::filesystem::path Previous_;
};

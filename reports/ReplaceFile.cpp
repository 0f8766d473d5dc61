#include "ReplaceFile.h"

#include <unistd.h>

#include <filesystem>

std::string TemporaryPathFor(const std::string& path) { return path + ".part" + std::to_string(getpid()); }

bool ReplaceFile(const std::string& temporary, const std::string& path, std::string& error, std::error_code& code) {
  std::error_code ec;
  std::filesystem::rename(temporary, path, ec);
  if (!ec) return true;
  error = "cannot write " + path + ": " + ec.message();
  code = ec;
  std::filesystem::remove(temporary, ec);
  return false;
}

#include "ZipArchive.h"

#include <unzip.h>

ZipArchive::~ZipArchive() {
  if (Handle_) unzClose(static_cast<unzFile>(Handle_));
}

bool ZipArchive::Open(const std::string& path) {
  if (Handle_) unzClose(static_cast<unzFile>(Handle_));
  Handle_ = unzOpen64(path.c_str());
  return Handle_ != nullptr;
}

std::optional<std::string> ZipArchive::Read(const std::string& name) {
  const auto zip = static_cast<unzFile>(Handle_);
  if (!zip) return std::nullopt;
  // Part names are case-sensitive in a package.
  if (unzLocateFile(zip, name.c_str(), 1) != UNZ_OK) return std::nullopt;
  unz_file_info64 info{};
  if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) return std::nullopt;
  if (info.uncompressed_size > kMaxPartSize) return std::nullopt;
  if (unzOpenCurrentFile(zip) != UNZ_OK) return std::nullopt;
  std::string bytes;
  bytes.reserve(static_cast<size_t>(info.uncompressed_size));
  char buffer[65536];
  bool ok = true;
  for (;;) {
    const int n = unzReadCurrentFile(zip, buffer, sizeof buffer);
    if (n < 0) {
      ok = false;
      break;
    }
    if (n == 0) break;
    // The size in the directory may lie; the content decides.
    if (bytes.size() + static_cast<size_t>(n) > kMaxPartSize) {
      ok = false;
      break;
    }
    bytes.append(buffer, static_cast<size_t>(n));
  }
  // A damaged part fails its CRC check here.
  if (unzCloseCurrentFile(zip) != UNZ_OK) ok = false;
  if (!ok) return std::nullopt;
  return bytes;
}

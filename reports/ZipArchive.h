#pragma once
// Read access to the parts of a zip package (a workbook file is one).

#include <optional>
#include <string>

class ZipArchive {
 public:
  // Parts bigger than this are refused rather than unpacked into memory.
  static constexpr unsigned long long kMaxPartSize = 256ull << 20;

  ZipArchive() = default;
  ~ZipArchive();
  ZipArchive(const ZipArchive&) = delete;
  ZipArchive& operator=(const ZipArchive&) = delete;

  // False when the file is not a zip package.
  bool Open(const std::string& path);
  // The bytes of one part by its exact name; nullopt when it is absent,
  // damaged or too big.
  std::optional<std::string> Read(const std::string& name);

 private:
  void* Handle_ = nullptr;
};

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
  // True when every part reads back with its checksum and every XML part
  // (".xml", ".rels") is complete, its elements closed to the root; problem
  // names the first part that is not, and cutSize gives how much of it
  // there is.
  bool CheckWhole(std::string& problem, unsigned long long& cutSize);

 private:
  void* Handle_ = nullptr;
};

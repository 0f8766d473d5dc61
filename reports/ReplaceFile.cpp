#include "ReplaceFile.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <filesystem>

#include "OfficeLock.h"

namespace {

constexpr std::string_view kPartMark = ".part";
constexpr std::string_view kFolderMark = ".d";

class SaveProblemCategoryImpl : public std::error_category {
 public:
  const char* name() const noexcept override { return "save"; }
  std::string message(int value) const override {
    switch (static_cast<SaveProblem>(value)) {
      case SaveProblem::FileInUse: return "the file is open in LibreOffice";
      case SaveProblem::FileInUseByExcel: return "the file is open in Excel";
      case SaveProblem::FileReadOnly: return "the file is read-only";
      case SaveProblem::WorkbookIncomplete: return "the written file does not read back whole";
    }
    return "unknown";
  }
};

// The process that writes a temporary of this name, or 0 when the name is
// not one of ours.
pid_t WriterOf(const std::string& name) {
  const size_t mark = name.rfind(kPartMark);
  if (mark == std::string::npos || mark == 0) return 0;
  std::string_view digits = std::string_view(name).substr(mark + kPartMark.size());
  if (digits.ends_with(kFolderMark)) digits.remove_suffix(kFolderMark.size());
  if (digits.empty()) return 0;
  long pid = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
  if (ec != std::errc() || end != digits.data() + digits.size() || pid <= 0) return 0;
  // Only what the exports write: a workbook or an upload file.
  const std::string_view target = std::string_view(name).substr(0, mark);
  if (!target.ends_with(".xlsx") && !target.ends_with(".csv")) return 0;
  return static_cast<pid_t>(pid);
}

bool IsRunning(pid_t pid) { return kill(pid, 0) == 0 || errno != ESRCH; }

bool IsReadOnly(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  // The administrator may write any file, so for him the marks decide: a
  // file without a write mark for anyone was made read-only on purpose.
  if (geteuid() == 0) return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
  return access(path.c_str(), W_OK) != 0 && errno == EACCES;
}

}  // namespace

const std::error_category& SaveProblemCategory() {
  static const SaveProblemCategoryImpl category;
  return category;
}

std::error_code MakeErrorCode(SaveProblem problem) { return {static_cast<int>(problem), SaveProblemCategory()}; }

std::string OfficeMarkFor(const std::string& path, std::error_code refusal) {
  if (refusal == MakeErrorCode(SaveProblem::FileInUse)) return LibreOfficeLockFor(path);
  if (refusal == MakeErrorCode(SaveProblem::FileInUseByExcel)) return ExcelOwnerFileFor(path);
  return "";
}

std::string TemporaryPathFor(const std::string& path) { return path + std::string(kPartMark) + std::to_string(getpid()); }

std::string TemporaryFolderFor(const std::string& path) { return TemporaryPathFor(path) + std::string(kFolderMark); }

namespace {

void RemoveAbandonedTemporaries(const std::string& path) {
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  std::error_code ec;
  std::filesystem::directory_iterator entries(folder.empty() ? "." : folder, ec);
  for (; !ec && entries != std::filesystem::directory_iterator(); entries.increment(ec)) {
    const pid_t pid = WriterOf(entries->path().filename().string());
    if (pid == 0 || pid == getpid() || IsRunning(pid)) continue;
    std::error_code ignored;
    if (entries->is_regular_file(ignored))
      std::filesystem::remove(entries->path(), ignored);
    else if (entries->is_directory(ignored) && !entries->is_symlink(ignored))
      std::filesystem::remove_all(entries->path(), ignored);
  }
}

// Whether something of the name stands, a link or a folder included.
bool Stands(const std::string& path) {
  std::error_code ignored;
  return std::filesystem::exists(std::filesystem::symlink_status(path, ignored));
}

// Why path may not be replaced, or nothing. abandonedLock is set to a lock
// that LibreOffice of this machine left behind and that goes with the save.
std::error_code CheckReplaceable(const std::string& path, std::string& abandonedLock) {
  if (Stands(ExcelOwnerFileFor(path))) return MakeErrorCode(SaveProblem::FileInUseByExcel);
  const std::string lock = LibreOfficeLockFor(path);
  if (Stands(lock)) {
    if (!IsAbandonedLibreOfficeLock(lock)) return MakeErrorCode(SaveProblem::FileInUse);
    abandonedLock = lock;
  }
  if (IsReadOnly(path)) return MakeErrorCode(SaveProblem::FileReadOnly);
  return {};
}

}  // namespace

bool PrepareReplace(const std::string& path, std::string& error, std::error_code& code) {
  std::string abandonedLock;
  std::error_code refused = CheckReplaceable(path, abandonedLock);
  // Removed before the file is written: a LibreOffice that opens the file
  // meanwhile makes a lock of its own, which stays.
  if (!refused && !abandonedLock.empty() && unlink(abandonedLock.c_str()) != 0 && errno != ENOENT)
    refused = MakeErrorCode(SaveProblem::FileInUse);
  if (refused) {
    error = "cannot write " + path + ": " + refused.message();
    if (const std::string mark = OfficeMarkFor(path, refused); !mark.empty()) error += " (" + mark + ")";
    code = refused;
    return false;
  }
  RemoveAbandonedTemporaries(path);
  return true;
}

bool ReplaceFile(const std::string& temporary, const std::string& path, std::string& error, std::error_code& code) {
  std::error_code ec;
  std::filesystem::rename(temporary, path, ec);
  if (!ec) return true;
  error = "cannot write " + path + ": " + ec.message();
  code = ec;
  std::filesystem::remove(temporary, ec);
  return false;
}

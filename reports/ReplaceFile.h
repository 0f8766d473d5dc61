#pragma once
// A file is written beside its target and renamed over it once complete, so
// that a failed write keeps the old file whole.

#include <string>
#include <system_error>

// Why a save is refused or failed when the system gives no error of its own.
enum class SaveProblem {
  FileInUse = 1,       // LibreOffice has the file open (its lock stands) and will write it back
  FileReadOnly,        // the user made the file read-only
  WorkbookIncomplete,  // the written file does not read back whole
  FileInUseByExcel,    // Excel has the file open (its owner file stands) and will write it back
};
const std::error_category& SaveProblemCategory();
std::error_code MakeErrorCode(SaveProblem problem);

// The mark beside path that kept a save of path back, for a refusal because
// an office program has it open: LibreOffice's ".~lock.NAME#" or Excel's
// "~$NAME". "" for every other error.
std::string OfficeMarkFor(const std::string& path, std::error_code refusal);

// Where the new file is written before it replaces path: in the same folder,
// so that the rename stays on one file system.
std::string TemporaryPathFor(const std::string& path);
// A folder beside path for the scratch files of the workbook library, which
// names them at random: kept per process, it is cleared with the rest of a
// killed save.
std::string TemporaryFolderFor(const std::string& path);
// Called before a new file for path is written. Refuses when path may not
// be replaced: not while an office program holds it open (LibreOffice marks
// that with ".~lock.NAME#", Excel with "~$NAME" beside it), nor when it is
// read-only; error and code then say which. Otherwise removes the files and
// folders that saves of processes no longer running left beside path when
// they were killed midway, and a lock that LibreOffice of this machine left
// when it ended without closing path (a crash): it names this machine, and
// no LibreOffice runs here any more.
bool PrepareReplace(const std::string& path, std::string& error, std::error_code& code);
// Renames temporary over path; on failure removes temporary and says why,
// in words for the log and as the system's error code.
bool ReplaceFile(const std::string& temporary, const std::string& path, std::string& error, std::error_code& code);

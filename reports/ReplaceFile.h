#pragma once
// A file is written beside its target and renamed over it once complete, so
// that a failed write keeps the old file whole.

#include <string>
#include <system_error>

// Where the new file is written before it replaces path: in the same folder,
// so that the rename stays on one file system.
std::string TemporaryPathFor(const std::string& path);
// Renames temporary over path; on failure removes temporary and says why,
// in words for the log and as the system's error code.
bool ReplaceFile(const std::string& temporary, const std::string& path, std::string& error, std::error_code& code);

#pragma once
// A file is written beside its target and renamed over it once complete, so
// that a failed write keeps the old file whole.

#include <string>

// Where the new file is written before it replaces path: in the same folder,
// so that the rename stays on one file system.
std::string TemporaryPathFor(const std::string& path);
// Renames temporary over path; on failure removes temporary and says why.
bool ReplaceFile(const std::string& temporary, const std::string& path, std::string& error);

#pragma once
// The marks an office program keeps beside a document while it has it open,
// and whether one of them outlived its program.

#include <string>

// LibreOffice's ".~lock.NAME#" and Excel's "~$NAME" beside path.
std::string LibreOfficeLockFor(const std::string& path);
std::string ExcelOwnerFileFor(const std::string& path);

// Whether the LibreOffice lock at lock was left by a LibreOffice of this
// machine that no longer runs: it ended without closing the document (a
// crash, a kill, a power cut), and nothing else will write the document back.
// False whenever that cannot be told for sure: a lock that does not read as
// LibreOffice writes it, one naming another machine (a folder shared between
// machines), or while a LibreOffice of any user runs here or this process
// cannot see every process of the machine.
bool IsAbandonedLibreOfficeLock(const std::string& lock);

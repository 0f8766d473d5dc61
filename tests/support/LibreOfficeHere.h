#pragma once
// Whether a LibreOffice runs on this machine, as far as the test can see: a
// lock that this machine's LibreOffice left is kept while one runs, so a test
// of a lock left by a crash expects the refusal then.

#include <filesystem>
#include <fstream>
#include <string>

inline bool LibreOfficeRunsHere() {
  std::error_code ec;
  for (std::filesystem::directory_iterator entry("/proc", ec), end; !ec && entry != end; entry.increment(ec)) {
    std::ifstream in(entry->path() / "comm");
    std::string comm;
    if (std::getline(in, comm) &&
        (comm == "soffice.bin" || comm == "soffice" || comm == "oosplash" || comm == "libreoffice"))
      return true;
  }
  return false;
}

// A lock as LibreOffice writes it, naming machine.
inline std::string LibreOfficeLockText(const std::string& machine, const std::string& user = "") {
  return user + ",user," + machine + ",13.12.2026 11:31,file:///home/user/.config/libreoffice/4;";
}

/*
 * Works out the program's folder and the user's desktop, creates working folders under the program
 * folder and keeps their paths in five globals until FinalizePaths clears them. InitializePaths
 * sets AppPath first and builds every other folder from it; only pdDesktop points elsewhere, at
 * the folder the XDG user-dirs file names or else $HOME/Desktop. Several TPathDir values share one
 * global, so the order of the list decides which path stays.
 */
#include "WorkingFolders.h"

#include <pwd.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

std::string AppPath;
std::string DataPath;
std::string ImportPath;
std::string ExportPath;
std::string BackUpPath;

namespace {

// An empty path becomes "/".
std::string WithDelimiter(std::string path) {
  if (path.empty() || path.back() != '/') path += '/';
  return path;
}

std::string ProgramFolder() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  // Without /proc/self/exe, appending "program" to the current folder makes parent_path below
  // yield the current folder itself.
  if (ec || exe.empty()) exe = fs::current_path(ec) / "program";
  return WithDelimiter(exe.parent_path().string());
}

std::string HomeFolder() {
  // A non-empty HOME wins, then the passwd entry of the real user ID, else empty.
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
  if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr) return pw->pw_dir;
  return {};
}

// XDG_DESKTOP_DIR of user-dirs.dirs: "$HOME/..." or an absolute path, in
// double quotes. Empty when the file does not name a usable folder.
std::string XdgDesktopFolder(const std::string& home) {
  fs::path config;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && *xdg == '/')
    config = xdg;
  else
    config = fs::path(home) / ".config";
  std::ifstream file(config / "user-dirs.dirs");
  std::string line;
  std::string value;
  // Each matching line overwrites value, so the last XDG_DESKTOP_DIR line wins; a missing or
  // unreadable file leaves value empty.
  while (std::getline(file, line)) {
    size_t pos = line.find_first_not_of(" \t");
    if (pos == std::string::npos || line[pos] == '#') continue;
    const std::string key = "XDG_DESKTOP_DIR=";
    if (line.compare(pos, key.size(), key) != 0) continue;
    value = line.substr(pos + key.size());
    while (!value.empty() && std::isspace(static_cast<unsigned char>(value.back()))) value.pop_back();
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
  }
  // Only a whole $HOME word is replaced: "$HOME/Desktop" with home "/home/u" gives
  // "/home/u/Desktop"; a value that stays relative gives empty.
  if (value.rfind("$HOME", 0) == 0 && (value.size() == 5 || value[5] == '/')) {
    if (home.empty()) return {};
    value = home + value.substr(5);
  }
  return !value.empty() && value.front() == '/' ? value : std::string();
}

std::string DesktopFolder() {
  const std::string home = HomeFolder();
  std::string folder = XdgDesktopFolder(home);
  if (folder.empty() && !home.empty()) folder = home + "/Desktop";
  return folder;
}

std::string& GlobalOf(TPathDir dir) {
  switch (dir) {
    case pdData:
    case pdInstall: return DataPath;
    case pdImport: return ImportPath;
    case pdExport:
    case pdDesktop: return ExportPath;
    case pdBackUp: return BackUpPath;
  }
  return DataPath;
}

}  // namespace

std::string PathDirName(TPathDir dir) {
  static const char* const identifiers[] = {"pdData", "pdImport", "pdExport", "pdDesktop", "pdBackUp", "pdInstall"};
  // Indexes the table in enum order; adding 2 skips the "pd" prefix.
  std::string name = identifiers[static_cast<int>(dir)] + 2;
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

void InitializePaths(const std::vector<TPathDir>& dirs) {
  AppPath = ProgramFolder();
  for (const TPathDir dir : dirs) {
    if (dir == pdDesktop) {
      ExportPath = GetSpecialFolderPath(CSIDL_DESKTOP);
      continue;
    }
    // AppPath "/opt/reg/" and pdBackUp give "/opt/reg/backup/"; pdInstall makes "install/" but
    // stores it in DataPath. A creation error lands in ec and the global still keeps the path.
    const std::string folder = AppPath + PathDirName(dir) + "/";
    GlobalOf(dir) = folder;
    std::error_code ec;
    fs::create_directories(folder, ec);
  }
}

std::string GetSpecialFolderPath(int folder) {
  std::string path;
  if (folder == CSIDL_DESKTOP) {
    path = DesktopFolder();
    std::error_code ec;
    if (!path.empty()) fs::create_directories(path, ec);
    // A desktop that could not be created, or is not a directory, ends as "/", as does any other
    // folder number.
    if (path.empty() || !fs::is_directory(path, ec)) path.clear();
  }
  return WithDelimiter(path);
}

void FinalizePaths() {
  AppPath.clear();
  DataPath.clear();
  ImportPath.clear();
  ExportPath.clear();
  BackUpPath.clear();
}

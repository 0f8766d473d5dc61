#pragma once
// The working folders beside the program file (data, export, ...) and the
// globals that hold their paths for the rest of the run. Every path ends
// with "/".

#include <vector>
#include <string>

enum TPathDir { pdData, pdImport, pdExport, pdDesktop, pdBackUp, pdInstall };

// Shell special-folder number of the user's desktop.
inline constexpr int CSIDL_DESKTOP = 0;

extern std::string AppPath;     // the folder of the running program file
extern std::string DataPath;    // pdData, pdInstall
extern std::string ImportPath;  // pdImport
extern std::string ExportPath;  // pdExport, pdDesktop
extern std::string BackUpPath;  // pdBackUp

// The folder name of a value: its identifier without the prefix, in lower
// case ("pdBackUp" gives "backup").
std::string PathDirName(TPathDir dir);

// Sets AppPath, then for each value in order sets its global and creates
// the folder (with missing parents) under AppPath; pdDesktop sets ExportPath
// to the user's desktop instead. A folder that cannot be created is passed
// over. When two values share a global the later one wins.
void InitializePaths(const std::vector<TPathDir>& dirs);

// The path of a special folder with a trailing "/", the folder created when
// missing; "/" alone when the folder is unknown or cannot be had.
std::string GetSpecialFolderPath(int folder);

// Module end: clears the five path globals.
void FinalizePaths();

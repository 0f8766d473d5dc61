// Working folders beside the program file and the user's desktop folder.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "ScopedTempDir.h"
#include "WorkingFolders.h"
#include "WorkingFoldersLock.h"

namespace fs = std::filesystem;

namespace {

// Resolves the running binary through the Linux /proc link. The tests append a slash to compare it
// with AppPath, which the code keeps with a trailing slash.
fs::path ProgramFolder() { return fs::read_symlink("/proc/self/exe").parent_path(); }

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
 public:
  // Only a variable that is set is saved, so the destructor can tell an unset variable from an
  // empty one. The third setenv argument makes it overwrite.
  ScopedEnv(const char* name, const std::string& value) : Name_(name) {
    if (const char* old = std::getenv(name)) Old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    // A variable that was unset before is removed again rather than left holding the test value.
    if (Old_)
      setenv(Name_, Old_->c_str(), 1);
    else
      unsetenv(Name_);
  }

 private:
  // Only the pointer is kept, so the name must outlive this object; the fixtures pass string
  // literals.
  const char* Name_;
  std::optional<std::string> Old_;
};

// Folders under the test program's folder are removed again when this test
// created them.
class WorkingFolders : public ::testing::Test {
 protected:
  void TearDown() override { FinalizePaths(); }
  // Lists the folder names that InitializePaths can make beside the program. Desktop is absent
  // because pdDesktop creates nothing there.
  WorkingFoldersLock Folders_{"data", "import", "export", "backup", "install"};
};

TEST_F(WorkingFolders, DataAndExportAreCreatedBesideTheProgram) {
  // Only the requested values receive a path, each ending in a slash; ImportPath and BackUpPath
  // stay empty.
  InitializePaths({pdData, pdExport});
  const std::string app = ProgramFolder().string() + "/";
  EXPECT_EQ(AppPath, app);
  EXPECT_EQ(DataPath, app + "data/");
  EXPECT_EQ(ExportPath, app + "export/");
  EXPECT_TRUE(fs::is_directory(DataPath));
  EXPECT_TRUE(fs::is_directory(ExportPath));
  EXPECT_EQ(ImportPath, "");
  EXPECT_EQ(BackUpPath, "");
}

TEST_F(WorkingFolders, ExistingFoldersKeepTheirContents) {
  InitializePaths({pdData});
  const fs::path marker = fs::path(DataPath) / "keep-me.txt";
  { std::ofstream(marker) << "x"; }
  InitializePaths({pdData, pdExport});
  EXPECT_TRUE(fs::exists(marker));
  fs::remove(marker);
}

TEST_F(WorkingFolders, EveryValueSetsItsGlobalAndTheLaterValueWins) {
  const std::string app = ProgramFolder().string() + "/";
  // pdData and pdInstall both set DataPath, and pdInstall comes later in the list, so DataPath
  // ends in install/. Both folders are still created.
  InitializePaths({pdData, pdInstall, pdImport, pdBackUp, pdExport});
  EXPECT_EQ(DataPath, app + "install/");
  EXPECT_EQ(ImportPath, app + "import/");
  EXPECT_EQ(BackUpPath, app + "backup/");
  EXPECT_EQ(ExportPath, app + "export/");
  for (const char* name : {"data", "install", "import", "backup", "export"})
    EXPECT_TRUE(fs::is_directory(app + name)) << name;
}

TEST_F(WorkingFolders, FolderNamesComeFromTheValueNames) {
  EXPECT_EQ(PathDirName(pdData), "data");
  EXPECT_EQ(PathDirName(pdImport), "import");
  EXPECT_EQ(PathDirName(pdExport), "export");
  EXPECT_EQ(PathDirName(pdDesktop), "desktop");
  EXPECT_EQ(PathDirName(pdBackUp), "backup");
  EXPECT_EQ(PathDirName(pdInstall), "install");
}

TEST_F(WorkingFolders, EndClearsEveryPath) {
  InitializePaths({pdData, pdExport});
  FinalizePaths();
  EXPECT_EQ(AppPath, "");
  EXPECT_EQ(DataPath, "");
  EXPECT_EQ(ExportPath, "");
}

class DesktopFolder : public ::testing::Test {
 protected:
  // Member order matters: Home_ is built before the two ScopedEnv members read its path, and
  // destroyed only after they have restored the variables.
  ScopedTempDir Home_;
  ScopedEnv HomeEnv_{"HOME", Home_.Path().string()};
  // Points the configuration folder at Home_/cfg, where WriteUserDirs puts user-dirs.dirs.
  ScopedEnv ConfigEnv_{"XDG_CONFIG_HOME", (Home_.Path() / "cfg").string()};

  void WriteUserDirs(const std::string& text) {
    fs::create_directories(Home_.Path() / "cfg");
    Home_.Write("cfg/user-dirs.dirs", text);
  }
  void TearDown() override { FinalizePaths(); }
};

TEST_F(DesktopFolder, ComesFromTheUserDirsFileAndIsCreated) {
  // $HOME in the entry becomes the home path, and the comment line and the download entry are
  // passed over. The Cyrillic folder name survives and the folder is made.
  WriteUserDirs("# written by xdg-user-dirs-update\nXDG_DOWNLOAD_DIR=\"$HOME/Загрузки\"\n"
                "XDG_DESKTOP_DIR=\"$HOME/Рабочий стол\"\n");
  const std::string expected = Home_.Path().string() + "/Рабочий стол/";
  EXPECT_EQ(GetSpecialFolderPath(CSIDL_DESKTOP), expected);
  EXPECT_TRUE(fs::is_directory(expected));
}

TEST_F(DesktopFolder, AnAbsolutePathInTheFileIsTakenAsItIs) {
  const std::string folder = (Home_.Path() / "elsewhere" / "desk").string();
  WriteUserDirs("XDG_DESKTOP_DIR=\"" + folder + "\"\n");
  EXPECT_EQ(GetSpecialFolderPath(CSIDL_DESKTOP), folder + "/");
}

TEST_F(DesktopFolder, WithoutTheFileItIsDesktopInTheHomeFolder) {
  EXPECT_EQ(GetSpecialFolderPath(CSIDL_DESKTOP), Home_.Path().string() + "/Desktop/");
}

// blocker is a plain file, so no folder can be made under it, and the result is then only the
// slash delimiter.
TEST_F(DesktopFolder, AFolderThatCannotBeHadGivesTheDelimiterAlone) {
  Home_.Write("blocker", "a file, not a folder");
  WriteUserDirs("XDG_DESKTOP_DIR=\"$HOME/blocker/desk\"\n");
  EXPECT_EQ(GetSpecialFolderPath(CSIDL_DESKTOP), "/");
}

TEST_F(DesktopFolder, SetsTheExportPathAndCreatesNothingUnderTheProgram) {
  // Existence is compared before and after, so a desktop folder already beside the program does
  // not fail the test.
  const bool hadDesktop = fs::exists(ProgramFolder() / "desktop");
  InitializePaths({pdDesktop});
  // With pdDesktop, ExportPath is the user's desktop rather than a folder under the program.
  EXPECT_EQ(ExportPath, Home_.Path().string() + "/Desktop/");
  EXPECT_EQ(AppPath, ProgramFolder().string() + "/");
  EXPECT_EQ(fs::exists(ProgramFolder() / "desktop"), hadDesktop);
}

}  // namespace

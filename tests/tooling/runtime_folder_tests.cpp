// The fallback runtime folder made before the application object exists.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "RuntimeFolder.h"
#include "ScopedTempDir.h"

namespace fs = std::filesystem;

namespace {

// Sets or removes an environment variable for one test and restores it after.
class ScopedEnv {
 public:
  // Reads the old value before any change so the destructor can restore it; an unset variable
  // stays an empty optional and is unset again, not set to empty text.
  ScopedEnv(const char* name, const std::optional<std::string>& value) : Name_(name) {
    if (const char* old = std::getenv(name)) Old_ = old;
    if (value)
      setenv(name, value->c_str(), 1);
    else
      unsetenv(name);
  }
  ~ScopedEnv() {
    if (Old_)
      setenv(Name_, Old_->c_str(), 1);
    else
      unsetenv(Name_);
  }

 private:
  const char* Name_;
  std::optional<std::string> Old_;
};

// Returns nullopt for an unset variable, so an unset and an empty one compare differently with
// RuntimeCase::Given.
std::optional<std::string> Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::optional<std::string>(value) : std::nullopt;
}

// lstat looks at a link itself, not its target; only the permission bits are kept, and a failed
// lstat leaves info zeroed, giving 0.
mode_t Mode(const fs::path& path) {
  struct stat info {};
  lstat(path.c_str(), &info);
  return info.st_mode & 0777;
}

struct RuntimeCase {
  const char* Name;
  std::optional<std::string> Given;                  // XDG_RUNTIME_DIR before the call
  std::function<void(const fs::path&)> Prepare;      // what already has the folder's name
  // When false, XDG_RUNTIME_DIR must afterwards equal Given, so an unset Given must stay unset.
  bool UsesTheFallback;                              // XDG_RUNTIME_DIR names the fallback afterwards
};

class RuntimeFolderTest : public ::testing::TestWithParam<RuntimeCase> {};

TEST_P(RuntimeFolderTest, SetsAPrivateFallbackOnlyWhenNoneIsGivenAndTheFolderIsSafe) {
  const RuntimeCase& c = GetParam();
  ScopedTempDir temporary;
  // TMPDIR points into a fresh temporary folder so the fallback path lies inside it and is removed
  // with it.
  ScopedEnv tmpdir("TMPDIR", temporary.Path().string());
  ScopedEnv runtime("XDG_RUNTIME_DIR", c.Given);
  const fs::path fallback = FallbackRuntimeFolder();
  ASSERT_EQ(fallback, temporary.Path() / ("register-client-runtime-" + std::to_string(getuid())));
  // Prepare runs after the path is known but before EnsureRuntimeFolder, so the folder, link or
  // file is already there when it looks.
  if (c.Prepare) c.Prepare(fallback);

  EnsureRuntimeFolder();

  if (c.UsesTheFallback) {
    EXPECT_EQ(Env("XDG_RUNTIME_DIR"), fallback.string());
    // symlink_status makes a link to a folder fail this check.
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(fallback)));
    EXPECT_EQ(Mode(fallback), 0700u);
  } else {
    EXPECT_EQ(Env("XDG_RUNTIME_DIR"), c.Given) << "a given folder is kept, an unsafe one not used";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Folders, RuntimeFolderTest,
    ::testing::Values(
        RuntimeCase{"Unset", std::nullopt, nullptr, true},
        RuntimeCase{"Empty", std::string(), nullptr, true},
        RuntimeCase{"GivenIsKept", std::string("/run/user/4242"), nullptr, false},
        RuntimeCase{"OwnFolderOpenToOthersIsNarrowed", std::nullopt,
                    [](const fs::path& p) {
                      fs::create_directory(p);
                      // Opened to 0755 so the case checks that an existing own folder is narrowed
                      // to 0700.
                      chmod(p.c_str(), 0755);
                    },
                    true},
        RuntimeCase{"LinkIsNotFollowed", std::nullopt,
                    [](const fs::path& p) {
                      fs::create_directory(p.string() + "-elsewhere");
                      // A real folder sits beside the fallback name and the name itself is a link
                      // to it.
                      fs::create_directory_symlink(p.string() + "-elsewhere", p);
                    },
                    false},
        RuntimeCase{"FileIsNotAFolder", std::nullopt,
                    [](const fs::path& p) { std::ofstream(p) << "x"; }, false}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace

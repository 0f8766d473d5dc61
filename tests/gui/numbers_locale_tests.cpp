// The client runs on Russian desktops, whose C library locale writes and
// reads numbers with a decimal comma. The register layer talks to the server
// in the C library's number forms, so the application must keep those in
// the C locale while the rest of the user's locale stays.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Application.h"
#include "JsonValues.h"
#include "ScopedTempDir.h"
#include "SqlBinding.h"

namespace {

// Builds ru_RU.UTF-8 into a folder of the test's own, so the test does not
// depend on the locales the machine has generated.
bool MakeRussianLocale(const std::filesystem::path& folder) {
  const std::string command = "localedef -i ru_RU -f UTF-8 '" + (folder / "ru_RU.UTF-8").string() +
                              "' >/dev/null 2>&1";
  const int status = std::system(command.c_str());
  return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) <= 1 &&
         std::filesystem::exists(folder / "ru_RU.UTF-8");
}

class RussianDesktop : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!MakeRussianLocale(Folder.Path())) GTEST_SKIP() << "localedef cannot build ru_RU.UTF-8 here";
    setenv("LOCPATH", Folder.Path().c_str(), 1);
    // What the application object does at start: the whole locale from the environment.
    ASSERT_NE(std::setlocale(LC_ALL, "ru_RU.UTF-8"), nullptr);
  }
  void TearDown() override {
    std::setlocale(LC_ALL, "C");
    unsetenv("LOCPATH");
  }
  ScopedTempDir Folder;
};

TEST_F(RussianDesktop, PricesKeepTheirDecimalsBothWays) {
  ASSERT_EQ(std::string(std::localeconv()->decimal_point), ",") << "the fixture should show the comma locale";

  KeepNumbersInCLocale();

  double price = 0;
  const std::string text = "49.99";
  FieldFromText(ColumnType::Float, FieldRef(&price), std::string_view(text));
  EXPECT_DOUBLE_EQ(price, 49.99);
  EXPECT_EQ(InlineParameter(BoundValue(12.5)), ":(12.5):");
  EXPECT_EQ(FloatToJson(0.1).dump(), "0.1");
  // Only the numbers go back to C: the user's texts stay Russian.
  EXPECT_NE(std::string(std::setlocale(LC_CTYPE, nullptr)), "C");
}

}  // namespace

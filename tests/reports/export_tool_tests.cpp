// The program that writes one file of every export kind, run as a user runs
// it, against the real server.

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>

#include "ExportFixture.h"

namespace {

using ExportToolTest = ExportFixture;

// An output folder that cannot be made (a file stands where a folder of its
// path must go) is said plainly and ends the program with status 1, not with
// an exception that nothing catches.
TEST_F(ExportToolTest, AnOutputFolderThatCannotBeMadeIsAClearErrorWithStatusOne) {
  ScopedTempDir cwd(true);
  ServerAddress = Server_->Host();
  ServerPort = Server_->PortText();
  ASSERT_TRUE(SaveConfig());
  std::ofstream(cwd.Path() / "file") << "x";
  const std::string output = (cwd.Path() / "file" / "exports").string();
  const std::string command = "cd '" + cwd.Path().string() + "' && '" REGISTER_EXPORTS "' nurse secret '" + output +
                              "' >out.txt 2>err.txt";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status)) << cwd.Read("err.txt");
  EXPECT_EQ(WEXITSTATUS(status), 1) << cwd.Read("err.txt");
  const std::string said = cwd.Read("err.txt");
  EXPECT_NE(said.find("register-exports: cannot create the output folder " + output + ": "), std::string::npos)
      << said;
  EXPECT_EQ(said.find("terminate"), std::string::npos) << said;
  EXPECT_EQ(cwd.Read("out.txt"), "");
}

}  // namespace

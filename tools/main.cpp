// register-admin: runs a maintenance mode of the connect step (or seeds the
// demonstration records) against the server named in config.xml of the
// current directory, reading the reference files from data/ beside itself.

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "AdminCommands.h"
#include "DemoSeed.h"
#include "Formatting.h"
#include "Session.h"

namespace {

void PrintUsage() {
  std::fputs(
      "usage: register-admin COMMAND\n"
      "  import     load logins.csv, MO.csv, zakupka.csv, reason.csv from data/\n"
      "  refresh    refresh the supplier and drug registers from vendors.csv, ls.csv\n"
      "  version    write the required client version option\n"
      "  seed-demo  add demonstration purchase records when the server has none\n"
      "The server is the one config.xml of the current directory names.\n",
      stderr);
}

int Run(const std::string& command) {
  if (command == "import") return RunImport();
  if (command == "refresh") return RunRefresh();
  if (command == "version") return RunVersion();
  if (command == "seed-demo") return RunSeedDemo();
  PrintUsage();
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || std::strcmp(argv[1], "--help") == 0) {
    PrintUsage();
    return 2;
  }
  InitializeFormats();
  SetAppDefaults();
  int code = 1;
  try {
    code = Run(argv[1]);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "register-admin: %s\n", error.what());
    code = 1;
  }
  // Signs out a session that an error left open; config.xml is the
  // client's and stays as it is.
  FreeSession();
  return code;
}

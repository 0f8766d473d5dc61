// register-admin: runs a maintenance mode of the connect step (or seeds the
// demonstration records) against the server named in config.xml of the
// current directory, reading the reference files from data/ beside itself.

#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>

#include "AdminCommands.h"
#include "DemoSeed.h"
#include "FileSizeLimit.h"
#include "Formatting.h"
#include "Session.h"

namespace {

struct TCommand {
  const char* Name;
  int (*Run)();
};

const TCommand kCommands[] = {
    {"import", RunImport},
    {"refresh", RunRefresh},
    {"version", RunVersion},
    {"seed-demo", RunSeedDemo},
};

void PrintUsage(std::FILE* out) {
  std::fputs(
      "usage: register-admin COMMAND\n"
      "  import     load logins.csv, MO.csv, zakupka.csv, reason.csv from data/\n"
      "  refresh    refresh the supplier and drug registers from vendors.csv, ls.csv\n"
      "  version    write the required client version option\n"
      "  seed-demo  add demonstration purchase records when the server has none\n"
      "The server is the one config.xml of the current directory names\n"
      "(127.0.0.1:8098 when there is none); data/ is the folder beside the program.\n",
      out);
}

// Without config.xml the tool quietly talks to the default server, which is
// rarely what a user in the wrong folder meant; so it always says which.
void PrintServer() {
  LoadConfig();
  std::error_code error;
  const std::string here = std::filesystem::current_path(error).string();
  if (std::filesystem::is_regular_file(ConfigFileName, error))
    std::printf("server %s:%s (config.xml in %s)\n", ServerAddress.c_str(), ServerPort.c_str(), here.c_str());
  else
    std::printf("server %s:%s (the default: no config.xml in %s)\n", ServerAddress.c_str(), ServerPort.c_str(),
                here.c_str());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  IgnoreFileSizeSignal();
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    PrintUsage(stdout);
    return 0;
  }
  const TCommand* command = nullptr;
  if (argc == 2)
    for (const TCommand& c : kCommands)
      if (std::strcmp(argv[1], c.Name) == 0) command = &c;
  if (!command) {
    PrintUsage(stderr);
    return 2;
  }
  InitializeFormats();
  SetAppDefaults();
  int code = 1;
  try {
    PrintServer();
    code = command->Run();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "register-admin: %s\n", error.what());
    code = 1;
  }
  // Signs out a session that an error left open; config.xml is the
  // client's and stays as it is.
  FreeSession();
  return code;
}

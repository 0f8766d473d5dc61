#include "Program.h"
#include "RuntimeFolder.h"

int main(int argc, char** argv) {
  EnsureRuntimeFolder();
  RunProgram(argc, argv);
}

/*
 * Prepares the process and the runtime folder, then hands argc and argv to RunProgram.
 */
#include "FileSizeLimit.h"
#include "Program.h"
#include "RuntimeFolder.h"

int main(int argc, char** argv) {
  IgnoreFileSizeSignal();
  EnsureRuntimeFolder();
  RunProgram(argc, argv);
}

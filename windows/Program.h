#pragma once
// The program's entry: one instance per login session, the connection to the
// register server, the version check, the login, and (after a successful
// login) the main window with its message loop.

class TfrmMessage;

// The required client version read from the server at start.
extern float ServerVersion;
// The message window every caller shows; the first one until the login has
// succeeded.
extern TfrmMessage* frmMessage;

inline constexpr const char* OutdatedVersionText =
    "Вы используйте устаревшую версию программы, скачайте с сайта ВЕЛТ обновление до версии: ";

// Creates the application object, runs the program and ends the process
// with the exit code of RunApplication; never returns.
[[noreturn]] void RunProgram(int argc, char** argv);

// Everything from the module starts to the module ends, inside an existing
// application object. Returns the exit code: 0 on every regular way out. A
// second instance does not return: it ends the process with exit code 0.
int RunApplication();

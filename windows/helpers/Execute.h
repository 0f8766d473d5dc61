#pragma once
// Opening a file with the program the desktop associates with it.

#include <QString>
#include <cerrno>
#include <functional>
#include <stdexcept>

class QWidget;

// A programming error caught by a run-time check.
class EAssertionFailed : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

// A failure of the operating system, with its error code and reason.
class EOSError : public std::runtime_error {
 public:
  EOSError(int errorCode, const std::string& message) : std::runtime_error(message), ErrorCode(errorCode) {}
  int ErrorCode;
};

constexpr int SW_SHOWNORMAL = 1;

// The error code of a launch that found no program for the file's type.
constexpr int ENoAssociatedProgram = ENOEXEC;

// What the shell is asked to start; empty texts mean none.
struct TShellRequest {
  QString Verb;
  QString FileName;    // absolute
  QString Parameters;
  QString Folder;
};

// Starts the request; returns 0, or an error code and the reason when nothing
// could be started.
using TShellLauncher = std::function<int(const TShellRequest& request, QString& reason)>;

// Replaces the launcher (tests record requests instead of starting programs);
// an empty one restores the desktop's. Returns the previous launcher.
TShellLauncher SetShellLauncher(TShellLauncher launcher);

// ShellExecuteChecked without owner or verb, shown normally.
void ExecuteFile(const QString& fileName, const QString& folder, const QString& parameters);

// An empty file name throws EAssertionFailed and starts nothing; a file that
// cannot be opened throws EOSError with the system's reason.
void ShellExecuteChecked(QWidget* owner, const QString& verb, const QString& fileName,
                         const QString& parameters, const QString& folder, int showCommand);

// Opens a link such as "mailto:someone@example.org" with the desktop's program
// for its scheme, through the same launcher as the files. An empty link throws
// EAssertionFailed; one that nothing opens throws EOSError with the reason.
void OpenLink(const QString& link);

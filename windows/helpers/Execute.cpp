/*
 * These functions start files and links through a replaceable launcher held in one function-local
 * static. ShellExecuteChecked resolves the file name against the folder, checks that the file
 * exists and can be read, and only then passes the request to the launcher. The launcher's nonzero
 * code, or a failed check, becomes an EOSError.
 */
#include "Execute.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>
#include <cerrno>
#include <cstring>

namespace {

int DesktopLauncher(const TShellRequest& request, QString& reason) {
  if (request.Parameters.isEmpty()) {
    // Files come with absolute paths, links with their scheme.
    const QUrl link(request.FileName, QUrl::StrictMode);
    // A one-letter scheme is taken as a drive letter rather than a link. Text with no scheme, or
    // text that StrictMode rejects (whose scheme is then empty), opens as a local file. A scheme
    // such as mailto is kept as a link.
    const QUrl target = link.scheme().size() > 1 ? link : QUrl::fromLocalFile(request.FileName);
    if (QDesktopServices::openUrl(target)) return 0;
    reason = QStringLiteral("No application is associated with the file for this operation");
    return ENoAssociatedProgram;
  }
  // Parameters only make sense for a program, which is started directly.
  QProcess process;
  process.setProgram(request.FileName);
  // splitCommand splits on blanks but honours quotes, so a b "c d" gives three arguments.
  process.setArguments(QProcess::splitCommand(request.Parameters));
  if (!request.Folder.isEmpty()) process.setWorkingDirectory(request.Folder);
  // The started program is detached and not waited for, so only a failure to start is reported.
  if (process.startDetached()) return 0;
  reason = process.errorString();
  return ENOEXEC;
}

TShellLauncher& CurrentLauncher() {
  // Being a function-local static, the launcher is built on first use, whatever order globals are
  // initialised in.
  static TShellLauncher launcher = DesktopLauncher;
  return launcher;
}

[[noreturn]] void RaiseOSError(int code, const QString& reason) {
  // A code of 13 with reason R gives "System Error. Code: 13." followed by a newline and R.
  throw EOSError(code, "System Error. Code: " + std::to_string(code) + ".\n" + reason.toStdString());
}

}  // namespace

TShellLauncher SetShellLauncher(TShellLauncher launcher) {
  TShellLauncher previous = CurrentLauncher();
  // Calling an empty std::function throws bad_function_call, so an empty launcher is replaced by
  // the desktop one.
  CurrentLauncher() = launcher ? std::move(launcher) : TShellLauncher(DesktopLauncher);
  return previous;
}

void ExecuteFile(const QString& fileName, const QString& folder, const QString& parameters) {
  ShellExecuteChecked(nullptr, QString(), fileName, parameters, folder, SW_SHOWNORMAL);
}

void ShellExecuteChecked(QWidget* owner, const QString& verb, const QString& fileName,
                         const QString& parameters, const QString& folder, int showCommand) {
  // The owner and the show command have no meaning for a desktop launch.
  (void)owner;
  (void)showCommand;
  if (fileName.isEmpty()) throw EAssertionFailed("Assertion failed: empty file name (uExecute)");

  // A relative name resolves against the folder, or against the current directory when the folder
  // is empty. For example, x.txt with folder /tmp becomes /tmp/x.txt; an absolute name ignores the
  // base.
  const QDir base(folder.isEmpty() ? QDir::currentPath() : folder);
  const QFileInfo file(base.absoluteFilePath(fileName));
  if (!file.exists()) RaiseOSError(ENOENT, QString::fromLocal8Bit(std::strerror(ENOENT)));
  if (!file.isReadable()) RaiseOSError(EACCES, QString::fromLocal8Bit(std::strerror(EACCES)));

  // Folder is passed as given, so a working directory is set only when the caller named one.
  const TShellRequest request{verb, file.absoluteFilePath(), parameters, folder};
  QString reason;
  if (const int code = CurrentLauncher()(request, reason); code != 0) RaiseOSError(code, reason);
}

void OpenLink(const QString& link) {
  if (link.isEmpty()) throw EAssertionFailed("Assertion failed: empty link");
  // Links skip the existence checks and carry no parameters, so the desktop launcher always opens
  // them as URLs.
  const TShellRequest request{QStringLiteral("open"), link, QString(), QString()};
  QString reason;
  if (const int code = CurrentLauncher()(request, reason); code != 0) RaiseOSError(code, reason);
}

#include "SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDir>
#include <QMessageBox>
#include <cerrno>
#include <cstdlib>
#include <memory>

#include "Session.h"

TSingleInstanceLock::TSingleInstanceLock(const QString& name) : fFilePath(LockFilePath(name)) {}

TSingleInstanceLock::~TSingleInstanceLock() { Unlock(); }

QString TSingleInstanceLock::LockFilePath(const QString& name) {
  const QByteArray runtimeDir = qgetenv("XDG_RUNTIME_DIR");
  if (!runtimeDir.isEmpty() && QDir(QString::fromLocal8Bit(runtimeDir)).exists())
    return QDir(QString::fromLocal8Bit(runtimeDir)).filePath(name + QStringLiteral(".lock"));
  // The temporary folder is shared by every user: the user id keeps one
  // user's instance from blocking another's.
  return QDir(QDir::tempPath()).filePath(name + QStringLiteral("-%1.lock").arg(getuid()));
}

bool TSingleInstanceLock::TryLock() {
  if (fFd >= 0) return true;
  const QByteArray path = QFile::encodeName(fFilePath);
  const int fd = open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  // A lock file that cannot be opened at all cannot tell of another
  // instance either; refusing to start then would lock the user out.
  if (fd < 0) return true;
  int rc;
  do {
    rc = flock(fd, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    close(fd);
    return false;
  }
  fFd = fd;
  return true;
}

void TSingleInstanceLock::Unlock() {
  if (fFd < 0) return;
  flock(fFd, LOCK_UN);
  close(fFd);
  fFd = -1;
}

namespace {
// Held until the process ends: the lock is what tells a second start that we run.
std::unique_ptr<TSingleInstanceLock> InstanceMutex;
}  // namespace

void EnsureSingleInstance(const QString& mutexName) {
  if (InstanceMutex && InstanceMutex->Locked() &&
      InstanceMutex->FilePath() == TSingleInstanceLock::LockFilePath(mutexName))
    return;
  auto lock = std::make_unique<TSingleInstanceLock>(mutexName);
  if (!lock->TryLock()) {
    QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(AppTitle),
                    QStringLiteral("Внимание! Программа уже запущена."), QMessageBox::Ok);
    box.exec();
    // No module end may run: the first instance's config.xml stays as it is.
    std::_Exit(0);
  }
  InstanceMutex = std::move(lock);
}

#pragma once
// One running instance per user login session: an exclusive lock on a file
// named after the program title in the session's runtime folder
// ($XDG_RUNTIME_DIR, or the temporary folder with the user id in the name).
// The kernel drops the lock when the process ends, however it ends.

#include <QString>

class TSingleInstanceLock {
 public:
  explicit TSingleInstanceLock(const QString& name);
  ~TSingleInstanceLock();
  TSingleInstanceLock(const TSingleInstanceLock&) = delete;
  TSingleInstanceLock& operator=(const TSingleInstanceLock&) = delete;

  // True when this object holds the lock now (or already held it); false
  // when another process holds it.
  bool TryLock();
  void Unlock();
  bool Locked() const { return fFd >= 0; }
  const QString& FilePath() const { return fFilePath; }

  // Where the lock file of that name lives in the present environment.
  static QString LockFilePath(const QString& name);

 private:
  QString fFilePath;
  int fFd = -1;
};

// Returns only when this is the first instance. Otherwise shows "Внимание!
// Программа уже запущена." and ends the process at once with exit code 0,
// running no module end. The lock is kept for the life of the process.
void EnsureSingleInstance(const QString& mutexName);

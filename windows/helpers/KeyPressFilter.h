#pragma once
// Runs a key filter on every character typed into a line edit, before the edit
// takes it. Tab, Backtab and Esc pass untouched so that focus moves and the
// window's own keys keep working; Delete and keys that produce no character
// pass too.

#include <QObject>
#include <functional>

class QLineEdit;

// Gets the edit that receives the key; sets key to 0 to drop it.
using TKeyPressHandler = std::function<void(QLineEdit* sender, char16_t& key)>;

class TKeyPressFilter : public QObject {
  Q_OBJECT
 public:
  TKeyPressFilter(QLineEdit* edit, TKeyPressHandler handler);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QLineEdit* fEdit;
  TKeyPressHandler fHandler;
};

// Installs a filter owned by the edit; returns it.
TKeyPressFilter* AttachKeyPressFilter(QLineEdit* edit, TKeyPressHandler handler);

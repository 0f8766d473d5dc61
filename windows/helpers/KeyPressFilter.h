#pragma once
// Runs a key filter on every character typed into a line edit, before the edit
// takes it. Tab, Backtab and Esc pass untouched so that focus moves and the
// window's own keys keep working; Delete and keys that produce no character
// pass too.
//
// Text that arrives without a key per character (a paste from the context
// menu or with Shift+Insert, the X selection with the middle button, a drop,
// a key that produces several characters) goes through the same filter, one
// character after the other, as if the characters were typed: what the box
// holds afterwards is what typing them would have left.

#include <QClipboard>
#include <QObject>
#include <functional>

class QAction;
class QKeyEvent;
class QLineEdit;
class QMenu;

// Gets the edit, its text before the key and the key; sets key to 0 to drop
// it or writes the character the edit takes instead.
using TKeyPressHandler = std::function<void(QLineEdit* sender, const QString& text, char16_t& key)>;

class TKeyPressFilter : public QObject {
  Q_OBJECT
 public:
  TKeyPressFilter(QLineEdit* edit, TKeyPressHandler handler);

  // Puts the text in at the caret, over the selection, as typed.
  void InsertTyped(const QString& text);
  // The clipboard's text (or the X selection's) as typed.
  void Paste(QClipboard::Mode mode = QClipboard::Clipboard);

  // The characters that typing `typed` into a box holding `text` would add,
  // the first at `at` over `replaced` selected characters, within the box's
  // length limit. Control characters and characters outside the Basic
  // Multilingual Plane are no keys of a filter and are left out.
  QString TypedCharacters(const QString& typed, QString text, qsizetype at, qsizetype replaced) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool KeyPress(QKeyEvent* event);
  void ShowContextMenu(const QPoint& globalPos);

  QLineEdit* fEdit;
  TKeyPressHandler fHandler;
};

// Installs a filter owned by the edit; returns it.
TKeyPressFilter* AttachKeyPressFilter(QLineEdit* edit, TKeyPressHandler handler);
// The Paste entry of a line edit's standard context menu, or null.
QAction* EditMenuPasteAction(const QMenu* menu);
// The filter attached to the edit, or null.
TKeyPressFilter* KeyPressFilterOf(const QLineEdit* edit);

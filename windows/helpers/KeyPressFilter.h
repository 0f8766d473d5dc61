#pragma once
// Runs a key filter on every character typed into a line edit, before the edit
// takes it. Tab, Backtab and Esc pass untouched so that focus moves and the
// window's own keys keep working; Delete and keys that produce no character
// pass too.
//
// Text that arrives without a key per character (a paste from the context
// menu or with Shift+Insert, the X selection with the middle button, a drop,
// a key that produces several characters, an input method's commit) goes
// through the same filter, one character after the other, as if the
// characters were typed: what the box holds afterwards is what typing them
// would have left.

#include <QClipboard>
#include <QObject>
#include <QString>
#include <functional>

class QAction;
class QInputMethodEvent;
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

 signals:
  // The box's text was changed in a way that no key release follows: a
  // paste (InsertTyped, Paste, the context menu's Paste), the X selection
  // with the middle button, a drop, an input method's commit, or another
  // entry of the context menu (Cut, Delete, Undo, Redo). Shift+Insert and a
  // key that gives several characters are not among them: their key's
  // release comes after the text, as after every typed key.
  void EditedWithoutKey();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // InsertTyped without the signal; true when the text changed.
  bool Insert(const QString& text);
  bool KeyPress(QKeyEvent* event);
  bool InputMethod(QInputMethodEvent* event);
  void ShowContextMenu(const QPoint& globalPos);

  QLineEdit* fEdit;
  TKeyPressHandler fHandler;
  // Set while the filtered commit of an input method goes to the edit.
  bool fForwarding = false;
};

// Installs a filter owned by the edit; returns it.
TKeyPressFilter* AttachKeyPressFilter(QLineEdit* edit, TKeyPressHandler handler);
// The Paste entry of a line edit's standard context menu, or null.
QAction* EditMenuPasteAction(const QMenu* menu);
// The filter attached to the edit, or null.
TKeyPressFilter* KeyPressFilterOf(const QLineEdit* edit);

#include "KeyPressFilter.h"

#include <QKeyEvent>
#include <QLineEdit>

TKeyPressFilter::TKeyPressFilter(QLineEdit* edit, TKeyPressHandler handler)
    : QObject(edit), fEdit(edit), fHandler(std::move(handler)) {
  edit->installEventFilter(this);
}

bool TKeyPressFilter::eventFilter(QObject* watched, QEvent* event) {
  if (watched != fEdit || event->type() != QEvent::KeyPress || !fHandler) return false;
  auto* keyEvent = static_cast<QKeyEvent*>(event);
  const QString text = keyEvent->text();
  if (text.size() != 1) return false;
  switch (keyEvent->key()) {
    // X11 gives Delete the character DEL; it is an editing key that types
    // nothing, as on a Windows keyboard, and must keep working.
    case Qt::Key_Delete:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Escape:
      return false;
    default:
      break;
  }

  const char16_t typed = text.at(0).unicode();
  char16_t key = typed;
  fHandler(fEdit, key);
  if (key == typed) return false;
  keyEvent->accept();
  // A changed character is put in as if typed: it replaces the selection and
  // obeys the length limit.
  if (key != 0 && !fEdit->isReadOnly()) fEdit->insert(QString(QChar(key)));
  return true;
}

TKeyPressFilter* AttachKeyPressFilter(QLineEdit* edit, TKeyPressHandler handler) {
  return new TKeyPressFilter(edit, std::move(handler));
}

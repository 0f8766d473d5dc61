#include "KeyPressFilter.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPointer>

namespace {

bool IsControlCharacter(char32_t code) { return code < 0x20 || (code >= 0x7F && code < 0xA0); }

}  // namespace

TKeyPressFilter::TKeyPressFilter(QLineEdit* edit, TKeyPressHandler handler)
    : QObject(edit), fEdit(edit), fHandler(std::move(handler)) {
  edit->installEventFilter(this);
}

QString TKeyPressFilter::TypedCharacters(const QString& typed, QString text, qsizetype at, qsizetype replaced) const {
  QString added;
  if (!fHandler) return added;
  const qsizetype limit = fEdit->maxLength();
  for (const char32_t code : typed.toUcs4()) {
    // A box that is full takes no further key, and its text no longer changes.
    if (text.size() - replaced >= limit) break;
    if (code > 0xFFFF || IsControlCharacter(code)) continue;
    char16_t key = static_cast<char16_t>(code);
    fHandler(fEdit, text, key);
    if (key == 0 || IsControlCharacter(key)) continue;
    text.replace(at, replaced, QChar(key));
    ++at;
    replaced = 0;
    added += QChar(key);
  }
  return added;
}

bool TKeyPressFilter::Insert(const QString& text) {
  if (fEdit->isReadOnly()) return false;
  const bool selected = fEdit->hasSelectedText();
  const qsizetype at = selected ? fEdit->selectionStart() : fEdit->cursorPosition();
  const qsizetype replaced = selected ? fEdit->selectedText().size() : 0;
  const QString added = TypedCharacters(text, fEdit->text(), at, replaced);
  // Nothing taken leaves the selection as a dropped key does.
  if (added.isEmpty()) return false;
  fEdit->insert(added);
  return true;
}

void TKeyPressFilter::InsertTyped(const QString& text) {
  if (Insert(text)) emit EditedWithoutKey();
}

void TKeyPressFilter::Paste(QClipboard::Mode mode) { InsertTyped(QApplication::clipboard()->text(mode)); }

bool TKeyPressFilter::KeyPress(QKeyEvent* keyEvent) {
  const QString text = keyEvent->text();
  if (text.isEmpty()) {
    // Shift+Insert: the clipboard as typed. Ctrl+V gives a control
    // character, which the filters drop.
    if (!keyEvent->matches(QKeySequence::Paste)) return false;
    keyEvent->accept();
    Insert(QApplication::clipboard()->text());
    return true;
  }
  if (text.size() > 1) {
    keyEvent->accept();
    Insert(text);
    return true;
  }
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
  fHandler(fEdit, fEdit->text(), key);
  if (key == typed) return false;
  keyEvent->accept();
  // A changed character is put in as if typed: it replaces the selection and
  // obeys the length limit.
  if (key != 0 && !fEdit->isReadOnly()) fEdit->insert(QString(QChar(key)));
  return true;
}

// An input method's commit, as typed; what it composes is shown as it comes.
bool TKeyPressFilter::InputMethod(QInputMethodEvent* event) {
  if (event->commitString().isEmpty() || fEdit->isReadOnly()) return false;
  const QString text = fEdit->text();
  // The commit replaces the selection, or else the characters the event
  // names around the caret.
  qsizetype at = fEdit->cursorPosition();
  qsizetype replaced = 0;
  if (fEdit->hasSelectedText()) {
    at = fEdit->selectionStart();
    replaced = fEdit->selectedText().size();
  } else if (event->replacementLength() > 0) {
    at = qBound<qsizetype>(0, at + event->replacementStart(), text.size());
    replaced = qMin<qsizetype>(event->replacementLength(), text.size() - at);
  }
  const QString added = TypedCharacters(event->commitString(), text, at, replaced);
  QInputMethodEvent filtered(event->preeditString(), event->attributes());
  // Nothing taken replaces nothing, as a dropped key does.
  if (!added.isEmpty()) filtered.setCommitString(added, event->replacementStart(), event->replacementLength());
  fForwarding = true;
  QApplication::sendEvent(fEdit, &filtered);
  fForwarding = false;
  event->accept();
  if (!added.isEmpty()) emit EditedWithoutKey();
  return true;
}

// The edit's own menu, whose Paste goes through the filter.
void TKeyPressFilter::ShowContextMenu(const QPoint& globalPos) {
  QMenu* menu = fEdit->createStandardContextMenu();
  if (!menu) return;
  menu->setAttribute(Qt::WA_DeleteOnClose);
  const QPointer<TKeyPressFilter> self(this);
  QAction* paste = EditMenuPasteAction(menu);
  if (paste) {
    QObject::disconnect(paste, &QAction::triggered, fEdit, nullptr);
    connect(paste, &QAction::triggered, this, [self] {
      if (self) self->Paste();
    });
  }
  // The other entries edit the box themselves (connected first, they run
  // first); their changes are told as a paste's are.
  const QString before = fEdit->text();
  for (QAction* action : menu->actions()) {
    if (action == paste || action->isSeparator()) continue;
    connect(action, &QAction::triggered, this, [self, before] {
      if (self && self->fEdit->text() != before) emit self->EditedWithoutKey();
    });
  }
  menu->popup(globalPos);
}

bool TKeyPressFilter::eventFilter(QObject* watched, QEvent* event) {
  if (watched != fEdit || !fHandler) return false;
  switch (event->type()) {
    case QEvent::KeyPress:
      return KeyPress(static_cast<QKeyEvent*>(event));
    case QEvent::InputMethod:
      return !fForwarding && InputMethod(static_cast<QInputMethodEvent*>(event));
    case QEvent::ContextMenu:
      ShowContextMenu(static_cast<QContextMenuEvent*>(event)->globalPos());
      event->accept();
      return true;
    case QEvent::MouseButtonRelease: {
      // The X selection pasted with the middle button; the press has put
      // the caret where the pointer is.
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::MiddleButton || !QApplication::clipboard()->supportsSelection() ||
          fEdit->isReadOnly())
        return false;
      fEdit->deselect();
      Paste(QClipboard::Selection);
      mouse->accept();
      return true;
    }
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      if (!drop->mimeData()->hasText() || fEdit->isReadOnly()) return false;
      // Dropped where the pointer is, beside any selection.
      fEdit->setCursorPosition(fEdit->cursorPositionAt(drop->position().toPoint()));
      drop->acceptProposedAction();
      InsertTyped(drop->mimeData()->text());
      return true;
    }
    default:
      return false;
  }
}

TKeyPressFilter* AttachKeyPressFilter(QLineEdit* edit, TKeyPressHandler handler) {
  return new TKeyPressFilter(edit, std::move(handler));
}

QAction* EditMenuPasteAction(const QMenu* menu) {
  // The entry has no name of its own in every Qt version; its caption is the
  // line edit's translated "&Paste" followed by the shortcut.
  const QString caption = QCoreApplication::translate("QLineEdit", "&Paste");
  for (QAction* action : menu->actions()) {
    if (action->objectName() == QLatin1String("edit-paste") ||
        (!action->isSeparator() && action->text().section(QLatin1Char('\t'), 0, 0) == caption))
      return action;
  }
  return nullptr;
}

TKeyPressFilter* KeyPressFilterOf(const QLineEdit* edit) {
  return edit->findChild<TKeyPressFilter*>(QString(), Qt::FindDirectChildrenOnly);
}

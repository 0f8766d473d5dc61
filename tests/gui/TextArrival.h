#pragma once
// The ways a text reaches an edit box: typed key by key, or at once (the
// paste slot, the Paste entry of the box's context menu, Shift+Insert, a
// drop, the X selection with the middle button, one key that gives several
// characters, an input method's commit). Each is delivered as its events
// arrive from the window system.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <string>

#include "GuiFixture.h"
#include "KeyPressFilter.h"

enum class TArrival { Typed, PasteSlot, MenuPaste, ShiftInsert, Drop, MiddleButton, SeveralOneKey, InputMethod };

inline constexpr TArrival kEveryArrival[] = {TArrival::Typed,        TArrival::PasteSlot,     TArrival::MenuPaste,
                                             TArrival::ShiftInsert,  TArrival::Drop,          TArrival::MiddleButton,
                                             TArrival::SeveralOneKey, TArrival::InputMethod};

inline std::string ArrivalName(TArrival way) {
  switch (way) {
    case TArrival::Typed: return "typed";
    case TArrival::PasteSlot: return "paste()";
    case TArrival::MenuPaste: return "context menu";
    case TArrival::ShiftInsert: return "Shift+Insert";
    case TArrival::Drop: return "drop";
    case TArrival::MiddleButton: return "middle button";
    case TArrival::SeveralOneKey: return "one key, several characters";
    case TArrival::InputMethod: return "input method";
  }
  return "";
}

// A drop and the middle button put the text where the pointer is, here
// after the box's text; they replace no selection.
inline bool ArrivalReplacesSelection(TArrival way) {
  return way != TArrival::Drop && way != TArrival::MiddleButton;
}

// The middle button pastes only where the platform has an X selection (not
// on the offscreen platform).
inline bool ArrivalAvailable(TArrival way) {
  return way != TArrival::MiddleButton || QApplication::clipboard()->supportsSelection();
}

// The Paste entry of the box's own context menu, as the right button opens it.
inline void PasteFromContextMenu(QLineEdit* box) {
  QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), box->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(box, &event);
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_NE(menu, nullptr);
  QAction* paste = EditMenuPasteAction(menu);
  ASSERT_NE(paste, nullptr);
  paste->trigger();
  menu->close();
}

inline QPoint AfterTheText(QLineEdit* box) { return QPoint(box->width() - 3, box->height() / 2); }

// Delivers the text into the box; the caller gives the box the focus first.
// Paste() is called through the box's own class, which may hide
// QLineEdit::paste.
template <class Box>
void DeliverText(Box* box, TArrival way, const QString& text) {
  QClipboard* clipboard = QApplication::clipboard();
  switch (way) {
    case TArrival::Typed:
      TypeText(box, text);
      break;
    case TArrival::PasteSlot:
      clipboard->setText(text);
      box->paste();
      break;
    case TArrival::MenuPaste:
      clipboard->setText(text);
      PasteFromContextMenu(box);
      break;
    case TArrival::ShiftInsert:
      clipboard->setText(text);
      QTest::keyClick(box, Qt::Key_Insert, Qt::ShiftModifier);
      break;
    case TArrival::Drop: {
      // As a drag delivers it: the box takes the drag as it enters, then the drop.
      QMimeData data;
      data.setText(text);
      const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
      QDragEnterEvent enter(AfterTheText(box), actions, &data, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(box, &enter);
      ASSERT_TRUE(enter.isAccepted());
      QDropEvent drop(AfterTheText(box), actions, &data, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(box, &drop);
      EXPECT_TRUE(drop.isAccepted());
      break;
    }
    case TArrival::MiddleButton:
      clipboard->setText(text, QClipboard::Selection);
      QTest::mouseClick(box, Qt::MiddleButton, {}, AfterTheText(box));
      break;
    case TArrival::SeveralOneKey:
      // A press and a release that both carry the text, as a keyboard
      // layout's key that types a string sends them.
      QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, text, Qt::NoModifier);
      break;
    case TArrival::InputMethod: {
      // A commit with no key events around it, as a compose window or an
      // on-screen keyboard hands it over.
      QInputMethodEvent commit;
      commit.setCommitString(text);
      QApplication::sendEvent(box, &commit);
      break;
    }
  }
}

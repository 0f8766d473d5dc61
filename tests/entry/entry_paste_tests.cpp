// Text that reaches a filtered box without keys (a paste from the context
// menu or with Shift+Insert, a drop, the X selection with the middle button)
// ends as typing the same characters would leave it, in every filtered box
// of the main window.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMimeData>

#include "EntryFixture.h"
#include "FormatSettings.h"
#include "KeyPressFilter.h"
#include "TListPage.h"

namespace {

// The ways a text arrives in a box.
enum class TWay { Typed, PasteSlot, MenuPaste, ShiftInsert, Drop, MiddleButton };

const char* WayName(TWay way) {
  switch (way) {
    case TWay::Typed: return "typed";
    case TWay::PasteSlot: return "paste()";
    case TWay::MenuPaste: return "context menu";
    case TWay::ShiftInsert: return "Shift+Insert";
    case TWay::Drop: return "drop";
    case TWay::MiddleButton: return "middle button";
  }
  return "";
}

// A drop and the middle button put the text where the pointer is, here
// after the box's text; they replace no selection.
bool ReplacesSelection(TWay way) { return way != TWay::Drop && way != TWay::MiddleButton; }

// The Paste entry of the box's own context menu, as the right button opens it.
void PasteFromContextMenu(TRzEdit* box) {
  QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), box->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(box, &event);
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_NE(menu, nullptr);
  QAction* paste = EditMenuPasteAction(menu);
  ASSERT_NE(paste, nullptr);
  paste->trigger();
  menu->close();
}

QPoint AfterTheText(TRzEdit* box) { return QPoint(box->width() - 3, box->height() / 2); }

void Deliver(TRzEdit* box, TWay way, const QString& text) {
  QClipboard* clipboard = QApplication::clipboard();
  switch (way) {
    case TWay::Typed:
      TypeText(box, text);
      break;
    case TWay::PasteSlot:
      clipboard->setText(text);
      box->paste();
      break;
    case TWay::MenuPaste:
      clipboard->setText(text);
      PasteFromContextMenu(box);
      break;
    case TWay::ShiftInsert:
      clipboard->setText(text);
      QTest::keyClick(box, Qt::Key_Insert, Qt::ShiftModifier);
      break;
    case TWay::Drop: {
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
    case TWay::MiddleButton:
      clipboard->setText(text, QClipboard::Selection);
      QTest::mouseClick(box, Qt::MiddleButton, {}, AfterTheText(box));
      break;
  }
}

}  // namespace

using EntryPasteTest = EntryPagesFixture;

TEST_F(EntryPasteTest, ArrivingTextPassesTheBoxsKeyFilterCharacterByCharacter) {
  ASSERT_EQ(FormatSettings.DecimalSeparator, ',');
  TDataPage& page = DataPage();
  TRzEdit* search = Main->tsList->edtSearch;
  struct Case {
    TRzEdit* Box;
    QString Before;  // the box's text before; all of it selected when Selected
    bool Selected;
    QString Arriving;
    QString After;
  };
  const Case cases[] = {
      // Series: upper case; letters, digits, "," "-" "/" only.
      {page.edtSeries, "", false, QStringLiteral("ab c;d"), QStringLiteral("ABCD")},
      {page.edtSeries, "", false, QStringLiteral("Σ1€😀"), QStringLiteral("1")},
      {page.edtSeries, "X", false, QStringLiteral("ё-1/2.5_z\n7"), QStringLiteral("XЁ-1/25Z7")},
      {page.edtSeries, "OLD", true, QStringLiteral("new,2"), QStringLiteral("NEW,2")},
      // Contract number: also "." and "_".
      {page.edtRekvNum, "", false, QStringLiteral("№12.к_3 x"), QStringLiteral("12.К_3X")},
      // Packages: digits, at most 5.
      {page.edtTotDrugQn, "", false, QStringLiteral("1 259,30"), QStringLiteral("12593")},
      {page.edtTotDrugQn, "", false, QStringLiteral("ab c;"), QString()},
      {page.edtTotDrugQn, "99", true, QStringLiteral("-7"), QStringLiteral("7")},
      // Prices: one separator, two decimals, at most 9 characters.
      {page.edtMnfPrice, "", false, QStringLiteral("1 259,30"), QStringLiteral("1259,30")},
      {page.edtMnfPrice, "", false, QStringLiteral("12.5руб"), QStringLiteral("12,5")},
      {page.edtMnfPrice, "", false, QStringLiteral("1,2,3,4"), QStringLiteral("1,23")},
      {page.edtMnfPrice, "12,50", false, QStringLiteral("3"), QStringLiteral("12,50")},
      {page.edtPrcPrice, "1234567", false, QStringLiteral("89,12"), QStringLiteral("123456789")},
      // The separator over a selected "1,5" is dropped: the whole text is judged.
      {page.edtPrcPrice, "1,5", true, QStringLiteral("ю75"), QStringLiteral("75")},
      {page.edtPrcPrice, "", false, QStringLiteral("-0.999"), QStringLiteral("0,99")},
      // Search box: a number keeps to digits, a name to Cyrillic letters,
      // digits, blank, "+" and "-"; the first character passes as typed.
      {search, "", false, QStringLiteral("28abc"), QStringLiteral("28")},
      {search, "", false, QStringLiteral("асп+12;q"), QStringLiteral("АСП+12")},
      {search, "", false, QStringLiteral("ab c;d"), QStringLiteral("A ")},
      {search, "", false, QStringLiteral("№5"), QStringLiteral("№5")},
  };
  const bool selectionPaste = QApplication::clipboard()->supportsSelection();
  for (const TWay way : {TWay::Typed, TWay::PasteSlot, TWay::MenuPaste, TWay::ShiftInsert, TWay::Drop,
                         TWay::MiddleButton}) {
    if (way == TWay::MiddleButton && !selectionPaste) continue;
    for (const Case& c : cases) {
      if (c.Selected && !ReplacesSelection(way)) continue;
      SCOPED_TRACE(std::string(WayName(way)) + " into " + c.Box->objectName().toStdString() + ": " +
                   c.Arriving.toStdString());
      c.Box->setFocus(Qt::OtherFocusReason);
      c.Box->setText(c.Before);
      if (c.Selected) c.Box->selectAll();
      Deliver(c.Box, way, c.Arriving);
      EXPECT_EQ(c.Box->text(), c.After);
    }
  }
}

/*
 * A framed line edit that upper-cases the user's edits through textEdited and sends paste through
 * a key filter when one is attached.
 */
#include "TRzEdit.h"

#include "KeyPressFilter.h"

TRzEdit::TRzEdit(QWidget* parent) : TRzEditBase(parent) {
  setAutoFillBackground(true);
  fFrame.ApplyBackground(this);
  // textEdited fires only on user edits, not on setText, so ForceUpperCase's own setText does not
  // call it again.
  connect(this, &QLineEdit::textEdited, this, &TRzEdit::ForceUpperCase);
}

void TRzEdit::SetFrameWidth(int width) {
  fFrame.FrameWidth = width;
  update();
}

void TRzEdit::paste() {
  if (TKeyPressFilter* filter = KeyPressFilterOf(this))
    filter->Paste();
  else
    QLineEdit::paste();
}

void TRzEdit::ForceUpperCase(const QString& text) {
  if (!fUpperCase) return;
  // Letter by letter, so that the length and the caret stay where they were.
  QString upper = text;
  for (QChar& c : upper) c = c.toUpper();
  if (upper == text) return;
  const int caret = cursorPosition();
  setText(upper);
  // setText puts the caret at the end; it goes back where the user left it.
  setCursorPosition(caret);
}

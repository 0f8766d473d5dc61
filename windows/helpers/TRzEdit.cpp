#include "TRzEdit.h"

#include <QStyle>

TRzEdit::TRzEdit(QWidget* parent) : QLineEdit(parent) {
  setAttribute(Qt::WA_Hover);
  setAutoFillBackground(true);
  fFrame.ApplyBackground(this);
  connect(this, &QLineEdit::textEdited, this, &TRzEdit::ForceUpperCase);
}

void TRzEdit::SetFrameColor(const QColor& color) {
  fFrame.FrameColor = color;
  update();
}

void TRzEdit::SetFrameHotColor(const QColor& color) {
  fFrame.FrameHotColor = color;
  update();
}

void TRzEdit::SetFrameWidth(int width) {
  fFrame.FrameWidth = width;
  update();
}

void TRzEdit::SetColor(const QColor& color) {
  fFrame.Color = color;
  fFrame.ApplyBackground(this);
}

void TRzEdit::SetFocusColor(const QColor& color) {
  fFrame.FocusColor = color;
  fFrame.ApplyBackground(this);
}

void TRzEdit::ForceUpperCase(const QString& text) {
  if (!fUpperCase) return;
  // Letter by letter, so that the length and the caret stay where they were.
  QString upper = text;
  for (QChar& c : upper) c = c.toUpper();
  if (upper == text) return;
  const int caret = cursorPosition();
  setText(upper);
  setCursorPosition(caret);
}

void TRzEdit::paintEvent(QPaintEvent* event) {
  QLineEdit::paintEvent(event);
  fFrame.Paint(this, hasFrame() ? style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this) : 0);
}

void TRzEdit::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  fFrame.ApplyBackground(this);
}

void TRzEdit::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  fFrame.ApplyBackground(this);
}

void TRzEdit::enterEvent(QEnterEvent* event) {
  QLineEdit::enterEvent(event);
  update();
}

void TRzEdit::leaveEvent(QEvent* event) {
  QLineEdit::leaveEvent(event);
  update();
}

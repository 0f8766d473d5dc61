/*
 * Keeps the frame and background colours in fFrame and pushes them onto the box. The frame colour
 * setters only repaint, while the fill setters and the focus events reapply the background so it
 * follows focus. paintEvent lets QComboBox draw first, then fFrame paints over it.
 */
#include "TRzComboBox.h"

#include <QStyle>

TRzComboBox::TRzComboBox(QWidget* parent) : QComboBox(parent) {
  setAttribute(Qt::WA_Hover);
  fFrame.ApplyBackground(this);
}

void TRzComboBox::SetFrameColor(const QColor& color) {
  fFrame.FrameColor = color;
  update();
}

void TRzComboBox::SetFrameHotColor(const QColor& color) {
  fFrame.FrameHotColor = color;
  update();
}

void TRzComboBox::SetColor(const QColor& color) {
  fFrame.Color = color;
  fFrame.ApplyBackground(this);
}

void TRzComboBox::SetFocusColor(const QColor& color) {
  fFrame.FocusColor = color;
  fFrame.ApplyBackground(this);
}

void TRzComboBox::paintEvent(QPaintEvent* event) {
  QComboBox::paintEvent(event);
  // The style's combo frame width when the box has a frame, 0 for a frameless box.
  fFrame.Paint(this, hasFrame() ? style()->pixelMetric(QStyle::PM_ComboBoxFrameWidth, nullptr, this) : 0);
}

void TRzComboBox::focusInEvent(QFocusEvent* event) {
  QComboBox::focusInEvent(event);
  // After the base handler, so the background is chosen with the focus already changed.
  fFrame.ApplyBackground(this);
}

void TRzComboBox::focusOutEvent(QFocusEvent* event) {
  QComboBox::focusOutEvent(event);
  fFrame.ApplyBackground(this);
}

void TRzComboBox::enterEvent(QEnterEvent* event) {
  QComboBox::enterEvent(event);
  update();
}

void TRzComboBox::leaveEvent(QEvent* event) {
  QComboBox::leaveEvent(event);
  update();
}

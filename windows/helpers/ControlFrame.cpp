/*
 * Paints a control's frame and background from its state: the frame colour follows hover and the
 * fill colour follows focus. Paint draws the frame ring, and ApplyBackground puts the same fill
 * colour into the palette roles the control paints with.
 */
#include "ControlFrame.h"

#include <QPainter>
#include <QWidget>
#include <algorithm>

QColor TControlFrame::CurrentFrameColor(const QWidget* widget) const {
  return widget->underMouse() ? FrameHotColor : FrameColor;
}

QColor TControlFrame::CurrentColor(const QWidget* widget) const {
  return widget->hasFocus() ? FocusColor : Color;
}

void TControlFrame::Paint(QWidget* widget, int borderWidth) const {
  QPainter painter(widget);
  const QRect rect = widget->rect();
  // Nested one-pixel rectangles: the outer FrameWidth in the frame colour, the rest in the fill
  // colour. Example: FrameWidth 1 and borderWidth 3 give one frame ring and two fill rings.
  const int ring = std::max(borderWidth, FrameWidth);
  const QColor background = CurrentColor(widget);
  const QColor frame = CurrentFrameColor(widget);
  for (int i = 0; i < ring; ++i) {
    painter.setPen(i < FrameWidth ? frame : background);
    painter.setBrush(Qt::NoBrush);
    // Shrinking right and bottom by one more keeps a one-pixel pen inside the widget.
    painter.drawRect(rect.adjusted(i, i, -1 - i, -1 - i));
  }
}

void TControlFrame::ApplyBackground(QWidget* widget) const {
  const QColor color = CurrentColor(widget);
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Base, color);
  palette.setColor(QPalette::Button, color);
  palette.setColor(QPalette::Window, color);
  widget->setPalette(palette);
  widget->update();
}

#pragma once
// The flat, coloured frame and the focus-dependent background that the edit,
// combo and date boxes share: the frame is drawn in FrameColor, or in
// FrameHotColor while the mouse is over the box; the background is Color, or
// FocusColor while the box has the focus.

#include <QColor>

class QWidget;

struct TControlFrame {
  QColor FrameColor{160, 160, 160};
  QColor FrameHotColor{160, 160, 160};
  QColor Color{255, 255, 255};
  QColor FocusColor{255, 255, 255};
  int FrameWidth = 1;  // 2 draws the bold frame

  // The frame colour for the widget's present hover state.
  QColor CurrentFrameColor(const QWidget* widget) const;
  // The background colour for the widget's present focus state.
  QColor CurrentColor(const QWidget* widget) const;

  // Paints over the border the style reserved (borderWidth pixels): the
  // background first, then the frame. Call at the end of paintEvent.
  void Paint(QWidget* widget, int borderWidth) const;
  // Gives the widget the background of its focus state.
  void ApplyBackground(QWidget* widget) const;
};

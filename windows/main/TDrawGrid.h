#pragma once
// The record grid of the list page: the bound grid, which also reports its
// horizontal scrolling, so that a double-click right after a scroll does not
// open a record.

#include "TSQLTableToGrid.h"

class TDrawGrid : public TSQLTableToGrid {
  Q_OBJECT
 public:
  explicit TDrawGrid(QWidget* parent = nullptr);

 protected:
  // The window takes its final size only when it is shown (and again when
  // the work area changes); the columns are spread over the new width.
  void resizeEvent(QResizeEvent* event) override;

 signals:
  // Every action of the horizontal scroll bar, with the slider action code
  // (QAbstractSlider::SliderAction); -1 when a drag of the thumb ended.
  void HorizontalScroll(int action);
};

#pragma once
// The record grid of the list page: a table view that also reports its
// horizontal scrolling, so that a double-click right after a scroll does not
// open a record.

#include <QTableView>

class TDrawGrid : public QTableView {
  Q_OBJECT
 public:
  explicit TDrawGrid(QWidget* parent = nullptr);

 signals:
  // Every action of the horizontal scroll bar, with the slider action code
  // (QAbstractSlider::SliderAction); -1 when a drag of the thumb ended.
  void HorizontalScroll(int action);
};

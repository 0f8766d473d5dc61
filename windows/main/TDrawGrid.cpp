#include "TDrawGrid.h"

#include <QScrollBar>

TDrawGrid::TDrawGrid(QWidget* parent) : QTableView(parent) {
  connect(horizontalScrollBar(), &QAbstractSlider::actionTriggered, this, &TDrawGrid::HorizontalScroll);
  connect(horizontalScrollBar(), &QAbstractSlider::sliderReleased, this, [this] { emit HorizontalScroll(-1); });
}

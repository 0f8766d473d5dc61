/*
 * Forwards every horizontal scroll-bar action as HorizontalScroll with its action code, and the
 * end of a thumb drag as -1. Once a table is bound, each resize spreads the columns again.
 */
#include "TDrawGrid.h"

#include <QScrollBar>

TDrawGrid::TDrawGrid(QWidget* parent) : TSQLTableToGrid(parent) {
  connect(horizontalScrollBar(), &QAbstractSlider::actionTriggered, this, &TDrawGrid::HorizontalScroll);
  connect(horizontalScrollBar(), &QAbstractSlider::sliderReleased, this, [this] { emit HorizontalScroll(-1); });
}

void TDrawGrid::resizeEvent(QResizeEvent* event) {
  TSQLTableToGrid::resizeEvent(event);
  if (Table()) Resize();
}

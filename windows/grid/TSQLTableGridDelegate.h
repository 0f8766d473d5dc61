#pragma once
// Draws the cells of a bound grid: the background the owner's hook chooses
// (the highlight on the selected row unless it chooses another), the text
// clipped to the cell with the column's alignment, Boolean columns as check
// boxes.

#include <QStyledItemDelegate>

class TSQLTableToGrid;

class TSQLTableGridDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  explicit TSQLTableGridDelegate(TSQLTableToGrid& grid);

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  // Space left between a cell's edge and its text.
  static constexpr int TextMargin = 3;

 private:
  void PaintCheckBox(QPainter* painter, const QStyleOptionViewItem& option, bool checked) const;

  TSQLTableToGrid& fGrid;
};

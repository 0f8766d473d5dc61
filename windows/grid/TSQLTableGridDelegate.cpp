/*
 * Paints each cell of the bound grid itself rather than leaving it to the style's item drawing.
 * The background comes first: the active highlight on a selected row or the base colour, which the
 * grid's OnDrawCellBackground hook may then replace. A Boolean column then gets a centred check
 * box and any other column its elided text. Text, checked state and alignment all come from the
 * grid's model, so the delegate keeps no state beyond the grid it paints for.
 */
#include "TSQLTableGridDelegate.h"

#include <QApplication>
#include <QPainter>
#include <QStyleOptionButton>

#include "TSQLTableModel.h"
#include "TSQLTableToGrid.h"

// The grid is also the QObject parent, so the delegate is deleted with it.
TSQLTableGridDelegate::TSQLTableGridDelegate(TSQLTableToGrid& grid) : QStyledItemDelegate(&grid), fGrid(grid) {}

void TSQLTableGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
  const bool selected = option.state & QStyle::State_Selected;
  const QPalette& palette = option.palette;
  // The selected row keeps its highlight when the grid loses the focus.
  const QColor own = selected ? palette.color(QPalette::Active, QPalette::Highlight) : palette.color(QPalette::Base);
  QColor color = own;
  // The hook gets the grid's numbering, where row 0 is the header, so the first view row (0) is
  // reported as row 1.
  if (fGrid.OnDrawCellBackground) fGrid.OnDrawCellBackground(fGrid, index.column(), index.row() + 1, selected, color);
  painter->fillRect(option.rect, color);

  const TSQLTableModel& model = *fGrid.Model();
  if (model.IsBooleanColumn(index.column())) {
    // An empty table still has one view row (rowCount is at least 1); that row gets a background
    // but no check box.
    if (index.row() < model.TableRowCount())
      PaintCheckBox(painter, option, model.CellChecked(index.column(), index.row() + 1));
    return;
  }
  const QString text = model.CellText(index.column(), index.row() + 1);
  if (text.isEmpty()) return;
  // Dark text on any colour the owner chose; the highlight's own text colour
  // only on the plain highlight.
  painter->setPen(selected && color == own ? palette.color(QPalette::Active, QPalette::HighlightedText)
                                           : palette.color(QPalette::Text));
  painter->setFont(option.font);
  const QRect textRect = option.rect.adjusted(TextMargin, 0, -TextMargin, 0);
  // The width excludes TextMargin on both sides: a 100-pixel cell leaves 94 pixels before the tail
  // turns into an ellipsis.
  const QString shown = option.fontMetrics.elidedText(text, Qt::ElideRight, textRect.width());
  painter->drawText(textRect, static_cast<int>(model.Align(index.column())) | Qt::TextSingleLine, shown);
}

void TSQLTableGridDelegate::PaintCheckBox(QPainter* painter, const QStyleOptionViewItem& option,
                                          bool checked) const {
  QStyle* style = option.widget ? option.widget->style() : QApplication::style();
  QStyleOptionButton box;
  const int side = style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, option.widget);
  // A cell narrower than the indicator gets no box, so nothing overflows into its neighbours.
  if (option.rect.width() < side) return;
  box.rect = QRect(0, 0, side, side);
  box.rect.moveCenter(option.rect.center());
  // Only enabled and on/off are set; the box shows a value and never looks pressed.
  box.state = QStyle::State_Enabled | (checked ? QStyle::State_On : QStyle::State_Off);
  box.palette = option.palette;
  style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, option.widget);
}

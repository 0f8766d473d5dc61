/*
 * Builds a read-only, whole-row grid over a TSQLTableModel that it owns and whose event hooks it
 * supplies itself. Header clicks reach SortByColumn through sectionClicked; hint clicks on cells
 * or on the header are swallowed on the press and answered on the release with the model's hint
 * text. Typed characters go to the owner's hook or to an incremental search, and Resize spreads
 * the width by the model's column weights. Grid rows here count from 1 while model rows count from
 * 0, hence the constant plus or minus one.
 */
#include "TSQLTableToGrid.h"

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QToolTip>
#include <algorithm>
#include <vector>

#include "ResultTable.h"
#include "TSQLTableGridDelegate.h"
#include "TSQLTableModel.h"

namespace {

// The click that asks for a hint instead of choosing a row.
bool IsHintClick(const QMouseEvent* event) {
  // On a release, button() is the button let go and the modifiers are those held at that moment,
  // so a press and its release agree only if Ctrl is still down.
  return event->button() == Qt::RightButton || event->button() == Qt::MiddleButton ||
         (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ControlModifier));
}

// A title wider than its column ends in an ellipsis. The header would centre
// it and clip both ends, so "Цена производителя" would read "на производит".
class TElidingHeader : public QHeaderView {
 public:
  using QHeaderView::QHeaderView;

 protected:
  void initStyleOptionForIndex(QStyleOptionHeader* option, int logicalIndex) const override {
    QHeaderView::initStyleOptionForIndex(option, logicalIndex);
    const int margin = style()->pixelMetric(QStyle::PM_HeaderMargin, option, this);
    // Room is the section less the header margin on both sides, the same sum HeaderTitleTruncated
    // uses, so a title elided here is exactly one that the hover hint treats as truncated.
    option->text = fontMetrics().elidedText(option->text, Qt::ElideRight, sectionSize(logicalIndex) - 2 * margin);
  }
};

}  // namespace

TSQLTableToGrid::TSQLTableToGrid(QWidget* parent)
    : QTableView(parent), fModel(new TSQLTableModel(*this, this)) {
  setModel(fModel);
  setItemDelegate(new TSQLTableGridDelegate(*this));
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Tab leaves the grid instead of stepping between cells.
  setTabKeyNavigation(false);
  setWordWrap(false);
  setCornerButtonEnabled(false);
  verticalHeader()->hide();
  // Every row takes the height set by FitRowHeight.
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // The custom header is installed before the settings and the event filter below, which all go to
  // horizontalHeader().
  setHorizontalHeader(new TElidingHeader(Qt::Horizontal, this));
  QHeaderView* header = horizontalHeader();
  header->setSectionResizeMode(QHeaderView::Interactive);
  // A weight near zero may shrink a column to nothing.
  header->setMinimumSectionSize(0);
  header->setStretchLastSection(false);
  header->setHighlightSections(false);
  header->setSectionsClickable(true);
  // Mouse and tool-tip events arrive at the header's viewport, not at the header widget.
  header->viewport()->installEventFilter(this);
  connect(header, &QHeaderView::sectionClicked, this, &TSQLTableToGrid::SortByColumn);
  FitRowHeight();
}

// The header outlives this part of the object while the view is torn down.
TSQLTableToGrid::~TSQLTableToGrid() { horizontalHeader()->viewport()->removeEventFilter(this); }

bool TSQLTableToGrid::SetTable(std::unique_ptr<ResultTable> table) {
  // A null table leaves the bound table, its sort and its search untouched.
  if (!table) return false;
  fSortColumn = -1;
  fSortAscending = true;
  fSearchText.clear();
  // A spread still pending for the old table is dropped; the owner calls Resize again for the new
  // one.
  fResizePending = false;
  fModel->SetTable(std::move(table));
  // An empty table still has its one empty model row, so row 1 exists.
  SetRow(1);
  return true;
}

ResultTable* TSQLTableToGrid::Table() const { return fModel->Table(); }

void TSQLTableToGrid::SetAlign(int column, Qt::Alignment alignment) {
  // Vertical centring is always added, whatever the caller passes.
  fModel->SetAlign(column, alignment | Qt::AlignVCenter);
}

void TSQLTableToGrid::SetCustomFormat(int column, const QString& format) { fModel->SetCustomFormat(column, format); }

void TSQLTableToGrid::Resize(int width) {
  const int columns = fModel->columnCount();
  // Only the default width while hidden is deferred; an explicit width is applied at once. The
  // flag is set even when there are no columns.
  fResizePending = width < 0 && !isVisible();
  if (columns == 0) return;
  if (width < 0) width = viewport()->width() - 4;
  long long total = 0;
  const std::vector<int> weights = fModel->ColumnWeights();
  for (const int weight : weights) total += weight;
  // A zero total would divide by zero, so the columns keep their sizes.
  if (total <= 0) return;
  QHeaderView* header = horizontalHeader();
  for (int column = 0; column < columns; ++column)
    header->resizeSection(column, static_cast<int>(std::max(0LL, width * weights[column] / total)));
}

int TSQLTableToGrid::Row() const {
  const QModelIndex current = currentIndex();
  // With no current cell, a bound table still answers row 1.
  return current.isValid() ? current.row() + 1 : (Table() ? 1 : 0);
}

void TSQLTableToGrid::SetRow(int row) {
  const int rows = fModel->rowCount();
  if (rows == 0) return;
  // Example: with 5 rows, 0 becomes 1 and 99 becomes 5.
  row = std::clamp(row, 1, rows);
  // Keep the horizontal scroll where it is: aim at the leftmost shown column.
  const int column = std::max(0, columnAt(0));
  const QModelIndex target = fModel->index(row - 1, column);
  // One call both selects the whole row and makes it current.
  selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  scrollTo(target);
}

int TSQLTableToGrid::RowCount() const { return fModel->rowCount() + 1; }

void TSQLTableToGrid::SortByColumn(int column) {
  if (!Table() || column < 0 || column >= fModel->columnCount()) return;
  // A second click on the same column flips the order; any other column starts ascending.
  fSortAscending = column == fSortColumn ? !fSortAscending : true;
  fSortColumn = column;
  fModel->Sort(column, fSortAscending);
  viewport()->update();
}

int TSQLTableToGrid::RowMeaning(int row) const { return fModel->RowMeaning(row); }

QString TSQLTableToGrid::CellText(int column, int row) const { return fModel->CellText(column, row); }

void TSQLTableToGrid::ShowCellHint(int column, int row, const QPoint& globalPos) {
  const QString text = fModel->HintText(column, row);
  if (text.isEmpty()) {
    QToolTip::hideText();
    return;
  }
  // With an empty rect the tip does not follow the pointer; it hides after HintDisplayMs.
  QToolTip::showText(globalPos, text, this, QRect(), HintDisplayMs);
}

void TSQLTableToGrid::keyPressEvent(QKeyEvent* event) {
  const QString text = event->text();
  const bool modified = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
  // Delete types no character, whatever text the keyboard gives it (DEL on
  // X11): it is a key of the grid's owner, not the start of a search.
  if (text.isEmpty() || modified || event->key() == Qt::Key_Delete) {
    // The view handles navigation and shortcuts itself.
    QTableView::keyPressEvent(event);
    return;
  }
  // The hook gets only the first character, while the search takes the whole text.
  const QChar key = text.front();
  if (OnKeyPress)
    OnKeyPress(key);
  else if (key.isPrint())
    IncrementalSearch(text);
  // Enter, Esc and the other control characters go on to the window's keys.
  if (key.isPrint())
    event->accept();
  else
    event->ignore();
}

void TSQLTableToGrid::mousePressEvent(QMouseEvent* event) {
  const QModelIndex index = indexAt(event->position().toPoint());
  // Focus is taken even for clicks that are swallowed below.
  setFocus(Qt::MouseFocusReason);
  // The hint itself waits for the release, which would otherwise hide it.
  if (IsHintClick(event)) {
    // Only the Ctrl-left click moves the selection; right and middle clicks leave it.
    if (index.isValid() && event->button() == Qt::LeftButton) SetRow(index.row() + 1);
    event->accept();
    return;
  }
  // A click below the last row leaves the selection as it is.
  if (!index.isValid()) {
    event->accept();
    return;
  }
  QTableView::mousePressEvent(event);
}

void TSQLTableToGrid::mouseReleaseEvent(QMouseEvent* event) {
  if (!IsHintClick(event)) {
    QTableView::mouseReleaseEvent(event);
    return;
  }
  const QModelIndex index = indexAt(event->position().toPoint());
  // The row is turned into the grid's numbering, from 1.
  if (index.isValid()) ShowCellHint(index.column(), index.row() + 1, event->globalPosition().toPoint());
  event->accept();
}

void TSQLTableToGrid::mouseDoubleClickEvent(QMouseEvent* event) {
  // Other buttons neither select nor raise DblClick.
  if (event->button() != Qt::LeftButton) {
    event->accept();
    return;
  }
  QTableView::mouseDoubleClickEvent(event);
  // Raised after the view's own handling, whether or not a cell lies under the pointer.
  emit DblClick();
}

void TSQLTableToGrid::showEvent(QShowEvent* event) {
  QTableView::showEvent(event);
  // Now visible, Resize() measures the shown viewport and clears the flag.
  if (fResizePending) Resize();
}

void TSQLTableToGrid::changeEvent(QEvent* event) {
  QTableView::changeEvent(event);
  if (event->type() == QEvent::FontChange) FitRowHeight();
}

void TSQLTableToGrid::FitRowHeight() {
  // Dropping the minimum lets a small font give rows lower than the style's default minimum.
  verticalHeader()->setMinimumSectionSize(0);
  // Example: a font 16 px high gives rows of 22 px.
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
}

bool TSQLTableToGrid::eventFilter(QObject* watched, QEvent* event) {
  if (watched == horizontalHeader()->viewport()) {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      // Returning true swallows the event, so the header neither sorts nor selects.
      case QEvent::MouseButtonDblClick: return HeaderMouseEvent(event);
      case QEvent::ToolTip: return HeaderToolTip(event);
      default: break;
    }
  }
  return QTableView::eventFilter(watched, event);
}

bool TSQLTableToGrid::HeaderMouseEvent(QEvent* event) {
  auto* mouse = static_cast<QMouseEvent*>(event);
  // Ordinary clicks go on to the header, which sorts through sectionClicked.
  if (!IsHintClick(mouse)) return false;
  // Shown on the release, as on the cells; a Ctrl-click does not sort.
  if (event->type() != QEvent::MouseButtonRelease) return true;
  const int section = horizontalHeader()->logicalIndexAt(mouse->position().toPoint());
  if (section >= 0) ShowCellHint(section, 0, mouse->globalPosition().toPoint());
  return true;
}

bool TSQLTableToGrid::HeaderToolTip(QEvent* event) {
  auto* help = static_cast<QHelpEvent*>(event);
  const int section = horizontalHeader()->logicalIndexAt(help->pos());
  // The event is consumed in every case, so the header's own tool tip never shows.
  if (section < 0 || FieldTitleTruncatedNotShownAsHint || !HeaderTitleTruncated(section)) {
    QToolTip::hideText();
    return true;
  }
  QToolTip::showText(help->globalPos(), fModel->HintText(section, 0), horizontalHeader());
  return true;
}

bool TSQLTableToGrid::HeaderTitleTruncated(int column) const {
  const QHeaderView* header = horizontalHeader();
  const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
  const int room = header->sectionSize(column) - 2 * margin;
  // Compares the full title's width. Example: a section of 100 px with a 3 px margin has 94 px of
  // room, so a title 120 px wide counts as truncated.
  return header->fontMetrics().horizontalAdvance(fModel->CellText(column, 0)) > room;
}

void TSQLTableToGrid::IncrementalSearch(const QString& text) {
  // Keys that come slower than the platform's input interval start a new text.
  if (!fSearchClock.isValid() || fSearchClock.elapsed() >= QApplication::keyboardInputInterval()) fSearchText.clear();
  fSearchClock.restart();
  // A new search starts below the selected row, a longer text at it.
  const bool fresh = fSearchText.isEmpty();
  // The text grows even when no row can be searched, so typing continues from it.
  fSearchText += text;
  const int rows = fModel->TableRowCount();
  const int column = SearchColumn();
  if (rows == 0 || column < 0) return;
  // Example: with 5 rows, a fresh search from row 5 starts at 1 and from row 2 starts at 3.
  const int start = fresh ? Row() % rows + 1 : Row();
  for (int i = 0; i < rows; ++i) {
    // Wraps around. Example: start 4 with 5 rows visits 4, 5, 1, 2, 3. Without a match, the
    // selection stays where it is.
    const int row = (start - 1 + i) % rows + 1;
    if (fModel->CellText(column, row).startsWith(fSearchText, Qt::CaseInsensitive)) {
      SetRow(row);
      return;
    }
  }
}

int TSQLTableToGrid::SearchColumn() const {
  // Once sorted, the search follows the sort column.
  if (fSortColumn >= 0) return fSortColumn;
  const ResultTable* table = Table();
  if (!table) return -1;
  // Unsorted, the first column of words: typing letters finds names, not numbers.
  for (int column = 0; column < table->FieldCount(); ++column) {
    const auto type = table->FieldType(column);
    if (type && *type != ColumnType::Text) continue;
    // Only the first data row is looked at. "12.5" and "-3" read as numbers, while "A-1" marks a
    // column of words.
    const auto cell = table->Cell(1, column);
    if (cell && !cell->empty() && std::any_of(cell->begin(), cell->end(), [](char c) {
          return !((c >= '0' && c <= '9') || c == '.' || c == '-');
        }))
      return column;
  }
  // When no column qualifies, the search falls back to the first column.
  return 0;
}

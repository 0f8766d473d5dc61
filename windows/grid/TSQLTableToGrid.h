#pragma once
// A grid bound to a result table that it owns. One header row, one grid row
// per table row (one empty row when the table has none), whole-row
// selection. A click on a header sorts the loaded rows by that column and a
// second click reverses them; a Ctrl-, right or middle click shows a cell's
// text as a tool tip for four seconds; typed characters search the rows
// incrementally unless the owner takes them (OnKeyPress).
//
// Rows count as the grid counts them: 0 is the header, data rows from 1,
// which are also the table's row numbers, before and after a sort.

#include <QElapsedTimer>
#include <QTableView>
#include <memory>

#include "TSQLTableGridEvents.h"

class ResultTable;
class TSQLTableModel;

class TSQLTableToGrid : public QTableView, public TSQLTableGridEvents {
  Q_OBJECT
 public:
  static constexpr int HintDisplayMs = 4000;

  explicit TSQLTableToGrid(QWidget* parent = nullptr);
  ~TSQLTableToGrid() override;

  // Binds a table in place of the previous one, which is freed together with
  // its alignments, formats and sort order (the hooks stay). Selects the
  // first row. Without a table nothing changes and the answer is false.
  bool SetTable(std::unique_ptr<ResultTable> table);
  // The bound table; nullptr before the first binding.
  ResultTable* Table() const;
  TSQLTableModel* Model() const { return fModel; }

  void SetAlign(int column, Qt::Alignment alignment);
  // A number pattern such as "0.00".
  void SetCustomFormat(int column, const QString& format);
  // Spreads the width (the client width less four pixels when -1) over the
  // columns in proportion to their weights (TSQLTableModel::ColumnWeight).
  // Called before the grid is first shown, it spreads again once the grid
  // has its shown size.
  void Resize(int width = -1);

  // The selected row, from 1.
  int Row() const;
  // Selects a data row (kept within 1 and the last row) and scrolls to it.
  void SetRow(int row);
  // Grid rows: the header plus the data rows (2 for an empty table).
  int RowCount() const;

  // What a header click does.
  void SortByColumn(int column);
  int SortColumn() const { return fSortColumn; }
  bool SortAscending() const { return fSortAscending; }

  // The owner's meaning of a data row (OnRowMeaning); 0 without the hook.
  int RowMeaning(int row) const;
  // The text a cell shows (row 0: the header title).
  QString CellText(int column, int row) const;

  // When true, hovering over a header whose title does not fit shows no hint.
  bool FieldTitleTruncatedNotShownAsHint = false;

  // Shows the hint text of a cell (row 0: a header) at a global position.
  void ShowCellHint(int column, int row, const QPoint& globalPos);

 signals:
  // A double click anywhere on the grid's cells area.
  void DblClick();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FitRowHeight();
  void IncrementalSearch(const QString& text);
  int SearchColumn() const;
  bool HeaderTitleTruncated(int column) const;
  bool HeaderMouseEvent(QEvent* event);
  bool HeaderToolTip(QEvent* event);

  TSQLTableModel* fModel;
  int fSortColumn = -1;
  bool fSortAscending = true;
  bool fResizePending = false;
  QString fSearchText;
  QElapsedTimer fSearchClock;
};

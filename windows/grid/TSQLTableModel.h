#pragma once
// A table model over a ResultTable that it owns: one model row per table row
// (one empty row for a table without rows), one column per table column.
// Texts come from the owner's value-text hook or are formatted here by the
// column's type, alignment and custom format.

#include <QAbstractTableModel>
#include <memory>
#include <vector>

#include "TSQLTableGridEvents.h"

class TSQLTableModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  // The owner's meaning of a row (TRowMeaningEvent), as an int.
  static constexpr int RowMeaningRole = Qt::UserRole + 1;

  // The events are read on every call; they must outlive the model.
  explicit TSQLTableModel(const TSQLTableGridEvents& events, QObject* parent = nullptr);
  ~TSQLTableModel() override;

  // Takes the table over and frees the previous one; the column settings of
  // the previous table are dropped with it.
  void SetTable(std::unique_ptr<ResultTable> table);
  ResultTable* Table() const { return fTable.get(); }
  // Rows of the table itself (0 for an empty table or none).
  int TableRowCount() const;

  void SetAlign(int column, Qt::Alignment alignment);
  Qt::Alignment Align(int column) const;
  // A number pattern such as "0.00": the cell, read as a number, is shown
  // with that many decimals in the user's locale; other cells as they are.
  void SetCustomFormat(int column, const QString& format);
  bool IsBooleanColumn(int column) const;

  // Rows from 1 as in the table; row 0 is the header.
  QString CellText(int column, int row) const;
  QString HintText(int column, int row) const;
  bool CellChecked(int column, int row) const;
  int RowMeaning(int row) const;

  // Sorts the table's own rows, so that grid row n stays table row n.
  void Sort(int column, bool ascending);

  // The share of the width a column gets: its forced content size, else the
  // mean length of its cell texts (at least 2); the column name's length
  // when the table has no rows.
  int ColumnWeight(int column) const;
  // The weights of all columns, in one walk over the cells.
  std::vector<int> ColumnWeights() const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  struct ColumnSettings {
    Qt::Alignment Alignment = Qt::AlignLeft | Qt::AlignVCenter;
    int Decimals = -1;  // -1: no custom format
  };

  QString FormattedText(int column, int row) const;
  ColumnSettings& Settings(int column);
  // Columns without a type whose every cell is a number sort as numbers.
  void GuessNumericType(int column);

  const TSQLTableGridEvents& fEvents;
  std::unique_ptr<ResultTable> fTable;
  std::vector<ColumnSettings> fColumns;
};

/*
 * Adapts a ResultTable to Qt's table model for the bound grid. SetTable resets the model and
 * resizes the per-column settings (alignment and decimals) to the new field count, so those
 * settings must be applied again after each new table. Qt rows are 0-based while the table's data
 * rows start at 1 and row 0 is the header, so every query adds 1. A table without rows still gives
 * the view one blank row. Cell text goes to the owner's OnValueText hook first and only then to
 * the model's own formatting of dates and fixed decimals. Sort first types a column as Float when
 * every non-empty cell reads as a number.
 */
#include "TSQLTableModel.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <utility>

#include <QThreadPool>

#include "Errors.h"
#include "Formatting.h"
#include "ResultTable.h"
#include "TextConvert.h"

namespace {

// Counted as rows × fields: 1000 rows of 20 fields reach the limit and are freed on the thread
// pool.
constexpr long long kCellsFreedBeside = 20000;

// A JSON number as the server sends it, read without the process locale.
bool ReadNumber(std::string_view text, double& value) {
  if (text.empty()) return false;
  const char first = text.front();
  // from_chars would also take "inf" and "nan", which are no numbers here.
  if (first != '-' && first != '.' && (first < '0' || first > '9')) return false;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value, std::chars_format::general);
  // ptr == end rejects trailing text: "12abc" and "1 " are not numbers, while "-3.5" is.
  return ec == std::errc() && ptr == end;
}

// A Boolean cell reads false when absent, "0" or beginning with "fals", and
// true otherwise (1, true and the like).
bool ReadsTrue(std::optional<std::string_view> cell) {
  if (!cell || cell->empty() || *cell == "0") return false;
  // "FALSE" and "False" read false, as does "falsch"; "no" reads true.
  return !(cell->size() >= 4 && strncasecmp(cell->data(), "fals", 4) == 0);
}

int Utf8Length(std::string_view text) {
  // Counts code points by skipping continuation bytes (10xxxxxx): "Дом" is 6 bytes but counts 3.
  int count = 0;
  for (const char c : text)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  return count;
}

// An ISO 8601 text whose time part is not midnight.
bool HasTimeOfDay(std::string_view text) {
  const auto t = text.find('T');
  if (t == std::string_view::npos) return false;
  // Any digit 1–9 after the 'T' counts: "T00:00:00" reads as no time of day, "T00:30:00" as one.
  for (size_t i = t + 1; i < text.size(); ++i)
    if (text[i] >= '1' && text[i] <= '9') return true;
  return false;
}

// Decimals of a number pattern such as "0.00": the digit places after the point.
int PatternDecimals(const QString& format) {
  const auto point = format.indexOf(QLatin1Char('.'));
  if (point < 0) return 0;
  int decimals = 0;
  // Counting stops at the first other character: "0.00" gives 2, "0.0#%" gives 2, and "0" gives 0.
  for (auto i = point + 1; i < format.size() && (format[i] == QLatin1Char('0') || format[i] == QLatin1Char('#')); ++i)
    ++decimals;
  return decimals;
}

}  // namespace

TSQLTableModel::TSQLTableModel(const TSQLTableGridEvents& events, QObject* parent)
    : QAbstractTableModel(parent), fEvents(events) {}

TSQLTableModel::~TSQLTableModel() = default;

void TSQLTableModel::SetTable(std::unique_ptr<ResultTable> table) {
  // The reset brackets both the swap and the resize of fColumns, so a view never sees columns
  // without settings; a null table gives zero columns.
  beginResetModel();
  std::unique_ptr<ResultTable> last = std::exchange(fTable, std::move(table));
  fColumns.assign(fTable ? fTable->FieldCount() : 0, ColumnSettings());
  endResetModel();
  // Freeing the cells of a long list takes as long as showing the next one
  // (a block for each longer text): that is done beside, not before, the
  // next key.
  if (last && static_cast<long long>(last->RowCount()) * last->FieldCount() >= kCellsFreedBeside)
    QThreadPool::globalInstance()->start([last = std::shared_ptr<ResultTable>(std::move(last))]() mutable { last.reset(); });
}

int TSQLTableModel::TableRowCount() const { return fTable ? fTable->RowCount() : 0; }

// at() throws on a bad column; the public setters check the range before calling it.
TSQLTableModel::ColumnSettings& TSQLTableModel::Settings(int column) { return fColumns.at(column); }

void TSQLTableModel::SetAlign(int column, Qt::Alignment alignment) {
  if (column < 0 || column >= static_cast<int>(fColumns.size())) return;
  Settings(column).Alignment = alignment;
  // rowCount() equals TableRowCount() here because there is at least one row.
  if (TableRowCount() > 0) emit dataChanged(index(0, column), index(rowCount() - 1, column));
}

Qt::Alignment TSQLTableModel::Align(int column) const {
  if (column < 0 || column >= static_cast<int>(fColumns.size())) return Qt::AlignLeft | Qt::AlignVCenter;
  return fColumns[column].Alignment;
}

void TSQLTableModel::SetCustomFormat(int column, const QString& format) {
  if (column < 0 || column >= static_cast<int>(fColumns.size())) return;
  // -1 means no fixed decimals and the cell shows as stored; "0.00" gives 2.
  Settings(column).Decimals = format.isEmpty() ? -1 : PatternDecimals(format);
  if (TableRowCount() > 0) emit dataChanged(index(0, column), index(rowCount() - 1, column));
}

bool TSQLTableModel::IsBooleanColumn(int column) const {
  return fTable && fTable->FieldType(column) == ColumnType::Boolean;
}

QString TSQLTableModel::CellText(int column, int row) const {
  if (!fTable || column < 0 || column >= fTable->FieldCount()) return QString();
  // The empty row of a table without rows has nothing to ask about.
  if (row > fTable->RowCount()) return QString();
  QString text;
  // The hook wins even for the header row; only a false answer falls through to the field name or
  // the formatting.
  if (fEvents.OnValueText && fEvents.OnValueText(*fTable, column, row, text)) return text;
  if (row == 0) return QString::fromStdString(fTable->FieldName(column));
  return FormattedText(column, row);
}

QString TSQLTableModel::HintText(int column, int row) const {
  if (!fTable || column < 0 || column >= fTable->FieldCount() || row > fTable->RowCount()) return QString();
  QString text;
  if (fEvents.OnHintText && fEvents.OnHintText(*fTable, column, row, text)) return text;
  // Without a hint of its own the hint is the shown text, including what OnValueText supplied.
  return CellText(column, row);
}

QString TSQLTableModel::FormattedText(int column, int row) const {
  const auto cell = fTable->Cell(row, column);
  if (!cell) return QString();
  const auto type = fTable->FieldType(column);
  // A date is shown with its time only when the time is not midnight; a text that FormatDateString
  // rejects is shown unchanged.
  if (type == ColumnType::DateTime && !cell->empty()) {
    try {
      return QString::fromStdString(FormatDateString(std::string(*cell), HasTimeOfDay(*cell)));
    } catch (const EConvertError&) {
      return QString::fromUtf8(cell->data(), static_cast<qsizetype>(cell->size()));
    }
  }
  const int decimals = fColumns[column].Decimals;
  double value = 0;
  // Fixed decimals apply only to cells that parse as numbers; any other text in the column is
  // shown unchanged.
  if (decimals >= 0 && ReadNumber(*cell, value))
    return QString::fromStdString(FloatToStrF(value, TFloatFormat::ffFixed, 18, decimals));
  return QString::fromUtf8(cell->data(), static_cast<qsizetype>(cell->size()));
}

bool TSQLTableModel::CellChecked(int column, int row) const {
  return fTable && ReadsTrue(fTable->Cell(row, column));
}

int TSQLTableModel::RowMeaning(int row) const {
  // The header, the blank row of an empty table and any row out of range mean 0.
  if (!fTable || !fEvents.OnRowMeaning || row < 1 || row > fTable->RowCount()) return 0;
  return fEvents.OnRowMeaning(*fTable, row);
}

void TSQLTableModel::GuessNumericType(int column) {
  // Only an untyped column (type 0) is guessed; a typed one keeps its type.
  if (fTable->FieldType(column)) return;
  bool any = false;
  double value = 0;
  for (int row = 1; row <= fTable->RowCount(); ++row) {
    const auto cell = fTable->Cell(row, column);
    if (!cell || cell->empty()) continue;
    // A single non-numeric cell leaves the column untyped. Empty or absent cells are skipped, so
    // an all-empty column also stays untyped.
    if (!ReadNumber(*cell, value)) return;
    any = true;
  }
  if (any) fTable->SetFieldType(column, ColumnType::Float, fTable->FieldContentSize(column));
}

void TSQLTableModel::Sort(int column, bool ascending) {
  if (!fTable || column < 0 || column >= fTable->FieldCount()) return;
  GuessNumericType(column);
  // The guess happens before the layout signals, so the sort already sees the new type; the sort
  // hint lets views keep their persistent indexes.
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  fTable->SortFields(column, ascending);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

int TSQLTableModel::ColumnWeight(int column) const {
  if (!fTable || column < 0 || column >= fTable->FieldCount()) return 0;
  const int rows = fTable->RowCount();
  // An empty table weighs by its header: "N" and "ID" both give 2.
  if (rows == 0) return std::max(2, Utf8Length(fTable->FieldName(column)));
  const int forced = fTable->FieldContentSize(column);
  // A forced content size replaces the average, but only when the table has rows.
  if (forced >= 0) return forced;
  long long total = 0;
  for (int row = 1; row <= rows; ++row)
    if (const auto cell = fTable->Cell(row, column)) total += Utf8Length(*cell);
  // Absent cells add 0 but still count: 45 code points over 10 rows give 4.
  return std::max(2, static_cast<int>(total / rows));
}

// Gives the same weights as ColumnWeight for each column, but in a single pass over all the cells.
std::vector<int> TSQLTableModel::ColumnWeights() const {
  const int columns = fTable ? fTable->FieldCount() : 0;
  const int rows = fTable ? fTable->RowCount() : 0;
  std::vector<int> weights(static_cast<size_t>(columns));
  if (rows == 0) {
    for (int column = 0; column < columns; ++column) weights[static_cast<size_t>(column)] = ColumnWeight(column);
    return weights;
  }
  // Row by row, as the cells lie in memory.
  std::vector<long long> totals(static_cast<size_t>(columns));
  for (int row = 1; row <= rows; ++row)
    for (int column = 0; column < columns; ++column)
      if (const auto cell = fTable->Cell(row, column)) totals[static_cast<size_t>(column)] += Utf8Length(*cell);
  for (int column = 0; column < columns; ++column) {
    const int forced = fTable->FieldContentSize(column);
    weights[static_cast<size_t>(column)] =
        forced >= 0 ? forced : std::max(2, static_cast<int>(totals[static_cast<size_t>(column)] / rows));
  }
  return weights;
}

int TSQLTableModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid() || !fTable) return 0;
  // A table without rows still gives 1, so the grid always has a line to draw.
  return std::max(1, fTable->RowCount());
}

int TSQLTableModel::columnCount(const QModelIndex& parent) const {
  if (parent.isValid() || !fTable) return 0;
  return fTable->FieldCount();
}

QVariant TSQLTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || !fTable) return QVariant();
  const int column = index.column();
  const int row = index.row() + 1;
  switch (role) {
    case Qt::DisplayRole:
      // Boolean columns have no display text; their box comes from the check-state role and the
      // delegate.
      if (IsBooleanColumn(column)) return QVariant();
      return CellText(column, row);
    case Qt::TextAlignmentRole: return QVariant::fromValue(Align(column));
    case Qt::CheckStateRole:
      // The blank row of an empty table has no check state.
      if (!IsBooleanColumn(column) || row > fTable->RowCount()) return QVariant();
      return CellChecked(column, row) ? Qt::Checked : Qt::Unchecked;
    case RowMeaningRole: return RowMeaning(row);
    default: return QVariant();
  }
}

QVariant TSQLTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return QVariant();
  // Only horizontal titles are given; the title goes through the same OnValueText hook as the
  // cells.
  return CellText(section, 0);
}

Qt::ItemFlags TSQLTableModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  // Cells can be selected but are never editable or user-checkable.
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

#pragma once
// The hooks through which the owner of a bound grid supplies texts, colours,
// row meanings and its own key handling. Rows count as the grid counts them:
// 0 is the header, data rows from 1 (the table's own row numbers).

#include <QChar>
#include <QColor>
#include <QString>
#include <functional>

class ResultTable;
class TSQLTableToGrid;

// Text of a cell; row 0 asks for a header title. Returns true when `text`
// was set, false to let the grid format the cell itself.
using TValueTextEvent = std::function<bool(const ResultTable& table, int column, int row, QString& text)>;

// Background of a data cell, asked before the cell is drawn. `color` comes in
// as the grid's own colour (the highlight on the selected row) and may be
// replaced.
using TDrawCellBackgroundEvent =
    std::function<void(const TSQLTableToGrid& grid, int column, int row, bool selected, QColor& color)>;

// What a data row means to the owner (over a limit, a special kind of
// record, ...); 0 when nothing in particular. The grid only reports it, so
// that one palette of the owner turns meaning into colour.
using TRowMeaningEvent = std::function<int(const ResultTable& table, int row)>;

// A character typed while the grid has the focus (Enter and Esc included).
using TKeyPressEvent = std::function<void(QChar key)>;

struct TSQLTableGridEvents {
  TValueTextEvent OnValueText;
  // The text a Ctrl-, right or middle click shows, and the title hint of a
  // truncated header; the shown text when empty or when it answers false.
  TValueTextEvent OnHintText;
  TDrawCellBackgroundEvent OnDrawCellBackground;
  TRowMeaningEvent OnRowMeaning;
  // Set, it takes every typed character instead of the incremental search.
  TKeyPressEvent OnKeyPress;
};

#pragma once
// What the rows of the record list and of the pick-list mean and how they
// are painted, and the header captions of both grids.

#include <QColor>
#include <QString>

class ResultTable;
class TSQLTableToGrid;

// Columns of the record list, by position: the painting reads them so.
enum TListColumn {
  lcID = 0,
  lcTradeName = 1,
  lcSeries = 4,
  lcMnfPrice = 5,
  lcPrcPrice = 6,
  lcQuantity = 7,
  lcMarkup = 8,
  lcContractDate = 9,
  lcNarcotic = 10,
};

// What a row of the record list means; flags.
enum TListRowMeaning {
  rmOverLimit = 1,       // the markup is over the limit of its drug
  rmNarcotic = 2,        // a narcotic drug
  rmNegativeMarkup = 4,  // sold below the manufacturer's price
  rmEmptyMarkup = 8,     // no markup to read; it counts as 0
};

// The meaning of data row `row` (from 1) of the record list's table.
int ListRowMeaning(const ResultTable& table, int row);

// The background of a data cell of the grid named "dgList" or "dgTable";
// any other grid keeps `color`.
void DrawCellBackground(const TSQLTableToGrid& grid, int column, int row, bool selected, QColor& color);

// The header captions; false for data rows, whose texts the grid formats.
bool GetGridHeaderText(const ResultTable& table, int column, int row, QString& text);

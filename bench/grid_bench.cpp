// Figures of the grid binding on a record list of 2,000 rows; run by hand:
//   QT_QPA_PLATFORM=offscreen build/bin/grid_bench

#include <benchmark/benchmark.h>

#include <QApplication>

#include "Application.h"
#include "FileSizeLimit.h"
#include <QImage>
#include <QPainter>
#include <cstdlib>
#include <memory>
#include <string>

#include "ResultTable.h"
#include "grid/TSQLTableToGrid.h"

namespace {

// Row i gets a price of 10 + (i mod 500) × 1.37 and a markup of (i mod 7) × 6.5 − 5 percent, and
// the retail price is the price raised by that markup. For i = 3 that gives a price of 14.11, a
// markup of 14.5 and a retail price of 14.11 × 1.145. Every eleventh row has "1" in the last
// column.
std::unique_ptr<ResultTable> RecordList(int rows) {
  std::vector<std::vector<std::optional<std::string>>> cells;
  for (int i = 1; i <= rows; ++i) {
    const double price = 10 + i % 500 * 1.37;
    const double markup = (i % 7) * 6.5 - 5;
    // std::to_string writes doubles with six decimals, so prices arrive as text such as
    // "14.110000". The "0.00" format set in SetUpLikeTheRecordList applies to columns 5, 6 and 8
    // of these cells.
    cells.push_back({std::to_string(i), "ПРЕПАРАТ НОМЕР " + std::to_string(i), "ВЕЩЕСТВО " + std::to_string(i % 40),
                     "500 мг", "SER" + std::to_string(i), std::to_string(price),
                     std::to_string(price * (1 + markup / 100)), std::to_string(i % 90 + 1), std::to_string(markup),
                     "2016-03-01T00:00:00", i % 11 == 0 ? "1" : "0"});
  }
  auto table = std::make_unique<ResultTable>(
      std::vector<std::string>{"id", "TradeNmR", "InnR", "DosageR", "Series", "MnfPrice", "PrcPrice", "TotDrugQn",
                               "OptNac", "RekvDate", "Nark"},
      std::move(cells));
  // Only the date column and the flag column get a type here; every other column keeps what the
  // constructor gave it.
  table->SetFieldType("RekvDate", ColumnType::DateTime, 7);
  table->SetFieldType("Nark", ColumnType::Boolean, 0);
  return table;
}

// A null cell gives 0, and so does text that strtod cannot read.
double CellNumber(const ResultTable& table, int row, int column) {
  const char* text = table.Get(row, column);
  return text ? std::strtod(text, nullptr) : 0;
}

// A grid set up as the record list sets up its own: captions, a colour per
// cell read from three cells of the row, right-aligned prices.
void SetUpLikeTheRecordList(TSQLTableToGrid& grid) {
  // Only row 0 gets new text, a caption "Столбец N" built from the column index. The callback
  // returns false for every other row.
  grid.OnValueText = [](const ResultTable&, int column, int row, QString& text) {
    if (row != 0) return false;
    text = QStringLiteral("Столбец %1").arg(column);
    return true;
  };
  // The checks run in order. A markup over the limit (30 in flagged rows, 20 otherwise) colours
  // the whole row red. Otherwise the markup column is green or blue by its sign, flagged rows are
  // magenta, selected cells are grey and even rows light grey. Odd unselected rows keep the colour
  // passed in. Example: a markup of 14.5 in a flagged row gives green in column 8 and magenta
  // elsewhere. Each painted cell reads two cells of its row.
  grid.OnDrawCellBackground = [](const TSQLTableToGrid& g, int column, int row, bool selected, QColor& color) {
    const ResultTable& table = *g.Table();
    const bool narcotic = CellNumber(table, row, 10) == 1;
    const double markup = CellNumber(table, row, 8);
    if (markup > (narcotic ? 30 : 20))
      color = selected ? QColor(200, 50, 50) : QColor(200, 100, 100);
    else if (column == 8)
      color = markup >= 0 ? QColor(170, 240, 170) : QColor(225, 235, 255);
    else if (narcotic)
      color = QColor(250, 150, 250);
    else if (selected)
      color = QColor(192, 192, 192);
    else if (row % 2 == 0)
      color = QColor(240, 240, 240);
  };
  // Columns 5 to 8 are right-aligned, but quantity column 7 gets no "0.00" format.
  for (int column : {5, 6, 7, 8}) grid.SetAlign(column, Qt::AlignRight);
  for (int column : {5, 6, 8}) grid.SetCustomFormat(column, QStringLiteral("0.00"));
}

// One full repaint of the visible part of a full-screen grid.
void BM_RepaintFullGrid(benchmark::State& state) {
  TSQLTableToGrid grid;
  grid.resize(1280, 900);
  SetUpLikeTheRecordList(grid);
  grid.SetTable(RecordList(static_cast<int>(state.range(0))));
  grid.show();
  grid.Resize();
  // Moving to row 1000 of 2,000 puts the painted part in the middle of the list rather than at its
  // top.
  grid.SetRow(1000);
  // The image is made once, outside the loop, so only the render is timed.
  QImage picture(grid.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    grid.viewport()->render(&picture);
    benchmark::DoNotOptimize(picture.constBits());
  }
}
BENCHMARK(BM_RepaintFullGrid)->Arg(2000)->Unit(benchmark::kMillisecond);

// Binding a fresh table and spreading the column widths, as every reload does.
void BM_BindAndResize(benchmark::State& state) {
  TSQLTableToGrid grid;
  grid.resize(1280, 900);
  SetUpLikeTheRecordList(grid);
  grid.show();
  for (auto _ : state) {
    // Building the table is left out of the timing; only the bind, the alignment and the width
    // spreading are measured.
    state.PauseTiming();
    auto table = RecordList(static_cast<int>(state.range(0)));
    state.ResumeTiming();
    grid.SetTable(std::move(table));
    // The alignment is set again after each bind, inside the timed part.
    for (int column : {5, 6, 7, 8}) grid.SetAlign(column, Qt::AlignRight);
    grid.Resize();
  }
}
BENCHMARK(BM_BindAndResize)->Arg(2000)->Unit(benchmark::kMillisecond);

// A header click on the price column: the loaded rows sorted numerically.
void BM_SortByHeader(benchmark::State& state) {
  // The grid is never shown or resized here, so only the sort is measured.
  TSQLTableToGrid grid;
  grid.SetTable(RecordList(static_cast<int>(state.range(0))));
  // Each iteration sorts the rows in whatever order the previous iteration left them.
  for (auto _ : state) grid.SortByColumn(5);
}
BENCHMARK(BM_SortByHeader)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  IgnoreFileSizeSignal();
  // The last argument 0 keeps a platform that the caller has already set.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication application(argc, argv);
  KeepNumbersInCLocale();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

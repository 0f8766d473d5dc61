#pragma once
// A bound grid on the screen and small result tables built in memory, for the
// tests of the grid binding.

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QTest>
#include <QToolTip>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ResultTable.h"
#include "grid/TSQLTableModel.h"
#include "grid/TSQLTableToGrid.h"

using TRows = std::vector<std::vector<std::optional<std::string>>>;

inline std::unique_ptr<ResultTable> MakeTable(std::vector<std::string> names, TRows rows) {
  return std::make_unique<ResultTable>(std::move(names), std::move(rows));
}

// A small record list: number, trade name, price, quantity, date, narcotic flag.
inline std::unique_ptr<ResultTable> RecordTable() {
  auto table = MakeTable({"id", "TradeNmR", "MnfPrice", "TotDrugQn", "RekvDate", "Nark"},
                         {{"9", "АСПИРИН", "49.99", "10", "2016-03-01T00:00:00", "0"},
                          {"10", "ГЕПАРИН", "120.5", "2.5", "2016-02-15T00:00:00", "1"},
                          {"2", "АНАЛЬГИН", "7", "100", "2016-01-20T00:00:00", "0"}});
  table->SetFieldType("RekvDate", ColumnType::DateTime, 7);
  table->SetFieldType("Nark", ColumnType::Boolean, 0);
  return table;
}

class GridFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    Grid = std::make_unique<TSQLTableToGrid>();
    Grid->setObjectName(QStringLiteral("dgList"));
    Grid->resize(640, 240);
    Grid->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Grid.get()));
  }

  void TearDown() override {
    QToolTip::hideText();
    Grid.reset();
  }

  void Bind(std::unique_ptr<ResultTable> table) { ASSERT_TRUE(Grid->SetTable(std::move(table))); }

  // The centre of a cell in the grid's viewport; row from 1.
  QPoint CellCentre(int column, int row) const {
    return Grid->visualRect(Grid->Model()->index(row - 1, column)).center();
  }
  QPoint HeaderCentre(int column) const {
    QHeaderView* header = Grid->horizontalHeader();
    return QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
  }
  void ClickHeader(int column, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers modifiers = {}) {
    QTest::mouseClick(Grid->horizontalHeader()->viewport(), button, modifiers, HeaderCentre(column));
  }
  void ClickCell(int column, int row, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers modifiers = {}) {
    QTest::mouseClick(Grid->viewport(), button, modifiers, CellCentre(column, row));
  }

  // A column of the table from top to bottom.
  std::vector<std::string> Column(const std::string& name) const {
    std::vector<std::string> cells;
    for (int row = 1; row <= Grid->Table()->RowCount(); ++row) cells.push_back(Grid->Table()->GetString(row, name));
    return cells;
  }

  // The colour painted near the top left corner of a cell, clear of its text.
  QColor PaintedColour(const QImage& picture, int column, int row) const {
    const QRect cell = Grid->visualRect(Grid->Model()->index(row - 1, column));
    const qreal scale = picture.devicePixelRatio();
    return picture.pixelColor(QPoint(cell.left() + 1, cell.top() + 2) * scale);
  }

  // Saves a picture of the whole grid into the folder GRID_PICTURES names,
  // so that a person can look at it; nothing when it names none.
  void SavePicture(const char* name) const {
    if (const char* folder = std::getenv("GRID_PICTURES"))
      Grid->grab().save(QString::fromLocal8Bit(folder) + QLatin1Char('/') + QLatin1String(name) + ".png");
  }

  std::unique_ptr<TSQLTableToGrid> Grid;
};

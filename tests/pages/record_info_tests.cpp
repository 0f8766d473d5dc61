// The record information page: the sixteen lines of the selected record, its
// drug and its supplier, their number formats, the lines left out for what
// the register does not hold, and copying the text.

#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QTextDocument>
#include <QTextEdit>

#include "MainModes.h"
#include "PagesFixture.h"
#include "RecordInfo.h"
#include "RecordList.h"
#include "TInfoPage.h"
#include "TDrawGrid.h"
#include "TListPage.h"

namespace {

// Some expected lines end in this no-break space. Plain text would turn it into a blank, which is
// why InfoLines reads the raw text.
const QString kNbsp(QChar(0x00A0));

}  // namespace

// Before every test, the register holds two purchase methods, drug 501 and supplier 77. The
// records the tests add point at these.
class RecordInfoTest : public PagesFixture {
 protected:
  void SetUp() override {
    PagesFixture::SetUp();
    // Stops if the base setup failed, so no rows are added to an unusable database.
    if (HasFatalFailure()) return;
    // Added in this order, they get ZakupkaID 1 and 2, which the contract-type cases rely on.
    AddPurchaseMethod("Аукцион");
    AddPurchaseMethod("Запрос котировок");
    TSQLRZLS drug;
    drug.DrugID = 501;
    drug.TradeNmR = "НУРОФЕН";
    drug.InnR = "ИБУПРОФЕН";
    drug.DosageR = "200 МГ";
    // PackQn is appended after "№" in the dosage line, giving "200 МГ №10".
    drug.PackQn = "10";
    drug.MnfNm = "РЕКИТТ";
    // Shown as "95,5 руб" plus a no-break space, unlike the two-decimal ₽ amounts.
    drug.MaxMnfPrice = 95.5;
    AddDrug(drug);
    AddVendor(77, "ООО «ФАРМА»", "г. Каменск, ул. Мира, 1");
  }

  // The Part's example: 3 packages at 80 and 100.
  static TSQLRecs ExampleRecord() {
    // Worked numbers: the VAT price is 100 × 1.1 = 110,00, the cost is 3 × 110 = 330,00 and the
    // markup is (100 − 80) / 80 = 25,00%.
    TSQLRecs record;
    record.DrugID = 501;
    record.VendorID = 77;
    record.Series = "AB12";
    record.TotDrugQn = 3;
    record.MnfPrice = 80;
    record.PrcPrice = 100;
    record.ZakupkaID = 2;
    record.RekvType = "КОНТРАКТ";
    record.RekvNum = "15/3";
    // DateOf counts days from 30.12.1899, and the page prints this as 04.03.2024.
    record.RekvDate = DateOf(2024, 3, 4);
    return record;
  }

  // The information lines of list row `row`, as the page shows them.
  QStringList InfoOfRow(int row) {
    // List rows are counted from 1 for the first record. ClientControl(7) leaves tsInfo as the
    // current page, as the first test checks.
    Main->tsList->dgList->SetRow(row);
    ClientControl(7);
    return InfoLines();
  }

  // The lines as the box holds them (its plain text would turn the
  // no-break spaces into blanks).
  QStringList InfoLines() const {
    // toRawText puts a paragraph separator between blocks, so splitting on it gives one entry per
    // shown line.
    return Main->tsInfo->mInfo->document()->toRawText().split(QChar(QChar::ParagraphSeparator));
  }

  static QString LineStarting(const QStringList& lines, const QString& label) {
    for (const QString& line : lines)
      if (line.startsWith(label)) return line;
    // The "(none)" marker lets a missing line be compared and printed in the failure message.
    return QStringLiteral("(none)");
  }
};

TEST_F(RecordInfoTest, TheExampleRecordShowsAllSixteenLines) {
  AddRecs(ExampleRecord());
  CreateWindows();

  const QStringList lines = InfoOfRow(1);

  const QStringList expected = {
      QStringLiteral("Торговое наименование: НУРОФЕН"),
      QStringLiteral("МНН: ИБУПРОФЕН"),
      QStringLiteral("Дозировка: 200 МГ №10"),
      QStringLiteral("Производитель: РЕКИТТ"),
      QStringLiteral("Предельная отпускная цена производителя (без НДС): 95,5 руб") + kNbsp,
      QStringLiteral("Поставщик: ООО «ФАРМА»"),
      QStringLiteral("Адрес: г. Каменск, ул. Мира, 1"),
      QStringLiteral("Серия: AB12"),
      QStringLiteral("Количество упаковок: 3"),
      QStringLiteral("Фактическая отпускная цена производителя (без НДС): 80 руб."),
      QStringLiteral("Фактическая отпускная цена организации оптовой торговли (без НДС): 100 руб."),
      QStringLiteral("Фактическая отпускная цена организации оптовой торговли (с НДС): 110,00 ₽"),
      QStringLiteral("Стоимость имеющихся в наличии упаковок: 330,00 ₽"),
      QStringLiteral("Оптовая наценка: 25,00%"),
      QStringLiteral("Способ закупки: Запрос котировок"),
      QStringLiteral("Реквизиты: КОНТРАКТ № 15/3 от 04.03.2024"),
  };
  EXPECT_EQ(lines, expected);
  QTextEdit* mInfo = Main->tsInfo->mInfo;
  // After filling, the cursor sits at the top of the text.
  EXPECT_EQ(mInfo->textCursor().position(), 0);
  EXPECT_TRUE(mInfo->isVisibleTo(Main->tsInfo));
  EXPECT_TRUE(mInfo->updatesEnabled());
  EXPECT_EQ(Main->pcMain->currentWidget(), Main->tsInfo);
  // Only the list and information tabs remain visible.
  EXPECT_EQ(VisibleTabs(), (QStringList{QStringLiteral("Список"), QStringLiteral("Информация")}));
}

TEST_F(RecordInfoTest, F3OnTheListShowsTheSelectedRecordAndReplacesTheLastText) {
  AddRecs(ExampleRecord());
  TSQLRecs second = ExampleRecord();
  second.Series = "ВТОРАЯ";
  AddRecs(second);
  CreateWindows();
  Main->tsList->dgList->SetRow(1);
  // F3 on the list opens the information page for the selected row.
  QTest::keyClick(Main->tsList->dgList, Qt::Key_F3);
  ASSERT_EQ(Main->pcMain->currentWidget(), Main->tsInfo);
  ASSERT_EQ(LineStarting(InfoLines(), QStringLiteral("Серия")),
            QStringLiteral("Серия: AB12"));

  const QStringList lines = InfoOfRow(2);

  // Showing another row replaces the text rather than appending to it, so the count stays 16.
  EXPECT_EQ(lines.size(), 16);
  EXPECT_EQ(LineStarting(lines, QStringLiteral("Серия")), QStringLiteral("Серия: ВТОРАЯ"));
}

TEST_F(RecordInfoTest, ASupplierOutsideTheRegisterLeavesOutItsTwoLines) {
  TSQLRecs record = ExampleRecord();
  // Supplier 999 is not in the register. Its name and address lines are dropped, giving 14 lines,
  // and the series line moves up to index 5.
  record.VendorID = 999;
  AddRecs(record);
  CreateWindows();

  const QStringList lines = InfoOfRow(1);

  ASSERT_EQ(lines.size(), 14);
  EXPECT_EQ(lines[4], QStringLiteral("Предельная отпускная цена производителя (без НДС): 95,5 руб") + kNbsp);
  EXPECT_EQ(lines[5], QStringLiteral("Серия: AB12"));
  EXPECT_EQ(LineStarting(lines, QStringLiteral("Поставщик")), QStringLiteral("(none)"));
}

TEST_F(RecordInfoTest, AZeroManufacturerPriceShowsEveryLineButTheMarkup) {
  TSQLRecs record = ExampleRecord();
  // With zero as the divisor, the markup line is left out, giving 15 lines. The lines after it
  // move up one place. The cost still comes from PrcPrice: 3 × 110 = 330,00.
  record.MnfPrice = 0;
  AddRecs(record);
  CreateWindows();

  const QStringList lines = InfoOfRow(1);

  ASSERT_EQ(lines.size(), 15);
  EXPECT_EQ(lines[9], QStringLiteral("Фактическая отпускная цена производителя (без НДС): 0 руб."));
  EXPECT_EQ(lines[12], QStringLiteral("Стоимость имеющихся в наличии упаковок: 330,00 ₽"));
  EXPECT_EQ(lines[13], QStringLiteral("Способ закупки: Запрос котировок"));
  EXPECT_EQ(LineStarting(lines, QStringLiteral("Оптовая наценка")), QStringLiteral("(none)"));
}

TEST_F(RecordInfoTest, ContractTypeAndPurchaseMethodAsTheBoxesSpellThem) {
  const struct {
    const char* StoredType;
    int32_t ZakupkaID;
    const char* Method;
    const char* Contract;
  } cases[] = {
      {"договор", 1, "Способ закупки: Аукцион", "Реквизиты: ДОГОВОР № 15/3 от 04.03.2024"},
      {"Контракт", 2, "Способ закупки: Запрос котировок", "Реквизиты: КОНТРАКТ № 15/3 от 04.03.2024"},
      {"СЧЕТ", 0, "Способ закупки: ", "Реквизиты:  № 15/3 от 04.03.2024"},
      {"", 3, "Способ закупки: ", "Реквизиты:  № 15/3 от 04.03.2024"},
  };
  // All rows are added before the windows are built, so list row n shows cases[n − 1].
  for (const auto& c : cases) {
    TSQLRecs record = ExampleRecord();
    record.RekvType = c.StoredType;
    record.ZakupkaID = c.ZakupkaID;
    AddRecs(record);
  }
  CreateWindows();

  for (int row = 1; row <= static_cast<int>(std::size(cases)); ++row) {
    SCOPED_TRACE(cases[row - 1].StoredType);
    const QStringList lines = InfoOfRow(row);
    EXPECT_EQ(LineStarting(lines, QStringLiteral("Способ закупки")), QString::fromUtf8(cases[row - 1].Method));
    EXPECT_EQ(LineStarting(lines, QStringLiteral("Реквизиты")), QString::fromUtf8(cases[row - 1].Contract));
  }
}

TEST_F(RecordInfoTest, MarkupAndMoneyFormats) {
  const struct {
    double MnfPrice;
    double PrcPrice;
    double Packages;
    const char* Markup;
    const char* VATPrice;
    const char* Cost;
  } cases[] = {
      {100, 223.456, 1, "Оптовая наценка: 123,50%", "245,80 ₽", "245,80 ₽"},
      {100, 112.3456, 2, "Оптовая наценка: 12,35%", "123,58 ₽", "247,16 ₽"},
      {100, 80, 1.5, "Оптовая наценка: -20,00%", "88,00 ₽", "132,00 ₽"},
      {3, 10, 1000, "Оптовая наценка: 233,30%", "11,00 ₽", "11\u00A0000,00 ₽"},
  };
  for (const auto& c : cases) {
    TSQLRecs record = ExampleRecord();
    record.MnfPrice = c.MnfPrice;
    record.PrcPrice = c.PrcPrice;
    // The package count is a double, so 1.5 packages gives 1.5 × 88,00 = 132,00.
    record.TotDrugQn = c.Packages;
    AddRecs(record);
  }
  CreateWindows();

  for (int row = 1; row <= static_cast<int>(std::size(cases)); ++row) {
    const auto& c = cases[row - 1];
    SCOPED_TRACE(c.Markup);
    const QStringList lines = InfoOfRow(row);
    EXPECT_EQ(LineStarting(lines, QStringLiteral("Оптовая наценка")), QString::fromUtf8(c.Markup));
    EXPECT_EQ(LineStarting(lines, QStringLiteral("Фактическая отпускная цена организации оптовой торговли (с НДС)")),
              QStringLiteral("Фактическая отпускная цена организации оптовой торговли (с НДС): ") +
                  QString::fromUtf8(c.VATPrice));
    EXPECT_EQ(LineStarting(lines, QStringLiteral("Стоимость")),
              QStringLiteral("Стоимость имеющихся в наличии упаковок: ") +
                  QString::fromUtf8(c.Cost));
  }
}

TEST_F(RecordInfoTest, AnEmptyPackQuantityEndsTheDosageLineWithTheSign) {
  TSQLRZLS drug;
  drug.DrugID = 502;
  drug.TradeNmR = "АНАЛЬГИН";
  drug.DosageR = "500 МГ";
  // Drug 502 has no PackQn, so the dosage line ends right after the sign.
  AddDrug(drug);
  TSQLRecs record = ExampleRecord();
  record.DrugID = 502;
  AddRecs(record);
  CreateWindows();

  // Index 2 is the dosage line.
  EXPECT_EQ(InfoOfRow(1)[2], QStringLiteral("Дозировка: 500 МГ №"));
}

TEST_F(RecordInfoTest, CopyTakesTheSelectionCopyAllTheWholeText) {
  AddRecs(ExampleRecord());
  CreateWindows();
  InfoOfRow(1);
  QTextEdit* mInfo = Main->tsInfo->mInfo;
  QClipboard* clipboard = QGuiApplication::clipboard();

  QTextCursor cursor = mInfo->textCursor();
  cursor.movePosition(QTextCursor::Start);
  // Selects only the first block, which is the first shown line.
  cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
  mInfo->setTextCursor(cursor);
  Main->findChild<QAction*>(QStringLiteral("miCopySelected"))->trigger();
  EXPECT_EQ(clipboard->text(), QStringLiteral("Торговое наименование: НУРОФЕН"));

  // The box's context menu offers both.
  QMenu* menu = Main->findChild<QMenu*>(QStringLiteral("pmContex"));
  ASSERT_NE(menu, nullptr);
  // A mouse context request at point (5, 5) of the viewport. The menu may appear only after the
  // event loop runs, so QTRY_VERIFY polls for it.
  QContextMenuEvent request(QContextMenuEvent::Mouse, QPoint(5, 5), mInfo->viewport()->mapToGlobal(QPoint(5, 5)));
  QCoreApplication::sendEvent(mInfo->viewport(), &request);
  QTRY_VERIFY(menu->isVisible());
  EXPECT_EQ(menu->actions().size(), 2);
  // Hides the popup so it does not stay open through the later triggers.
  menu->hide();

  Main->findChild<QAction*>(QStringLiteral("miCopyAll"))->trigger();
  EXPECT_EQ(clipboard->text(), mInfo->toPlainText());
  // Copy all puts the plain text on the clipboard: 16 lines joined by '\n'.
  EXPECT_EQ(clipboard->text().split('\n').size(), 16);
  // Copy all also selects the whole text. characterCount() includes the final paragraph separator,
  // hence the − 1.
  EXPECT_EQ(mInfo->textCursor().selectionStart(), 0);
  EXPECT_EQ(mInfo->textCursor().selectionEnd(), mInfo->document()->characterCount() - 1);
}

/*
 * Builds the "Данные" entry sheet with absolute pixel geometry. The two local helpers create each
 * label and box at a fixed place, the price panel gets a layout of its own, and the reason row
 * starts hidden. Key filters limit which keys the quantity, price, series and contract-number
 * boxes accept as they are typed. The page also filters the three number boxes, so each physical
 * key release runs SumCalcKeyUp on the whole page. The constructor leaves lblPrice empty.
 */
#include "TDataPage.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "KeyFilters.h"
#include "KeyPressFilter.h"
#include "MainLayout.h"
#include "RecordEntry.h"
#include "TRzComboBox.h"
#include "TRzDateTimeEdit.h"
#include "TRzEdit.h"
#include "TRzPanel.h"

namespace {

// The label is sized to its text before the move, so left and top give its top-left corner and its
// width follows the caption.
QLabel* PlacedLabel(QWidget* page, const QString& name, const QString& text, int left, int top) {
  QLabel* label = NewLabel(page, name, text, Tahoma(19));
  label->adjustSize();
  label->move(left, top);
  return label;
}

// Every box gets the same font and a silver frame in both its normal and hot state, so hovering
// never changes the frame. TBox must offer SetFrameColor and SetFrameHotColor besides the QWidget
// members used here.
template <class TBox>
TBox* PlacedBox(QWidget* page, const QString& name, const QRect& place) {
  auto* box = new TBox(page);
  box->setObjectName(name);
  box->setFont(Tahoma(19));
  box->SetFrameColor(kSilver);
  box->SetFrameHotColor(kSilver);
  box->setGeometry(place);
  return box;
}

// The amount boxes take the locale's separator and two decimals.
void edtPriceKeyPress(QLineEdit*, const QString& text, char16_t& key) { ValidateDecimalKey(key, text, true, false); }

// The date box's calendar with the buttons "Сегодня" and "Очистить" below
// the month; either closes the calendar.
void AddCalendarButtons(TRzDateTimeEdit* box) {
  // Both connections use the box as their context, so they go when the box is destroyed. "Сегодня"
  // sets the system's current date and "Очистить" calls clear() on the box.
  QObject::connect(box->AddCalendarButton(QStringLiteral("btnCalendarToday"), QStringLiteral("Сегодня")),
                   &QPushButton::clicked, box, [box] { box->setDate(QDate::currentDate()); });
  QObject::connect(box->AddCalendarButton(QStringLiteral("btnCalendarClear"), QStringLiteral("Очистить")),
                   &QPushButton::clicked, box, [box] { box->clear(); });
}

}  // namespace

TDataPage::TDataPage(QWidget* parent) : QWidget(parent) {
  MakeSheet(this, QStringLiteral("tsDataInfo"));
  lblSeries = PlacedLabel(this, QStringLiteral("lblSeries"), QStringLiteral("Серия или серии ререз запятую"), 30, 38);
  edtSeries = PlacedBox<TRzEdit>(this, QStringLiteral("edtSeries"), QRect(340, 35, 621, 31));
  lblTotDrugQn = PlacedLabel(this, QStringLiteral("lblTotDrugQn"), QStringLiteral("Количество упаковок"), 30, 89);
  edtTotDrugQn = PlacedBox<TRzEdit>(this, QStringLiteral("edtTotDrugQn"), QRect(340, 86, 100, 31));
  // At most five characters of package count.
  edtTotDrugQn->setMaxLength(5);
  lblMnfPrice = PlacedLabel(this, QStringLiteral("lblMnfPrice"), QStringLiteral("Цена производителя (?)"), 30, 138);
  lblMnfPrice->setToolTip(QStringLiteral("Фактическая отпускная цена производителя (без НДС), руб."));
  edtMnfPrice = PlacedBox<TRzEdit>(this, QStringLiteral("edtMnfPrice"), QRect(340, 135, 100, 31));
  // Nine characters must hold the separator and the decimals too; for example "123456.78" fills
  // the box exactly.
  edtMnfPrice->setMaxLength(9);
  lblRtlPrice = PlacedLabel(this, QStringLiteral("lblRtlPrice"), QStringLiteral("Цена оптовой организации (?)"), 550,
                            138);
  lblRtlPrice->setToolTip(
      QStringLiteral("Фактическая отпускная цена организации оптовой торговли (без НДС),руб") + QChar(0x00A0));
  edtPrcPrice = PlacedBox<TRzEdit>(this, QStringLiteral("edtPrcPrice"), QRect(861, 135, 100, 31));
  edtPrcPrice->setMaxLength(9);

  // The panel takes the application's tool-tip background colour rather than a fixed one.
  pnlPrice = NewPanel(this, QStringLiteral("pnlPrice"), QApplication::palette().color(QPalette::ToolTipBase));
  pnlPrice->setGeometry(30, 190, 931, 90);
  // The label wraps inside the panel's layout with 10-pixel margins, so long text grows down
  // within the 931 by 90 panel instead of widening it.
  lblPrice = NewLabel(pnlPrice, QStringLiteral("lblPrice"), QString(), Tahoma(19));
  lblPrice->setWordWrap(true);
  QPalette palette = lblPrice->palette();
  palette.setColor(QPalette::WindowText, QColor(75, 75, 75));
  lblPrice->setPalette(palette);
  auto* priceLayout = new QVBoxLayout(pnlPrice);
  priceLayout->setContentsMargins(10, 10, 10, 10);
  priceLayout->addWidget(lblPrice);

  lblZakupka = PlacedLabel(this, QStringLiteral("lblZakupka"), QStringLiteral("Способ закупки"), 30, 301);
  cbbZakupka = PlacedBox<TRzComboBox>(this, QStringLiteral("cbbZakupka"), QRect(268, 298, 693, 31));
  lblRekviziti = PlacedLabel(this, QStringLiteral("lblRekviziti"), QStringLiteral("Реквизиты"), 30, 350);
  // Ten pixels wider than on the Windows form, where the arrow is narrower:
  // "КОНТРАКТ" fits whole and the box still ends short of "№".
  cbbRekvType = PlacedBox<TRzComboBox>(this, QStringLiteral("cbbRekvType"), QRect(268, 347, 125, 31));
  cbbRekvType->addItems({QStringLiteral("ДОГОВОР"), QStringLiteral("КОНТРАКТ")});
  lblRekvNum = PlacedLabel(this, QStringLiteral("lblRekvNum"), QStringLiteral("№"), 409, 350);
  edtRekvNum = PlacedBox<TRzEdit>(this, QStringLiteral("edtRekvNum"), QRect(453, 347, 153, 31));
  lblRekvDate = PlacedLabel(this, QStringLiteral("lblRekvDate"), QStringLiteral("от"), 629, 350);
  dedtRekvDate = PlacedBox<TRzDateTimeEdit>(this, QStringLiteral("dedtRekvDate"), QRect(676, 347, 138, 31));
  // The date box starts on 1 January 2001 rather than empty.
  dedtRekvDate->setDate(QDate(2001, 1, 1));
  AddCalendarButtons(dedtRekvDate);
  lblReason = PlacedLabel(this, QStringLiteral("lblReason"),
                          QStringLiteral("Причина изменения цены по сравнению с прошлым периодом"), 30, 398);
  // The reason label and its combo box are created hidden.
  lblReason->hide();
  cbbReason = PlacedBox<TRzComboBox>(this, QStringLiteral("cbbReason"), QRect(30, 435, 931, 31));
  cbbReason->hide();

  // Uses the same decimal validator as the price boxes, differing only in its third argument,
  // which is false here.
  AttachKeyPressFilter(edtTotDrugQn, [](QLineEdit*, const QString& text, char16_t& key) {
    ValidateDecimalKey(key, text, false, false);
  });
  AttachKeyPressFilter(edtMnfPrice, edtPriceKeyPress);
  AttachKeyPressFilter(edtPrcPrice, edtPriceKeyPress);
  // Series and contract number share the code-key validator and differ only in its flag: false for
  // series, true for the number.
  AttachKeyPressFilter(edtSeries, [](QLineEdit*, const QString&, char16_t& key) { ValidateCodeKey(key, false); });
  AttachKeyPressFilter(edtRekvNum, [](QLineEdit*, const QString&, char16_t& key) { ValidateCodeKey(key, true); });
  // Only these three boxes have the page as their event filter, so keys in the series and
  // contract-number boxes never reach eventFilter.
  for (TRzEdit* box : {edtTotDrugQn, edtMnfPrice, edtPrcPrice}) box->installEventFilter(this);
}

bool TDataPage::eventFilter(QObject* watched, QEvent* event) {
  // Auto-repeat releases are skipped, so a held key runs the sum once, at its physical release.
  // The event is always passed on to the base filter, which does not consume it, so the box still
  // handles it.
  if (event->type() == QEvent::KeyRelease && !static_cast<QKeyEvent*>(event)->isAutoRepeat()) SumCalcKeyUp(*this);
  return QWidget::eventFilter(watched, event);
}

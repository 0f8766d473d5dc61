/*
 * Builds the widgets of the grey top bar that the export, statistics and report pages share, each
 * at fixed coordinates on one row. NewDateModeGroup puts two buttons in a box at the bar's left
 * and a two-sheet stacked widget against its right edge. Each button keeps its sheet's index as a
 * dynamic property, which DateModeTabOrder reads back for SelectExportDateMode. PlaceDateModePages
 * must run again whenever the bar's width changes. Glyph paths point into the export resource,
 * which is registered on first use.
 */
#include "ExportLayout.h"

#include <QDate>
#include <QLabel>
#include <QStackedWidget>

#include "Animations.h"
#include "MainLayout.h"
#include "TPngSpeedButton.h"
#include "TRzComboBox.h"
#include "TRzDateTimeEdit.h"
#include "TRzPanel.h"

// The resources of a static library are registered by hand: nothing refers to
// their initialiser, so the linker would drop it.
static void InitExportResources() { Q_INIT_RESOURCE(export); }

namespace {

// Every box, label and button group of the bar sits 17 px from the top and is 31 px high, so they
// line up on one row of the 65 px bar.
constexpr int kBoxTop = 17;
constexpr int kBoxHeight = 31;
// Width of the date-mode stacked widget; PlaceDateModePages subtracts it from the bar's width.
constexpr int kDatePagesWidth = 574;
// Name of the dynamic property in which each date-mode button keeps the index of its sheet.
const char* const kTabOrderProperty = "TabOrder";

}  // namespace

// January comes first, so a box's current index plus one is the month number that ExportMonth
// reads.
QStringList ExportMonthNames() {
  return {QStringLiteral("ЯНВАРЬ"),   QStringLiteral("ФЕВРАЛЬ"), QStringLiteral("МАРТ"),   QStringLiteral("АПРЕЛЬ"),
          QStringLiteral("МАЙ"),      QStringLiteral("ИЮНЬ"),    QStringLiteral("ИЮЛЬ"),   QStringLiteral("АВГУСТ"),
          QStringLiteral("СЕНТЯБРЬ"), QStringLiteral("ОКТЯБРЬ"), QStringLiteral("НОЯБРЬ"), QStringLiteral("ДЕКАБРЬ")};
}

QString ExportGlyph(const QString& name) {
  // The function-local static runs the registration once, on the first call, before any path is
  // handed out.
  static const bool registered = (InitExportResources(), true);
  (void)registered;
  return QStringLiteral(":/export/") + name + QStringLiteral(".png");
}

TRzPanel* NewExportBar(QWidget* page, const QString& name) {
  TRzPanel* bar = NewPanel(page, name, kGray);
  // Spans the page's width as it is now, 65 px high, at the top-left corner.
  bar->setGeometry(0, 0, page->width(), kExportBarHeight);
  return bar;
}

QLabel* NewBarLabel(QWidget* parent, const QString& name, const QString& text, int left, int width) {
  QLabel* label = NewLabel(parent, name, text, Tahoma(19));
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, Qt::white);
  label->setPalette(palette);
  // Right-aligned, so the caption ends next to the box that follows it.
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  label->setGeometry(left, kBoxTop, width, kBoxHeight);
  return label;
}

static TRzComboBox* NewListBox(QWidget* parent, const QString& name, int left, int width) {
  auto* box = new TRzComboBox(parent);
  box->setObjectName(name);
  box->setFont(Tahoma(19));
  box->SetFrameColor(kSilver);
  box->SetFrameHotColor(kSilver);
  box->setGeometry(left, kBoxTop, width, kBoxHeight);
  return box;
}

TRzComboBox* NewMonthBox(QWidget* parent, const QString& name, int left) {
  TRzComboBox* box = NewListBox(parent, name, left, 170);
  box->addItems(ExportMonthNames());
  // Index 0, so a new box starts on the first month rather than with no selection.
  box->setCurrentIndex(0);
  return box;
}

TRzComboBox* NewYearBox(QWidget* parent, const QString& name, int left) {
  // Left empty; the caller adds the years.
  return NewListBox(parent, name, left, 100);
}

TRzDateTimeEdit* NewDateBox(QWidget* parent, const QString& name, int left, int year, int month, int day) {
  auto* box = new TRzDateTimeEdit(parent);
  box->setObjectName(name);
  box->setFont(Tahoma(19));
  box->SetFrameColor(kSilver);
  box->SetFrameHotColor(kSilver);
  // QDate takes year, month and day in that order, with the month counted from 1.
  box->setDate(QDate(year, month, day));
  box->setGeometry(left, kBoxTop, 170, kBoxHeight);
  return box;
}

void SetBarButtonText(TPngSpeedButton* button) {
  QPalette palette = button->palette();
  palette.setColor(QPalette::ButtonText, Qt::white);
  palette.setColor(QPalette::Disabled, QPalette::ButtonText, kSilver);
  button->setPalette(palette);
}

static TPngSpeedButton* NewDateModeButton(QWidget* box, const QString& name, const QString& caption,
                                          const QString& glyph, int left, int width, int tabOrder) {
  TPngSpeedButton* button = NewSpeedButton(box, name, caption, ExportGlyph(glyph), 19);
  button->SetMargin(8);
  button->SetSpacing(8);
  // Both date-mode buttons share group index 1.
  button->SetGroupIndex(1);
  // DateModeTabOrder reads this back; 0 and 1 match the order in which the sheets are added to
  // Pages.
  button->setProperty(kTabOrderProperty, tabOrder);
  SetBarButtonText(button);
  button->setGeometry(left, 0, width, kBoxHeight);
  return button;
}

TDateModeGroup NewDateModeGroup(TRzPanel* bar, const TDateModeNames& names) {
  TDateModeGroup group{};
  group.Box = new QWidget(bar);
  group.Box->setObjectName(names.Box);
  // 377 px holds both buttons: the dates button starts at 202 and is 175 wide, and 202 + 175 =
  // 377. It overlaps the 204 px period button by 2 px.
  group.Box->setGeometry(10, kBoxTop, 377, kBoxHeight);
  group.PeriodButton = NewDateModeButton(group.Box, names.PeriodButton, QStringLiteral("Отчетный период"),
                                         QStringLiteral("period"), 0, 204, 0);
  group.DatesButton = NewDateModeButton(group.Box, names.DatesButton, QStringLiteral("Диапазон дат"),
                                        QStringLiteral("dates"), 202, 175, 1);
  // The period button starts pressed to match sheet 0, which QStackedWidget shows first because it
  // is the first widget added.
  group.PeriodButton->SetDown(true);

  group.Pages = new QStackedWidget(bar);
  group.Pages->setObjectName(names.Pages);
  SetWidgetColor(group.Pages, kGray);
  group.Pages->resize(kDatePagesWidth, kExportBarHeight);
  group.PeriodSheet = new QWidget(group.Pages);
  group.PeriodSheet->setObjectName(names.PeriodSheet);
  // PeriodSheet is added first and gets index 0, DatesSheet gets index 1; the buttons' tab orders
  // rely on this order.
  group.Pages->addWidget(group.PeriodSheet);
  group.DatesSheet = new QWidget(group.Pages);
  group.DatesSheet->setObjectName(names.DatesSheet);
  group.Pages->addWidget(group.DatesSheet);
  // Uses the bar's width at this moment; a bar resized later needs another call.
  PlaceDateModePages(group, bar->width());
  return group;
}

void PlaceDateModePages(const TDateModeGroup& group, int barWidth) {
  // The box's right() is 10 + 377 - 1 = 386, so the pages never start left of 387. On a bar 1200
  // wide they move to 1200 - 574 = 626. On a bar 900 wide, 326 is too small, so they stay at 387
  // and reach past the bar's right edge.
  group.Pages->move(std::max(group.Box->geometry().right() + 1, barWidth - kDatePagesWidth), 0);
}

int DateModeTabOrder(const QWidget* button) {
  // A null button, or one without the property, gives an invalid QVariant and so -1, which
  // SelectExportDateMode ignores.
  const QVariant order = button ? button->property(kTabOrderProperty) : QVariant();
  return order.isValid() ? order.toInt() : -1;
}

/*
 * Builds the report sheet: an export-style bar holding the date-mode group, with month and year
 * boxes on its period sheet and two date boxes on its dates sheet, and below the bar a single
 * panel with the report button. The group's widgets come back together in one TDateModeGroup and
 * are copied into the members. Clicks go to the free handlers btnDateSelectClick and
 * btnReportClick. resizeEvent stretches the bar, the group's pages, the panel and its button to
 * the new width.
 */
#include "TReportPage.h"

#include <QResizeEvent>
#include <QStackedWidget>

#include "ExportLayout.h"
#include "ExportPage.h"
#include "MainLayout.h"
#include "TPngSpeedButton.h"
#include "TRzComboBox.h"
#include "TRzDateTimeEdit.h"
#include "TRzPanel.h"

namespace {

// Gap between the sheet's side edges and the report panel, and between the bar and the panel.
constexpr int kSide = 20;

}  // namespace

TReportPage::TReportPage(QWidget* parent) : QWidget(parent) {
  MakeSheet(this, QStringLiteral("tsReport"));
  // Gives width() a value before the panel and button sizes below are derived from it: with 990
  // the panel is 950 wide and the button 930.
  resize(990, 595);
  pnlRepBar = NewExportBar(this, QStringLiteral("pnlRepBar"));
  const TDateModeGroup group = NewDateModeGroup(
      pnlRepBar, {QStringLiteral("gbRepDateSelect"), QStringLiteral("btnRepOP"), QStringLiteral("btnRepDates"),
                  QStringLiteral("pcRepDateType"), QStringLiteral("tsRepOP"), QStringLiteral("tsRepBetween")});
  gbRepDateSelect = group.Box;
  btnRepOP = group.PeriodButton;
  btnRepDates = group.DatesButton;
  pcRepDateType = group.Pages;
  tsRepOP = group.PeriodSheet;
  tsRepBetween = group.DatesSheet;
  btnRepOP->setEnabled(false);
  btnRepDates->setEnabled(false);

  NewBarLabel(tsRepOP, QStringLiteral("lblRepFor"), QStringLiteral("за"), 250, 30);
  cbbRepMonth = NewMonthBox(tsRepOP, QStringLiteral("cbbRepMonth"), 288);
  cbbRepYear = NewYearBox(tsRepOP, QStringLiteral("cbbRepYear"), 466);
  NewBarLabel(tsRepBetween, QStringLiteral("lblRepFrom"), QStringLiteral("с"), 150, 30);
  dedtRepBegin = NewDateBox(tsRepBetween, QStringLiteral("dedtRepBegin"), 186, 2015, 2, 18);
  NewBarLabel(tsRepBetween, QStringLiteral("lblRepTo"), QStringLiteral("по"), 362, 32);
  dedtRepEnd = NewDateBox(tsRepBetween, QStringLiteral("dedtRepEnd"), 402, 2010, 2, 18);

  pnlReport = NewPanel(this, QStringLiteral("pnlReport"), QColor(250, 250, 250));
  pnlReport->setGeometry(kSide, kExportBarHeight + kSide, width() - 2 * kSide, 70);
  btnReport = NewSpeedButton(pnlReport, QStringLiteral("btnReport"), QStringLiteral("Отчет по внесению данных"),
                             ExportGlyph(QStringLiteral("report")), 23);
  btnReport->SetMargin(15);
  btnReport->SetSpacing(15);
  btnReport->setGeometry(10, 10, pnlReport->width() - 20, 50);

  // Each lambda captures its own button, so the shared handler can tell which mode was clicked.
  for (TPngSpeedButton* button : {btnRepOP, btnRepDates})
    connect(button, &QAbstractButton::clicked, this, [button] { btnDateSelectClick(button); });
  connect(btnReport, &QAbstractButton::clicked, this, [] { btnReportClick(); });
}

void TReportPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  pnlRepBar->resize(width(), kExportBarHeight);
  // The same six widgets in the order the group was built, so the pages are placed against the new
  // width.
  PlaceDateModePages({gbRepDateSelect, btnRepOP, btnRepDates, pcRepDateType, tsRepOP, tsRepBetween}, width());
  pnlReport->resize(width() - 2 * kSide, 70);
  // The button keeps 10 px on each side inside the panel, as in the constructor.
  btnReport->resize(pnlReport->width() - 20, 50);
}

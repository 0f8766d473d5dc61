/*
 * Builds the "Экспорт" sheet. A bar at the top carries a date-mode group whose stacked pages hold
 * either month and year boxes or a begin and end date. Five full-width panels are stacked below
 * the bar, each holding one export button. AddExportPanel records each panel in fPanels in
 * creation order, which fixes its vertical slot and the list that resizeEvent later stretches to
 * the page width. Clicks go to free handler functions.
 */
#include "TExportPage.h"

#include <QLabel>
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

const QColor kExportPanelColor(250, 250, 250);
constexpr int kPanelHeight = 70;
constexpr int kPanelGap = 20;

}  // namespace

TExportPage::TExportPage(QWidget* parent) : QWidget(parent) {
  MakeSheet(this, QStringLiteral("tsExport"));
  // The design size is set before any panel is added, because AddExportPanel reads width() to size
  // each panel.
  resize(990, 595);
  pnlExpBar = NewExportBar(this, QStringLiteral("pnlExpBar"));

  // The group's six widgets are copied into the page's fields, and resizeEvent passes them back in
  // the same order to PlaceDateModePages.
  const TDateModeGroup group = NewDateModeGroup(
      pnlExpBar, {QStringLiteral("gbExpDateSelect"), QStringLiteral("btnExportOP"), QStringLiteral("btnExportDates"),
                  QStringLiteral("pcExpDateType"), QStringLiteral("tsExpOP"), QStringLiteral("tsExpBetween")});
  gbExpDateSelect = group.Box;
  btnExportOP = group.PeriodButton;
  btnExportDates = group.DatesButton;
  pcExpDateType = group.Pages;
  tsExpOP = group.PeriodSheet;
  tsExpBetween = group.DatesSheet;

  // The second month of the comparison stays hidden, on its first entry.
  lblBetween = NewBarLabel(tsExpOP, QStringLiteral("lblBetween"), QStringLiteral("сравнение"), 0, 90);
  lblBetween->hide();
  cbbBetween = NewMonthBox(tsExpOP, QStringLiteral("cbbBetween"), 94);
  // Narrowed to 150 pixels after creation, keeping the height NewMonthBox gave it.
  cbbBetween->resize(150, cbbBetween->height());
  cbbBetween->hide();
  NewBarLabel(tsExpOP, QStringLiteral("lblExpFor"), QStringLiteral("за"), 250, 30);
  cbbExpMonth = NewMonthBox(tsExpOP, QStringLiteral("cbbExpMonth"), 288);
  cbbExpYear = NewYearBox(tsExpOP, QStringLiteral("cbbExpYear"), 466);

  NewBarLabel(tsExpBetween, QStringLiteral("lblExpFrom"), QStringLiteral("с"), 150, 30);
  dedtExpBegin = NewDateBox(tsExpBetween, QStringLiteral("dedtExpBegin"), 186, 2015, 2, 18);
  NewBarLabel(tsExpBetween, QStringLiteral("lblExpTo"), QStringLiteral("по"), 362, 32);
  dedtExpEnd = NewDateBox(tsExpBetween, QStringLiteral("dedtExpEnd"), 402, 2010, 2, 18);

  btnExportExcel = AddExportPanel(pnlExportExcel, QStringLiteral("btnExportExcel"),
                                  QStringLiteral("Список в Excel файл"), QStringLiteral("export_list"));
  btnExportExcelOverOptNac =
      AddExportPanel(pnlExportExcelOverOptNac, QStringLiteral("btnExportExcelOverOptNac"),
                     QStringLiteral("Список в Excel файл только превышенных наценок"), QStringLiteral("export_exceeded"));
  btnExportBetween =
      AddExportPanel(pnlExportBetween, QStringLiteral("btnExportBetween"),
                     QStringLiteral("Список в Excel файл сравнения с предыдущим периодом"), QStringLiteral("export_compare"));
  btnExportCSV = AddExportPanel(pnlExportCSV, QStringLiteral("btnExportCSV"),
                                QStringLiteral("СVS файл для Росздравнадзора"), QStringLiteral("export_csv"));
  btnExportCSVSkipOptNac =
      AddExportPanel(pnlExportCSVSkipOptNac, QStringLiteral("btnExportCSVSkipOptNac"),
                     QStringLiteral("СVS файл для Росздравнадзора без превышений наценки"), QStringLiteral("export_csv_skip"));

  // Both mode buttons share one handler, which receives the button that was clicked.
  for (TPngSpeedButton* button : {btnExportOP, btnExportDates})
    connect(button, &QAbstractButton::clicked, this, [button] { btnDateSelectClick(button); });
  connect(btnExportExcel, &QAbstractButton::clicked, this, [] { btnExportExcelListClick(); });
  connect(btnExportExcelOverOptNac, &QAbstractButton::clicked, this, [] { btnExportCSVOptNacOverClick(); });
  connect(btnExportBetween, &QAbstractButton::clicked, this, [] { btnExportBetweenClick(); });
  connect(btnExportCSV, &QAbstractButton::clicked, this, [] { btnExportCSVClick(); });
  connect(btnExportCSVSkipOptNac, &QAbstractButton::clicked, this, [] { btnExportCSVSkipOptNacClick(); });
}

TPngSpeedButton* TExportPage::AddExportPanel(TRzPanel*& panel, const QString& name, const QString& caption,
                                             const QString& glyph) {
  // The index is the count of panels already added, so the first panel takes slot 0.
  const int index = static_cast<int>(fPanels.size());
  // The panel's name is the button's name with its first three characters replaced by "pnl"; for
  // example "btnExportCSV" gives "pnlExportCSV".
  panel = NewPanel(this, QStringLiteral("pnl") + name.mid(3), kExportPanelColor);
  // Each slot is 90 pixels further down (70 high plus a 20 gap). For example, the third panel
  // (index 2) has its top at kExportBarHeight + 20 + 180, and it is 990 - 40 = 950 wide at the
  // design width.
  panel->setGeometry(kPanelGap, kExportBarHeight + kPanelGap + index * (kPanelHeight + kPanelGap),
                     width() - 2 * kPanelGap, kPanelHeight);
  fPanels << panel;
  TPngSpeedButton* button = NewSpeedButton(panel, name, caption, ExportGlyph(glyph), 23);
  button->SetMargin(15);
  button->SetSpacing(15);
  // The button fills the panel less a 10-pixel border on every side, which gives 50 of the panel's
  // 70 pixels of height.
  button->setGeometry(10, 10, panel->width() - 20, 50);
  return button;
}

void TExportPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The bar keeps its fixed height and follows the page width, and the date-mode widgets are then
  // re-placed for the new width.
  pnlExpBar->resize(width(), kExportBarHeight);
  PlaceDateModePages({gbExpDateSelect, btnExportOP, btnExportDates, pcExpDateType, tsExpOP, tsExpBetween},
                     width());
  for (TRzPanel* panel : fPanels) {
    panel->resize(width() - 2 * kPanelGap, kPanelHeight);
    // Each panel holds only its one button, so findChild returns that export button; the button
    // stretches with the panel and its height stays 50.
    panel->findChild<TPngSpeedButton*>()->resize(panel->width() - 20, 50);
  }
}

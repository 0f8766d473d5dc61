#pragma once
// Builders the export, statistics and report pages share: the grey bar with
// its white labels, the upper-case month boxes, the year boxes, the date-mode
// group with its two sheets, and the glyphs of the export buttons.

#include <QString>
#include <QStringList>

class QLabel;
class QStackedWidget;
class QWidget;
class TPngSpeedButton;
class TRzComboBox;
class TRzDateTimeEdit;
class TRzPanel;

// The month names of the export, statistics and report pages, January first.
QStringList ExportMonthNames();
// ":/export/<name>.png".
QString ExportGlyph(const QString& name);

inline constexpr int kExportBarHeight = 65;
// The grey bar across the top of a page.
TRzPanel* NewExportBar(QWidget* page, const QString& name);
// A white label on the grey bar.
QLabel* NewBarLabel(QWidget* parent, const QString& name, const QString& text, int left, int width);
// White captions for a button on the grey bar, silver while disabled.
void SetBarButtonText(TPngSpeedButton* button);
// A drop-down list of the month names, "ЯНВАРЬ" selected.
TRzComboBox* NewMonthBox(QWidget* parent, const QString& name, int left);
// A drop-down list that the main window fills with the reporting years.
TRzComboBox* NewYearBox(QWidget* parent, const QString& name, int left);
TRzDateTimeEdit* NewDateBox(QWidget* parent, const QString& name, int left, int year, int month, int day);

// The reporting-period and date-range buttons of one group, in a box at
// 10,17, and the page control whose sheet they choose; the sheets are the
// caller's to fill.
struct TDateModeGroup {
  QWidget* Box;
  TPngSpeedButton* PeriodButton;
  TPngSpeedButton* DatesButton;
  QStackedWidget* Pages;
  QWidget* PeriodSheet;
  QWidget* DatesSheet;
};
struct TDateModeNames {
  QString Box, PeriodButton, DatesButton, Pages, PeriodSheet, DatesSheet;
};
TDateModeGroup NewDateModeGroup(TRzPanel* bar, const TDateModeNames& names);
// Keeps the group's page control against the bar's right edge.
void PlaceDateModePages(const TDateModeGroup& group, int barWidth);

// The tab order of a date-mode button: the index of the sheet it shows.
int DateModeTabOrder(const QWidget* button);

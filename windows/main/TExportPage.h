#pragma once
// The export sheet "Экспорт": the reporting period or a range of dates, and
// the export buttons.

#include <QWidget>

class QStackedWidget;
class TPngSpeedButton;
class TRzComboBox;
class TRzPanel;

class TExportPage : public QWidget {
  Q_OBJECT
 public:
  explicit TExportPage(QWidget* parent = nullptr);

  TRzPanel* pnlExpBar;
  TPngSpeedButton* btnExportOP;
  TPngSpeedButton* btnExportDates;
  QStackedWidget* pcExpDateType;
  QWidget* tsExpOP;
  TRzComboBox* cbbExpMonth;
  TRzComboBox* cbbExpYear;
  QWidget* tsExpBetween;
};

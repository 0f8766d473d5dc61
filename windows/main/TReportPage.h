#pragma once
// The reports sheet "Отчеты": the number of records per organisation in a
// reporting period.

#include <QWidget>

class QStackedWidget;
class TPngSpeedButton;
class TRzComboBox;
class TRzDateTimeEdit;
class TRzPanel;

class TReportPage : public QWidget {
  Q_OBJECT
 public:
  explicit TReportPage(QWidget* parent = nullptr);

  TRzPanel* pnlRepBar;
  // A copy of the export page's date-mode group, disabled: the report is
  // made for a reporting period only.
  QWidget* gbRepDateSelect;
  TPngSpeedButton* btnRepOP;
  TPngSpeedButton* btnRepDates;
  QStackedWidget* pcRepDateType;
  QWidget* tsRepOP;
  TRzComboBox* cbbRepMonth;
  TRzComboBox* cbbRepYear;
  QWidget* tsRepBetween;
  TRzDateTimeEdit* dedtRepBegin;
  TRzDateTimeEdit* dedtRepEnd;

  TRzPanel* pnlReport;
  TPngSpeedButton* btnReport;

 protected:
  void resizeEvent(QResizeEvent* event) override;
};

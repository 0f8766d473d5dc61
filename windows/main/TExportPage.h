#pragma once
// The export sheet "Экспорт": the reporting period or a range of dates, and
// the five export buttons.

#include <QWidget>

class QLabel;
class QStackedWidget;
class TPngSpeedButton;
class TRzComboBox;
class TRzDateTimeEdit;
class TRzPanel;

class TExportPage : public QWidget {
  Q_OBJECT
 public:
  explicit TExportPage(QWidget* parent = nullptr);

  TRzPanel* pnlExpBar;
  QWidget* gbExpDateSelect;
  TPngSpeedButton* btnExportOP;
  TPngSpeedButton* btnExportDates;
  QStackedWidget* pcExpDateType;
  QWidget* tsExpOP;
  QLabel* lblBetween;
  TRzComboBox* cbbBetween;
  TRzComboBox* cbbExpMonth;
  TRzComboBox* cbbExpYear;
  QWidget* tsExpBetween;
  TRzDateTimeEdit* dedtExpBegin;
  TRzDateTimeEdit* dedtExpEnd;

  // The panels below the bar, top to bottom, each holding its button.
  TRzPanel* pnlExportExcel;
  TPngSpeedButton* btnExportExcel;
  TRzPanel* pnlExportExcelOverOptNac;
  TPngSpeedButton* btnExportExcelOverOptNac;
  TRzPanel* pnlExportBetween;
  TPngSpeedButton* btnExportBetween;
  TRzPanel* pnlExportCSV;
  TPngSpeedButton* btnExportCSV;
  TRzPanel* pnlExportCSVSkipOptNac;
  TPngSpeedButton* btnExportCSVSkipOptNac;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  TPngSpeedButton* AddExportPanel(TRzPanel*& panel, const QString& name, const QString& caption,
                                  const QString& glyph);
  QList<TRzPanel*> fPanels;
};

#pragma once
// The statistics sheet "Статистика": the purchases of one drug in a
// reporting period. Of its four choice panels only the drug's is shown.

#include <QWidget>

class QLabel;
class TPngSpeedButton;
class TRzComboBox;
class TRzEdit;
class TRzPanel;

class TStatisticsPage : public QWidget {
  Q_OBJECT
 public:
  explicit TStatisticsPage(QWidget* parent = nullptr);

  TRzPanel* pnlStatBar;
  QLabel* lblOPStat;
  TRzComboBox* cbbStatMonth;
  TRzComboBox* cbbStatYear;
  TPngSpeedButton* btnStat;

  TRzPanel* pnlDrugStat;
  TRzEdit* edtDrugStat;
  TPngSpeedButton* PngSpeedButton6;
  TRzPanel* pnlMOStat;
  TRzEdit* edtMOStat;
  TPngSpeedButton* btnSelectMOStat;
  TRzPanel* pnlMnfStat;
  TRzEdit* edtMnfStat;
  TPngSpeedButton* btnSelectMnfStat;
  TRzPanel* pnlVendorStat;
  TRzEdit* edtVendorStat;
  TPngSpeedButton* PngSpeedButton2;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  TRzPanel* AddChoicePanel(const QString& name, const QString& caption, const QString& editName, TRzEdit*& edit,
                           const QString& buttonName, TPngSpeedButton*& button);
};

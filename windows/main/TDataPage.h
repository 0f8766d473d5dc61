#pragma once
// The entry sheet "Данные": series, quantity, prices, purchase method,
// contract and the price-change reason of a record.

#include <QWidget>

class QLabel;
class TRzComboBox;
class TRzDateTimeEdit;
class TRzEdit;
class TRzPanel;

class TDataPage : public QWidget {
  Q_OBJECT
 public:
  explicit TDataPage(QWidget* parent = nullptr);

  QLabel* lblSeries;
  TRzEdit* edtSeries;
  QLabel* lblTotDrugQn;
  TRzEdit* edtTotDrugQn;
  QLabel* lblMnfPrice;
  TRzEdit* edtMnfPrice;
  QLabel* lblRtlPrice;
  TRzEdit* edtPrcPrice;
  TRzPanel* pnlPrice;
  QLabel* lblPrice;
  QLabel* lblZakupka;
  TRzComboBox* cbbZakupka;
  QLabel* lblRekviziti;
  TRzComboBox* cbbRekvType;
  QLabel* lblRekvNum;
  TRzEdit* edtRekvNum;
  QLabel* lblRekvDate;
  TRzDateTimeEdit* dedtRekvDate;
  QLabel* lblReason;
  TRzComboBox* cbbReason;

 protected:
  // Key releases in the three number boxes update the price panel.
  bool eventFilter(QObject* watched, QEvent* event) override;
};

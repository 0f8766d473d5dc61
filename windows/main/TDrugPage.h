#pragma once
// The entry sheet "Препарат": the drug and the supplier of a record.

#include <QWidget>

class QLabel;
class TPngSpeedButton;
class TRzEdit;
class TRzPanel;

class TDrugPage : public QWidget {
  Q_OBJECT
 public:
  explicit TDrugPage(QWidget* parent = nullptr);

  QLabel* lblID;
  TRzPanel* pnlDrug;
  TRzEdit* edtDrug;
  TPngSpeedButton* btnSelectDrug;
  QLabel* lblDrugInfo;
  QLabel* lblVendorID;
  TRzPanel* pnlVendor;
  TRzEdit* edtVendor;
  TPngSpeedButton* btnSelectVendor;
  QLabel* lblVendor;
};

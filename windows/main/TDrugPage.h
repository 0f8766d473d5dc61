#pragma once
// The entry sheet "Препарат": the drug and the supplier of a record, each a
// box with its type-ahead, a pick-list button and the card of the chosen row.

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

 protected:
  // Key releases in the two boxes run their type-ahead.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BoxTextEdited(TRzEdit* box);

  // A key press of the box is being handled: the text it changes is looked
  // up at the key's release.
  bool fDrugKeyDown = false;
  bool fVendorKeyDown = false;
};

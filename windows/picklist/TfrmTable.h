#pragma once
// The pick-list: a full-screen table of drugs, suppliers or organisations,
// filtered again on every key release in its filter box, from which the user
// chooses a row for the box of the main window it was opened for. One
// instance, hidden and shown again for every use.

#include <QPointer>
#include <QWidget>

class QLabel;
class TPngSpeedButton;
class TRzEdit;
class TRzPanel;
class TSQLTableToGrid;

class TfrmTable : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmTable(QWidget* parent = nullptr);
  ~TfrmTable() override;

  TRzPanel* pnlToC;
  QLabel* lblInfo;
  TRzPanel* pnlSaveHolder;
  TPngSpeedButton* btnSave;
  TRzPanel* pnlCloseHolder;
  TPngSpeedButton* btnClose;
  TSQLTableToGrid* dgTable;
  TRzPanel* pnlPreview;
  QLabel* lblFilter;
  TPngSpeedButton* btnSetColMaxWidth;
  TPngSpeedButton* btnSelectDrug;
  TRzEdit* edtFilter;

  // Runs the query of the open kind with the filter text and updates the
  // found-count line; wide spreads the columns over 2500 px.
  void RefreshFilter(bool wide);

  // Event handlers.
  void FormCreate();
  void btnCloseClick();
  void btnSaveClick();
  void dgTableDblClick();
  void btnSelectDrugClick();
  void btnSetColMaxWidthClick();
  void edtFilterEnter();
  void edtFilterKeyUp();
  // True when the key was taken by the window.
  bool FormKeyDown(int key);

 protected:
  void changeEvent(QEvent* event) override;
  // Key preview of the window's controls, the filter box's releases and
  // focus, and the mouse wheel anywhere on the window.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildTitleBar();
  void BuildBottomBar();
  void WMActivate();

  // The key press the window handled last and the widget it last reached,
  // so that a press travelling up to the parents is handled once; forgotten
  // on a release in this window. A choice hides the window, so the release
  // of its Enter reaches the main window instead.
  const QEvent* fSeenKey = nullptr;
  int fSeenKeyCode = 0;
  QPointer<QWidget> fSeenKeyAt;
};

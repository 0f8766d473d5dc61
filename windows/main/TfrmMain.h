#pragma once
// The main window: the whole working surface once a user has logged in. A
// borderless window with the title bar (title, save and close buttons), the
// page holder with the ten pages of pcMain, the record counter and the side
// menu that slides in over the pages.

#include <QPointer>
#include <QWidget>

class QEvent;
class QKeyEvent;
class QLabel;
class QTabWidget;
class TAboutPage;
class TDataPage;
class TDrugPage;
class TExportPage;
class THelpPage;
class TInfoPage;
class TListPage;
class TPngSpeedButton;
class TReportPage;
class TRzPanel;
class TSettingPage;
class TSideMenu;
class TStatisticsPage;

// What the close button does: close the window (list look) or cancel the
// open task (task look).
enum class TCloseAction { Close, Cancel };

class TfrmMain : public QWidget {
  Q_OBJECT
 public:
  // Builds the layout and runs the window's creation steps (ClientFormCreate).
  explicit TfrmMain(QWidget* parent = nullptr);
  ~TfrmMain() override;

  TRzPanel* pnlTitle;
  QLabel* lblInfo;
  TRzPanel* pnlSaveHolder;
  TPngSpeedButton* btnSave;
  TRzPanel* pnlCloseHolder;
  TPngSpeedButton* btnClose;
  TRzPanel* pnlHolderBG;
  QTabWidget* pcMain;
  QLabel* lblCountInfo;
  TSideMenu* pnlMenu;

  // The sheets of pcMain, in page order.
  TListPage* tsList;
  TDrugPage* tsDataLS;
  TDataPage* tsDataInfo;
  TSettingPage* tsSetting;
  TAboutPage* tsAbout;
  THelpPage* tsHelp;
  TExportPage* tsExport;
  TInfoPage* tsInfo;
  TStatisticsPage* tsStatistics;
  TReportPage* tsReport;

  TCloseAction CloseAction() const { return fCloseAction; }
  void SetCloseAction(TCloseAction action) { fCloseAction = action; }

  // Event handlers the layout binds.
  void btnCloseClick();
  void CancelClick();
  void ClientControlClick(TPngSpeedButton* sender);
  void btnMenuClick();
  void pnlMenuMouseLeave();
  void btnUpdateClick();
  void btnSaveClick();
  void btnSortClick();
  void dgListDblClick();
  void btnClearClick();

 protected:
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  // Key preview: every key pressed in the window passes ClientKeyDown before
  // the focused control gets it; the search box reports its keys and focus;
  // the page holder keeps the counter and the menu in place.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildTitleBar();
  void BuildPageHolder();
  void BindHandlers();
  void PlaceHolderChildren();

  TCloseAction fCloseAction = TCloseAction::Close;
  // Ctrl+Tab and Ctrl+Shift+Tab: the next or previous page whose tab is
  // shown, and the focus into it; hidden pages are never reached.
  void ShowNextShownPage(bool forward);
  void RememberKey(const QKeyEvent* key, QWidget* receiver);

  // The key press ClientKeyDown saw last and the widget it last reached, so
  // that a key travelling up from a control to its parents is handled once;
  // forgotten on a release in this window.
  const QEvent* fSeenKey = nullptr;
  int fSeenKeyCode = 0;
  quint64 fSeenKeyTime = 0;
  QPointer<QWidget> fSeenReceiver;
};

// How long the pointer rests on a control of the window before its hint shows.
constexpr int kMainHintPause = 300;

// The one main window while it exists, otherwise null.
extern TfrmMain* frmMain;

/*
 * Switches the main window between the record list and its task pages. ClientControl stores the
 * mode and shows only that mode's tabs through ShowTabs. EnterPanel then gives the title bar, the
 * close button and, when asked, the save button their task colours. ClientCancelClick undoes all
 * of this and returns to the list. The side menu rests either at a parked Left equal to the window
 * width or at an open Left. ToggleMenu and HideMenu slide it between the two and keep the menu
 * buttons' pressed look in step. ClientKeyDown maps the window's keys onto these same actions.
 */
#include "MainModes.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>

#include "Animations.h"
#include "Application.h"
#include "MainFrame.h"
#include "MainLayout.h"
#include "RecordEntry.h"
#include "RecordInfo.h"
#include "RecordList.h"
#include "RecordSaving.h"
#include "Session.h"
#include "SortOrder.h"
#include "TAboutPage.h"
#include "TDataPage.h"
#include "TDrawGrid.h"
#include "TDrugPage.h"
#include "TExportPage.h"
#include "THelpPage.h"
#include "TInfoPage.h"
#include "TListPage.h"
#include "TPngSpeedButton.h"
#include "TRzComboBox.h"
#include "TRzDateTimeEdit.h"
#include "TRzEdit.h"
#include "TRzPanel.h"
#include "TSettingPage.h"
#include "TSideMenu.h"
#include "TStatisticsPage.h"
#include "TfrmMain.h"

// LoadRecordList reads this back: after mode 0 it selects the grid's last row.
quint8 CurrentMode = 0;
// Set back to psNone on every return to the list.
TPanelState PanelState = psNone;

namespace {

// The List colours are the list look that ClientCancelClick animates to. The Task colours are the
// look that EnterPanel animates to.
const QColor kListTitleColor(240, 240, 240);
const QColor kTaskTitleColor(255, 255, 225);
const QColor kListCloseColor(255, 21, 21);
const QColor kTaskCloseColor(255, 128, 0);
const QColor kSaveColor(128, 255, 0);
// The space kept between the open side menu and the window's right edge.
constexpr int kMenuGap = 10;

void SetTabVisible(QWidget* page, bool visible) {
  QTabWidget* pages = frmMain->pcMain;
  pages->setTabVisible(pages->indexOf(page), visible);
}

// Makes the tabs of the pages visible and hides every other one; the list
// tab stays when keepList is set.
void ShowTabs(std::initializer_list<QWidget*> shown, bool keepList) {
  QTabWidget* pages = frmMain->pcMain;
  for (QWidget* page : shown) SetTabVisible(page, true);
  if (keepList) SetTabVisible(frmMain->tsList, true);
  // Any tab whose page is not in shown is hidden, except the list tab when keepList is set. For
  // example, shown {tsInfo} with keepList true leaves exactly tsInfo and tsList visible.
  for (int i = 0; i < pages->count(); ++i) {
    QWidget* page = pages->widget(i);
    if (std::find(shown.begin(), shown.end(), page) == shown.end() && !(keepList && page == frmMain->tsList))
      pages->setTabVisible(i, false);
  }
}

// Both field lists go back to the plain silver frame, so a mark from an earlier record does not
// carry over.
void ResetEntryFrames() {
  SetListFrameColor(OptionalFields, kSilver);
  SetListFrameColor(RequiredFields, kSilver);
}

// The ten boxes an addition empties, spread over the drug page and the data page. ClearControls
// clears each one according to its type.
std::vector<QWidget*> EntryControls() {
  const TfrmMain& f = *frmMain;
  return {f.tsDataLS->edtDrug,    f.tsDataInfo->edtSeries,  f.tsDataInfo->edtTotDrugQn, f.tsDataInfo->edtMnfPrice,
          f.tsDataInfo->edtPrcPrice, f.tsDataLS->edtVendor, f.tsDataInfo->cbbZakupka,   f.tsDataInfo->edtRekvNum,
          f.tsDataInfo->dedtRekvDate, f.tsDataInfo->cbbReason};
}

// The pages would give the focus back to the box used last, which may be
// any box of an earlier record; entry starts at the drug, and the data page
// at its first box.
void FocusFirstEntryBox() {
  // The data page's remembered focus widget is dropped only when it does not hold the focus right
  // now.
  if (QWidget* last = frmMain->tsDataInfo->focusWidget(); last && !last->hasFocus()) last->clearFocus();
  frmMain->tsDataLS->edtDrug->setFocus(Qt::OtherFocusReason);
}

// A missing table counts the same as an empty one, so F3 and Delete do nothing until a list has
// loaded.
bool ListHasRows() { return ListTable != nullptr && ListTable->RowCount() > 0; }

bool SortMenuOpen() { return SortMenuFullyShown(); }

}  // namespace

void ShowListTabOnly() { ShowTabs({frmMain->tsList}, false); }

// At this Left the menu's left edge lies on the window's right edge.
int MenuParkedLeft() { return frmMain->width(); }

// For example, a 1000 px window with a kWidth of 250 opens the menu at 1000 - 250 - 10 = 740.
int MenuOpenLeft() { return frmMain->width() - TSideMenu::kWidth - kMenuGap; }

void ClientControl(quint8 mode) {
  CurrentMode = mode;
  TfrmMain& f = *frmMain;
  switch (mode) {
    case 0:
      ShowTabs({f.tsDataLS, f.tsDataInfo}, false);
      EnterPanel(QStringLiteral("Добавление данных"), true);
      // The boxes are emptied first, then the Tags, cards and price panel, then the frames, so
      // nothing of an earlier record reaches a new one.
      ClearControls(EntryControls());
      ResetEntryChoices(*f.tsDataLS, *f.tsDataInfo);
      ResetEntryFrames();
      f.pcMain->setCurrentWidget(f.tsDataLS);
      FocusFirstEntryBox();
      break;
    case 1:
      ShowTabs({f.tsDataLS, f.tsDataInfo}, false);
      EnterPanel(QStringLiteral("Изменение данных"), true);
      // A record that cannot be loaded leaves the task at once: ClientCancelClick undoes the
      // EnterPanel call above and brings back the list.
      if (!LoadRecordToForm()) {
        ClientCancelClick();
        break;
      }
      ResetEntryFrames();
      f.pcMain->setCurrentWidget(f.tsDataLS);
      FocusFirstEntryBox();
      break;
    case 2:
      // Mode 2 opens no page and changes no title look here.
      DeleteRecord();
      break;
    case 3:
      ShowTabs({f.tsSetting}, false);
      f.pcMain->setCurrentWidget(f.tsSetting);
      EnterPanel(QStringLiteral("Настройки"), true);
      // Each time the settings open, the year box shows the index kept in the CurrentYear option.
      SelectIndex(f.tsSetting->cbbCurrentYear, IntegerMOOption("CurrentYear", 0));
      break;
    case 4:
      ShowTabs({f.tsAbout}, false);
      f.pcMain->setCurrentWidget(f.tsAbout);
      EnterPanel(QStringLiteral("О программе"), false);
      break;
    case 5:
      ShowTabs({f.tsStatistics}, false);
      f.pcMain->setCurrentWidget(f.tsStatistics);
      EnterPanel(QStringLiteral("Статистика"), false);
      break;
    case 6:
      ShowTabs({f.tsHelp}, false);
      f.pcMain->setCurrentWidget(f.tsHelp);
      EnterPanel(QStringLiteral("Помощь по программе"), false);
      break;
    case 7:
      // Only the information mode keeps the list tab visible beside its own tab.
      ShowTabs({f.tsInfo}, true);
      f.pcMain->setCurrentWidget(f.tsInfo);
      EnterPanel(QStringLiteral("Информация о препарате"), false);
      ShowRecordInfo();
      break;
    case 8:
      CopyCurrentPeriod(f.tsExport->cbbExpMonth, f.tsExport->cbbExpYear);
      ShowTabs({f.tsExport}, false);
      f.pcMain->setCurrentWidget(f.tsExport);
      EnterPanel(QStringLiteral("Экспорт"), false);
      break;
    // A code above 8 is still stored in CurrentMode, but nothing opens.
    default:
      break;
  }
}

// An empty caption keeps the current title text. When withSave is false the save button is left as
// it is and is not hidden here.
void EnterPanel(const QString& caption, bool withSave) {
  TfrmMain& f = *frmMain;
  // Any task parks the side menu and closes the sort menu first.
  HideMenu();
  if (!caption.isEmpty()) f.lblInfo->setText(caption);
  f.btnClose->setText(QStringLiteral("Отмена"));
  f.SetCloseAction(TCloseAction::Cancel);
  AnimateColor(f.pnlCloseHolder, kTaskCloseColor);
  AnimateColor(f.pnlTitle, kTaskTitleColor);
  if (withSave) {
    f.btnSave->setEnabled(true);
    f.pnlSaveHolder->show();
    AnimateColor(f.pnlSaveHolder, kSaveColor);
  }
}

// The save holder fades to silver only if saving was enabled. It is hidden in the animation's
// completion callback, so it stays visible while it fades.
void ClientCancelClick() {
  TfrmMain& f = *frmMain;
  ShowListTabOnly();
  f.pcMain->setCurrentWidget(f.tsList);
  // Moving the focus to the grid also makes the search box lose the focus, and leaving the search
  // box hides its panel.
  f.tsList->dgList->setFocus(Qt::OtherFocusReason);
  HideSearchPanel();
  PanelState = psNone;
  f.btnClose->setText(QStringLiteral("Закрыть"));
  f.SetCloseAction(TCloseAction::Close);
  if (f.btnSave->isEnabled()) {
    f.btnSave->setEnabled(false);
    AnimateColor(f.pnlSaveHolder, kSilver, [](QWidget* holder) { holder->hide(); });
  }
  AnimateColor(f.pnlCloseHolder, kListCloseColor);
  f.lblInfo->setText(ApplicationTitle());
  AnimateColor(f.pnlTitle, kListTitleColor);
}

// Each control gets the first clearing that matches its type; a control of none of these types is
// left untouched.
void ClearControls(const std::vector<QWidget*>& controls) {
  for (QWidget* control : controls) {
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
      edit->clear();
    } else if (auto* date = qobject_cast<TRzDateTimeEdit*>(control)) {
      date->clear();
    } else if (auto* box = qobject_cast<QComboBox*>(control)) {
      box->setCurrentIndex(-1);
      // An editable box also loses the text typed into it.
      if (box->isEditable()) box->setEditText(QString());
    } else if (auto* button = qobject_cast<QAbstractButton*>(control); button && button->isCheckable()) {
      // A checkable button ends up checked, not unchecked.
      button->setChecked(true);
    }
  }
}

// With no rows there is nothing to edit, so the open action starts an addition instead.
void OpenSelectedRecord() {
  if (ListTable == nullptr) return;
  if (ListTable->RowCount() == 0)
    ClientControl(0);
  else
    frmMain->ClientControlClick(frmMain->tsList->btnEdit);
}

// The menu moves only from one of its two resting places. While it is sliding its Left is neither,
// so a second toggle is ignored. For example, with a width of 1000 and an open Left of 740, a menu
// at 1000 slides to 740 and both menu buttons show down.
void ToggleMenu() {
  TfrmMain& f = *frmMain;
  if (SortMenuOpen()) ToggleSortMenu();
  const int parked = MenuParkedLeft();
  const int open = MenuOpenLeft();
  const int left = f.pnlMenu->x();
  if (left != parked && left != open) return;
  AnimateMove(f.pnlMenu, left == parked ? open : parked, 0);
  // The list page's menu button and the menu's close button always show the same state.
  SetButtonDown(f.tsList->btnMenu, left == parked);
  SetButtonDown(f.pnlMenu->btnMenuClose, left == parked);
}

void HideMenu() {
  TfrmMain& f = *frmMain;
  if (SortMenuOpen()) ToggleSortMenu();
  SetButtonDown(f.tsList->btnMenu, false);
  AnimateMove(f.pnlMenu, MenuParkedLeft(), 0);
}

// Down gives the button its Tag as group index with AllowAllUp off. Up sets group 0 with
// AllowAllUp on, then releases it.
void SetButtonDown(TPngSpeedButton* button, bool down) {
  if (down) {
    button->SetAllowAllUp(false);
    button->SetGroupIndex(button->Tag());
    button->SetDown(true);
  } else {
    button->SetAllowAllUp(true);
    button->SetGroupIndex(0);
    button->SetDown(false);
  }
}

void ClientKeyDown(int key) {
  TfrmMain& f = *frmMain;
  const bool escape = key == Qt::Key_Escape;
  const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
  QWidget* page = f.pcMain->currentWidget();
  // Escape hides an open menu and, away from the list, also cancels the task; one key can do both.
  if (escape && f.pnlMenu->x() != MenuParkedLeft()) HideMenu();
  if (escape && page != f.tsList) ClientCancelClick();
  if (enter && (page == f.tsDataLS || page == f.tsDataInfo)) f.btnSaveClick();
  // page was read before ClientCancelClick ran, so an Escape that leaves a task stops here and is
  // not handled again as a list key.
  if (page != f.tsList) return;
  // The window's focused control, also while the window is not the active
  // one and yet gets the keys.
  const bool searching = f.focusWidget() == f.tsList->edtSearch;
  // The first Escape in the search box only closes the search: the focus goes back to the grid and
  // the panel slides away.
  if (escape && searching) {
    f.tsList->dgList->setFocus(Qt::OtherFocusReason);
    HideSearchPanel();
  }
  if (enter) OpenSelectedRecord();
  if (key == Qt::Key_F1) f.ClientControlClick(f.pnlMenu->btnHelp);
  if (key == Qt::Key_F3 && ListHasRows()) f.ClientControlClick(f.tsList->btnInfoAdmin);
  if (key == Qt::Key_Insert) f.ClientControlClick(f.tsList->btnAdd);
  // While the search box has the focus, Delete edits its text and never deletes a record.
  if (key == Qt::Key_Delete && !searching && ListHasRows()) f.ClientControlClick(f.tsList->btnDel);
}

#include "TfrmMain.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProxyStyle>
#include <QResizeEvent>
#include <QStyleFactory>
#include <QTabBar>
#include <QTabWidget>
#include <QToolTip>
#include <QVBoxLayout>

#include "Animations.h"
#include "Application.h"
#include "ControlHelpers.h"
#include "KeyPressFilter.h"
#include "MainFrame.h"
#include "MainLayout.h"
#include "MainModes.h"
#include "RecordList.h"
#include "RecordSaving.h"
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
#include "TReportPage.h"
#include "TRzEdit.h"
#include "TRzPanel.h"
#include "TSettingPage.h"
#include "TSideMenu.h"
#include "TStatisticsPage.h"

TfrmMain* frmMain = nullptr;

// The resources of a static library are registered by hand: nothing refers to
// their initialiser, so the linker would drop it.
static void InitMainResources() { Q_INIT_RESOURCE(main); }

namespace {

const QColor kCloseColor(255, 21, 21);

// Tabs at the bottom in Verdana, 30 px high; the free strip silver, the
// pages white.
const char* const kPageControlStyle =
    "QTabWidget::pane { border: 0; background: white; }"
    "QTabWidget::tab-bar { left: 0px; }"
    "QTabBar { background: silver; }"
    "QTabBar::tab { height: 30px; padding: 0 14px; margin-right: -2px; border: 1px solid #808080;"
    " border-top: 0; border-bottom-left-radius: 6px; border-bottom-right-radius: 6px; background: #e6e6e6; }"
    "QTabBar::tab:selected { background: white; }";

// The window's hints (bhMain) come after 300 ms instead of the platform's
// pause; other windows keep theirs.
class TMainHintStyle : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override {
    if (hint == SH_ToolTip_WakeUpDelay && widget && frmMain && widget->window() == frmMain) return kMainHintPause;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
  }
};

// Before the hint font: a new style resets the fonts of the widget classes.
void InstallMainHintStyle() {
  if (dynamic_cast<TMainHintStyle*>(QApplication::style())) return;
  // A fresh copy of the present style, which the proxy owns.
  QApplication::setStyle(new TMainHintStyle(QStyleFactory::create(QApplication::style()->name())));
}

// Ctrl+Tab and Ctrl+Shift+Tab, which the page control takes to step through
// its pages, hidden ones included.
bool IsPageSwitchKey(const QKeyEvent& key) {
  return (key.key() == Qt::Key_Tab || key.key() == Qt::Key_Backtab) && (key.modifiers() & Qt::ControlModifier);
}

// The control of the page that typing goes to: the one last used there, or
// else the page's first in the tab order.
QWidget* PageFocusTarget(QWidget* page) {
  QWidget* last = page->focusWidget();
  if (last && last != page && last->isVisible() && last->isEnabled()) return last;
  for (QWidget* next = page->nextInFocusChain(); next != page; next = next->nextInFocusChain()) {
    if (!page->isAncestorOf(next)) continue;
    if ((next->focusPolicy() & Qt::TabFocus) && !next->focusProxy() && next->isVisible() && next->isEnabled())
      return next;
  }
  return nullptr;
}

bool IsWindowFocusChange(const QFocusEvent* event) {
  return event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason;
}

}  // namespace

TfrmMain::TfrmMain(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
  InitMainResources();
  frmMain = this;
  setObjectName(QStringLiteral("frmMain"));
  setFont(PixelFont(QStringLiteral("MS Sans Serif"), 11));
  SetWidgetColor(this, kFaceColor);
  resize(1000, 700);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  BuildTitleBar();
  layout->addWidget(pnlTitle);
  BuildPageHolder();
  auto* holder = new QVBoxLayout;
  holder->setContentsMargins(5, 0, 5, 5);
  holder->addWidget(pnlHolderBG);
  layout->addLayout(holder, 1);

  BindHandlers();
  // The window's hints replace the application's: the title past the bar's
  // width, the button hints and the grid's cell texts read in Tahoma 19 px.
  InstallMainHintStyle();
  QToolTip::setFont(Tahoma(19));
  SetAlphaBlendValue(this, 255);
  ClientFormCreate();
}

TfrmMain::~TfrmMain() {
  // The children go after this body; their last events must not reach the
  // window's routines.
  qApp->removeEventFilter(this);
  FreeRecordList();
  if (frmMain == this) frmMain = nullptr;
}

void TfrmMain::BuildTitleBar() {
  pnlTitle = NewPanel(this, QStringLiteral("pnlTitle"), kFaceColor);
  pnlTitle->setFixedHeight(65);
  auto* bar = new QHBoxLayout(pnlTitle);
  bar->setContentsMargins(0, 0, 0, 0);
  bar->setSpacing(0);

  lblInfo = NewLabel(pnlTitle, QStringLiteral("lblInfo"), QString(), PixelFont(QStringLiteral("Myriad Pro"), 37));
  lblInfo->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  QPalette palette = lblInfo->palette();
  palette.setColor(QPalette::WindowText, Qt::black);
  lblInfo->setPalette(palette);
  // A long title is cut by the label instead of widening the window.
  lblInfo->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  bar->addSpacing(10);
  bar->addWidget(lblInfo, 1);

  pnlSaveHolder = NewPanel(pnlTitle, QStringLiteral("pnlSaveHolder"), kSilver);
  pnlSaveHolder->setFixedWidth(190);
  btnSave = NewHeldButton(pnlSaveHolder, QStringLiteral("btnSave"), QStringLiteral("Сохранить"),
                          MainGlyph(QStringLiteral("save")), 27);
  // The list look: no save offered.
  btnSave->setEnabled(false);
  pnlSaveHolder->hide();
  bar->addWidget(pnlSaveHolder);

  pnlCloseHolder = NewPanel(pnlTitle, QStringLiteral("pnlCloseHolder"), kCloseColor);
  pnlCloseHolder->setFixedWidth(176);
  btnClose = NewHeldButton(pnlCloseHolder, QStringLiteral("btnClose"), QStringLiteral("Закрыть"),
                           MainGlyph(QStringLiteral("close")), 27);
  bar->addWidget(pnlCloseHolder);
}

void TfrmMain::BuildPageHolder() {
  pnlHolderBG = NewPanel(this, QStringLiteral("pnlHolderBG"), kSilver);
  pcMain = new QTabWidget(pnlHolderBG);
  pcMain->setObjectName(QStringLiteral("pcMain"));
  pcMain->setTabPosition(QTabWidget::South);
  pcMain->setStyleSheet(QString::fromLatin1(kPageControlStyle));
  pcMain->tabBar()->setFont(PixelFont(QStringLiteral("Verdana"), 19));
  pcMain->tabBar()->setFocusPolicy(Qt::NoFocus);
  pcMain->tabBar()->setDrawBase(false);
  pcMain->setFocusPolicy(Qt::NoFocus);

  tsList = new TListPage(pcMain);
  pcMain->addTab(tsList, QStringLiteral("Список"));
  tsDataLS = new TDrugPage(pcMain);
  pcMain->addTab(tsDataLS, QStringLiteral("Препарат"));
  tsDataInfo = new TDataPage(pcMain);
  pcMain->addTab(tsDataInfo, QStringLiteral("Данные"));
  tsSetting = new TSettingPage(pcMain);
  pcMain->addTab(tsSetting, QStringLiteral("Настройки"));
  tsAbout = new TAboutPage(pcMain);
  pcMain->addTab(tsAbout, QStringLiteral("О программе"));
  tsHelp = new THelpPage(pcMain);
  pcMain->addTab(tsHelp, QStringLiteral("Помощь"));
  tsExport = new TExportPage(pcMain);
  pcMain->addTab(tsExport, QStringLiteral("Экспорт"));
  tsInfo = new TInfoPage(pcMain);
  pcMain->addTab(tsInfo, QStringLiteral("Информация"));
  tsStatistics = new TStatisticsPage(pcMain);
  pcMain->addTab(tsStatistics, QStringLiteral("Статистика"));
  tsReport = new TReportPage(pcMain);
  pcMain->addTab(tsReport, QStringLiteral("Отчеты"));

  auto* layout = new QVBoxLayout(pnlHolderBG);
  layout->setContentsMargins(0, 0, 0, 5);
  layout->addWidget(pcMain);

  lblCountInfo = NewLabel(pnlHolderBG, QStringLiteral("lblCountInfo"), QStringLiteral("Кол-во"),
                          PixelFont(QStringLiteral("Myriad Pro"), 19));
  lblCountInfo->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // Over the pages, after pcMain: the menu lies above everything else.
  pnlMenu = new TSideMenu(pnlHolderBG);
  pnlMenu->raise();
}

void TfrmMain::PlaceHolderChildren() {
  constexpr int kCounterWidth = 320;
  constexpr int kTabHeight = 30;
  lblCountInfo->setGeometry(pnlHolderBG->width() - kCounterWidth - 10, pnlHolderBG->height() - 5 - kTabHeight,
                            kCounterWidth, kTabHeight);
  // The menu is 5 pixels taller than pcMain, which leaves 5 pixels of the
  // holder free below it: the holder's full height.
  pnlMenu->resize(pnlMenu->width(), pnlHolderBG->height());
}

void TfrmMain::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The side menu keeps its rest position against the new width.
  const int oldWidth = event->oldSize().width();
  if (IsAnimating(pnlMenu) || oldWidth < 0) return;
  if (pnlMenu->x() == oldWidth)
    pnlMenu->move(width(), pnlMenu->y());
  else if (pnlMenu->x() == oldWidth - TSideMenu::kWidth - 10)
    pnlMenu->move(width() - TSideMenu::kWidth - 10, pnlMenu->y());
}

void TfrmMain::BindHandlers() {
  connect(btnClose, &QAbstractButton::clicked, this, [this] {
    if (fCloseAction == TCloseAction::Cancel)
      CancelClick();
    else
      btnCloseClick();
  });
  connect(btnSave, &QAbstractButton::clicked, this, &TfrmMain::btnSaveClick);
  for (TPngSpeedButton* button : {tsList->btnAdd, tsList->btnEdit, tsList->btnDel, tsList->btnInfoAdmin,
                                  pnlMenu->btnSetting, pnlMenu->btnAbout, pnlMenu->btnStatistics, pnlMenu->btnHelp,
                                  pnlMenu->btnExport})
    connect(button, &QAbstractButton::clicked, this, [this, button] { ClientControlClick(button); });
  for (TPngSpeedButton* button :
       {tsList->btnMenu, pnlMenu->btnMenuClose, tsList->btnMenuAdmin, tsList->btnAuditorMenu})
    connect(button, &QAbstractButton::clicked, this, &TfrmMain::btnMenuClick);
  for (TPngSpeedButton* button : {tsList->btnSort, tsList->btnSortAdmin})
    connect(button, &QAbstractButton::clicked, this, &TfrmMain::btnSortClick);
  connect(pnlMenu->btnUpdate, &QAbstractButton::clicked, this, &TfrmMain::btnUpdateClick);
  connect(pnlMenu, &TSideMenu::MouseLeft, this, &TfrmMain::pnlMenuMouseLeave);
  connect(tsList->btnClear, &QAbstractButton::clicked, this, &TfrmMain::btnClearClick);
  connect(tsList->dgList, &TDrawGrid::DblClick, this, &TfrmMain::dgListDblClick);
  connect(tsList->dgList, &TDrawGrid::HorizontalScroll, this, [](int action) { TrackHorizontalScroll(action); });

  TKeyPressFilter* searchFilter = AttachKeyPressFilter(
      tsList->edtSearch, [](QLineEdit*, const QString& text, char16_t& key) { ClientSearchKeyPress(key, text); });
  // A paste, a drop or an input method's commit has no key release to run
  // the search; it runs when the text has come, as after a typed key.
  connect(searchFilter, &TKeyPressFilter::EditedWithoutKey, this, [] { ClientSearchKeyUp(); });
  // The application's filter sees every event of the window's widgets first.
  qApp->installEventFilter(this);
}

void TfrmMain::btnCloseClick() { ClientOnClose(); }

void TfrmMain::CancelClick() { ClientCancelClick(); }

void TfrmMain::ClientControlClick(TPngSpeedButton* sender) {
  ClientControl(static_cast<quint8>(sender->Tag() & 0xFF));
}

void TfrmMain::btnMenuClick() { ToggleMenu(); }

void TfrmMain::pnlMenuMouseLeave() {
  if (IsMouseOutside(pnlMenu)) HideMenu();
}

// Left without a task in this program.
void TfrmMain::btnUpdateClick() {}

void TfrmMain::btnSaveClick() { ClientSaveClick(); }

void TfrmMain::btnSortClick() { ToggleSortMenu(); }

void TfrmMain::dgListDblClick() {
  if (!ListHScrolled) OpenSelectedRecord();
}

void TfrmMain::btnClearClick() { ClearOrganisationFilter(); }

void TfrmMain::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::ActivationChange) ClientOnActivate();
}

void TfrmMain::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  ClientOnShow();
}

void TfrmMain::closeEvent(QCloseEvent* event) {
  QWidget::closeEvent(event);
  // Closing the main window ends the message loop and the program.
  if (event->isAccepted()) QApplication::quit();
}

void TfrmMain::ShowNextShownPage(bool forward) {
  const int count = pcMain->count();
  int index = pcMain->currentIndex();
  for (int step = 1; step < count; ++step) {
    index = (index + (forward ? 1 : count - 1)) % count;
    if (pcMain->isTabVisible(index) && pcMain->isTabEnabled(index)) break;
  }
  if (index == pcMain->currentIndex()) return;
  QWidget* page = pcMain->widget(index);
  pcMain->setCurrentWidget(page);
  // Whether the window is active or not, what is typed next goes into a
  // box of the page the user sees.
  if (QWidget* target = PageFocusTarget(page)) target->setFocus(Qt::TabFocusReason);
}

void TfrmMain::RememberKey(const QKeyEvent* key, QWidget* receiver) {
  fSeenKey = key;
  fSeenKeyCode = key->key();
  fSeenKeyTime = key->timestamp();
  fSeenReceiver = receiver;
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress: {
      auto* key = static_cast<QKeyEvent*>(event);
      auto* widget = qobject_cast<QWidget*>(watched);
      if (!widget || widget->window() != this) break;
      // A key the control leaves travels up to its parents as the same
      // event, also after a question the key opened was answered.
      const bool passedUp = event == fSeenKey && key->key() == fSeenKeyCode && key->timestamp() == fSeenKeyTime &&
                            fSeenReceiver && fSeenReceiver != widget && widget->isAncestorOf(fSeenReceiver);
      RememberKey(key, widget);
      if (passedUp) break;
      if (IsPageSwitchKey(*key)) {
        ShowNextShownPage(key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier));
        return true;
      }
      const QPointer<QWidget> receiver(widget);
      ClientKeyDown(key->key());
      // The question a key opens lets other events run, this key's own
      // release among them, which ends the remembered press; the rest of
      // this key's way up to the parents is still the same press.
      if (receiver) RememberKey(key, receiver);
      break;
    }
    case QEvent::KeyRelease: {
      // Only this window's keys end a key press of this window: the keys
      // that answer a question belong to the question's window.
      auto* widget = qobject_cast<QWidget*>(watched);
      if (widget && widget->window() == this) fSeenKey = nullptr;
      if (watched == tsList->edtSearch) ClientSearchKeyUp();
      break;
    }
    // Switching to another window or opening a popup is no leaving of the box.
    case QEvent::FocusIn:
      if (watched == tsList->edtSearch && !IsWindowFocusChange(static_cast<QFocusEvent*>(event)))
        ClientSearchEnter();
      break;
    case QEvent::FocusOut:
      if (watched == tsList->edtSearch && !IsWindowFocusChange(static_cast<QFocusEvent*>(event)))
        ClientSearchExit();
      break;
    case QEvent::Resize:
      if (watched == pnlHolderBG) PlaceHolderChildren();
      break;
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}

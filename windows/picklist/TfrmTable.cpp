/*
 * Builds and drives the pick-list window: a title bar whose caption names the list kind, a grid of
 * the query result, and a bottom bar with the filter box. An application-wide event filter watches
 * only this window's widgets. It turns key releases in the filter box into new queries through
 * RefreshFilter, and turns Enter, Escape and arrow presses into choosing, closing and moving to
 * the grid. Choosing hides the window and hands the selected row to a main-window box, picked by
 * the main window's active page, through PickList's GetFiltered routines.
 */
#include "TfrmTable.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>

#include "Animations.h"
#include "EntryGlyph.h"
#include "ListPainting.h"
#include "MainLayout.h"
#include "PickList.h"
#include "RecordList.h"
#include "ResultTable.h"
#include "SqlBuilders.h"
#include "TDrawGrid.h"
#include "TDrugPage.h"
#include "TListPage.h"
#include "TPngSpeedButton.h"
#include "TRzEdit.h"
#include "TRzPanel.h"
#include "TSQLTableToGrid.h"
#include "TStatisticsPage.h"
#include "TfrmMain.h"

namespace {

const QColor kTitleColor(240, 240, 240);
const QColor kChooseColor(128, 255, 0);
const QColor kCloseColor(255, 21, 21);
constexpr int kBarHeight = 65;
constexpr int kPreviewHeight = 92;

bool IsEnter(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

// A box of the main window by its name, wherever its page put it.
TRzEdit* MainBox(const char* name) {
  // Searched by object name among all descendants; null when the main window is missing or has no
  // such box.
  return frmMain ? frmMain->findChild<TRzEdit*>(QString::fromLatin1(name)) : nullptr;
}

}  // namespace

TfrmTable::TfrmTable(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
  // Set first: BindSelectionButtons and the PickList routines read frmTable and do nothing while
  // it is null.
  frmTable = this;
  setObjectName(QStringLiteral("frmTable"));
  SetWidgetColor(this, kTitleColor);
  resize(850, 500);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // BuildTitleBar creates pnlToC and the title buttons, so it must run before the panel is added
  // and before the connects below.
  BuildTitleBar();
  layout->addWidget(pnlToC);

  dgTable = new TSQLTableToGrid(this);
  dgTable->setObjectName(QStringLiteral("dgTable"));
  dgTable->setFrameShape(QFrame::NoFrame);
  dgTable->setFont(Tahoma(16));
  dgTable->OnValueText = GetGridHeaderText;
  dgTable->OnHintText = GetGridHeaderText;
  dgTable->OnDrawCellBackground = DrawCellBackground;
  dgTable->FieldTitleTruncatedNotShownAsHint = true;
  layout->addWidget(dgTable, 1);

  BuildBottomBar();
  layout->addWidget(pnlPreview);

  connect(btnClose, &QAbstractButton::clicked, this, &TfrmTable::btnCloseClick);
  connect(btnSave, &QAbstractButton::clicked, this, &TfrmTable::btnSaveClick);
  connect(dgTable, &TSQLTableToGrid::DblClick, this, &TfrmTable::dgTableDblClick);
  connect(btnSelectDrug, &QAbstractButton::clicked, this, &TfrmTable::btnSelectDrugClick);
  connect(btnSetColMaxWidth, &QAbstractButton::clicked, this, &TfrmTable::btnSetColMaxWidthClick);
  // Installed on the application so the events of every child widget reach eventFilter, which
  // passes over widgets of other windows.
  qApp->installEventFilter(this);
  // FormCreate resizes to the full screen size; the 850x500 above holds only until then.
  FormCreate();
  BindSelectionButtons();
}

TfrmTable::~TfrmTable() {
  qApp->removeEventFilter(this);
  // The grid that owns the table goes away with this window, so the shared pointer is cleared
  // rather than left dangling.
  LookupTable = nullptr;
  if (frmTable == this) frmTable = nullptr;
}

void TfrmTable::BuildTitleBar() {
  pnlToC = NewPanel(this, QStringLiteral("pnlToC"), kTitleColor);
  pnlToC->setFixedHeight(kBarHeight);
  auto* bar = new QHBoxLayout(pnlToC);
  bar->setContentsMargins(0, 0, 0, 0);
  bar->setSpacing(0);
  lblInfo = NewLabel(pnlToC, QStringLiteral("lblInfo"), QStringLiteral("Выберите..."),
                     PixelFont(QStringLiteral("Myriad Pro"), 37));
  lblInfo->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  // An ignored width lets a long caption be clipped instead of widening the bar.
  lblInfo->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  bar->addSpacing(10);
  bar->addWidget(lblInfo, 1);

  pnlSaveHolder = NewPanel(pnlToC, QStringLiteral("pnlSaveHolder"), kChooseColor);
  pnlSaveHolder->setFixedWidth(190);
  btnSave = NewHeldButton(pnlSaveHolder, QStringLiteral("btnSave"), QStringLiteral("Выбрать"),
                          EntryGlyph(QStringLiteral("pick")), 27);
  bar->addWidget(pnlSaveHolder);
  pnlCloseHolder = NewPanel(pnlToC, QStringLiteral("pnlCloseHolder"), kCloseColor);
  pnlCloseHolder->setFixedWidth(176);
  btnClose = NewHeldButton(pnlCloseHolder, QStringLiteral("btnClose"), QStringLiteral("Закрыть"),
                           MainGlyph(QStringLiteral("close")), 27);
  bar->addWidget(pnlCloseHolder);
}

void TfrmTable::BuildBottomBar() {
  pnlPreview = NewPanel(this, QStringLiteral("pnlPreview"), kGray);
  pnlPreview->setFixedHeight(kPreviewHeight);
  auto* column = new QVBoxLayout(pnlPreview);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* line = new QHBoxLayout;
  line->setContentsMargins(10, 5, 10, 5);
  line->setSpacing(0);
  lblFilter = NewLabel(pnlPreview, QStringLiteral("lblFilter"), QStringLiteral("Фильтрация"), Tahoma(19));
  lblFilter->setFixedHeight(31);
  lblFilter->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  line->addWidget(lblFilter, 1);
  btnSetColMaxWidth = NewSpeedButton(pnlPreview, QStringLiteral("btnSetColMaxWidth"),
                                     QStringLiteral("Расширить столбцы"), EntryGlyph(QStringLiteral("widen")), 19);
  btnSetColMaxWidth->setFixedSize(238, 31);
  line->addWidget(btnSetColMaxWidth);
  btnSelectDrug = NewSpeedButton(pnlPreview, QStringLiteral("btnSelectDrug"), QStringLiteral("Очистить"),
                                 EntryGlyph(QStringLiteral("clear")), 19);
  btnSelectDrug->setFixedSize(136, 31);
  line->addWidget(btnSelectDrug);
  column->addLayout(line);

  edtFilter = new TRzEdit(pnlPreview);
  edtFilter->setObjectName(QStringLiteral("edtFilter"));
  edtFilter->setFont(Tahoma(27));
  // Filter text is kept upper case and reaches the query builders as typed.
  edtFilter->SetUpperCase(true);
  edtFilter->setFixedHeight(41);
  auto* filter = new QHBoxLayout;
  filter->setContentsMargins(10, 0, 10, 10);
  filter->addWidget(edtFilter);
  column->addStretch(1);
  column->addLayout(filter);
}

void TfrmTable::FormCreate() {
  // Without a primary screen the size stays as it was.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) resize(screen->size());
}

void TfrmTable::WMActivate() {
  // Unlike FormCreate, this uses the available geometry, leaving out the areas the desktop
  // reserves.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) setGeometry(screen->availableGeometry());
}

void TfrmTable::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // Gained or lost: the window covers the primary screen's work area.
  if (event->type() == QEvent::ActivationChange) WMActivate();
}

void TfrmTable::RefreshFilter(bool wide) {
  const QString text = edtFilter->text();
  // Only the first '+' splits. For "AB+CD" the name is "AB" and the manufacturer "CD"; text
  // without '+' is all name with an empty manufacturer, and a second '+' stays in the manufacturer
  // part.
  const qsizetype plus = text.indexOf(QLatin1Char('+'));
  const std::string name = (plus < 0 ? text : text.left(plus)).toStdString();
  const std::string manufacturer = plus < 0 ? std::string() : text.mid(plus + 1).toStdString();
  std::string sql;
  // The open kind is known only from the caption. The manufacturer part is used only for drugs;
  // the vendor and organisation lists filter by name alone. Here the organisation list is built by
  // BuildMOLookupSQL, not by the year-and-month query that opened it.
  if (lblInfo->text() == kPickDrugCaption)
    sql = BuildDrugLookupSQL(name, manufacturer);
  else if (lblInfo->text() == kPickVendorCaption)
    sql = BuildVendorLookupSQL(name);
  else
    sql = BuildMOLookupSQL(name);
  FilterTable(sql, wide);
  // A failed query leaves LookupTable null, which counts as 0 and shows the not-found text.
  lblFilter->setText(QStringLiteral("Фильтрация, ") + FormatFoundCount(LookupTable ? LookupTable->RowCount() : 0));
}

void TfrmTable::btnCloseClick() { hide(); }

void TfrmTable::btnSaveClick() {
  // Hidden first, so the main window can take activation.
  hide();
  if (!frmMain) return;
  TfrmMain& f = *frmMain;
  f.activateWindow();
  const bool drugs = lblInfo->text() == kPickDrugCaption;
  QWidget* page = f.pcMain->currentWidget();
  if (page == f.tsDataLS) {
    if (drugs)
      GetFilteredDrug(f.tsDataLS->edtDrug);
    else
      GetFilteredVendor(f.tsDataLS->edtVendor);
  } else if (page == f.tsStatistics) {
    // Statistics boxes exist only where that page's layout has them; if the box is missing,
    // nothing is handed over.
    if (TRzEdit* box = MainBox(drugs ? "edtDrugStat" : "edtVendorStat"); box) {
      if (drugs)
        GetFilteredDrug(box);
      else
        GetFilteredVendor(box);
    }
  } else if (page == f.tsList && CheckTableRows()) {
    GetFilteredMO(f.tsList->edtMO);
    LoadRecordList();
    f.tsList->dgList->setFocus(Qt::OtherFocusReason);
  }
}

void TfrmTable::dgTableDblClick() {
  if (CheckTableRows()) btnSaveClick();
}

void TfrmTable::btnSelectDrugClick() {
  edtFilter->clear();
  // The clear button: an empty filter requeries the whole list of the open kind at normal width.
  RefreshFilter(false);
}

// Requeries with the current filter so the grid is laid out at the wide width.
void TfrmTable::btnSetColMaxWidthClick() { RefreshFilter(true); }

void TfrmTable::edtFilterEnter() {
  // After the box's own focus handling, which may place the caret.
  QMetaObject::invokeMethod(edtFilter, &QLineEdit::selectAll, Qt::QueuedConnection);
}

// Every non-repeat release in the box sends a new server query.
void TfrmTable::edtFilterKeyUp() { RefreshFilter(false); }

bool TfrmTable::FormKeyDown(int key) {
  if (key == Qt::Key_Up || key == Qt::Key_Down) {
    // The box ignores the key; the next one moves the grid's row.
    dgTable->setFocus(Qt::OtherFocusReason);
    return false;
  }
  if (key == Qt::Key_Escape) {
    btnCloseClick();
    return true;
  }
  if (IsEnter(key)) {
    // Enter is consumed even with no rows, so it never reaches the focused control.
    if (CheckTableRows()) btnSaveClick();
    return true;
  }
  return false;
}

bool TfrmTable::eventFilter(QObject* watched, QEvent* event) {
  auto* widget = qobject_cast<QWidget*>(watched);
  if (!widget || widget->window() != this) return QWidget::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::KeyPress: {
      // A key travels up from the control that got it to its parents; the
      // window sees it once. Every new press is built in the same place, so
      // the address alone does not tell.
      const int key = static_cast<QKeyEvent*>(event)->key();
      const bool travelling =
          event == fSeenKey && key == fSeenKeyCode && fSeenKeyAt && widget == fSeenKeyAt->parentWidget();
      // Recorded for every press, handled or not, so the call for the next parent compares against
      // this widget.
      fSeenKey = event;
      fSeenKeyCode = key;
      fSeenKeyAt = widget;
      // A press judged to be travelling is neither handled nor consumed again here.
      if (!travelling && FormKeyDown(key)) return true;
      break;
    }
    case QEvent::KeyRelease:
      // Forgetting the press makes the next one count as new, even at the same address.
      fSeenKey = nullptr;
      // Auto-repeat releases are skipped, so holding a key does not send a query per repeat; the
      // final release still refilters.
      if (watched == edtFilter && !static_cast<QKeyEvent*>(event)->isAutoRepeat()) edtFilterKeyUp();
      break;
    case QEvent::FocusIn:
      if (watched == edtFilter) edtFilterEnter();
      break;
    case QEvent::Wheel:
      // Moves keyboard focus to the grid whichever widget the wheel is over; the event itself
      // still goes on.
      dgTable->setFocus(Qt::OtherFocusReason);
      break;
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}

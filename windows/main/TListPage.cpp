/*
 * Builds the list sheet: a fixed-height stack of button sheets (client, admin, auditor) above the
 * record grid. Two floating panels are placed by hand: the organisation panel, hidden at the
 * top-left, and the search panel, parked below the page's lower edge. The page filters resize
 * events of the three button sheets to keep each menu button at its design distance from the right
 * edge. Its own resizeEvent keeps the search panel either resting below the grid or showing at the
 * bottom-right, unless an animation is moving it.
 */
#include "TListPage.h"

#include <QHeaderView>
#include <QLabel>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "AnimationEngine.h"
#include "MainLayout.h"
#include "TDrawGrid.h"
#include "TPngSpeedButton.h"
#include "TRzEdit.h"
#include "TRzPanel.h"

namespace {

constexpr int kButtonTop = 8;
constexpr int kButtonHeight = 50;
constexpr int kButtonFont = 23;
// The design's page width; btnMenu keeps its distance from the right edge.
constexpr int kDesignWidth = 990;
constexpr int kMenuButtonLeft = 857;
constexpr int kMenuButtonWidth = 124;
constexpr int kSearchRightGap = 20;

// Every strip button shares top 8, height 50, font size 23 and a 10-pixel margin; only left and
// width vary.
TPngSpeedButton* PageButton(QWidget* page, const QString& name, const QString& caption, const QString& glyph,
                            int left, int width) {
  TPngSpeedButton* button = NewSpeedButton(page, name, caption, MainGlyph(glyph), kButtonFont);
  button->SetMargin(10);
  button->setGeometry(left, kButtonTop, width, kButtonHeight);
  return button;
}

// Sheets join the stack in creation order, so tsClient, tsAdmin and tsAuditor take indices 0, 1
// and 2.
QWidget* ButtonSheet(QStackedWidget* pages, const QString& name) {
  auto* sheet = new QWidget(pages);
  sheet->setObjectName(name);
  pages->addWidget(sheet);
  return sheet;
}

}  // namespace

TListPage::TListPage(QWidget* parent) : QWidget(parent) {
  MakeSheet(this, QStringLiteral("tsList"));
  BuildButtonPage();

  dgList = new TDrawGrid(this);
  dgList->setObjectName(QStringLiteral("dgList"));
  dgList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(pcButtons);
  // The grid takes all the height left under the 65-pixel strip.
  layout->addWidget(dgList, 1);

  // Both panels are created after the layout and are not added to it, so they float over the grid
  // at hand-set places.
  BuildOrganisationPanel();
  BuildSearchPanel();
}

void TListPage::BuildButtonPage() {
  pcButtons = new QStackedWidget(this);
  pcButtons->setObjectName(QStringLiteral("pcButtons"));
  pcButtons->setFixedHeight(65);

  tsClient = ButtonSheet(pcButtons, QStringLiteral("tsClient"));
  btnAdd = PageButton(tsClient, QStringLiteral("btnAdd"), QStringLiteral("Добавить"), QStringLiteral("add"), 10, 165);
  btnAdd->setToolTip(QStringLiteral("Добавить"));
  btnEdit = PageButton(tsClient, QStringLiteral("btnEdit"), QStringLiteral("Изменить"), QStringLiteral("edit"), 179,
                       165);
  btnEdit->setToolTip(QStringLiteral("Изменить"));
  // Edit and delete start disabled.
  btnEdit->setEnabled(false);
  btnDel = PageButton(tsClient, QStringLiteral("btnDel"), QStringLiteral("Удалить"), QStringLiteral("delete"), 350,
                      150);
  btnDel->setToolTip(QStringLiteral("Удалить"));
  btnDel->setEnabled(false);
  btnSort = PageButton(tsClient, QStringLiteral("btnSort"), QStringLiteral("Сортировка"), QStringLiteral("sort"), 520,
                       185);
  // Its Tag is the group it stays pressed in while the sort popup is open.
  btnSort->SetTag(99);
  btnMenu = PageButton(tsClient, QStringLiteral("btnMenu"), QStringLiteral("Меню"), QStringLiteral("menu"),
                       kMenuButtonLeft, kMenuButtonWidth);
  // Its own group while the menu is open, so that it stays pressed.
  btnMenu->SetTag(10);

  tsAdmin = ButtonSheet(pcButtons, QStringLiteral("tsAdmin"));
  btnInfoAdmin = PageButton(tsAdmin, QStringLiteral("btnInfoAdmin"), QStringLiteral("Сведения"),
                            QStringLiteral("info"), 10, 165);
  btnSortAdmin = PageButton(tsAdmin, QStringLiteral("btnSortAdmin"), QStringLiteral("Сортировка"),
                            QStringLiteral("sort"), 179, 185);
  btnMenuAdmin = PageButton(tsAdmin, QStringLiteral("btnMenuAdmin"), QStringLiteral("Меню"), QStringLiteral("menu"),
                            kMenuButtonLeft, kMenuButtonWidth);

  tsAuditor = ButtonSheet(pcButtons, QStringLiteral("tsAuditor"));
  btnAuditorMenu = PageButton(tsAuditor, QStringLiteral("btnAuditorMenu"), QStringLiteral("Меню"),
                              QStringLiteral("menu"), kMenuButtonLeft, kMenuButtonWidth);
  pcButtons->setCurrentWidget(tsClient);
  // The sheets, not the buttons, are watched, because their resizes drive the menu buttons'
  // placement in eventFilter.
  for (QWidget* sheet : {tsClient, tsAdmin, tsAuditor}) sheet->installEventFilter(this);
}

void TListPage::BuildSearchPanel() {
  pnlSearch = NewPanel(this, QStringLiteral("pnlSearch"), kGray);
  pnlSearch->resize(312, 64);
  lblSearch = NewLabel(pnlSearch, QStringLiteral("lblSearch"), QStringLiteral("Enter выбрать, Esc отмена"), Tahoma(13));
  QPalette palette = lblSearch->palette();
  palette.setColor(QPalette::WindowText, Qt::white);
  lblSearch->setPalette(palette);
  edtSearch = new TRzEdit(pnlSearch);
  edtSearch->setObjectName(QStringLiteral("edtSearch"));
  edtSearch->setFont(Tahoma(21));
  edtSearch->SetUpperCase(true);
  // With click focus only, Tab never lands in the search box. The box starts with "ПОИСК…" as real
  // text in silver.
  edtSearch->setFocusPolicy(Qt::ClickFocus);
  edtSearch->setText(QStringLiteral("ПОИСК…"));
  palette = edtSearch->palette();
  palette.setColor(QPalette::Text, kSilver);
  edtSearch->setPalette(palette);
  auto* layout = new QVBoxLayout(pnlSearch);
  layout->setContentsMargins(6, 2, 6, 6);
  layout->setSpacing(2);
  layout->addWidget(lblSearch);
  layout->addWidget(edtSearch, 1);
  // Out of sight below the grid until a key opens it.
  pnlSearch->move(kDesignWidth - pnlSearch->width() - kSearchRightGap, height());
  pnlSearch->raise();
}

void TListPage::BuildOrganisationPanel() {
  pnlMO = NewPanel(this, QStringLiteral("pnlMO"), kFaceColor);
  // The panel covers 700 by 50 at the page's top-left, over the button strip.
  pnlMO->setGeometry(0, 0, 700, 50);
  edtMO = new TRzEdit(pnlMO);
  edtMO->setObjectName(QStringLiteral("edtMO"));
  edtMO->setFont(Tahoma(19));
  edtMO->setGeometry(5, 5, 430, 40);
  PngSpeedButton1 = NewSpeedButton(pnlMO, QStringLiteral("PngSpeedButton1"), QStringLiteral("Выбрать"),
                                   MainGlyph(QStringLiteral("select")), 19);
  PngSpeedButton1->setGeometry(440, 5, 130, 40);
  btnClear = NewSpeedButton(pnlMO, QStringLiteral("btnClear"), QStringLiteral("Все МО"), QString(), 19);
  btnClear->setGeometry(575, 5, 120, 40);
  pnlMO->hide();
}

void TListPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // While the panel is animating, its position is left to the animation.
  if (IsAnimating(pnlSearch)) return;
  // A shown panel stays shown at the new lower edge; anything else rests
  // below it. The first resize of a page that was laid out while hidden
  // has no old size: the panel rests then.
  const QSize old = event->oldSize();
  // Shown means the panel's bottom was exactly on the old lower edge. With an old height of 600
  // and a panel height of 64, y = 536 counts as shown and the panel moves to the new height minus
  // 64. Any other y, including a rest at 600, puts it at the new height.
  const bool shown = old.isValid() && pnlSearch->y() == old.height() - pnlSearch->height();
  pnlSearch->move(width() - pnlSearch->width() - kSearchRightGap,
                  shown ? height() - pnlSearch->height() : height());
}

bool TListPage::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize) {
    // The offset keeps the design gap of 990 - 857 = 133 pixels between the button's left and the
    // sheet's right edge. A 1100-wide sheet therefore puts the menu button at 967, leaving 9
    // pixels to the right of its 124-pixel width.
    const int left = static_cast<QWidget*>(watched)->width() - (kDesignWidth - kMenuButtonLeft);
    if (watched == tsClient) btnMenu->move(left, kButtonTop);
    if (watched == tsAdmin) btnMenuAdmin->move(left, kButtonTop);
    if (watched == tsAuditor) btnAuditorMenu->move(left, kButtonTop);
  }
  // Resize events are only observed; the base filter lets them through.
  return QWidget::eventFilter(watched, event);
}

/*
 * Builds the sort popup and keeps its look and input in step with its fade. The window is the
 * client area plus a transparent border, masked down to the pointer picture and the panel. Four
 * buttons share one group index and carry their position 0..3 as Tag, which a click passes to
 * SetSortOrder. Fading works through the AlphaBlendValue dynamic property: each change reaches
 * event(), and FollowAlpha then makes the window transparent to input at 0, or hides it where the
 * desktop cannot blend windows.
 */
#include "TfrmMenuSort.h"

#include <QBitmap>
#include <QDynamicPropertyChangeEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QRegion>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include "Animations.h"
#include "Application.h"
#include "ControlHelpers.h"
#include "DesktopCompositing.h"
#include "Resources.h"
#include "TPngSpeedButton.h"
#include "TRzPanel.h"
#include "main/SortOrder.h"

TfrmMenuSort* frmMenuSort = nullptr;

namespace {

constexpr int kBorder = 4;
const QSize kClientSize(241, 169);
constexpr int kStripHeight = 10;
const QColor kPanelColor(128, 128, 128);
constexpr int kGroupIndex = 100;

struct TSortButtonLayout {
  const char* Name;
  const char* Caption;
  int Top;
};

// Tops step by 36 for 30-pixel buttons, leaving 6-pixel gaps. The last button ends at 144, inside
// the panel's 159 pixels (169 minus the 10-pixel strip).
const TSortButtonLayout kButtonLayouts[] = {
    {"btnOrderByNumber", "По номеру записи", 6},
    {"btnOrderByDrug", "По ТН, МНН, дозировке", 42},
    {"btnOrderByMnfPrice", "По производ. цене, ТН", 78},
    {"btnOrderByRekvDate", "По дате контракта, ТН", 114},
};

QFont Tahoma(int pixels) {
  QFont font(QStringLiteral("Tahoma"));
  font.setPixelSize(pixels);
  return font;
}

}  // namespace

void LoadSortMenuBackground(TfrmMenuSort& form) {
  form.imgBG->setPixmap(LoadPngResource(QStringLiteral("menu_tr")));
}

TfrmMenuSort::TfrmMenuSort(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                            Qt::NoDropShadowWindowHint | Qt::WindowDoesNotAcceptFocus) {
  setObjectName(QStringLiteral("frmMenuSort"));
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_QuitOnClose, false);
  setFont(Tahoma(11));
  // 241x169 plus 4 px on each side gives a 249x177 window.
  setFixedSize(kClientSize.width() + 2 * kBorder, kClientSize.height() + 2 * kBorder);

  ClientArea = new QWidget(this);
  ClientArea->setObjectName(QStringLiteral("ClientArea"));
  ClientArea->setGeometry(QRect(QPoint(kBorder, kBorder), kClientSize));
  auto* layout = new QVBoxLayout(ClientArea);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  imgBG = new QLabel(ClientArea);
  imgBG->setObjectName(QStringLiteral("imgBG"));
  imgBG->setFixedHeight(kStripHeight);
  imgBG->setAlignment(Qt::AlignCenter);
  // The strip only shows the pointer; clicks on it belong to the popup.
  imgBG->setAttribute(Qt::WA_TransparentForMouseEvents);
  layout->addWidget(imgBG);

  pnlHolder = new TRzPanel(ClientArea);
  pnlHolder->setObjectName(QStringLiteral("pnlHolder"));
  pnlHolder->SetColor(kPanelColor);
  pnlHolder->installEventFilter(this);
  layout->addWidget(pnlHolder, 1);

  const QPixmap none = LoadPngResource(QStringLiteral("sort_none"));
  // The index doubles as Tag and as the slot in fButtons, which SortButton and btnOrderByClick
  // rely on.
  for (int key = 0; key < 4; ++key) {
    auto* button = new TPngSpeedButton(pnlHolder);
    button->setObjectName(QString::fromLatin1(kButtonLayouts[key].Name));
    button->setText(QString::fromUtf8(kButtonLayouts[key].Caption));
    button->setGeometry(8, kButtonLayouts[key].Top, 225, 30);
    button->setFont(Tahoma(17));
    button->SetGlyph(none);
    button->SetMargin(11);
    button->SetSpacing(10);
    button->SetGroupIndex(kGroupIndex);
    button->SetTag(key);
    connect(button, &QAbstractButton::clicked, this, [this, button] { btnOrderByClick(button); });
    fButtons[key] = button;
  }
  btnOrderByNumber = fButtons[0];
  btnOrderByDrug = fButtons[1];
  btnOrderByMnfPrice = fButtons[2];
  btnOrderByRekvDate = fButtons[3];
  // Ordering by number starts pressed.
  btnOrderByNumber->SetDown(true);

  FormCreate();

  const QWidget* mainForm = ApplicationMainForm();
  const QRect area = mainForm ? mainForm->frameGeometry()
                              : (QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry()
                                                                  : QRect(0, 0, width(), height()));
  // Puts the popup's centre on the area's centre.
  move(area.center() - QPoint(width() / 2, height() / 2));

  frmMenuSort = this;
  // Alpha 0 is set first, and create() comes before FollowAlpha so windowHandle() exists to take
  // the input flag. Without blending, FollowAlpha hides the popup and it is not shown here.
  SetAlphaBlendValue(this, 0);
  create();
  FollowAlpha();
  if (DesktopCanBlendWindows()) show();
}

TfrmMenuSort::~TfrmMenuSort() {
  if (frmMenuSort == this) frmMenuSort = nullptr;
}

void TfrmMenuSort::FormCreate() {
  LoadSortMenuBackground(*this);
  // Only the pointer and the panel are part of the window: the transparent
  // border and the strip beside the pointer neither show nor catch the mouse.
  const QPixmap pointer = imgBG->pixmap();
  // Centres the pointer in the strip. A 20x10 picture sits at x 4+(241-20)/2 = 114 and y
  // 4+(10-10)/2 = 4.
  const QPoint pointerAt(kBorder + (kClientSize.width() - pointer.width()) / 2,
                         kBorder + (kStripHeight - pointer.height()) / 2);
  QRegion shape = QRegion(pointer.mask()).translated(pointerAt);
  // The panel below the strip: x 4, y 14, 241x159.
  shape += QRect(kBorder, kBorder + kStripHeight, kClientSize.width(), kClientSize.height() - kStripHeight);
  setMask(shape);
}

TPngSpeedButton* TfrmMenuSort::SortButton(int key) const {
  return key >= 0 && key < static_cast<int>(fButtons.size()) ? fButtons[key] : nullptr;
}

bool TfrmMenuSort::IsFadedOut() const { return AlphaBlendValue(this) == 0; }

// Tags 0..3 pass the mask unchanged.
void TfrmMenuSort::btnOrderByClick(TPngSpeedButton* sender) { SetSortOrder(static_cast<quint8>(sender->Tag() & 0xFF)); }

void TfrmMenuSort::pnlHolderMouseLeave() {
  // Leave alone does not decide: the popup stays while the cursor is still over the strip or
  // elsewhere in the client area.
  if (IsMouseOutside(ClientArea)) ToggleSortMenu();
}

bool TfrmMenuSort::eventFilter(QObject* watched, QEvent* event) {
  if (watched == pnlHolder && event->type() == QEvent::Leave) pnlHolderMouseLeave();
  return QWidget::eventFilter(watched, event);
}

bool TfrmMenuSort::event(QEvent* event) {
  // The base handles the event first, so the alpha is read after the property has changed.
  const bool handled = QWidget::event(event);
  if (event->type() == QEvent::DynamicPropertyChange &&
      static_cast<QDynamicPropertyChangeEvent*>(event)->propertyName() == "AlphaBlendValue")
    FollowAlpha();
  return handled;
}

void TfrmMenuSort::FollowAlpha() {
  const bool fadedOut = IsFadedOut();
  // Needs the native window; before create() there is none and the flag is skipped.
  if (QWindow* handle = windowHandle()) handle->setFlag(Qt::WindowTransparentForInput, fadedOut);
  // Without a compositing manager the window system draws the window opaque
  // at any alpha, so the faded-out popup has to leave the screen instead.
  if (!DesktopCanBlendWindows()) setVisible(!fadedOut);
}

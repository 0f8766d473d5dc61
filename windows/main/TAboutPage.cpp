/*
 * Builds the about sheet as a vertical stack: a white panel with a logo and the maker's address
 * block, a centred title line, a white developer panel that takes the remaining height, and a
 * bottom line. Each contact block is a multi-line label ending in "E-mail:", and a mail link is
 * placed after that last line using font metrics. The address block is kept a fixed gap from the
 * panel's right edge: an event filter on Panel4 places it and its link again on every resize.
 */
#include "TAboutPage.h"

#include <QEvent>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

#include "MainLayout.h"
#include "TRzPanel.h"
#include "TRzURLLabel.h"

// Q_INIT_RESOURCE cannot be used inside a namespace, so it gets its own function at file scope. It
// registers the pages resource so the logo path resolves.
static void InitPagesResources() { Q_INIT_RESOURCE(pages); }

namespace {

// The maker and its developer, as the about sheet introduces them.
const char* const kMakerTown = "Каменск";
const char* const kMakerStreet = "ул. Заводская, д. 14, оф. 203";
const char* const kMakerPhone = "+7 (3452) 40-17-25";
const char* const kMakerEmail = "office@velt-soft.example";
const char* const kDeveloperName = "Соколов Андрей Викторович";
const char* const kDeveloperPhone = "+7 (912) 345-67-89";
const char* const kDeveloperIcq = "318-445-902";
const char* const kDeveloperEmail = "a.sokolov@velt-soft.example";

// The address block's right edge lies this far inside the panel's.
constexpr int kAddressRightGap = 5;
// The block's width and top are fixed, but PlaceAddress recomputes its left from the panel's
// width.
const QRect kAddressPlace(533, 35, 448, 121);

QString Utf8(const char* text) { return QString::fromUtf8(text); }

// The link shows the address and opens it as a mailto: link. adjustSize gives the link its real
// height before PlaceAfterLastLine centres it on a line.
TRzURLLabel* NewLink(QWidget* parent, const QString& name, const QString& address) {
  auto* link = new TRzURLLabel(parent);
  link->setObjectName(name);
  link->setFont(Tahoma(23));
  link->setText(address);
  link->SetLink(QStringLiteral("mailto:") + address);
  link->adjustSize();
  return link;
}

// Puts the link right after the "E-mail:" that ends the label's vertically
// centred text, wherever the label's font puts that line.
void PlaceAfterLastLine(const QLabel* label, QLabel* link) {
  const QFontMetrics metrics(label->font());
  const QStringList lines = label->text().split(QLatin1Char('\n'));
  // Example: three lines with a line spacing of 20 give a text height of 60. In a label 84 high
  // the text starts (84 - 60) / 2 = 12 below the label's top, so the last line starts 40 below
  // that.
  const int textHeight = metrics.lineSpacing() * static_cast<int>(lines.size());
  const int lastLineTop =
      label->y() + (label->height() - textHeight) / 2 + metrics.lineSpacing() * static_cast<int>(lines.size() - 1);
  // A trailing space is measured with the line, so the link starts one space after the colon.
  const int lastLineWidth = metrics.horizontalAdvance(lines.last() + QLatin1Char(' '));
  // Centres the link vertically on the last line's spacing.
  link->move(label->x() + lastLineWidth, lastLineTop + (metrics.lineSpacing() - link->height()) / 2);
}

}  // namespace

TAboutPage::TAboutPage(QWidget* parent) : QWidget(parent) {
  InitPagesResources();
  MakeSheet(this, QStringLiteral("tsAbout"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  BuildMakerPanel();
  // Panel4 has a fixed height, while Panel5 gets stretch factor 1 and takes whatever height is
  // left.
  layout->addWidget(Panel4);

  lblPO = NewLabel(this, QStringLiteral("lblPO"), QStringLiteral("ПО"), Tahoma(32));
  lblPO->setAlignment(Qt::AlignCenter);
  lblPO->setFixedHeight(48);
  auto* titleLine = new QVBoxLayout;
  titleLine->setContentsMargins(10, 10, 10, 10);
  titleLine->addWidget(lblPO);
  layout->addLayout(titleLine);

  BuildDeveloperPanel();
  layout->addWidget(Panel5, 1);

  RzLabel2 = NewLabel(this, QStringLiteral("RzLabel2"), QStringLiteral("г. ") + Utf8(kMakerTown) +
                                                            QStringLiteral(", 2014 г."),
                      Tahoma(23));
  RzLabel2->setAlignment(Qt::AlignCenter);
  RzLabel2->setFixedHeight(68);
  layout->addWidget(RzLabel2);
}

void TAboutPage::BuildMakerPanel() {
  Panel4 = NewPanel(this, QStringLiteral("Panel4"), Qt::white);
  Panel4->setFixedHeight(193);
  // The filter lets the sheet react to Panel4's resizes; see eventFilter.
  Panel4->installEventFilter(this);

  imgVELT = new QLabel(Panel4);
  imgVELT->setObjectName(QStringLiteral("imgVELT"));
  imgVELT->setAlignment(Qt::AlignCenter);
  imgVELT->setPixmap(QPixmap(QStringLiteral(":/pages/velt_logo.jpg")));
  imgVELT->move(43, 37);
  // The logo sits at a fixed point, and the label is sized to its pixmap.
  imgVELT->resize(imgVELT->pixmap().size());

  Label2 = NewLabel(Panel4, QStringLiteral("Label2"),
                    QStringLiteral("Адрес: г. ") + Utf8(kMakerTown) + QStringLiteral("\n") + Utf8(kMakerStreet) +
                        QStringLiteral("\nТел.: ") + Utf8(kMakerPhone) + QStringLiteral("\nE-mail:"),
                    Tahoma(23));
  Label2->setWordWrap(true);
  Label2->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  Label2->setGeometry(kAddressPlace);

  RzURLLabel1 = NewLink(Panel4, QStringLiteral("RzURLLabel1"), Utf8(kMakerEmail));
  PlaceAddress();
}

void TAboutPage::BuildDeveloperPanel() {
  Panel5 = NewPanel(this, QStringLiteral("Panel5"), Qt::white);
  RzLabel1 = NewLabel(Panel5, QStringLiteral("RzLabel1"),
                      QStringLiteral("Разработчик: ") + Utf8(kDeveloperName) + QStringLiteral("\nтел.: ") +
                          Utf8(kDeveloperPhone) + QStringLiteral("; icq: ") + Utf8(kDeveloperIcq) +
                          QStringLiteral("\nE-mail:"),
                      Tahoma(23));
  RzLabel1->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  RzLabel1->setGeometry(230, 37, 524, 84);
  lbl1 = NewLink(Panel5, QStringLiteral("lbl1"), Utf8(kDeveloperEmail));
  // The developer block is not repositioned on resize, so its link is placed once.
  PlaceAfterLastLine(RzLabel1, lbl1);
}

void TAboutPage::PlaceAddress() {
  // Example: in a panel 1000 wide the block's left edge is 1000 - 5 - 448 = 547.
  const int left = Panel4->width() - kAddressRightGap - kAddressPlace.width();
  Label2->move(left, kAddressPlace.top());
  PlaceAfterLastLine(Label2, RzURLLabel1);
}

bool TAboutPage::eventFilter(QObject* watched, QEvent* event) {
  // The resize is handled and the event is then passed on to the base filter, not consumed.
  if (watched == Panel4 && event->type() == QEvent::Resize) PlaceAddress();
  return QWidget::eventFilter(watched, event);
}

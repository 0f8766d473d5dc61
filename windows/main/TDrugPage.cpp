#include "TDrugPage.h"

#include <QApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include "EntryGlyph.h"
#include "MainLayout.h"
#include "RecordEntry.h"
#include "TPngSpeedButton.h"
#include "TRzEdit.h"
#include "TRzPanel.h"

namespace {

const QColor kCardText(75, 75, 75);

// A box with its "Выбрать" button on top and a card text below, on the
// tool-tip background.
TRzPanel* ChoicePanel(QWidget* page, const QString& name, int height, const QString& editName, TRzEdit*& edit,
                      const QString& buttonName, TPngSpeedButton*& button, const QString& labelName,
                      QLabel*& label) {
  TRzPanel* panel = NewPanel(page, name, QApplication::palette().color(QPalette::ToolTipBase));
  panel->setFixedHeight(height);
  edit = new TRzEdit(panel);
  edit->setObjectName(editName);
  edit->setFont(Tahoma(27));
  edit->SetUpperCase(true);
  edit->SetFrameColor(kSilver);
  edit->SetFrameHotColor(kSilver);
  edit->setFixedHeight(41);
  button = NewSpeedButton(panel, buttonName, QStringLiteral("Выбрать"), EntryGlyph(QStringLiteral("select")), 21);
  button->setFixedSize(150, 41);
  label = NewLabel(panel, labelName, QString(), Tahoma(19));
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->setWordWrap(true);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, kCardText);
  label->setPalette(palette);
  auto* layout = new QGridLayout(panel);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(edit, 0, 0);
  layout->addWidget(button, 0, 1);
  auto* card = new QVBoxLayout;
  card->setContentsMargins(10, 9, 10, 10);
  card->addWidget(label);
  layout->addLayout(card, 1, 0, 1, 2);
  layout->setRowStretch(1, 1);
  return panel;
}

}  // namespace

TDrugPage::TDrugPage(QWidget* parent) : QWidget(parent) {
  MakeSheet(this, QStringLiteral("tsDataLS"));
  lblID = NewLabel(this, QStringLiteral("lblID"),
                   QStringLiteral("Штрих код или № ЛС в справочнику ЖНЛВП РЗН или выберите ТРН"), Tahoma(19));
  pnlDrug = ChoicePanel(this, QStringLiteral("pnlDrug"), 246, QStringLiteral("edtDrug"), edtDrug,
                        QStringLiteral("btnSelectDrug"), btnSelectDrug, QStringLiteral("lblDrugInfo"), lblDrugInfo);
  lblVendorID = NewLabel(this, QStringLiteral("lblVendorID"), QStringLiteral("Наименование поставщика"), Tahoma(19));
  pnlVendor = ChoicePanel(this, QStringLiteral("pnlVendor"), 110, QStringLiteral("edtVendor"), edtVendor,
                          QStringLiteral("btnSelectVendor"), btnSelectVendor, QStringLiteral("lblVendor"), lblVendor);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(30, 25, 30, 10);
  layout->setSpacing(0);
  layout->addWidget(lblID);
  layout->addWidget(pnlDrug);
  layout->addSpacing(20);
  layout->addWidget(lblVendorID);
  layout->addSpacing(10);
  layout->addWidget(pnlVendor);
  layout->addStretch(1);

  setTabOrder(edtDrug, edtVendor);
  for (TRzEdit* box : {edtDrug, edtVendor}) {
    box->installEventFilter(this);
    connect(box, &QLineEdit::textEdited, this, [this, box] { BoxTextEdited(box); });
  }
}

bool TDrugPage::eventFilter(QObject* watched, QEvent* event) {
  const bool drug = watched == edtDrug;
  if (!drug && watched != edtVendor) return QWidget::eventFilter(watched, event);
  bool& keyDown = drug ? fDrugKeyDown : fVendorKeyDown;
  switch (event->type()) {
    case QEvent::KeyPress:
      // The box edits its text while it handles the press; once the press
      // is handled the mark goes, since its release may reach another
      // window (the message that Enter's save shows) and never come here.
      keyDown = true;
      QTimer::singleShot(0, this, [this, drug] { (drug ? fDrugKeyDown : fVendorKeyDown) = false; });
      break;
    case QEvent::KeyRelease: {
      auto* key = static_cast<QKeyEvent*>(event);
      // The keyboard's auto-repeat releases are no physical release.
      if (key->isAutoRepeat()) break;
      keyDown = false;
      if (drug)
        edtDrugKeyUp(*this, key->key());
      else
        edtVendorKeyUp(*this, key->key());
      break;
    }
    case QEvent::FocusOut:
      keyDown = false;
      break;
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}

void TDrugPage::BoxTextEdited(TRzEdit* box) {
  // Typed text is looked up at the key's release; text that arrives without
  // a key (a paste with the mouse, a drop) must drop the choice at once.
  if (box == edtDrug ? fDrugKeyDown : fVendorKeyDown) return;
  if (box == edtDrug)
    ClearDrugChoice(*this);
  else
    ClearVendorChoice(*this);
}

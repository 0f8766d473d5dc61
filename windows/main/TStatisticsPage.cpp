/*
 * Builds the statistics sheet: an export bar with the period caption, month and year boxes and the
 * "Сформировать" button, then four choice panels stacked below the bar, each a caption, a disabled
 * upper-case edit and a "Выбрать" button. Three of the panels are hidden right after they are
 * made. AddChoicePanel creates a panel and hands its edit and button back through reference
 * arguments, so the members are filled as it runs. The constructor gives the edits and buttons no
 * geometry; resizeEvent places them, stretches the bar and panels to the width and keeps btnStat
 * at the bar's right end.
 */
#include "TStatisticsPage.h"

#include <QLabel>
#include <QResizeEvent>

#include "EntryGlyph.h"
#include "ExportLayout.h"
#include "ExportPage.h"
#include "MainLayout.h"
#include "TPngSpeedButton.h"
#include "TRzComboBox.h"
#include "TRzEdit.h"
#include "TRzPanel.h"

namespace {

constexpr int kSide = 20;
// Both the height of a choice panel and the step between one panel's top and the next.
constexpr int kChoiceHeight = 100;
// Width of each "Выбрать" button.
constexpr int kSelectWidth = 150;

}  // namespace

TStatisticsPage::TStatisticsPage(QWidget* parent) : QWidget(parent) {
  MakeSheet(this, QStringLiteral("tsStatistics"));
  // width() must be set before AddChoicePanel sizes the panels from it: 990 − 2·20 = 950.
  resize(990, 595);
  pnlStatBar = NewExportBar(this, QStringLiteral("pnlStatBar"));
  lblOPStat = NewBarLabel(pnlStatBar, QStringLiteral("lblOPStat"), QStringLiteral("Отчетный период"), 10, 160);
  lblOPStat->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  cbbStatMonth = NewMonthBox(pnlStatBar, QStringLiteral("cbbStatMonth"), 180);
  cbbStatMonth->setCurrentIndex(3);
  cbbStatYear = NewYearBox(pnlStatBar, QStringLiteral("cbbStatYear"), 360);
  btnStat = NewSpeedButton(pnlStatBar, QStringLiteral("btnStat"), QStringLiteral("Сформировать"),
                           ExportGlyph(QStringLiteral("statistics")), 23);
  btnStat->SetMargin(12);
  SetBarButtonText(btnStat);
  // A fixed size; resizeEvent only moves it.
  btnStat->resize(227, 50);

  pnlDrugStat = AddChoicePanel(QStringLiteral("pnlDrugStat"), QStringLiteral("Торговое или международное наименование"),
                               QStringLiteral("edtDrugStat"), edtDrugStat, QStringLiteral("PngSpeedButton6"),
                               PngSpeedButton6);
  pnlMOStat = AddChoicePanel(QStringLiteral("pnlMOStat"), QStringLiteral("Медицинская организация"),
                             QStringLiteral("edtMOStat"), edtMOStat, QStringLiteral("btnSelectMOStat"), btnSelectMOStat);
  pnlMnfStat = AddChoicePanel(QStringLiteral("pnlMnfStat"), QStringLiteral("Производитель"), QStringLiteral("edtMnfStat"),
                              edtMnfStat, QStringLiteral("btnSelectMnfStat"), btnSelectMnfStat);
  pnlVendorStat = AddChoicePanel(QStringLiteral("pnlVendorStat"), QStringLiteral("Поставщик"),
                                 QStringLiteral("edtVendorStat"), edtVendorStat, QStringLiteral("PngSpeedButton2"),
                                 PngSpeedButton2);
  // Hidden after creation, so they keep their stacked slots below the drug panel.
  for (TRzPanel* hidden : {pnlMOStat, pnlMnfStat, pnlVendorStat}) hidden->hide();

  // The "Выбрать" buttons of the drug and supplier reach the pick-list
  // through its own binding; the organisation's and the maker's do nothing.
  connect(btnStat, &QAbstractButton::clicked, this, [] { btnStatClick(); });
}

TRzPanel* TStatisticsPage::AddChoicePanel(const QString& name, const QString& caption, const QString& editName,
                                          TRzEdit*& edit, const QString& buttonName, TPngSpeedButton*& button) {
  // Counts the direct TRzPanel children before the new one; the −1 leaves out pnlStatBar. The
  // first call finds 1 and gets index 0, the drug panel at bar + 10; the organisation's gets bar +
  // 110, and so on.
  const int index = static_cast<int>(findChildren<TRzPanel*>(Qt::FindDirectChildrenOnly).size()) - 1;
  TRzPanel* panel = NewPanel(this, name, Qt::white);
  panel->setGeometry(kSide, kExportBarHeight + 10 + index * kChoiceHeight, width() - 2 * kSide, kChoiceHeight);
  // The caption's name is "lbl" plus the panel name after its first three letters: "pnlDrugStat"
  // gives "lblDrugStat".
  NewLabel(panel, QStringLiteral("lbl") + name.mid(3), caption, Tahoma(19))->setGeometry(10, 10, 600, 24);
  edit = new TRzEdit(panel);
  edit->setObjectName(editName);
  edit->setFont(Tahoma(23));
  edit->SetUpperCase(true);
  edit->SetFrameColor(kSilver);
  edit->SetFrameHotColor(kSilver);
  edit->setEnabled(false);
  // No geometry here: resizeEvent places both the edit and this button.
  button = NewSpeedButton(panel, buttonName, QStringLiteral("Выбрать"), EntryGlyph(QStringLiteral("select")), 21);
  return panel;
}

void TStatisticsPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  pnlStatBar->resize(width(), kExportBarHeight);
  // Width 990 gives x = 990 − 227 − 10 = 753; y centres the button in the bar.
  btnStat->move(width() - btnStat->width() - 10, (kExportBarHeight - btnStat->height()) / 2);
  for (TRzPanel* panel : {pnlDrugStat, pnlMOStat, pnlMnfStat, pnlVendorStat}) {
    panel->resize(width() - 2 * kSide, kChoiceHeight);
    // Each panel has one TRzEdit and one TPngSpeedButton, so these are the ones AddChoicePanel
    // made.
    auto* edit = panel->findChild<TRzEdit*>();
    auto* button = panel->findChild<TPngSpeedButton*>();
    // For a 950-wide panel the edit spans 10 to 780 and the button 790 to 940, with 10 px gaps.
    edit->setGeometry(10, 42, panel->width() - 20 - kSelectWidth - 10, 41);
    button->setGeometry(panel->width() - 10 - kSelectWidth, 42, kSelectWidth, 41);
  }
}

/*
 * Builds the side menu panel: a close button, a one-pixel silver line, and a column of 290×50 menu
 * buttons 56 px apart, with btnStatistics disabled, btnUpdate hidden and btnSetting near the
 * bottom. The constructor lays everything out for the 320×495 design size. resizeEvent then
 * stretches the close button and line to the width and keeps btnSetting at its design distance
 * from the lower edge. leaveEvent turns the pointer leaving into the MouseLeft signal.
 */
#include "TSideMenu.h"

#include <QFrame>

#include "MainLayout.h"
#include "TPngSpeedButton.h"

namespace {

constexpr int kButtonLeft = 15;
constexpr int kButtonWidth = 290;
constexpr int kButtonHeight = 50;
// At design height 495 this leaves btnSetting 62 px above the lower edge, the distance resizeEvent
// keeps.
constexpr int kSettingTop = 433;

// Every menu button gets the same margin, left edge and size; only the top differs.
TPngSpeedButton* MenuButton(QWidget* menu, const QString& name, const QString& caption, const QString& glyph,
                            int top) {
  TPngSpeedButton* button = NewSpeedButton(menu, name, caption, MainGlyph(glyph), 23);
  button->SetMargin(10);
  button->setGeometry(kButtonLeft, top, kButtonWidth, kButtonHeight);
  return button;
}

}  // namespace

TSideMenu::TSideMenu(QWidget* parent) : TRzPanel(parent) {
  setObjectName(QStringLiteral("pnlMenu"));
  SetColor(QColor(245, 245, 245));
  // Starts at x 1000 with the design height; the holder resizes it later.
  setGeometry(1000, 0, kWidth, kDesignHeight);

  btnMenuClose = MenuButton(this, QStringLiteral("btnMenuClose"), QStringLiteral("Закрыть меню"),
                            QStringLiteral("menu_close"), 8);
  bdSeparator = new QFrame(this);
  bdSeparator->setObjectName(QStringLiteral("bdSeparator"));
  bdSeparator->setFrameShape(QFrame::HLine);
  bdSeparator->setFrameShadow(QFrame::Plain);
  // At y 65 the line lies between the close button (8 to 58) and the first menu button at 80.
  bdSeparator->setGeometry(0, 65, kWidth, 1);
  // A plain line frame is drawn in the WindowText colour, so setting that role colours the line.
  QPalette palette = bdSeparator->palette();
  palette.setColor(QPalette::WindowText, kSilver);
  bdSeparator->setPalette(palette);

  btnStatistics = MenuButton(this, QStringLiteral("btnStatistics"), QStringLiteral("Статистика"),
                             QStringLiteral("statistics"), 80);
  btnStatistics->setEnabled(false);
  btnExport = MenuButton(this, QStringLiteral("btnExport"), QStringLiteral("Экспорт"), QStringLiteral("export"), 136);
  btnHelp = MenuButton(this, QStringLiteral("btnHelp"), QStringLiteral("Помощь"), QStringLiteral("help"), 192);
  btnAbout = MenuButton(this, QStringLiteral("btnAbout"), QStringLiteral("О программе"), QStringLiteral("about"), 248);
  btnUpdate = MenuButton(this, QStringLiteral("btnUpdate"), QStringLiteral("Обновить"), QStringLiteral("update"), 377);
  btnUpdate->hide();
  btnSetting = MenuButton(this, QStringLiteral("btnSetting"), QStringLiteral("Настройки"),
                          QStringLiteral("setting"), kSettingTop);
}

void TSideMenu::resizeEvent(QResizeEvent* event) {
  TRzPanel::resizeEvent(event);
  // Only the close button and line follow the width; the other buttons keep 290.
  btnMenuClose->resize(width() - 2 * kButtonLeft, kButtonHeight);
  bdSeparator->resize(width(), 1);
  // Height 600 gives y = 600 − 62 = 538.
  btnSetting->move(kButtonLeft, height() - (kDesignHeight - kSettingTop));
}

void TSideMenu::leaveEvent(QEvent* event) {
  TRzPanel::leaveEvent(event);
  // Emitted after the base handling; TfrmMain still checks the pointer is outside before hiding
  // the menu.
  emit MouseLeft();
}

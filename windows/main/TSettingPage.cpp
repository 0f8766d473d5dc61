/*
 * Builds the settings sheet at fixed positions: the period caption, two period boxes made alike by
 * PeriodBox, and a hidden button whose click runs RenameSeedOrganisations. Nothing follows the
 * sheet's size.
 */
#include "TSettingPage.h"

#include <QLabel>
#include <QPushButton>

#include "MONameSeeds.h"
#include "MainLayout.h"
#include "TRzComboBox.h"

namespace {

// The frame has the same silver colour hovered or not, so pointing at the box changes nothing.
TRzComboBox* PeriodBox(QWidget* page, const QString& name, const QRect& place) {
  auto* box = new TRzComboBox(page);
  box->setObjectName(name);
  box->setFont(Tahoma(19));
  box->SetFrameColor(kSilver);
  box->SetFrameHotColor(kSilver);
  box->setGeometry(place);
  return box;
}

}  // namespace

TSettingPage::TSettingPage(QWidget* parent) : QWidget(parent) {
  MakeSheet(this, QStringLiteral("tsSetting"));
  lblCurrentYear = NewLabel(this, QStringLiteral("lblCurrentYear"), QStringLiteral("Отчетный период"), Tahoma(19));
  lblCurrentYear->setGeometry(30, 48, 156, 23);
  cbbCurrentMonth = PeriodBox(this, QStringLiteral("cbbCurrentMonth"), QRect(301, 45, 146, 31));
  cbbCurrentYear = PeriodBox(this, QStringLiteral("cbbCurrentYear"), QRect(475, 45, 146, 31));
  btnAddUser = new QPushButton(QStringLiteral("Добавить пользователя"), this);
  btnAddUser->setObjectName(QStringLiteral("btnAddUser"));
  btnAddUser->setGeometry(293, 415, 257, 49);
  // Hidden, yet still connected below; showing it is enough to make it work.
  btnAddUser->hide();
  connect(btnAddUser, &QPushButton::clicked, this, &TSettingPage::btnAddUserClick);
}

void TSettingPage::btnAddUserClick() { RenameSeedOrganisations(); }

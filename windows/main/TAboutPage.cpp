#include "TAboutPage.h"

#include <QLabel>
#include <QVBoxLayout>

#include "MainLayout.h"

TAboutPage::TAboutPage(QWidget* parent) : QWidget(parent) {
  MakeSheet(this, QStringLiteral("tsAbout"));
  lblPO = NewLabel(this, QStringLiteral("lblPO"), QStringLiteral("ПО"), Tahoma(32));
  lblPO->setAlignment(Qt::AlignCenter);
  lblPO->setFixedHeight(48);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(10, 10, 10, 10);
  layout->addStretch(1);
  layout->addWidget(lblPO);
  layout->addStretch(1);
}

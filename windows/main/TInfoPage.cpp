#include "TInfoPage.h"

#include <QTextEdit>
#include <QVBoxLayout>

#include "MainLayout.h"

TInfoPage::TInfoPage(QWidget* parent) : QWidget(parent) {
  MakeSheet(this, QStringLiteral("tsInfo"));
  mInfo = new QTextEdit(this);
  mInfo->setObjectName(QStringLiteral("mInfo"));
  mInfo->setFont(Tahoma(23));
  mInfo->setReadOnly(true);
  mInfo->setFrameShape(QFrame::NoFrame);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(10, 10, 10, 10);
  layout->addWidget(mInfo);
}

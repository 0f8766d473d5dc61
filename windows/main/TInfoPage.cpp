/*
 * Builds the "Информация" sheet. A read-only, frameless plain-text box fills the page, and a
 * right-click pops up a menu whose two actions call ClientCopySelected and ClientCopyAll.
 */
#include "TInfoPage.h"

#include <QAction>
#include <QMenu>
#include <QTextEdit>
#include <QVBoxLayout>

#include "MainLayout.h"
#include "RecordInfo.h"

TInfoPage::TInfoPage(QWidget* parent) : QWidget(parent) {
  MakeSheet(this, QStringLiteral("tsInfo"));
  mInfo = new QTextEdit(this);
  mInfo->setObjectName(QStringLiteral("mInfo"));
  mInfo->setFont(Tahoma(23));
  mInfo->setReadOnly(true);
  mInfo->setAcceptRichText(false);
  mInfo->setFrameShape(QFrame::NoFrame);
  mInfo->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  mInfo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(10, 10, 10, 10);
  layout->addWidget(mInfo);

  // The menu is a child of the text box, so it is destroyed with it.
  pmContex = new QMenu(mInfo);
  pmContex->setObjectName(QStringLiteral("pmContex"));
  miCopySelected = pmContex->addAction(QStringLiteral("Копировать"));
  miCopySelected->setObjectName(QStringLiteral("miCopySelected"));
  miCopyAll = pmContex->addAction(QStringLiteral("Копировать все"));
  miCopyAll->setObjectName(QStringLiteral("miCopyAll"));
  connect(miCopySelected, &QAction::triggered, this, &TInfoPage::miCopySelectedClick);
  connect(miCopyAll, &QAction::triggered, this, &TInfoPage::miCopyAllClick);
  mInfo->setContextMenuPolicy(Qt::CustomContextMenu);
  // For a scroll area the requested point comes in viewport coordinates, so it is mapped from the
  // viewport, not from mInfo itself, to open the menu at the cursor.
  connect(mInfo, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { pmContex->popup(mInfo->viewport()->mapToGlobal(at)); });
}

void TInfoPage::miCopySelectedClick() { ClientCopySelected(); }

void TInfoPage::miCopyAllClick() { ClientCopyAll(); }

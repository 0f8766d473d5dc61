#include "TExportPage.h"

#include <QStackedWidget>

#include "ExportMonths.h"
#include "MainLayout.h"
#include "TPngSpeedButton.h"
#include "TRzComboBox.h"
#include "TRzPanel.h"

TExportPage::TExportPage(QWidget* parent) : QWidget(parent) {
  MakeSheet(this, QStringLiteral("tsExport"));
  pnlExpBar = NewPanel(this, QStringLiteral("pnlExpBar"), kGray);
  pnlExpBar->setGeometry(0, 0, 990, 65);

  btnExportOP = NewSpeedButton(pnlExpBar, QStringLiteral("btnExportOP"), QStringLiteral("Отчетный период"), QString(),
                               19);
  btnExportOP->setGeometry(10, 17, 204, 31);
  btnExportOP->SetGroupIndex(1);
  btnExportDates = NewSpeedButton(pnlExpBar, QStringLiteral("btnExportDates"), QStringLiteral("Диапазон дат"),
                                  QString(), 19);
  btnExportDates->setGeometry(214, 17, 175, 31);
  btnExportDates->SetGroupIndex(1);

  pcExpDateType = new QStackedWidget(pnlExpBar);
  pcExpDateType->setObjectName(QStringLiteral("pcExpDateType"));
  pcExpDateType->setGeometry(406, 0, 574, 65);
  tsExpOP = new QWidget(pcExpDateType);
  tsExpOP->setObjectName(QStringLiteral("tsExpOP"));
  pcExpDateType->addWidget(tsExpOP);
  cbbExpMonth = new TRzComboBox(tsExpOP);
  cbbExpMonth->setObjectName(QStringLiteral("cbbExpMonth"));
  cbbExpMonth->setFont(Tahoma(19));
  cbbExpMonth->addItems(ExportMonthNames());
  cbbExpMonth->setGeometry(250, 17, 170, 31);
  cbbExpYear = new TRzComboBox(tsExpOP);
  cbbExpYear->setObjectName(QStringLiteral("cbbExpYear"));
  cbbExpYear->setFont(Tahoma(19));
  cbbExpYear->setGeometry(430, 17, 120, 31);
  tsExpBetween = new QWidget(pcExpDateType);
  tsExpBetween->setObjectName(QStringLiteral("tsExpBetween"));
  pcExpDateType->addWidget(tsExpBetween);
}

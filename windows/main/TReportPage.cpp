#include "TReportPage.h"

#include "ExportMonths.h"
#include "MainLayout.h"
#include "TRzComboBox.h"
#include "TRzPanel.h"

TReportPage::TReportPage(QWidget* parent) : QWidget(parent) {
  MakeSheet(this, QStringLiteral("tsReport"));
  TRzPanel* bar = NewPanel(this, QStringLiteral("pnlRepBar"), kGray);
  bar->setGeometry(0, 0, 990, 65);
  cbbRepMonth = new TRzComboBox(bar);
  cbbRepMonth->setObjectName(QStringLiteral("cbbRepMonth"));
  cbbRepMonth->setFont(Tahoma(19));
  cbbRepMonth->addItems(ExportMonthNames());
  cbbRepMonth->setGeometry(656, 17, 170, 31);
  cbbRepYear = new TRzComboBox(bar);
  cbbRepYear->setObjectName(QStringLiteral("cbbRepYear"));
  cbbRepYear->setFont(Tahoma(19));
  cbbRepYear->setGeometry(836, 17, 120, 31);
}

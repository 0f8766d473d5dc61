#include "TStatisticsPage.h"

#include "ExportMonths.h"
#include "MainLayout.h"
#include "TRzComboBox.h"
#include "TRzPanel.h"

TStatisticsPage::TStatisticsPage(QWidget* parent) : QWidget(parent) {
  MakeSheet(this, QStringLiteral("tsStatistics"));
  TRzPanel* bar = NewPanel(this, QStringLiteral("pnlStatBar"), kGray);
  bar->setGeometry(0, 0, 990, 65);
  cbbStatMonth = new TRzComboBox(bar);
  cbbStatMonth->setObjectName(QStringLiteral("cbbStatMonth"));
  cbbStatMonth->setFont(Tahoma(19));
  cbbStatMonth->addItems(ExportMonthNames());
  cbbStatMonth->setCurrentIndex(3);
  cbbStatMonth->setGeometry(250, 17, 170, 31);
  cbbStatYear = new TRzComboBox(bar);
  cbbStatYear->setObjectName(QStringLiteral("cbbStatYear"));
  cbbStatYear->setFont(Tahoma(19));
  cbbStatYear->setGeometry(430, 17, 120, 31);
}

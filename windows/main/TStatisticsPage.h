#pragma once
// The statistics sheet "Статистика": the statistics of one drug in a period.

#include <QWidget>

class TRzComboBox;

class TStatisticsPage : public QWidget {
  Q_OBJECT
 public:
  explicit TStatisticsPage(QWidget* parent = nullptr);

  TRzComboBox* cbbStatMonth;
  TRzComboBox* cbbStatYear;
};

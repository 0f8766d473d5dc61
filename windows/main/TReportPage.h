#pragma once
// The reports sheet "Отчеты": the number of records per organisation.

#include <QWidget>

class TRzComboBox;

class TReportPage : public QWidget {
  Q_OBJECT
 public:
  explicit TReportPage(QWidget* parent = nullptr);

  TRzComboBox* cbbRepMonth;
  TRzComboBox* cbbRepYear;
};

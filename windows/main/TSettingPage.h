#pragma once
// The settings sheet "Настройки": the reporting period.

#include <QWidget>

class QLabel;
class QPushButton;
class TRzComboBox;

class TSettingPage : public QWidget {
  Q_OBJECT
 public:
  explicit TSettingPage(QWidget* parent = nullptr);

  QLabel* lblCurrentYear;
  TRzComboBox* cbbCurrentMonth;
  TRzComboBox* cbbCurrentYear;
  QPushButton* btnAddUser;
};

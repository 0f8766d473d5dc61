#pragma once
// The settings sheet "Настройки": the reporting period, and a maintenance
// button (never shown) that renames the medical organisations.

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

  void btnAddUserClick();
};

#pragma once
// The about sheet "О программе": the maker and the program's title line.

#include <QWidget>

class QLabel;

class TAboutPage : public QWidget {
  Q_OBJECT
 public:
  explicit TAboutPage(QWidget* parent = nullptr);

  // The window's title line (program title, version, reporting period).
  QLabel* lblPO;
};

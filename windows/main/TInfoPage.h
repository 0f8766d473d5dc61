#pragma once
// The record information sheet "Информация": everything about the list's
// selected record as a read-only text.

#include <QWidget>

class QTextEdit;

class TInfoPage : public QWidget {
  Q_OBJECT
 public:
  explicit TInfoPage(QWidget* parent = nullptr);

  QTextEdit* mInfo;
};

#pragma once
// The record information sheet "Информация": everything about the list's
// selected record as a read-only text, with a menu to copy it.

#include <QWidget>

class QAction;
class QMenu;
class QTextEdit;

class TInfoPage : public QWidget {
  Q_OBJECT
 public:
  explicit TInfoPage(QWidget* parent = nullptr);

  QTextEdit* mInfo;
  QMenu* pmContex;
  QAction* miCopySelected;
  QAction* miCopyAll;

  void miCopySelectedClick();
  void miCopyAllClick();
};

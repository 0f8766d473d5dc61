#pragma once
// The help sheet "Помощь": a fixed help text.

#include <QString>
#include <QWidget>

class QLabel;

class THelpPage : public QWidget {
  Q_OBJECT
 public:
  explicit THelpPage(QWidget* parent = nullptr);

  QLabel* lblHelp;
};

// The help text the window puts into lblHelp when it is created.
QString HelpText();

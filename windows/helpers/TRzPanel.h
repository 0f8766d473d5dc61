#pragma once
// A plain panel with a background colour of its own (no bevel), the target of
// the colour animation.

#include <QFrame>

class TRzPanel : public QFrame {
  Q_OBJECT
 public:
  explicit TRzPanel(QWidget* parent = nullptr);

  QColor Color() const;
  void SetColor(const QColor& color);
};

#pragma once
// A label for the program's multi-line texts, whose lines end in LF CR: it
// keeps its text exactly as given and draws every LF CR as one line break
// (a plain label would draw the CR as a blank at the start of the next line).

#include <QLabel>

class TLineBreakLabel : public QLabel {
  Q_OBJECT
 public:
  explicit TLineBreakLabel(QWidget* parent = nullptr);

  // The text as drawn: each LF CR (and any other CR) as a single LF.
  QString DisplayText() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int TextFlags() const;
};

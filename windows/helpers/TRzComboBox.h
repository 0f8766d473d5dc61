#pragma once
// A combo box with a flat frame in its own colour, a focus background colour
// and a 32-bit Tag.

#include <QComboBox>

#include "ControlFrame.h"

class TRzComboBox : public QComboBox {
  Q_OBJECT
 public:
  explicit TRzComboBox(QWidget* parent = nullptr);

  QColor FrameColor() const { return fFrame.FrameColor; }
  void SetFrameColor(const QColor& color);
  QColor FrameHotColor() const { return fFrame.FrameHotColor; }
  void SetFrameHotColor(const QColor& color);
  QColor Color() const { return fFrame.Color; }
  void SetColor(const QColor& color);
  QColor FocusColor() const { return fFrame.FocusColor; }
  void SetFocusColor(const QColor& color);

  qint32 Tag() const { return fTag; }
  void SetTag(qint32 tag) { fTag = tag; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  TControlFrame fFrame;
  qint32 fTag = 0;
};

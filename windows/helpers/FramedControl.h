#pragma once
// The part the edit, combo and date boxes share: the coloured flat frame
// (hot under the mouse), the focus-dependent background and a 32-bit Tag, on
// top of the Qt box it extends. FrameMetric is the style metric of the border
// the Qt box reserves, which the frame is painted over.

#include <QEnterEvent>
#include <QFocusEvent>
#include <QStyle>
#include <QWidget>

#include "ControlFrame.h"

template <class Base, QStyle::PixelMetric FrameMetric>
class TFramedControl : public Base {
 public:
  explicit TFramedControl(QWidget* parent) : Base(parent) {
    this->setAttribute(Qt::WA_Hover);
    fFrame.ApplyBackground(this);
  }

  QColor FrameColor() const { return fFrame.FrameColor; }
  void SetFrameColor(const QColor& color) {
    fFrame.FrameColor = color;
    this->update();
  }
  QColor FrameHotColor() const { return fFrame.FrameHotColor; }
  void SetFrameHotColor(const QColor& color) {
    fFrame.FrameHotColor = color;
    this->update();
  }
  QColor Color() const { return fFrame.Color; }
  void SetColor(const QColor& color) {
    fFrame.Color = color;
    fFrame.ApplyBackground(this);
  }
  QColor FocusColor() const { return fFrame.FocusColor; }
  void SetFocusColor(const QColor& color) {
    fFrame.FocusColor = color;
    fFrame.ApplyBackground(this);
  }

  qint32 Tag() const { return fTag; }
  void SetTag(qint32 tag) { fTag = tag; }

 protected:
  void paintEvent(QPaintEvent* event) override {
    Base::paintEvent(event);
    fFrame.Paint(this, this->hasFrame() ? this->style()->pixelMetric(FrameMetric, nullptr, this) : 0);
  }
  void focusInEvent(QFocusEvent* event) override {
    Base::focusInEvent(event);
    fFrame.ApplyBackground(this);
  }
  void focusOutEvent(QFocusEvent* event) override {
    Base::focusOutEvent(event);
    fFrame.ApplyBackground(this);
  }
  void enterEvent(QEnterEvent* event) override {
    Base::enterEvent(event);
    this->update();
  }
  void leaveEvent(QEvent* event) override {
    Base::leaveEvent(event);
    this->update();
  }

  TControlFrame fFrame;

 private:
  qint32 fTag = 0;
};

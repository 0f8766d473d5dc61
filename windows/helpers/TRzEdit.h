#pragma once
// A line edit with a flat frame in its own colour, a focus background colour,
// optional upper-casing of what the user enters, and a 32-bit Tag.

#include <QLineEdit>

#include "ControlFrame.h"

class TRzEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit TRzEdit(QWidget* parent = nullptr);

  QColor FrameColor() const { return fFrame.FrameColor; }
  void SetFrameColor(const QColor& color);
  QColor FrameHotColor() const { return fFrame.FrameHotColor; }
  void SetFrameHotColor(const QColor& color);
  int FrameWidth() const { return fFrame.FrameWidth; }
  void SetFrameWidth(int width);
  QColor Color() const { return fFrame.Color; }
  void SetColor(const QColor& color);
  QColor FocusColor() const { return fFrame.FocusColor; }
  void SetFocusColor(const QColor& color);

  // Every letter the user types or pastes becomes upper case.
  bool UpperCase() const { return fUpperCase; }
  void SetUpperCase(bool upper) { fUpperCase = upper; }

  qint32 Tag() const { return fTag; }
  void SetTag(qint32 tag) { fTag = tag; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void ForceUpperCase(const QString& text);

  TControlFrame fFrame;
  bool fUpperCase = false;
  qint32 fTag = 0;
};

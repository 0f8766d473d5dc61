#pragma once
// A date box that can be empty, with a flat frame in its own colour, a focus
// background colour and a 32-bit Tag. The empty box holds the zero date
// (30.12.1899), its minimum, and shows no text.

#include <QDateEdit>

#include "ControlFrame.h"
#include "Model.h"

class TRzDateTimeEdit : public QDateEdit {
  Q_OBJECT
 public:
  explicit TRzDateTimeEdit(QWidget* parent = nullptr);

  // The date as a day count; 0 when the box is empty. Time of day is dropped.
  TDateTime Date() const;
  void SetDate(TDateTime date);
  bool IsEmpty() const;
  // Empties the box.
  void clear() override;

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

// Conversions between a day count and a calendar date (the time of day dropped).
QDate DateFromDateTime(TDateTime value);
TDateTime DateTimeFromDate(const QDate& date);

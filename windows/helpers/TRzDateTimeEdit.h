#pragma once
// A date box: a line edit for a date typed as dd.mm.yyyy, with or without
// the points, and a drop-down calendar behind the arrow at its right (also
// F4 or Alt+Down). Its text is its state: no text is no date, a text that
// reads as a date is that date, and any other text (an impossible date such
// as 31.02.2025, an unfinished one) is no date but stays shown, so what was
// typed is never turned into another date. A flat frame in its own colour,
// a focus background colour and a 32-bit Tag.

#include <QDate>
#include <QLineEdit>

#include "FramedControl.h"
#include "Model.h"

class QCalendarWidget;
class QHBoxLayout;
class QPushButton;

using TRzDateTimeEditBase = TFramedControl<QLineEdit, QStyle::PM_DefaultFrameWidth>;

class TRzDateTimeEdit : public TRzDateTimeEditBase {
  Q_OBJECT
 public:
  explicit TRzDateTimeEdit(QWidget* parent = nullptr);

  // The date as a day count; 0 when the box holds no date. Time of day is dropped.
  TDateTime Date() const;
  void SetDate(TDateTime date);
  // No text at all (blanks count as none).
  bool IsEmpty() const;
  // Empties the box.
  void clear();

  // The date the text reads as; an invalid date when it reads as none.
  QDate date() const;
  // Shows the date; an invalid date changes nothing.
  void setDate(const QDate& date);

  // The calendar of the drop-down window, made with the box.
  QCalendarWidget* calendarWidget() const { return fCalendar; }
  // A button under the calendar; a click on it also closes the calendar.
  QPushButton* AddCalendarButton(const QString& name, const QString& caption);
  // Opens the calendar under the box (above it when the screen ends below),
  // on the box's date, or on today's month when the box holds no date.
  void ShowCalendar();

  // Where the text is drawn and where the arrow is, in the box's coordinates.
  QRect TextRect() const;
  QRect ArrowRect() const;

  // The text of a date as the box shows it.
  static QString DateText(const QDate& date);
  // The date a text reads as: d.m.yyyy (one or two digits for the day and
  // the month, any of . , / - between them) or ddmmyyyy; otherwise invalid.
  static QDate ReadDate(const QString& text);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void TypeCharacter(QChar key);
  void PickDate(const QDate& date);

  QWidget* fPopup = nullptr;
  QCalendarWidget* fCalendar = nullptr;
  QWidget* fButtonBar = nullptr;
  QHBoxLayout* fButtonLayout = nullptr;
};

// Conversions between a day count and a calendar date (the time of day dropped).
QDate DateFromDateTime(TDateTime value);
TDateTime DateTimeFromDate(const QDate& date);

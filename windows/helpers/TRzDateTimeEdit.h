#pragma once
// A date box that can be empty, with a flat frame in its own colour, a focus
// background colour and a 32-bit Tag. The empty box holds the zero date
// (30.12.1899), its minimum, and shows no text.

#include <QDateEdit>

#include "FramedControl.h"
#include "Model.h"

using TRzDateTimeEditBase = TFramedControl<QDateEdit, QStyle::PM_SpinBoxFrameWidth>;

class TRzDateTimeEdit : public TRzDateTimeEditBase {
  Q_OBJECT
 public:
  explicit TRzDateTimeEdit(QWidget* parent = nullptr);

  // The date as a day count; 0 when the box is empty. Time of day is dropped.
  TDateTime Date() const;
  void SetDate(TDateTime date);
  bool IsEmpty() const;
  // Empties the box.
  void clear() override;
};

// Conversions between a day count and a calendar date (the time of day dropped).
QDate DateFromDateTime(TDateTime value);
TDateTime DateTimeFromDate(const QDate& date);

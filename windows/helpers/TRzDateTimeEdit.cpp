#include "TRzDateTimeEdit.h"

#include <QStyle>
#include <cmath>

#include "FormatSettings.h"

namespace {

const QDate kZeroDate(1899, 12, 30);

}  // namespace

QDate DateFromDateTime(TDateTime value) {
  if (!std::isfinite(value) || std::fabs(value) > 1e7) return {};
  // The whole days count, whatever the sign; the fraction is the time of day.
  return kZeroDate.addDays(static_cast<qint64>(std::trunc(value)));
}

TDateTime DateTimeFromDate(const QDate& date) {
  return date.isValid() ? static_cast<TDateTime>(kZeroDate.daysTo(date)) : 0;
}

TRzDateTimeEdit::TRzDateTimeEdit(QWidget* parent) : TRzDateTimeEditBase(parent) {
  setCalendarPopup(true);
  setDisplayFormat(QString::fromStdString(FormatSettings.ShortDateFormat.empty() ? std::string("dd.MM.yyyy")
                                                                               : FormatSettings.ShortDateFormat));
  // The minimum stands for "no date" and shows as a blank.
  setMinimumDate(kZeroDate);
  setSpecialValueText(QStringLiteral(" "));
  fFrame.ApplyBackground(this);
}

TDateTime TRzDateTimeEdit::Date() const { return IsEmpty() ? 0 : DateTimeFromDate(date()); }

void TRzDateTimeEdit::SetDate(TDateTime value) {
  const QDate day = DateFromDateTime(value);
  if (day.isValid()) setDate(day);
}

bool TRzDateTimeEdit::IsEmpty() const { return date() <= minimumDate(); }

void TRzDateTimeEdit::clear() { setDate(minimumDate()); }

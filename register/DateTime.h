#pragma once
// Conversions between the framework's date and time representations:
// TDateTime (days since 1899-12-30), TTimeLog (packed bits) and ISO-8601 text.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Model.h"

struct DateTimeParts {
  int Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0, Millisecond = 0;
};

// false when the parts are out of range.
bool TryEncodeDateTime(const DateTimeParts& parts, TDateTime& result);
DateTimeParts DecodeDateTime(TDateTime value);

TTimeLog TimeLogFromParts(const DateTimeParts& parts);
DateTimeParts TimeLogToParts(TTimeLog value);
TTimeLog TimeLogFromDateTime(TDateTime value);
TDateTime TimeLogToDateTime(TTimeLog value);  // 0 for the zero time log

// "" for the zero date; "YYYY-MM-DDThh:mm:ss", date-only values as
// "YYYY-MM-DD", time-only values (day 0) as "Thh:mm:ss".
std::string DateTimeToIso8601(TDateTime value);
// Accepts YYYY-MM-DD, YYYYMMDD, YYYY-MM-DDThh:mm:ss, a blank instead of the T,
// an optional .sss, Thh:mm:ss and a trailing Z. Empty text gives 0; unreadable
// text gives nullopt.
std::optional<TDateTime> Iso8601ToDateTime(std::string_view text);

// Current UTC and local wall-clock time as TDateTime.
TDateTime NowUTC();
TDateTime Now();

/*
 * Converts between TDateTime, a day count from 1899-12-30 whose fraction is the time of day,
 * calendar parts, the packed TTimeLog integer and ISO 8601 text. Calendar dates go through a count
 * of days since 1970-01-01 in both directions, shifted by 25569 days to the TDateTime origin. Zero
 * stands for no date in the TimeLog and ISO conversions, both ways. TryEncodeDateTime is where
 * ranges are checked; DecodeDateTime splits any value it is given.
 */
#include "DateTime.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace {

bool IsLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // m must be 1 to 12; TryEncodeDateTime checks the month before it gets here.
  return m == 2 && IsLeapYear(y) ? 29 : days[m - 1];
}

// Days from 0001-01-01 (proleptic Gregorian) to the given date.
int64_t DaysFromCivil(int y, int m, int d) {
  // Years are counted from March so that the leap day ends the year, January and February
  // belonging to the year before; traced, 1970-01-01 gives doe 135080 in era 4, and 584388 +
  // 135080 − 719468 is 0.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;  // days since 1970-01-01
}

void CivilFromDays(int64_t z, int& y, int& m, int& d) {
  // The inverse of DaysFromCivil: day 0 gives 1970, 1, 1.
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

const int64_t kUnixEpochAsDateTime = 25569;  // 1970-01-01 in TDateTime days

// Reads exactly count digits; ok is only ever cleared, never set, so callers can chain several
// parses and check once.
int ParseDigits(std::string_view s, size_t pos, size_t count, bool& ok) {
  int v = 0;
  if (pos + count > s.size()) {
    ok = false;
    return 0;
  }
  for (size_t i = 0; i < count; ++i) {
    const char c = s[pos + i];
    if (c < '0' || c > '9') {
      ok = false;
      return 0;
    }
    v = v * 10 + (c - '0');
  }
  return v;
}

}  // namespace

bool TryEncodeDateTime(const DateTimeParts& p, TDateTime& result) {
  // The day is checked against the month's length, so 2023-02-29 is refused while 2024-02-29
  // passes; years run from 1 to 9999.
  if (p.Year < 1 || p.Year > 9999 || p.Month < 1 || p.Month > 12 || p.Day < 1 ||
      p.Day > DaysInMonth(p.Year, p.Month) || p.Hour < 0 || p.Hour > 23 || p.Minute < 0 ||
      p.Minute > 59 || p.Second < 0 || p.Second > 59 || p.Millisecond < 0 || p.Millisecond > 999)
    return false;
  // For example 1970-01-01 gives 0 + 25569 days.
  const double days = static_cast<double>(DaysFromCivil(p.Year, p.Month, p.Day) + kUnixEpochAsDateTime);
  const double time = (p.Hour * 3600000.0 + p.Minute * 60000.0 + p.Second * 1000.0 + p.Millisecond) / 86400000.0;
  // Like the platform, times of dates before 1899-12-30 count away from zero.
  result = days >= 0 ? days + time : days - time;
  return true;
}

DateTimeParts DecodeDateTime(TDateTime value) {
  DateTimeParts p;
  double whole = std::trunc(value);
  double frac = std::fabs(value - whole);
  // Rounded to whole milliseconds; a fraction within half a millisecond of a full day carries into
  // the next day, away from zero for negative values.
  int64_t ms = std::llround(frac * 86400000.0);
  if (ms >= 86400000) {
    ms -= 86400000;
    whole += value >= 0 ? 1 : -1;
  }
  CivilFromDays(static_cast<int64_t>(whole) - kUnixEpochAsDateTime, p.Year, p.Month, p.Day);
  p.Hour = static_cast<int>(ms / 3600000);
  p.Minute = static_cast<int>(ms / 60000 % 60);
  p.Second = static_cast<int>(ms / 1000 % 60);
  p.Millisecond = static_cast<int>(ms % 1000);
  return p;
}

TTimeLog TimeLogFromParts(const DateTimeParts& p) {
  // Bits from the lowest: second 6, minute 6, hour 5, day − 1 5, month − 1 4, then the year;
  // milliseconds are dropped. 2024-05-01 00:00:00 is (2024 << 26) | (4 << 22).
  return static_cast<TTimeLog>(p.Second) | (static_cast<TTimeLog>(p.Minute) << 6) |
         (static_cast<TTimeLog>(p.Hour) << 12) | (static_cast<TTimeLog>(p.Day - 1) << 17) |
         (static_cast<TTimeLog>(p.Month - 1) << 22) | (static_cast<TTimeLog>(p.Year) << 26);
}

DateTimeParts TimeLogToParts(TTimeLog v) {
  DateTimeParts p;
  p.Second = static_cast<int>(v & 63);
  p.Minute = static_cast<int>((v >> 6) & 63);
  p.Hour = static_cast<int>((v >> 12) & 31);
  p.Day = static_cast<int>((v >> 17) & 31) + 1;
  p.Month = static_cast<int>((v >> 22) & 15) + 1;
  p.Year = static_cast<int>(v >> 26);
  return p;
}

TTimeLog TimeLogFromDateTime(TDateTime value) {
  // Zero maps to zero both ways, keeping "no date" intact.
  if (value == 0) return 0;
  return TimeLogFromParts(DecodeDateTime(value));
}

TDateTime TimeLogToDateTime(TTimeLog value) {
  if (value == 0) return 0;
  TDateTime result = 0;
  // Packed fields that form no date, such as day 30 of month 2, give 0 as well.
  if (!TryEncodeDateTime(TimeLogToParts(value), result)) return 0;
  return result;
}

std::string DateTimeToIso8601(TDateTime value) {
  if (value == 0) return "";
  const DateTimeParts p = DecodeDateTime(value);
  char buf[32];
  // Three forms: a whole day count gives the date alone, day 0 with a time gives "T" and the time
  // alone, anything else both; seconds are the finest unit written.
  if (value == std::trunc(value))
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", p.Year, p.Month, p.Day);
  else if (std::trunc(value) == 0)
    std::snprintf(buf, sizeof buf, "T%02d:%02d:%02d", p.Hour, p.Minute, p.Second);
  else
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", p.Year, p.Month, p.Day, p.Hour,
                  p.Minute, p.Second);
  return buf;
}

std::optional<TDateTime> Iso8601ToDateTime(std::string_view s) {
  // Empty text gives 0, the value that DateTimeToIso8601 writes as empty text.
  if (s.empty()) return 0.0;
  DateTimeParts p;
  bool ok = true;
  size_t pos = 0;
  // A leading T means a time alone; the date then defaults to the TDateTime origin.
  bool hasDate = s[0] != 'T';
  if (hasDate) {
    p.Year = ParseDigits(s, 0, 4, ok);
    if (!ok) return std::nullopt;
    pos = 4;
    // Dashes go both or neither: "2024-05-01" and "20240501" pass, "2024-0501" is refused.
    const bool dashed = pos < s.size() && s[pos] == '-';
    if (dashed) ++pos;
    p.Month = ParseDigits(s, pos, 2, ok);
    pos += 2;
    if (dashed) {
      if (pos >= s.size() || s[pos] != '-') return std::nullopt;
      ++pos;
    }
    p.Day = ParseDigits(s, pos, 2, ok);
    pos += 2;
    if (!ok) return std::nullopt;
  } else {
    p.Year = 1899;
    p.Month = 12;
    p.Day = 30;
  }
  // The time follows a T or a space; the colon between hours and minutes is optional.
  if (pos < s.size() && (s[pos] == 'T' || s[pos] == ' ')) {
    ++pos;
    p.Hour = ParseDigits(s, pos, 2, ok);
    pos += 2;
    if (pos < s.size() && s[pos] == ':') ++pos;
    p.Minute = ParseDigits(s, pos, 2, ok);
    pos += 2;
    // Seconds are read only after a colon, so "20240501T1230" passes but "20240501T123045" leaves
    // digits unread and is refused.
    if (pos < s.size() && s[pos] == ':') {
      ++pos;
      p.Second = ParseDigits(s, pos, 2, ok);
      pos += 2;
    }
    // A fraction must have exactly three digits, read as milliseconds.
    if (pos < s.size() && s[pos] == '.') {
      ++pos;
      p.Millisecond = ParseDigits(s, pos, 3, ok);
      pos += 3;
    }
    if (!ok) return std::nullopt;
  }
  // A trailing Z is accepted but changes nothing: no time-zone shift is applied.
  if (pos < s.size() && s[pos] == 'Z') ++pos;
  if (pos != s.size()) return std::nullopt;
  TDateTime result = 0;
  if (!hasDate) {
    // Only the fraction of a day is returned, so "T12:00" gives 0.5.
    result = (p.Hour * 3600000.0 + p.Minute * 60000.0 + p.Second * 1000.0 + p.Millisecond) / 86400000.0;
    return result;
  }
  if (!TryEncodeDateTime(p, result)) return std::nullopt;
  return result;
}

TDateTime NowUTC() {
  using namespace std::chrono;
  const auto ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  // Milliseconds since 1970 as days, placed on the TDateTime scale by adding 25569.
  return kUnixEpochAsDateTime + static_cast<double>(ms) / 86400000.0;
}

TDateTime Now() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t t = system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  // The milliseconds come from the same instant as the local fields, so they agree with the
  // seconds.
  const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  DateTimeParts p{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                  local.tm_min, local.tm_sec, static_cast<int>(ms)};
  TDateTime result = 0;
  TryEncodeDateTime(p, result);
  return result;
}

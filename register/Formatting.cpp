/*
 * Formats dates for display and parses date texts in three forms: ISO 8601, the settings' own form
 * and the server's year-month-day form. Every parse yields a TDateTime, which FormatDate prints as
 * day.month.year. The parsers share the cursor helpers ReadDigits and Skip, which move pos only
 * when they succeed. EncodeParts then checks the parts and builds the value. Numbers are printed
 * in fixed point and always with a decimal point.
 */
#include "Formatting.h"

#include <cmath>
#include <cstdio>

#include "DateTime.h"
#include "Errors.h"

namespace {

// Milliseconds per day: 24 * 60 * 60 * 1000.
constexpr long long kMSecsPerDay = 86400000;

struct DateAndTime {
  int Year = 0, Month = 0, Day = 0;
  int Hour = 0, Minute = 0;
};

// Like the platform: the value is rounded to whole milliseconds first, so a
// time a fraction of a millisecond before midnight shows the next day.
DateAndTime Decode(TDateTime value) {
  // Integer division truncates toward zero, and the time comes from the absolute remainder. So
  // -1.25 gives -108000000 ms, which is day -1 with 21600000 ms, that is 06:00. This fits
  // TDateTime, where a time before the epoch is still a positive fraction of its day.
  const long long msecs = std::llrint(static_cast<long double>(value) * kMSecsPerDay);
  const long long days = msecs / kMSecsPerDay;
  const long long timeOfDay = std::llabs(msecs) % kMSecsPerDay;
  const DateTimeParts date = DecodeDateTime(static_cast<double>(days));
  DateAndTime r;
  r.Year = date.Year;
  r.Month = date.Month;
  r.Day = date.Day;
  r.Hour = static_cast<int>(timeOfDay / 3600000);
  r.Minute = static_cast<int>(timeOfDay / 60000 % 60);
  return r;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads exactly count digits. On failure pos and value are left untouched.
bool ReadDigits(const std::string& s, size_t& pos, size_t count, int& value) {
  if (pos + count > s.size()) return false;
  int v = 0;
  for (size_t i = 0; i < count; ++i) {
    if (!IsDigit(s[pos + i])) return false;
    v = v * 10 + (s[pos + i] - '0');
  }
  pos += count;
  value = v;
  return true;
}

bool Skip(const std::string& s, size_t& pos, char c) {
  if (pos < s.size() && s[pos] == c) {
    ++pos;
    return true;
  }
  return false;
}

// The calendar part is checked alone with the time zeroed, then the time is checked by range and
// added as a fraction of a day.
bool EncodeParts(const DateTimeParts& parts, TDateTime& value) {
  DateTimeParts date = parts;
  date.Hour = date.Minute = date.Second = date.Millisecond = 0;
  TDateTime day = 0;
  if (!TryEncodeDateTime(date, day)) return false;
  if (parts.Hour < 0 || parts.Hour > 23 || parts.Minute < 0 || parts.Minute > 59 || parts.Second < 0 ||
      parts.Second > 59 || parts.Millisecond < 0 || parts.Millisecond > 999)
    return false;
  const long double time =
      static_cast<long double>(parts.Hour * 3600000LL + parts.Minute * 60000LL + parts.Second * 1000LL +
                               parts.Millisecond) /
      kMSecsPerDay;
  // Before the epoch the fraction is subtracted, because there the time counts away from zero: day
  // -1 at 06:00 is -1.25.
  value = static_cast<double>(day >= 0 ? day + time : day - time);
  return true;
}

// ISO 8601: YYYY-MM-DD or YYYYMMDD, "T", hh:mm[:ss[.fff]] or hhmm[ss], then an
// optional zone "Z", ±hh, ±hh:mm or ±hhmm. A zone turns the value into UTC.
bool TryIso8601ToDateTime(const std::string& s, TDateTime& value) {
  DateTimeParts p;
  size_t pos = 0;
  if (!ReadDigits(s, pos, 4, p.Year)) return false;
  // The first separator decides between the basic form (YYYYMMDD) and the extended form
  // (YYYY-MM-DD). The second separator must then agree with it.
  const bool extended = Skip(s, pos, '-');
  if (!ReadDigits(s, pos, 2, p.Month)) return false;
  if (extended && !Skip(s, pos, '-')) return false;
  if (!ReadDigits(s, pos, 2, p.Day)) return false;
  // A date without a time is refused. FormatDateString only sends texts that contain a T.
  if (!Skip(s, pos, 'T')) return false;
  if (!ReadDigits(s, pos, 2, p.Hour)) return false;
  const bool colons = Skip(s, pos, ':');
  if (!ReadDigits(s, pos, 2, p.Minute)) return false;
  // Seconds are optional. After hh:mm they need another colon; in the basic form they are read
  // when a digit follows the minutes.
  if ((colons && Skip(s, pos, ':')) || (!colons && pos < s.size() && IsDigit(s[pos]))) {
    if (!ReadDigits(s, pos, 2, p.Second)) return false;
    if (Skip(s, pos, '.') || Skip(s, pos, ',')) {
      const size_t start = pos;
      // Fraction digits weigh 100, 10 and 1 ms. Later digits get weight 0 and are read but
      // ignored, so ".1234" gives 123 ms.
      int scale = 100;
      while (pos < s.size() && IsDigit(s[pos])) {
        p.Millisecond += (s[pos++] - '0') * scale;
        scale /= 10;
      }
      if (pos == start) return false;
    }
  }
  int offsetMinutes = 0;
  if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) {
    const int sign = s[pos++] == '-' ? -1 : 1;
    int hours = 0, minutes = 0;
    if (!ReadDigits(s, pos, 2, hours)) return false;
    const bool colon = Skip(s, pos, ':');
    // Offset minutes may be left out only when the text ends after the hours. "+03" works, while
    // "+03x" fails in ReadDigits.
    if (colon || pos < s.size()) {
      if (!ReadDigits(s, pos, 2, minutes)) return false;
    }
    if (hours > 23 || minutes > 59) return false;
    offsetMinutes = sign * (hours * 60 + minutes);
  } else {
    Skip(s, pos, 'Z');
  }
  // Any leftover character makes the whole text invalid.
  if (pos != s.size()) return false;
  TDateTime local = 0;
  if (!EncodeParts(p, local)) return false;
  // Subtracting the offset turns local time into UTC. For example, 12:00+03:00 has an offset of
  // 180 minutes, which is 0.125 days, and gives 09:00.
  value = local - offsetMinutes / 1440.0;
  return true;
}

// Year-month-day with "-", "/" or "." and an optional time h:mm[:ss], the
// form in which the server sends a date.
bool TryYearMonthDay(const std::string& s, TDateTime& value) {
  DateTimeParts p;
  size_t pos = 0;
  while (pos < s.size() && s[pos] == ' ') ++pos;
  if (!ReadDigits(s, pos, 4, p.Year) || pos >= s.size()) return false;
  const char sep = s[pos];
  if (sep != '-' && sep != '/' && sep != '.') return false;
  ++pos;
  // Reads one or two digits, so "2024-3-5" and "2024-03-05" both work. A third digit stays for the
  // next step, which then fails.
  auto readNumber = [&](int& v) {
    const size_t start = pos;
    v = 0;
    while (pos < s.size() && IsDigit(s[pos]) && pos - start < 2) v = v * 10 + (s[pos++] - '0');
    return pos > start;
  };
  if (!readNumber(p.Month) || !Skip(s, pos, sep) || !readNumber(p.Day)) return false;
  while (pos < s.size() && s[pos] == ' ') ++pos;
  // The time is optional. Once anything follows the date, it must be h:mm with an optional :ss and
  // nothing after it but blanks.
  if (pos < s.size()) {
    if (!readNumber(p.Hour) || !Skip(s, pos, ':') || !readNumber(p.Minute)) return false;
    if (Skip(s, pos, ':') && !readNumber(p.Second)) return false;
    while (pos < s.size() && s[pos] == ' ') ++pos;
    if (pos != s.size()) return false;
  }
  // EncodeParts checks every range, so "2024-13-01" fails here.
  return EncodeParts(p, value);
}

}  // namespace

std::string FormatDate(TDateTime value, bool withTime) {
  // Only an exact 0 is the empty date.
  if (value == 0) return "отсутствует";
  const DateAndTime d = Decode(value);
  char buf[64];
  // Only the time separator comes from the settings. The date layout is fixed and does not follow
  // ShortDateFormat.
  if (withTime)
    std::snprintf(buf, sizeof buf, "%02d.%02d.%04d %02d%c%02d", d.Day, d.Month, d.Year, d.Hour,
                  FormatSettings.TimeSeparator, d.Minute);
  else
    std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", d.Day, d.Month, d.Year);
  return buf;
}

std::string FormatNow(bool withTime) { return FormatDate(Now(), withTime); }

std::string FormatDateString(const std::string& text, bool withTime, const TFormatSettings& settings) {
  if (text.empty()) return "";
  TDateTime value = 0;
  // Any T sends the text to the ISO parser alone, with no fallback to the other forms.
  if (text.find('T') != std::string::npos) {
    if (!TryIso8601ToDateTime(text, value))
      throw EConvertError("'" + text + "' is not a valid ISO 8601 date and time");
  } else if (!TryStrToDateTime(text, value, settings) && !TryYearMonthDay(text, value)) {
    throw EConvertError("'" + text + "' is not a valid date");
  }
  return FormatDate(value, withTime);
}

TDateTime ParseDateOrZero(const std::string& text, const TFormatSettings& settings) {
  // The placeholder is compared as exact text. Any other spelling of it goes to StrToDateTime.
  if (text.empty() || text == "00.00.2000 00:00:00") return 0;
  return StrToDateTime(text, settings);
}

std::string FormatFixedPoint(uint8_t precision, float value, const TFormatSettings& settings) {
  TFormatSettings pointSettings = settings;
  // Changing a copy leaves the caller's settings untouched, while the output always uses a point.
  pointSettings.DecimalSeparator = '.';
  return FloatToStrF(value, TFloatFormat::ffFixed, precision, 2, pointSettings);
}

std::string FormatVersionSuffix(float version) { return " v" + FormatFixedPoint(3, version); }

// Only the shared FormatSettings changes. Copies taken before this call keep the window of 50.
void InitializeFormats() { FormatSettings.TwoDigitYearCenturyWindow = 99; }

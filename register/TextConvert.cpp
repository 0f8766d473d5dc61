/*
 * Converts floats, currency, dates, times, booleans and integers to and from text as the
 * platform's runtime does. For output, FloatToStrF reduces a value to a rounded decimal digit
 * string with FloatToDecimal and hands it to one of the layout formatters. The parsers move a
 * shared position through the text with small scanners that skip blanks. Each throwing Str* form
 * wraps its Try* form and raises EConvertError on failure. Float parsing rebuilds the number in C
 * syntax so the process locale cannot change the result.
 */
#include "TextConvert.h"

#include <algorithm>
#include <cmath>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <locale.h>

#include "DateTime.h"
#include "Errors.h"

namespace {

// A value reduced to decimal digits: value = 0.Digits x 10^Exponent.
struct FloatRec {
  std::string Digits;  // significant digits, no trailing zeros; empty for zero
  int Exponent = 0;
  bool Negative = false;
  bool Infinite = false;
  bool NaN = false;
};

// The digits taken from a value before rounding; FloatToStrF clamps precision and digits to it.
constexpr int kMaxPrecision = 18;

// The platform first turns the value into 18 significant digits and then
// rounds that digit string half away from zero; doing the same keeps values
// such as 0.125 rounding up to 0.13.
FloatRec FloatToDecimal(long double value, int precision, int decimals) {
  FloatRec rec;
  if (std::isnan(value)) {
    rec.NaN = true;
    return rec;
  }
  rec.Negative = std::signbit(value);
  if (std::isinf(value)) {
    rec.Infinite = true;
    return rec;
  }
  if (value == 0) {
    rec.Negative = false;
    return rec;
  }
  char buf[64];
  // %.17Le gives 18 significant digits as d.ddd…e±x; for 0.125 that is 1.25000000000000000e-01,
  // and the loop keeps only the digits.
  std::snprintf(buf, sizeof buf, "%.*Le", kMaxPrecision - 1, std::fabs(value));
  std::string digits;
  const char* p = buf;
  for (; *p && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') digits += *p;
  // One is added because FloatRec puts the point before the first digit: e-01 gives exponent 0, so
  // 0.125 = 0.125 x 10^0.
  int exponent = std::atoi(p + 1) + 1;

  // Keep at most precision digits and none past the requested decimals. For 0.125 with 2 decimals,
  // keep = min(precision, 0 + 2) = 2, and the '5' at index 2 rounds "12" up to "13".
  const long keep = std::min<long>(precision, static_cast<long>(exponent) + decimals);
  if (keep < 0) {
    // The value lies wholly below the last kept decimal place (0.001 with 1 decimal: exponent -2,
    // keep -1), so it becomes zero.
    digits.clear();
  } else if (keep < static_cast<long>(digits.size())) {
    const bool up = digits[static_cast<size_t>(keep)] >= '5';
    digits.resize(static_cast<size_t>(keep));
    if (up) {
      size_t i = digits.size();
      while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
      // All kept digits were 9, or none were kept, and the carry becomes a new leading 1: 0.996 to
      // 2 decimals turns "99" into "100" with exponent 1, that is 1.00, and 0.06 to 1 decimal
      // gives 0.1.
      if (i == 0) {
        digits.insert(digits.begin(), '1');
        ++exponent;
      } else {
        ++digits[i - 1];
      }
    }
  }
  while (!digits.empty() && digits.back() == '0') digits.pop_back();
  // Zero, or a value rounded away, comes out as unsigned zero, so -0.001 with 1 decimal prints
  // without a minus.
  if (digits.empty()) {
    rec.Negative = false;
    rec.Exponent = 0;
    return rec;
  }
  rec.Digits = digits;
  rec.Exponent = exponent;
  return rec;
}

char DigitAt(const FloatRec& rec, long index) {
  // Positions outside the digit string read as '0', so the formatters can pad on both sides
  // without checking lengths.
  if (index < 0 || index >= static_cast<long>(rec.Digits.size())) return '0';
  return rec.Digits[static_cast<size_t>(index)];
}

void AppendExponent(std::string& out, int exponent, bool forceSign, int minWidth) {
  out += 'E';
  if (exponent < 0) {
    out += '-';
    exponent = -exponent;
  } else if (forceSign) {
    out += '+';
  }
  std::string text = std::to_string(exponent);
  if (static_cast<int>(text.size()) < minWidth) text.insert(0, static_cast<size_t>(minWidth) - text.size(), '0');
  out += text;
}

void FormatGeneral(std::string& out, const FloatRec& rec, int precision, char decimal) {
  const int e = rec.Exponent;
  const long n = static_cast<long>(rec.Digits.size());
  // Scientific form when the integer part needs more than precision digits, or when the value is
  // below 0.0001; 0.0001 itself has exponent -3 and stays in plain form.
  if (e > precision || e < -3) {
    out += DigitAt(rec, 0);
    if (n > 1) {
      out += decimal;
      out.append(rec.Digits, 1);
    }
    // No plus sign and no zero padding: 0.00001 (digits "1", exponent -4) gives 1E-5.
    AppendExponent(out, n == 0 ? 0 : e - 1, false, 0);
  } else if (e <= 0) {
    out += '0';
    if (n > 0) {
      out += decimal;
      // -e zeros go between the point and the digits: 0.0123 (digits "123", exponent -1) prints as
      // 0.0123.
      out.append(static_cast<size_t>(-e), '0');
      out += rec.Digits;
    }
  } else {
    // Past the significant digits the integer part pads with zeros: digits "12" with exponent 4
    // give 1200.
    for (long i = 0; i < e; ++i) out += DigitAt(rec, i);
    if (n > e) {
      out += decimal;
      out.append(rec.Digits, static_cast<size_t>(e));
    }
  }
}

// Always precision mantissa digits, zero-padded, and a signed exponent at least digits places wide
// (at most 4): 1234.5 with precision 3 and digits 2 gives 1.23E+03.
void FormatExponentForm(std::string& out, const FloatRec& rec, int precision, int digits, char decimal) {
  out += DigitAt(rec, 0);
  if (precision > 1) {
    out += decimal;
    for (long i = 1; i < precision; ++i) out += DigitAt(rec, i);
  }
  AppendExponent(out, rec.Digits.empty() ? 0 : rec.Exponent - 1, true, std::clamp(digits, 0, 4));
}

void FormatFixed(std::string& out, const FloatRec& rec, int digits, const std::string* thousands,
                 char decimal) {
  const int e = rec.Exponent;
  if (e > 0) {
    for (long i = 0; i < e; ++i) {
      // A separator goes before each integer digit whose count of digits still to come is a
      // multiple of three, never before the first: exponent 7 gives 1,234,567.
      if (thousands && i > 0 && (e - i) % 3 == 0) out += *thousands;
      out += DigitAt(rec, i);
    }
  } else {
    // A value below 1 shows one leading zero; its fraction digits start at negative DigitAt
    // positions, which read as '0' until the significant digits begin.
    out += '0';
  }
  if (digits > 0) {
    out += decimal;
    for (long j = 0; j < digits; ++j) out += DigitAt(rec, e + j);
  }
}

void FormatCurrency(std::string& out, const FloatRec& rec, int digits, const TFormatSettings& s) {
  // The platform's layouts: '$' is the currency string, '*' the amount.
  static const char* const kPositive[] = {"$*", "*$", "$ *", "* $"};
  static const char* const kNegative[] = {"($*)", "-$*", "$-*", "$*-", "(*$)", "-*$",
                                          "*-$",  "*$-", "-* $", "-$ *", "* $-", "$ *-",
                                          "$ -*", "* -$", "($ *)", "(* $)"};
  // Out-of-range settings are clamped to the first or last layout. The amount is written from the
  // magnitude; only the layout supplies a minus or parentheses.
  const char* layout = rec.Negative ? kNegative[std::clamp(s.NegCurrFormat, 0, 15)]
                                    : kPositive[std::clamp(s.CurrencyFormat, 0, 3)];
  for (const char* c = layout; *c; ++c) {
    if (*c == '$')
      out += s.CurrencyString;
    else if (*c == '*')
      FormatFixed(out, rec, digits, &s.ThousandSeparator, s.DecimalSeparator);
    else
      out += *c;
  }
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

void SkipBlanks(const std::string& s, size_t& pos) {
  while (pos < s.size() && s[pos] == ' ') ++pos;
}

bool ScanNumber(const std::string& s, size_t& pos, int& number, int& length) {
  SkipBlanks(s, pos);
  size_t i = pos;
  int n = 0;
  // At most four digits: the platform stops once the number reaches 1000.
  while (i < s.size() && IsDigit(s[i]) && n < 1000) n = n * 10 + (s[i++] - '0');
  if (i == pos) return false;
  // ScanDate uses the digit count to tell a year of at most two digits from a full one.
  length = static_cast<int>(i - pos);
  pos = i;
  number = n;
  return true;
}

bool ScanChar(const std::string& s, size_t& pos, char c) {
  SkipBlanks(s, pos);
  if (pos < s.size() && s[pos] == c) {
    ++pos;
    return true;
  }
  return false;
}

// The word must be given in uppercase; only ASCII a-z in the text is folded to match it.
bool ScanWord(const std::string& s, size_t& pos, const char* word) {
  SkipBlanks(s, pos);
  size_t i = 0;
  for (; word[i]; ++i) {
    if (pos + i >= s.size()) return false;
    char c = s[pos + i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != word[i]) return false;
  }
  pos += i;
  return true;
}

enum class DateOrder { MDY, DMY, YMD };

// The first d, m or y in the short date format decides the order; a format with none of them reads
// month first.
DateOrder GetDateOrder(const std::string& format) {
  for (char c : format) {
    switch (c) {
      case 'd': case 'D': return DateOrder::DMY;
      case 'm': case 'M': return DateOrder::MDY;
      case 'y': case 'Y': return DateOrder::YMD;
      default: break;
    }
  }
  return DateOrder::MDY;
}

int CurrentYear() {
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  return local.tm_year + 1900;
}

bool TryEncodeDate(int y, int m, int d, TDateTime& date) {
  DateTimeParts parts;
  parts.Year = y;
  parts.Month = m;
  parts.Day = d;
  return TryEncodeDateTime(parts, date);
}

bool TryEncodeTime(int h, int m, int s, int ms, TDateTime& time) {
  if (h < 0 || h > 23 || m < 0 || m > 59 || s < 0 || s > 59 || ms < 0 || ms > 999) return false;
  // Milliseconds since midnight over the 86,400,000 in a day, so the result is a fraction of a
  // day: 12:00:00.000 gives 0.5.
  const long double total = static_cast<long double>(h) * 3600000 + m * 60000 + s * 1000 + ms;
  time = static_cast<double>(total / 86400000.0L);
  return true;
}

bool ScanDate(const std::string& s, size_t& pos, TDateTime& date, const TFormatSettings& fs) {
  int n1 = 0, n2 = 0, n3 = 0, l1 = 0, l2 = 0, l3 = 0;
  if (!(ScanNumber(s, pos, n1, l1) && ScanChar(s, pos, fs.DateSeparator) && ScanNumber(s, pos, n2, l2)))
    return false;
  const DateOrder order = GetDateOrder(fs.ShortDateFormat);
  int y = 0, m = 0, d = 0;
  if (ScanChar(s, pos, fs.DateSeparator)) {
    if (!ScanNumber(s, pos, n3, l3)) return false;
    int yearLength = l3;
    switch (order) {
      case DateOrder::MDY: y = n3; m = n1; d = n2; break;
      case DateOrder::DMY: y = n3; m = n2; d = n1; break;
      case DateOrder::YMD: y = n1; m = n2; d = n3; yearLength = l1; break;
    }
    // base is the current year minus the window, and the year takes base's hundreds: base 1950
    // turns 30 into 1930, which is below base, so 2030. With a window of 0 the year only takes the
    // current century.
    if (yearLength <= 2) {
      const int base = CurrentYear() - fs.TwoDigitYearCenturyWindow;
      y += base / 100 * 100;
      if (fs.TwoDigitYearCenturyWindow > 0 && y < base) y += 100;
    }
  } else {
    // Like the platform: only a day-first order puts the day first; a
    // year-first order without its year reads month, then day.
    y = CurrentYear();
    if (order == DateOrder::DMY) {
      d = n1;
      m = n2;
    } else {
      m = n1;
      d = n2;
    }
  }
  // A trailing separator after the date, and the blanks after that, are accepted and skipped.
  ScanChar(s, pos, fs.DateSeparator);
  SkipBlanks(s, pos);
  return TryEncodeDate(y, m, d, date);
}

bool ScanTime(const std::string& s, size_t& pos, TDateTime& time, const TFormatSettings& fs) {
  // AM or PM may come before or after the time; baseHour stays -1 when neither appears.
  int baseHour = -1;
  if (ScanWord(s, pos, "AM"))
    baseHour = 0;
  else if (ScanWord(s, pos, "PM"))
    baseHour = 12;
  int hour = 0, minute = 0, second = 0, msec = 0, length = 0;
  if (!ScanNumber(s, pos, hour, length)) return false;
  if (ScanChar(s, pos, fs.TimeSeparator)) {
    if (!ScanNumber(s, pos, minute, length)) return false;
    if (ScanChar(s, pos, fs.TimeSeparator)) {
      if (!ScanNumber(s, pos, second, length)) return false;
      // Milliseconds follow the decimal separator after the seconds; a separator with no digits
      // after it fails.
      if (ScanChar(s, pos, fs.DecimalSeparator) && !ScanNumber(s, pos, msec, length)) return false;
    }
  }
  if (baseHour < 0) {
    if (ScanWord(s, pos, "AM"))
      baseHour = 0;
    else if (ScanWord(s, pos, "PM"))
      baseHour = 12;
  }
  if (baseHour >= 0) {
    // Twelve-hour clock: only hours 1 to 12, where 12 AM becomes 0 and 12 PM stays 12; 3 PM gives
    // 15.
    if (hour == 0 || hour > 12) return false;
    if (hour == 12) hour = 0;
    hour += baseHour;
  }
  SkipBlanks(s, pos);
  return TryEncodeTime(hour, minute, second, msec, time);
}

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

}  // namespace

std::string FloatToStrF(long double value, TFloatFormat format, int precision, int digits,
                        const TFormatSettings& s) {
  precision = std::clamp(precision, 1, kMaxPrecision);
  digits = std::clamp(digits, 0, kMaxPrecision);
  // In general and exponent forms only precision limits rounding (9999 decimals never bind);
  // fixed, number and currency round to digits decimals.
  const bool general = format == TFloatFormat::ffGeneral || format == TFloatFormat::ffExponent;
  const FloatRec rec = FloatToDecimal(value, precision, general ? 9999 : digits);
  if (rec.NaN) return "NAN";
  if (rec.Infinite) return rec.Negative ? "-INF" : "INF";

  std::string out;
  // The fixed layouts switch to general form once the integer part has more digits than precision;
  // such a currency value then loses its currency layout.
  const bool fallback = !general && rec.Exponent > precision;
  if (format == TFloatFormat::ffCurrency && !fallback) {
    FormatCurrency(out, rec, digits, s);
    return out;
  }
  // The minus sign is added here only for non-currency output, since currency layouts place their
  // own.
  if (rec.Negative) out += '-';
  if (format == TFloatFormat::ffGeneral || fallback)
    FormatGeneral(out, rec, precision, s.DecimalSeparator);
  else if (format == TFloatFormat::ffExponent)
    FormatExponentForm(out, rec, precision, digits, s.DecimalSeparator);
  else
    FormatFixed(out, rec, digits, format == TFloatFormat::ffNumber ? &s.ThousandSeparator : nullptr,
                s.DecimalSeparator);
  return out;
}

std::string FloatToStr(long double value, const TFormatSettings& s) {
  return FloatToStrF(value, TFloatFormat::ffGeneral, 15, 0, s);
}

std::string CurrToStr(double value, const TFormatSettings& s) {
  // A currency value is a 64-bit integer of ten-thousandths.
  const long double scaled = static_cast<long double>(value) * 10000.0L;
  // Checked before the integer conversion: a scaled value at or past 2^63 does not fit in long
  // long, and NaN fails the comparison too.
  if (!(std::fabs(scaled) < 9223372036854775807.0L))
    throw EConvertError(Quoted(FloatToStr(value, s)) + " is out of the currency range");
  const long long units = std::llrint(scaled);
  const unsigned long long magnitude =
      units < 0 ? 0ULL - static_cast<unsigned long long>(units) : static_cast<unsigned long long>(units);
  std::string out = units < 0 ? "-" : "";
  out += std::to_string(magnitude / 10000);
  unsigned long long frac = magnitude % 10000;
  if (frac != 0) {
    std::string decimals = std::to_string(frac);
    // The fraction is padded to four places and trailing zeros are dropped: 1.05 gives 10500
    // units, fraction 500, "0500", "05", so 1.05.
    decimals.insert(0, 4 - decimals.size(), '0');
    while (decimals.back() == '0') decimals.pop_back();
    out += s.DecimalSeparator;
    out += decimals;
  }
  return out;
}

bool TryStrToFloat(const std::string& text, double& value, const TFormatSettings& s) {
  size_t pos = 0;
  SkipBlanks(text, pos);
  std::string normal;
  // The number is rebuilt in C syntax, with the format's decimal separator turned into '.', so
  // strtod_l sees only sign, digits, point and exponent.
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) normal += text[pos++];
  size_t mantissaDigits = 0;
  while (pos < text.size() && IsDigit(text[pos])) {
    normal += text[pos++];
    ++mantissaDigits;
  }
  if (pos < text.size() && text[pos] == s.DecimalSeparator) {
    normal += '.';
    ++pos;
    while (pos < text.size() && IsDigit(text[pos])) {
      normal += text[pos++];
      ++mantissaDigits;
    }
  }
  // Digits are needed before or after the separator: "." or "-" alone fails, while "5." passes.
  if (mantissaDigits == 0) return false;
  if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
    normal += 'e';
    ++pos;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) normal += text[pos++];
    size_t exponentDigits = 0;
    while (pos < text.size() && IsDigit(text[pos])) {
      normal += text[pos++];
      ++exponentDigits;
    }
    if (exponentDigits == 0) return false;
  }
  SkipBlanks(text, pos);
  // Only blanks may follow the number; any other trailing character fails the whole text.
  if (pos != text.size()) return false;
  // The C locale, whatever the process locale says.
  static const locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", nullptr);
  const double result = strtod_l(normal.c_str(), nullptr, cLocale);
  // Overflow to infinity fails; a result too small to represent is not infinite and is accepted.
  if (std::isinf(result)) return false;
  value = result;
  return true;
}

double StrToFloat(const std::string& text, const TFormatSettings& s) {
  double value = 0;
  if (!TryStrToFloat(text, value, s)) throw EConvertError(Quoted(text) + " is not a valid floating point value");
  return value;
}

bool TryStrToDateTime(const std::string& text, TDateTime& value, const TFormatSettings& s) {
  size_t pos = 0;
  TDateTime date = 0, time = 0;
  if (ScanDate(text, pos, date, s)) {
    // After the date, the rest of the text must be a time that reaches the end; a date alone
    // succeeds with a time of 0.
    if (pos < text.size() && !(ScanTime(text, pos, time, s) && pos == text.size())) return false;
    // For a negative date the time is subtracted, so the fraction still measures the time of day:
    // date -1 with time 0.25 gives -1.25.
    value = static_cast<double>(date >= 0 ? static_cast<long double>(date) + time
                                          : static_cast<long double>(date) - time);
    return true;
  }
  // The date scan may have moved pos before failing, so the time-only attempt starts over from 0.
  pos = 0;
  if (ScanTime(text, pos, time, s) && pos == text.size()) {
    value = time;
    return true;
  }
  return false;
}

TDateTime StrToDateTime(const std::string& text, const TFormatSettings& s) {
  TDateTime value = 0;
  if (!TryStrToDateTime(text, value, s)) throw EConvertError(Quoted(text) + " is not a valid date and time");
  return value;
}

std::string BoolToStr(bool value) { return value ? "True" : "False"; }

bool TryStrToBool(const std::string& text, bool& value) {
  double number = 0;
  // Any number counts, read with the FormatSettings separator: zero is false and every other value
  // true, so "2" and "-0.5" both give true.
  if (TryStrToFloat(text, number, FormatSettings)) {
    value = number != 0;
    return true;
  }
  if (SameTextAscii(text, "TRUE")) {
    value = true;
    return true;
  }
  if (SameTextAscii(text, "FALSE")) {
    value = false;
    return true;
  }
  return false;
}

bool StrToBool(const std::string& text) {
  bool value = false;
  if (!TryStrToBool(text, value)) throw EConvertError(Quoted(text) + " is not a valid boolean value");
  return value;
}

std::optional<int32_t> TryStrToInt(const std::string& text) {
  if (text.empty()) return std::nullopt;
  // A leading '$' marks hexadecimal: "$1F" gives 31.
  const bool hex = text[0] == '$';
  const char* begin = text.c_str() + (hex ? 1 : 0);
  // strtoll would also take a sign, blanks or "0x" after the "$", and "$"
  // alone as 0; only hex digits may follow it.
  if (hex && (*begin == '\0' || text.find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos))
    return std::nullopt;
  char* end = nullptr;
  errno = 0;
  // Read as 64-bit so values past the int32 range are caught by the bounds check: "$FFFFFFFF" is
  // 4294967295 and fails. In decimal, strtoll still accepts leading white space and a sign; any
  // trailing character fails.
  const long long value = std::strtoll(begin, &end, hex ? 16 : 10);
  if (*end != '\0' || end == begin || errno == ERANGE || value < INT32_MIN || value > INT32_MAX)
    return std::nullopt;
  return static_cast<int32_t>(value);
}

int32_t StrToInt(const std::string& text) {
  const std::optional<int32_t> value = TryStrToInt(text);
  if (!value) throw EConvertError("'" + text + "' is not a valid integer value");
  return *value;
}

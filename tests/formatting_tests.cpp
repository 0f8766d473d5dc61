/*
 * Tests the program's text conversions: the program-wide Russian format settings, number and
 * currency texts, reading numbers, dates and booleans back from text, date texts with their
 * "отсутствует" zero, two-digit years, and fixed-point texts of single-precision floats. Most
 * checks run table-driven over one function at a time, with the failing input streamed after the
 * assertion. Several functions take an optional settings argument, and tests compare the
 * program-wide settings with the invariant and custom ones. FormattingTest snapshots the global
 * FormatSettings before each test and restores it afterwards, so tests that change a separator or
 * call InitializeFormats leave the next test with the defaults.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "DateTime.h"
#include "Errors.h"
#include "FormatSettings.h"
#include "Formatting.h"

namespace {

// The Russian thousands separator is a no-break space, not an ordinary space.
const std::string NBSP = "\u00A0";

// Encodes a date from its parts. An invalid date fails the calling test and returns 0.
TDateTime Date(int y, int m, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
  DateTimeParts p;
  p.Year = y;
  p.Month = m;
  p.Day = d;
  p.Hour = h;
  p.Minute = mi;
  p.Second = s;
  p.Millisecond = ms;
  TDateTime v = 0;
  EXPECT_TRUE(TryEncodeDateTime(p, v));
  return v;
}

// Local year, used for dates given as day and month only and for the two-digit year window.
int ThisYear() {
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  return local.tm_year + 1900;
}

// Keeps the program-wide settings of one test from leaking into the next.
class FormattingTest : public ::testing::Test {
 protected:
  // A full copy of the settings, written back in TearDown.
  void SetUp() override { saved_ = FormatSettings; }
  void TearDown() override { FormatSettings = saved_; }
  TFormatSettings saved_;
};

struct FloatCase {
  long double value;
  TFloatFormat format;
  int precision, digits;
  std::string expected;
};

TEST_F(FormattingTest, ProgramWideSettingsAreRussianByDefault) {
  const TFormatSettings& s = FormatSettings;
  // These defaults give "1 234,56 ₽" for currency, where the space is the no-break space.
  EXPECT_EQ(s.DecimalSeparator, ',');
  EXPECT_EQ(s.ThousandSeparator, NBSP);
  EXPECT_EQ(s.CurrencyString, "₽");
  EXPECT_EQ(s.CurrencyFormat, 3);
  EXPECT_EQ(s.NegCurrFormat, 8);
  EXPECT_EQ(s.CurrencyDecimals, 2);
  EXPECT_EQ(s.ShortDateFormat, "dd.MM.yyyy");
  EXPECT_EQ(s.DateSeparator, '.');
  EXPECT_EQ(s.TimeSeparator, ':');
  EXPECT_EQ(s.LongMonthNames.front(), "Январь");
  EXPECT_EQ(s.LongMonthNames[4], "Май");
  EXPECT_EQ(s.LongMonthNames.back(), "Декабрь");
  EXPECT_EQ(s.TwoDigitYearCenturyWindow, 50);
}

TEST_F(FormattingTest, FloatToStrFUnderRussianSettings) {
  // Traced cases: 1234.0 with precision 3 needs four integer digits, so ffFixed falls back to
  // exponent form "1,23E3". 9999.999 rounds to 10000, five digits against a precision of 4, giving
  // "1E4". -0.001 rounds to zero and loses its sign. ffNumber with precision 4 turns 123.456 into
  // 123.5, padded to "123,50".
  const std::vector<FloatCase> cases = {
      {1.7, TFloatFormat::ffGeneral, 15, 0, "1,7"},
      {0.1 + 0.2, TFloatFormat::ffGeneral, 15, 0, "0,3"},
      {-2.5, TFloatFormat::ffGeneral, 15, 0, "-2,5"},
      {0.0, TFloatFormat::ffGeneral, 15, 0, "0"},
      {0.0001, TFloatFormat::ffGeneral, 15, 0, "0,0001"},
      {0.00001, TFloatFormat::ffGeneral, 15, 0, "1E-5"},
      {123456789012345.0, TFloatFormat::ffGeneral, 15, 0, "123456789012345"},
      {1e15, TFloatFormat::ffGeneral, 15, 0, "1E15"},
      {1234.5, TFloatFormat::ffExponent, 4, 2, "1,235E+03"},
      {1234.5, TFloatFormat::ffFixed, 10, 2, "1234,50"},
      {1234.0, TFloatFormat::ffFixed, 3, 2, "1,23E3"},
      {9999.999, TFloatFormat::ffFixed, 4, 2, "1E4"},
      {-0.001, TFloatFormat::ffFixed, 10, 2, "0,00"},
      {0.005, TFloatFormat::ffFixed, 10, 2, "0,01"},
      // The 18-digit reduction keeps 2.675 below the half.
      {2.675, TFloatFormat::ffFixed, 10, 2, "2,67"},
      {123.456, TFloatFormat::ffNumber, 4, 2, "123,50"},
      {1234.5, TFloatFormat::ffNumber, 4, 2, "1" + NBSP + "235,00"},
      {12345.6, TFloatFormat::ffNumber, 4, 2, "1,235E4"},
      {1234.56, TFloatFormat::ffCurrency, 10, 2, "1" + NBSP + "234,56 ₽"},
      {-1234.56, TFloatFormat::ffCurrency, 10, 2, "-1" + NBSP + "234,56 ₽"},
      {1234567.891, TFloatFormat::ffCurrency, 10, 2, "1" + NBSP + "234" + NBSP + "567,89 ₽"},
      {0.125, TFloatFormat::ffCurrency, 10, 2, "0,13 ₽"},
      {-0.125, TFloatFormat::ffCurrency, 10, 2, "-0,13 ₽"},
      {0.0, TFloatFormat::ffCurrency, 10, 2, "0,00 ₽"},
      {12345678901.0, TFloatFormat::ffCurrency, 10, 2, "1,23456789E10"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FloatToStrF(c.value, c.format, c.precision, c.digits), c.expected)
        << static_cast<double>(c.value) << " format " << static_cast<int>(c.format);
}

TEST_F(FormattingTest, FloatTextsFollowTheGivenSettings) {
  // The invariant settings give "." and put negative currency in parentheses. The custom currency
  // formats 0 and 1 put the sign before the symbol, with no space.
  const TFormatSettings invariant = InvariantFormatSettings();
  EXPECT_EQ(FloatToStr(1.7, invariant), "1.7");
  EXPECT_EQ(FloatToStrF(-1234.5, TFloatFormat::ffCurrency, 10, 2, invariant), "(¤1,234.50)");
  TFormatSettings custom = RussianFormatSettings();
  custom.CurrencyFormat = 0;
  custom.NegCurrFormat = 1;
  custom.CurrencyString = "$";
  EXPECT_EQ(FloatToStrF(-5, TFloatFormat::ffCurrency, 10, 2, custom), "-$5,00");
}

TEST_F(FormattingTest, CurrToStr) {
  EXPECT_EQ(CurrToStr(1.7), "1,7");
  EXPECT_EQ(CurrToStr(-1234.5), "-1234,5");
  EXPECT_EQ(CurrToStr(12), "12");
  // Four decimal places: 0.12345 becomes "0,1235", and trailing zeros are dropped, as "1,7" and
  // "12" show.
  EXPECT_EQ(CurrToStr(0.12345), "0,1235");
  // Ten-thousandths round to the nearest even unit.
  EXPECT_EQ(CurrToStr(0.03125), "0,0312");
  EXPECT_EQ(CurrToStr(0.09375), "0,0938");
  EXPECT_EQ(CurrToStr(1.7, InvariantFormatSettings()), "1.7");
  // A value far beyond the currency range throws rather than producing text.
  EXPECT_THROW(CurrToStr(1e300), EConvertError);
}

TEST_F(FormattingTest, StrToFloat) {
  struct Case {
    std::string text;
    bool ok;
    double value;
  };
  // Only the comma is a decimal point under these settings. Surrounding spaces are allowed, but a
  // thousands separator or trailing letters fail, and "1e999" fails as out of range.
  const std::vector<Case> cases = {
      {"1,5", true, 1.5},       {" -2,5e3 ", true, -2500}, {",5", true, 0.5},   {"5,", true, 5},
      {"+7", true, 7},          {"1E-2", true, 0.01},      {"1.5", false, 0},   {"", false, 0},
      {"1 000", false, 0},      {"e5", false, 0},          {"1e", false, 0},    {"-", false, 0},
      {"1e999", false, 0},      {"12abc", false, 0},
  };
  for (const auto& c : cases) {
    // The value is checked only when parsing succeeds; -1 is a starting value the checks do not
    // depend on.
    double v = -1;
    EXPECT_EQ(TryStrToFloat(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
  EXPECT_EQ(StrToFloat("1.5", InvariantFormatSettings()), 1.5);
  EXPECT_THROW(StrToFloat("1.5"), EConvertError);
}

TEST_F(FormattingTest, StrToDateTime) {
  EXPECT_EQ(StrToDateTime("05.03.2024"), Date(2024, 3, 5));
  EXPECT_EQ(StrToDateTime("5.3.2024 10:30"), Date(2024, 3, 5, 10, 30));
  EXPECT_EQ(StrToDateTime("05.03.2024 10:30:15"), Date(2024, 3, 5, 10, 30, 15));
  // A time alone falls on day zero, 30.12.1899.
  EXPECT_EQ(StrToDateTime("10:30"), Date(1899, 12, 30, 10, 30));
  EXPECT_EQ(StrToDateTime("03/05/2024", InvariantFormatSettings()), Date(2024, 3, 5));
  // Each bad text must both make the Try form return false and make the throwing form throw.
  for (const std::string bad : {"31.02.2024", "05.03.2024 25:00", "05.03.2024x", "", "2024-03-05", "abc"}) {
    TDateTime v = 0;
    EXPECT_FALSE(TryStrToDateTime(bad, v)) << bad;
    EXPECT_THROW(StrToDateTime(bad), EConvertError) << bad;
  }
  // Day and month alone take the current year, in the order of the short
  // date format; a year-first format without its year reads month, then day.
  EXPECT_EQ(StrToDateTime("05.03"), Date(ThisYear(), 3, 5));
  EXPECT_EQ(StrToDateTime("03/05", InvariantFormatSettings()), Date(ThisYear(), 3, 5));
  TFormatSettings yearFirst = InvariantFormatSettings();
  yearFirst.ShortDateFormat = "yyyy-MM-dd";
  yearFirst.DateSeparator = '-';
  // With the year given, the year-first order reads as written.
  EXPECT_EQ(StrToDateTime("2024-03-05", yearFirst), Date(2024, 3, 5));
  EXPECT_EQ(StrToDateTime("03-05", yearFirst), Date(ThisYear(), 3, 5));
}

TEST_F(FormattingTest, BoolTexts) {
  EXPECT_EQ(BoolToStr(true), "True");
  EXPECT_EQ(BoolToStr(false), "False");
  const std::vector<std::pair<std::string, bool>> good = {
      {"True", true}, {"true", true}, {"FALSE", false}, {"1", true},
      {"0", false},   {"-1", true},   {"2,5", true},    {" 0 ", false}};
  // Numeric texts count, with nonzero meaning true and "2,5" read with the comma. Surrounding
  // spaces are trimmed for numbers, but " true" is rejected.
  for (const auto& [text, value] : good) EXPECT_EQ(StrToBool(text), value) << text;
  for (const std::string bad : {"yes", "", "Truee", " true", "2.5"})
    EXPECT_THROW(StrToBool(bad), EConvertError) << bad;
}

TEST_F(FormattingTest, FormatDate) {
  // Only exactly 0 gives "отсутствует": 0.25 and 1e-9 still show 30.12.1899. -0.5 shows 12:00, not
  // 00:00. Adding 0.6 ms to the last millisecond of 5 March rounds over to 06.03.2024 00:00.
  const std::vector<std::tuple<TDateTime, bool, std::string>> cases = {
      {0.0, false, "отсутствует"},
      {0.0, true, "отсутствует"},
      {0.25, false, "30.12.1899"},
      {1e-9, false, "30.12.1899"},
      {-0.5, true, "30.12.1899 12:00"},
      {Date(2024, 3, 5), false, "05.03.2024"},
      {Date(2024, 3, 5, 10, 30, 59), true, "05.03.2024 10:30"},
      {Date(2024, 3, 5, 23, 59, 59, 999) + 0.6 / 86400000, true, "06.03.2024 00:00"},
      {Date(33, 1, 2), false, "02.01.0033"},
  };
  for (const auto& [value, withTime, expected] : cases)
    EXPECT_EQ(FormatDate(value, withTime), expected) << value;
  // Only the time separator changes; TearDown restores it for the next test.
  FormatSettings.TimeSeparator = '-';
  EXPECT_EQ(FormatDate(Date(2024, 3, 5, 7, 5), true), "05.03.2024 07-05");
}

TEST_F(FormattingTest, FormatNowIsTodaysDate) {
  const std::string before = FormatDate(Now());
  const std::string now = FormatNow();
  // Comparing against the date before and after the call tolerates a run that crosses midnight.
  EXPECT_TRUE(now == before || now == FormatDate(Now())) << now;
  EXPECT_EQ(now.size(), 10u);
}

TEST_F(FormattingTest, FormatDateString) {
  // Offsets are subtracted: 23:30 at -02:00 becomes 01:30 the next day, 01:30 at +03:00 becomes
  // 22:30 the day before, and "Z" leaves the time as it is. Day zero, in either format, gives
  // "отсутствует".
  const std::vector<std::tuple<std::string, bool, std::string>> cases = {
      {"", false, ""},
      {"2024-03-05T10:30:00", false, "05.03.2024"},
      {"2024-03-05T10:30:00", true, "05.03.2024 10:30"},
      {"20240305T1030", true, "05.03.2024 10:30"},
      {"2024-03-05T10:30:00.750Z", true, "05.03.2024 10:30"},
      {"2024-03-05T23:30:00-02:00", true, "06.03.2024 01:30"},
      {"2024-03-05T01:30:00+03:00", true, "04.03.2024 22:30"},
      {"2024-03-05T01:30:00+0330", true, "04.03.2024 22:00"},
      {"1899-12-30T00:00:00", false, "отсутствует"},
      {"2024-03-05", false, "05.03.2024"},
      {"2024-3-5 10:30", true, "05.03.2024 10:30"},
      {"05.03.2024", false, "05.03.2024"},
      {"05.03.2024 10:30", true, "05.03.2024 10:30"},
      {"30.12.1899", false, "отсутствует"},
  };
  for (const auto& [text, withTime, expected] : cases)
    EXPECT_EQ(FormatDateString(text, withTime), expected) << text;
  EXPECT_EQ(FormatDateString("03/05/2024", false, InvariantFormatSettings()), "05.03.2024");
  // A Russian date text does not parse under the invariant settings.
  EXPECT_THROW(FormatDateString("05.03.2024", false, InvariantFormatSettings()), EConvertError);
  for (const std::string bad : {"xyz", "2024-13-05T00:00:00", "Today", "2024-03-05T10:30:00+", "31.02.2024",
                                "2024-03-05T10:30:00 junk"})
    EXPECT_THROW(FormatDateString(bad), EConvertError) << bad;
}

TEST_F(FormattingTest, ParseDateOrZero) {
  EXPECT_EQ(ParseDateOrZero(""), 0);
  // Only the all-zero text with seconds gives 0; the shorter all-zero forms throw.
  EXPECT_EQ(ParseDateOrZero("00.00.2000 00:00:00"), 0);
  EXPECT_THROW(ParseDateOrZero("00.00.2000"), EConvertError);
  EXPECT_THROW(ParseDateOrZero("00.00.2000 00:00"), EConvertError);
  EXPECT_THROW(ParseDateOrZero("not a date"), EConvertError);
  EXPECT_EQ(ParseDateOrZero("05.03.2024"), Date(2024, 3, 5));
  EXPECT_EQ(ParseDateOrZero("05.03.2024 10:30:00"), Date(2024, 3, 5, 10, 30));
}

TEST_F(FormattingTest, TwoDigitYearWindow) {
  const int year = ThisYear();
  // %02d of yy % 100 always gives two digits, so year 2005 becomes "01.06.05".
  auto text = [](int yy) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "01.06.%02d", yy % 100);
    return std::string(buf);
  };
  // The platform's default window of 50.
  EXPECT_EQ(ParseDateOrZero(text(year + 49)), Date(year + 49, 6, 1));
  // With the window of 50, a year 51 ahead reads one century back; in 2024, "01.06.75" is 1975.
  EXPECT_EQ(ParseDateOrZero(text(year + 51)), Date(year + 51 - 100, 6, 1));
  InitializeFormats();
  // After InitializeFormats the window is 99, so any two-digit year past this year reads one
  // century back. In 2024, text(2025) is "01.06.25" and reads as 1925.
  EXPECT_EQ(FormatSettings.TwoDigitYearCenturyWindow, 99);
  EXPECT_EQ(ParseDateOrZero(text(year)), Date(year, 6, 1));
  EXPECT_EQ(ParseDateOrZero(text(year + 1)), Date(year + 1 - 100, 6, 1));
  EXPECT_EQ(ParseDateOrZero(text(year - 1)), Date(year - 1, 6, 1));
  EXPECT_EQ(ParseDateOrZero(text(year - 99)), Date(year - 99, 6, 1));
  // Three or four digits are taken as they are.
  EXPECT_EQ(ParseDateOrZero("01.06.099"), Date(99, 6, 1));
}

TEST_F(FormattingTest, FormatFixedPoint) {
  const std::vector<std::tuple<int, double, std::string>> cases = {
      {10, 99999.99, "99999.99"},
      {10, 16777217, "16777216.00"},
      {10, 1234567.89, "1234567.88"},
      {10, 0.125, "0.13"},
      {10, 2.675, "2.67"},
      {10, 3.335, "3.34"},  // the float lies above the half, the double below
      {10, -2.5, "-2.50"},
      {10, -0.125, "-0.13"},
      {10, 0.0, "0.00"},
      {10, 0.001, "0.00"},
      {3, 1.71, "1.71"},
      {3, 1.7, "1.70"},
      {3, 999.999, "1E3"},
      {3, 1234.0, "1.23E3"},
  };
  // The same text with default and invariant settings shows this conversion always writes a "."
  // decimal point. The value goes in as a float, so 16777217 becomes 16777216 and 1234567.89
  // becomes 1234567.875 before rounding.
  for (const auto& [precision, value, expected] : cases) {
    EXPECT_EQ(FormatFixedPoint(static_cast<uint8_t>(precision), static_cast<float>(value)), expected)
        << value;
    EXPECT_EQ(FormatFixedPoint(static_cast<uint8_t>(precision), static_cast<float>(value),
                               InvariantFormatSettings()),
              expected)
        << value;
  }
  // The conversions above leave the program-wide comma setting unchanged.
  EXPECT_EQ(FormatSettings.DecimalSeparator, ',');
  // The same 3.335 as a double lies below the half and rounds down, unlike its float.
  EXPECT_EQ(FloatToStrF(3.335, TFloatFormat::ffFixed, 10, 2), "3,33");
  EXPECT_EQ(FormatVersionSuffix(1.71f), " v1.71");
  EXPECT_EQ(FormatVersionSuffix(static_cast<float>(1.71)), " v1.71");
}

}  // namespace

#pragma once
// The program-wide locale settings ("the user's locale"): filled once at start
// with the Russian settings of a current Windows system. Functions that depend
// on the locale take their settings from here or from an explicit argument.

#include <array>
#include <string>

struct TFormatSettings {
  std::string CurrencyString;     // "₽"
  int CurrencyFormat = 0;         // 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $"
  int NegCurrFormat = 0;          // the platform's 0..15 negative currency layouts
  std::string ThousandSeparator;  // UTF-8, may be more than one byte (U+00A0)
  char DecimalSeparator = '.';
  int CurrencyDecimals = 2;
  char DateSeparator = '/';
  char TimeSeparator = ':';
  std::string ShortDateFormat;    // e.g. "dd.MM.yyyy"
  std::string LongDateFormat;
  std::string ShortTimeFormat;
  std::string LongTimeFormat;
  std::array<std::string, 12> ShortMonthNames;
  std::array<std::string, 12> LongMonthNames;
  std::array<std::string, 7> ShortDayNames;
  std::array<std::string, 7> LongDayNames;
  int TwoDigitYearCenturyWindow = 50;
};

// The Russian settings of a current Windows system.
TFormatSettings RussianFormatSettings();
// The invariant settings (point as decimal separator), for the program's own texts.
TFormatSettings InvariantFormatSettings();

// The program-wide settings; RussianFormatSettings() unless a test replaces them.
extern TFormatSettings FormatSettings;

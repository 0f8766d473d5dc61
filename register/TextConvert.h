#pragma once
// The run time's general conversions between numbers, dates, Booleans and
// text. Locale-dependent ones take their settings as an argument, the
// program-wide FormatSettings by default.

#include <cstdint>
#include <optional>
#include <string>

#include "FormatSettings.h"
#include "Model.h"

enum class TFloatFormat { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };

// The platform's float-to-text conversion. The value is first reduced to 18
// significant decimal digits, then rounded half away from zero to at most
// `precision` significant digits (and, for the fixed, number and currency
// formats, to `digits` decimals). ffGeneral and ffExponent use `digits` as the
// minimum number of exponent digits (ffExponent only). ffFixed, ffNumber and
// ffCurrency fall back to the general format when the integer part has more
// than `precision` digits.
std::string FloatToStrF(long double value, TFloatFormat format, int precision, int digits,
                        const TFormatSettings& settings = FormatSettings);

// General format with 15 significant digits: 1.7 -> "1,7" under Russian settings.
std::string FloatToStr(long double value, const TFormatSettings& settings = FormatSettings);

// The value as a fixed-point currency amount (4 decimals, nearest even),
// trailing zeros trimmed: 1.7 -> "1,7". Throws EConvertError out of range.
std::string CurrToStr(double value, const TFormatSettings& settings = FormatSettings);

// Optional sign, digits with the settings' decimal separator, optional
// exponent; blanks around the number are allowed, digit grouping is not.
bool TryStrToFloat(const std::string& text, double& value,
                   const TFormatSettings& settings = FormatSettings);
// Throws EConvertError on a text that does not convert.
double StrToFloat(const std::string& text, const TFormatSettings& settings = FormatSettings);

// A date in the order of the settings' short date format with its date
// separator (day and month alone take the current year; a year of one or two
// digits goes through the two-digit-year window), optionally followed by a
// time h[:m[:s[<decimal separator>ms]]] with the time separator and AM/PM;
// or a time alone.
bool TryStrToDateTime(const std::string& text, TDateTime& value,
                      const TFormatSettings& settings = FormatSettings);
// Throws EConvertError on a text that does not convert.
TDateTime StrToDateTime(const std::string& text, const TFormatSettings& settings = FormatSettings);

// The run time's StrToInt: decimal, or "$" and hex digits, of a 32-bit signed
// integer, nothing else around it.
std::optional<int32_t> TryStrToInt(const std::string& text);
// Throws EConvertError on any other text.
int32_t StrToInt(const std::string& text);

// "True" / "False".
std::string BoolToStr(bool value);
// A number (non-zero is true) in the program-wide settings, or "True"/"False"
// in any letter case.
bool TryStrToBool(const std::string& text, bool& value);
// Throws EConvertError on any other text.
bool StrToBool(const std::string& text);

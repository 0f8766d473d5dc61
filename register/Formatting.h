#pragma once
// Dates and numbers as the windows, file names and the upload file show them.

#include <cstdint>
#include <string>

#include "FormatSettings.h"
#include "Model.h"
#include "TextConvert.h"

// "отсутствует" for the zero date; otherwise "dd.mm.yyyy", with time
// "dd.mm.yyyy hh<time separator>mm".
std::string FormatDate(TDateTime value, bool withTime = false);
// FormatDate of the current local date and time.
std::string FormatNow(bool withTime = false);
// "" for an empty text. A text with a "T" is read as ISO 8601 (a zone converts
// to UTC); any other text as a date of the settings' form or year-month-day.
// Throws EConvertError on a text that does not convert.
std::string FormatDateString(const std::string& text, bool withTime = false,
                             const TFormatSettings& settings = FormatSettings);
// 0 for an empty text and for the register file's placeholder
// "00.00.2000 00:00:00"; otherwise StrToDateTime. Throws EConvertError.
TDateTime ParseDateOrZero(const std::string& text, const TFormatSettings& settings = FormatSettings);
// Fixed format of a 32-bit float: at most `precision` significant digits,
// exactly two decimals, halves away from zero, always a point, no grouping.
std::string FormatFixedPoint(uint8_t precision, float value,
                             const TFormatSettings& settings = FormatSettings);
// " v" + FormatFixedPoint(3, version): " v1.71".
std::string FormatVersionSuffix(float version);
// Module start: the two-digit-year window of the program-wide settings is 99.
void InitializeFormats();

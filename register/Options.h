#pragma once
// Named options kept on the server in the Options table: global ones
// (organisation 0) and per-organisation ones. A missing option that is read
// is created on the spot with the caller's default.

#include <cstdint>
#include <string>
#include <variant>

#include "FormatSettings.h"

// The run time's fixed-point currency: the amount times 10000.
struct TCurrency {
  int64_t Scaled = 0;
  static TCurrency FromDouble(double value);
  double ToDouble() const { return static_cast<double>(Scaled) / 10000.0; }
  bool operator==(const TCurrency&) const = default;
};

// A tagged value: integer, currency, Boolean or text.
using TValue = std::variant<int32_t, TCurrency, bool, std::string>;

inline TValue CurrencyValue(double value) { return TCurrency::FromDouble(value); }

// The value as the run time writes it: integers in plain decimal, a currency
// with the locale's decimal separator ("1,7"), Booleans "True"/"False".
std::string ValueToText(const TValue& value, const TFormatSettings& settings = FormatSettings);
// The value as a number: a text goes through the locale's conversion first,
// then the program's own; EConvertError when neither accepts it.
double ValueToFloat(const TValue& value);
// The value as an integer; EConvertError for a text that is not one.
int32_t ValueToInt(const TValue& value);
// The value as a Boolean; EConvertError for a text that is not one.
bool ValueToBool(const TValue& value);

void SetOption(const std::string& name, const TValue& value, int32_t mo);
// The stored text, or (when missing) the default after adding it. When the
// default is a Boolean the stored text is returned as a Boolean.
TValue GetOption(const std::string& name, const TValue& defaultValue, int32_t mo);

// The lowest client version a server requires when nothing else was written:
// the default of the "version" option and what the version mode writes.
inline constexpr double DefaultServerVersion = 1.7;

// The lowest client version the server accepts ("version", default 1.7);
// its decimals may be separated by a point or a comma.
float GetServerVersion();
void SetServerVersion();

// The organisation's reporting period: "CurrentMonth" holds the month (1 to
// 12), "CurrentYear" the year's position in the year lists, which begin
// with this year.
inline constexpr int FirstReportingYear = 2015;

// SetOption and GetOption for CurrentMO.
void SetMOOption(const std::string& name, const TValue& value);
TValue GetMOOption(const std::string& name, const TValue& defaultValue);

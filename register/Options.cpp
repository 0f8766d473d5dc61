#include "Options.h"

#include <climits>
#include <cmath>

#include "Errors.h"
#include "TextConvert.h"
#include "Session.h"

TCurrency TCurrency::FromDouble(double value) {
  // The FPU's default rounding, as the run time converts a float to currency.
  return TCurrency{static_cast<int64_t>(std::nearbyint(value * 10000.0))};
}

namespace {

struct TextOf {
  const TFormatSettings& Settings;
  std::string operator()(int32_t v) const { return std::to_string(v); }
  std::string operator()(const TCurrency& v) const { return CurrToStr(v.ToDouble(), Settings); }
  std::string operator()(bool v) const { return BoolToStr(v); }
  std::string operator()(const std::string& v) const { return v; }
};

// Loads the option row; with organisation 0 any row of that name is taken,
// so a global option is found whatever its MO column says. False when there
// is no such row or the request failed.
bool Lookup(const std::string& name, int32_t mo, TSQLOptions& record) {
  if (!RestClient) return false;
  if (mo == 0)
    RestClient->Retrieve("Name = ?", {BoundText(name)}, record);
  else
    RestClient->Retrieve("Name = ? and MO = ?", {BoundText(name), BoundInt(mo)}, record);
  return record.ID != 0;
}

std::string WithoutGrouping(const std::string& text, const TFormatSettings& settings) {
  if (settings.ThousandSeparator.empty()) return text;
  std::string result = text;
  for (size_t pos = result.find(settings.ThousandSeparator); pos != std::string::npos;
       pos = result.find(settings.ThousandSeparator, pos))
    result.erase(pos, settings.ThousandSeparator.size());
  return result;
}

void Fill(TSQLOptions& record, const std::string& name, const TValue& value, int32_t mo) {
  record.MO = mo;
  record.Name = name;
  record.Value = ValueToText(value);
}

}  // namespace

std::string ValueToText(const TValue& value, const TFormatSettings& settings) {
  return std::visit(TextOf{settings}, value);
}

double ValueToFloat(const TValue& value) {
  if (const auto* text = std::get_if<std::string>(&value)) {
    // The locale's own reading first, which also takes its digit grouping;
    // then the run time's conversion, which raises on an unreadable text.
    double result = 0;
    if (TryStrToFloat(WithoutGrouping(*text, FormatSettings), result, FormatSettings)) return result;
    return StrToFloat(*text, FormatSettings);
  }
  if (const auto* currency = std::get_if<TCurrency>(&value)) return currency->ToDouble();
  if (const auto* flag = std::get_if<bool>(&value)) return *flag ? -1.0 : 0.0;
  return std::get<int32_t>(value);
}

int32_t ValueToInt(const TValue& value) {
  if (const auto* text = std::get_if<std::string>(&value)) {
    size_t used = 0;
    long long result = 0;
    try {
      result = std::stoll(*text, &used, 10);
    } catch (const std::exception&) {
      used = 0;
    }
    if (used == 0 || used != text->size() || result < INT32_MIN || result > INT32_MAX)
      throw EConvertError("Could not convert variant of type (String) into type (Integer)");
    return static_cast<int32_t>(result);
  }
  if (const auto* currency = std::get_if<TCurrency>(&value))
    return static_cast<int32_t>(std::nearbyint(currency->ToDouble()));
  if (const auto* flag = std::get_if<bool>(&value)) return *flag ? -1 : 0;
  return std::get<int32_t>(value);
}

bool ValueToBool(const TValue& value) {
  if (const auto* text = std::get_if<std::string>(&value)) return StrToBool(*text);
  if (const auto* currency = std::get_if<TCurrency>(&value)) return currency->Scaled != 0;
  if (const auto* flag = std::get_if<bool>(&value)) return *flag;
  return std::get<int32_t>(value) != 0;
}

void SetOption(const std::string& name, const TValue& value, int32_t mo) {
  TSQLOptions record;
  const bool found = Lookup(name, mo, record);
  if (!RestClient) return;
  Fill(record, name, value, mo);
  if (found)
    RestClient->Update(record);
  else
    RestClient->Add(record);
}

TValue GetOption(const std::string& name, const TValue& defaultValue, int32_t mo) {
  TSQLOptions record;
  if (!Lookup(name, mo, record)) {
    if (RestClient) {
      TSQLOptions fresh;
      Fill(fresh, name, defaultValue, mo);
      RestClient->Add(fresh);
    }
    return defaultValue;
  }
  if (std::holds_alternative<bool>(defaultValue)) return StrToBool(record.Value);
  return record.Value;
}

float GetServerVersion() {
  const TValue value = GetOption("version", CurrencyValue(DefaultServerVersion), 0);
  // The version is written by whichever machine set it, in that machine's
  // locale: a point and a comma both separate the decimals.
  if (const auto* text = std::get_if<std::string>(&value)) {
    std::string either = *text;
    for (char& c : either)
      if (c == '.' || c == ',') c = FormatSettings.DecimalSeparator;
    double version = 0;
    if (TryStrToFloat(either, version, FormatSettings)) return static_cast<float>(version);
  }
  return static_cast<float>(ValueToFloat(value));
}

void SetServerVersion() { SetOption("version", CurrencyValue(DefaultServerVersion), 0); }

void SetMOOption(const std::string& name, const TValue& value) { SetOption(name, value, CurrentMO); }

TValue GetMOOption(const std::string& name, const TValue& defaultValue) {
  return GetOption(name, defaultValue, CurrentMO);
}

/*
 * Computes costs, VAT prices and wholesale markups, tests markups against the band limits, and
 * builds the Russian texts of the price panel and the drug card. Each arithmetic helper widens its
 * operands to long double and narrows only once, on return. FormatPriceInfo joins three one-line
 * formatters that call those helpers.
 */
#include "PriceRules.h"

#include <cmath>

#include "Errors.h"
#include "FormatSettings.h"
#include "TextConvert.h"

// Compilation stops wherever long double is not the 64-bit-significand x87 type, because every
// result below would round differently there.
static_assert(sizeof(long double) > sizeof(double) && __LDBL_MANT_DIG__ == 64,
              "the price rules need the x87 extended type");

namespace {

// 1.1 rounded to the 64-bit significand, not to a double's 53 bits.
constexpr long double kVATFactor = 1.1L;

std::string MoneyText(double value) {
  return FloatToStrF(value, TFloatFormat::ffCurrency, 10, 2, FormatSettings);
}

std::string MarkupText(double value) {
  return FloatToStrF(value, TFloatFormat::ffNumber, 4, 2, FormatSettings);
}

}  // namespace

double CalcCost(double a, double b) {
  const long double cost = static_cast<long double>(a) * b;
  return static_cast<double>(cost);
}

double AddVAT(double value) {
  const long double withVAT = static_cast<long double>(value) * kVATFactor;
  return static_cast<double>(withVAT);
}

double CalcMarkupPercent(double wholesalePrice, double manufacturerPrice) {
  // Throwing here keeps an infinite or NaN markup from ever reaching the limit tests.
  if (manufacturerPrice == 0) {
    if (wholesalePrice == 0) throw EInvalidOp("Invalid floating point operation");
    throw EZeroDivide("Floating point division by zero");
  }
  // Example: wholesale 115 and manufacturer 100 give q about 1.15, r about 0.15 and s about 15, so
  // the markup is about 15%.
  const long double q = static_cast<long double>(wholesalePrice) / manufacturerPrice;
  const long double r = q - 1;
  const long double s = r * 100;
  return static_cast<double>(s);
}

bool IsLowPriceMarkupExceeded(double manufacturerPrice, double markup) {
  return manufacturerPrice < 50 && markup > 19;
}

bool IsMidPriceMarkupExceeded(double manufacturerPrice, double markup) {
  return manufacturerPrice >= 50 && manufacturerPrice < 500 && markup > 16.5;
}

bool IsHighPriceMarkupExceeded(double manufacturerPrice, double markup) {
  return manufacturerPrice >= 500 && markup > 14;
}

bool IsNarcoticMarkupExceeded(double markup) { return markup > 30; }

// At most one band matches a given price. For price 100 and markup 17 only the mid test applies,
// and it fires because 17 > 16.5.
bool IsMarkupExceeded(bool narcotic, double manufacturerPrice, double markup) {
  if (narcotic) return IsNarcoticMarkupExceeded(markup);
  return IsLowPriceMarkupExceeded(manufacturerPrice, markup) ||
         IsMidPriceMarkupExceeded(manufacturerPrice, markup) ||
         IsHighPriceMarkupExceeded(manufacturerPrice, markup);
}

double RoundToCents(double value) {
  // An overflowed cost has no cents; converting its NaN fraction to an
  // integer would be undefined.
  if (!std::isfinite(value)) return value;
  // Only the fraction is scaled by 100; the whole part is added back unchanged.
  const long double whole = std::trunc(static_cast<long double>(value));
  const long double fraction = static_cast<long double>(value) - whole;  // exact
  const long double centsExtended = fraction * 100;
  const double cents = static_cast<double>(centsExtended);
  long long c = static_cast<long long>(cents);  // toward zero
  const double f = cents - static_cast<double>(c);  // exact
  // Example: 1.237 gives a fraction of about 0.237, cents of about 23.7, c = 23 and f about 0.7,
  // so c becomes 24 and the result is 1.24. For -1.237, f is about -0.7 and c becomes -24. An f of
  // exactly ±0.5 leaves c as it is.
  if (f > 0.5)
    ++c;
  else if (f < -0.5)
    --c;
  const long double result = whole + static_cast<long double>(c) / 100;
  return static_cast<double>(result);
}

std::string FormatPackagesCost(double packages, double wholesalePrice) {
  const double cost = CalcCost(packages, wholesalePrice);
  // The cost without VAT is shown as computed, while the VAT figure is rounded to cents before
  // formatting.
  return "Стоимость имеющихся в наличии упаковок: " + MoneyText(cost) + " (с НДС " +
         MoneyText(RoundToCents(AddVAT(cost))) + ")";
}

std::string FormatWholesalePrice(double wholesalePrice) {
  // Unlike the cost line, this VAT price is not passed through RoundToCents.
  return "Фактическая отпускная цена организации оптовой торговли (с НДС): " +
         MoneyText(AddVAT(wholesalePrice));
}

std::string FormatMarkup(double wholesalePrice, double manufacturerPrice) {
  return "Оптовая наценка: " + MarkupText(CalcMarkupPercent(wholesalePrice, manufacturerPrice)) + "%";
}

std::string FormatPriceInfo(double packages, double manufacturerPrice, double wholesalePrice) {
  return FormatPackagesCost(packages, wholesalePrice) + kInfoLineBreak + FormatWholesalePrice(wholesalePrice) +
         kInfoLineBreak + FormatMarkup(wholesalePrice, manufacturerPrice);
}

std::string FormatDrugInfo(int32_t drugID, const std::string& barCode, const std::string& tradeName,
                           const std::string& internationalName, const std::string& dosage,
                           const std::string& packQuantity, const std::string& dosageForm,
                           const std::string& packing, const std::string& manufacturer,
                           double maxManufacturerPrice) {
  // Held as a std::string so that each + appends to a string instead of adding two const char
  // pointers.
  const std::string br = kInfoLineBreak;
  return "№РЗН: " + std::to_string(drugID) + ", Штрих-код: " + barCode + br +
         "Торговое наименование: " + tradeName + br + "МНН: " + internationalName + br +
         "Дозировка: " + dosage + " №" + packQuantity + br + "Форма выпуска: " + dosageForm + br +
         "Фасовка: " + packing + br + "Производитель: " + manufacturer + br +
         "Предельная отпускная цена производителя (без НДС) " + MoneyText(maxManufacturerPrice);
}

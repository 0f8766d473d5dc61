#pragma once
// The rules applied to every purchase: cost, price with VAT, wholesale markup,
// the markup limits of the manufacturer-price bands, rounding to cents, and
// the texts of the price panel and the drug card.
//
// Every computation runs in x87 extended precision (long double, a 64-bit
// significand) and is rounded to double only when returned: the last bit of
// a result decides RoundToCents and the limit tests.

#include <cstdint>
#include <string>

// a x b: the cost of b packages at price a.
double CalcCost(double a, double b);
// value x 1.1 (the factor rounded to extended precision); not rounded to cents.
double AddVAT(double value);
// (wholesale / manufacturer - 1) x 100. Throws EZeroDivide for a zero
// manufacturer price, EInvalidOp when the wholesale price is zero as well.
double CalcMarkupPercent(double wholesalePrice, double manufacturerPrice);

// Strict comparisons: a markup equal to its limit is not over it, and a price
// on a band edge belongs to the upper band.
bool IsLowPriceMarkupExceeded(double manufacturerPrice, double markup);   // P < 50, above 19
bool IsMidPriceMarkupExceeded(double manufacturerPrice, double markup);   // 50 <= P < 500, above 16.5
bool IsHighPriceMarkupExceeded(double manufacturerPrice, double markup);  // P >= 500, above 14
bool IsNarcoticMarkupExceeded(double markup);                             // above 30
// A narcotic drug is judged by its own limit alone, any other by its band.
bool IsMarkupExceeded(bool narcotic, double manufacturerPrice, double markup);

// To two decimals; a fraction of exactly half a cent goes toward zero. An
// infinite or NaN value comes back unchanged.
double RoundToCents(double value);

// Line separator of the multi-line texts: line feed, then carriage return.
inline constexpr const char* kInfoLineBreak = "\n\r";

// The texts use the program-wide FormatSettings: money in the currency format
// (precision 10, 2 decimals), markups in the number format (4 significant
// digits, 2 decimals).
std::string FormatPackagesCost(double packages, double wholesalePrice);
std::string FormatWholesalePrice(double wholesalePrice);
// Throws as CalcMarkupPercent does for a zero manufacturer price.
std::string FormatMarkup(double wholesalePrice, double manufacturerPrice);
std::string FormatPriceInfo(double packages, double manufacturerPrice, double wholesalePrice);
std::string FormatDrugInfo(int32_t drugID, const std::string& barCode, const std::string& tradeName,
                           const std::string& internationalName, const std::string& dosage,
                           const std::string& packQuantity, const std::string& dosageForm,
                           const std::string& packing, const std::string& manufacturer,
                           double maxManufacturerPrice);

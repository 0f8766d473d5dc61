/*
 * Checks the price rules: markup limits per price band and for narcotics, the markup percent,
 * cost, VAT and rounding to cents, and the texts built from these values. Plain 64-bit copies of
 * the formulas sit beside the library calls to show inputs where the library's extended precision
 * gives another result. PriceTextsTest saves and restores the program-wide FormatSettings around
 * each test, because one test changes them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Errors.h"
#include "FormatSettings.h"
#include "PriceRules.h"

namespace {

// UTF-8 no-break space, used as the thousands separator in the expected money texts, e.g. "1
// 165,00 ₽".
const std::string NBSP = "\u00A0";

// The same formulas in plain 64-bit arithmetic, to show where the extended
// precision decides the result.
double PlainMarkup(double p, double m) { return (p / m - 1) * 100; }
// VAT as a plain 10% surcharge in doubles, for comparison with AddVAT.
double PlainAddVAT(double x) { return x * 1.1; }
// Cents are raised or lowered only when the leftover fraction is strictly beyond 0.5; a leftover
// of exactly 0.5 stays truncated. The cast truncates toward zero, so for negative x both c and f
// are negative and the −0.5 branch mirrors the positive one.
double PlainRoundToCents(double x) {
  const double whole = std::trunc(x);
  const double a = (x - whole) * 100;
  long long c = static_cast<long long>(a);
  const double f = a - static_cast<double>(c);
  if (f > 0.5)
    ++c;
  else if (f < -0.5)
    --c;
  return whole + static_cast<double>(c) / 100;
}

// One case: narcotic flag, manufacturer price, markup percent, and whether the limit is exceeded.
struct LimitCase {
  bool narcotic;
  double price, markup;
  bool exceeded;
};

TEST(PriceRulesTest, MarkupLimits) {
  // The cases bound the limits: below 50 the limit is 19, from 50 it lies between 16.5 and 17,
  // from 500 between 14 and 14.5, and for narcotics it is 30 at any price. A hair over the limit,
  // 19.000000000000004, already exceeds it; a negative markup never does.
  const std::vector<LimitCase> cases = {
      {false, 49.99, 19, false},   {false, 49.99, 19.01, true}, {false, 0.01, 19.000000000000004, true},
      {false, 50, 16.5, false},    {false, 50, 17, true},       {false, 50, 18, true},
      {false, 499.99, 15, false},  {false, 499.99, 16.6, true}, {false, 500, 14, false},
      {false, 500, 14.5, true},    {false, 10000, 15, true},    {false, 10, -5, false},
      {true, 10, 25, false},       {true, 10, 30, false},       {true, 10, 30.01, true},
      {true, 600, 20, false},      {true, 60, 29.99, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsMarkupExceeded(c.narcotic, c.price, c.markup), c.exceeded)
        << (c.narcotic ? "narcotic " : "") << c.price << " / " << c.markup;
}

// Each band function answers false for prices outside its band, so a price of exactly 50 or 500 is
// judged only by the upper band, and 49.99 still by the lower.
TEST(PriceRulesTest, BandEdgesBelongToTheUpperBand) {
  EXPECT_FALSE(IsLowPriceMarkupExceeded(50, 100));
  EXPECT_TRUE(IsMidPriceMarkupExceeded(50, 100));
  EXPECT_FALSE(IsMidPriceMarkupExceeded(500, 100));
  EXPECT_TRUE(IsHighPriceMarkupExceeded(500, 100));
  EXPECT_FALSE(IsHighPriceMarkupExceeded(499.99, 100));
  EXPECT_TRUE(IsLowPriceMarkupExceeded(49.99, 19.5));
  EXPECT_FALSE(IsNarcoticMarkupExceeded(30));
  EXPECT_TRUE(IsNarcoticMarkupExceeded(30.000000000000004));
}

// 116.5 over 100 gives exactly 16.5 in extended precision and stays within the limit, while plain
// doubles give 16.500000000000004 and exceed it; 23.8 over 20 goes the other way, landing just
// above 19 only in extended precision.
TEST(PriceRulesTest, MarkupInExtendedPrecision) {
  EXPECT_EQ(CalcMarkupPercent(116.5, 100), 16.5);
  EXPECT_FALSE(IsMarkupExceeded(false, 100, CalcMarkupPercent(116.5, 100)));
  EXPECT_EQ(PlainMarkup(116.5, 100), 16.500000000000004);
  EXPECT_TRUE(IsMarkupExceeded(false, 100, PlainMarkup(116.5, 100)));

  EXPECT_EQ(CalcMarkupPercent(23.8, 20), 19.000000000000004);
  EXPECT_TRUE(IsMarkupExceeded(false, 20, CalcMarkupPercent(23.8, 20)));
  EXPECT_NE(PlainMarkup(23.8, 20), 19.000000000000004);

  EXPECT_EQ(CalcMarkupPercent(100, 100), 0);
  EXPECT_EQ(CalcMarkupPercent(50, 100), -50);
  EXPECT_EQ(CalcMarkupPercent(0, 100), -100);
}

// Any zero manufacturer price, −0.0 included, raises EZeroDivide, while 0 over 0 raises
// EInvalidOp; FormatMarkup(0, 0) is checked only against EMathError.
TEST(PriceRulesTest, ZeroManufacturerPriceRaises) {
  EXPECT_THROW(CalcMarkupPercent(10, 0), EZeroDivide);
  EXPECT_THROW(CalcMarkupPercent(-10, 0), EZeroDivide);
  EXPECT_THROW(CalcMarkupPercent(10, -0.0), EZeroDivide);
  // Zero over zero is an invalid operation, not a division by zero.
  EXPECT_THROW(CalcMarkupPercent(0, 0), EInvalidOp);
  EXPECT_THROW(CalcMarkupPercent(-0.0, 0), EInvalidOp);
  EXPECT_THROW(FormatMarkup(10, 0), EZeroDivide);
  EXPECT_THROW(FormatPriceInfo(1, 0, 10), EZeroDivide);
  EXPECT_THROW(FormatPriceInfo(1, 0, 0), EInvalidOp);
  EXPECT_THROW(FormatMarkup(0, 0), EMathError);
}

TEST(PriceRulesTest, CostAndVAT) {
  // CalcCost is a plain product: 0.1 times 3 keeps the binary error 0.30000000000000004, and
  // AddVAT(1.55) lands just above 1.705.
  EXPECT_EQ(CalcCost(3, 1.5), 4.5);
  EXPECT_EQ(CalcCost(0.1, 3), 0.30000000000000004);
  EXPECT_EQ(CalcCost(0, 123.45), 0);
  EXPECT_EQ(AddVAT(0), 0);
  EXPECT_EQ(AddVAT(100), 110.00000000000000);
  EXPECT_EQ(AddVAT(1.55), 1.7050000000000001);
  // Not rounded to cents.
  EXPECT_EQ(AddVAT(1.23), 1.353);
}

TEST(PriceRulesTest, RoundToCents) {
  // Values that read as half a cent round either way depending on their binary value: 2.675 and
  // 1.005 go down, 12.345 and 99.995 go up, and negatives mirror positives. 1e15 + 0.5 keeps its
  // fraction as 50 whole cents and comes back unchanged.
  const std::vector<std::pair<double, double>> cases = {
      {2.675, 2.67},  {0.125, 0.12}, {-0.125, -0.12}, {0.135, 0.13},  {12.345, 12.35},
      {99.995, 100},  {1.005, 1},    {-2.675, -2.67}, {1.999, 2},     {-1.999, -2},
      {0, 0},         {5, 5},        {0.5, 0.5},      {123.454, 123.45}, {0.006, 0.01},
      {1e15 + 0.5, 1e15 + 0.5},
  };
  for (const auto& [value, expected] : cases) EXPECT_EQ(RoundToCents(value), expected) << value;
  // An overflowed cost passes through without an integer conversion of its NaN fraction.
  const double infinity = std::numeric_limits<double>::infinity();
  // Infinities and NaN pass through unchanged; 1e300 times 1e300 overflows to infinity and stays
  // infinite through AddVAT and RoundToCents.
  EXPECT_EQ(RoundToCents(infinity), infinity);
  EXPECT_EQ(RoundToCents(-infinity), -infinity);
  EXPECT_TRUE(std::isnan(RoundToCents(std::numeric_limits<double>::quiet_NaN())));
  EXPECT_EQ(RoundToCents(AddVAT(CalcCost(1e300, 1e300))), infinity);
}

TEST(PriceRulesTest, VATPriceRoundedToCents) {
  const std::vector<std::tuple<double, double, double>> cases = {
      // wholesale price, extended result, plain 64-bit result
      {1.55, 1.70, 1.71},
      {1.75, 1.92, 1.93},
      {2.75, 3.02, 3.03},
  };
  // For each price the library result is one cent below the plain path; EXPECT_NEAR allows for the
  // plain sum's own binary error, and EXPECT_NE shows that the two paths differ.
  for (const auto& [price, extended, plain] : cases) {
    EXPECT_EQ(RoundToCents(AddVAT(price)), extended) << price;
    EXPECT_NEAR(PlainRoundToCents(PlainAddVAT(price)), plain, 1e-9) << price;
    EXPECT_NE(PlainRoundToCents(PlainAddVAT(price)), extended) << price;
  }
}

// Keeps a copy of FormatSettings taken in SetUp and writes it back in TearDown, so a test that
// changes the settings does not affect later tests.
class PriceTextsTest : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = FormatSettings; }
  void TearDown() override { FormatSettings = saved_; }
  TFormatSettings saved_;
};

TEST_F(PriceTextsTest, SingleLines) {
  // 10 packages at 116.5 cost 1165.00 and 1281.50 with VAT. A cost of 1e11 is printed in exponent
  // form without the currency sign. The markup keeps four significant digits: 123.456 shows as
  // 123,50 and 1234566 as 1,235E8.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {FormatPackagesCost(10, 116.5),
       "Стоимость имеющихся в наличии упаковок: 1" + NBSP + "165,00 ₽ (с НДС 1" + NBSP + "281,50 ₽)"},
      // The cost with VAT goes through RoundToCents, the wholesale price only through the money format.
      {FormatPackagesCost(1, 1.55), "Стоимость имеющихся в наличии упаковок: 1,55 ₽ (с НДС 1,70 ₽)"},
      {FormatWholesalePrice(1.55), "Фактическая отпускная цена организации оптовой торговли (с НДС): 1,71 ₽"},
      {FormatWholesalePrice(-10), "Фактическая отпускная цена организации оптовой торговли (с НДС): -11,00 ₽"},
      {FormatPackagesCost(1e10, 10),
       "Стоимость имеющихся в наличии упаковок: 1E11 (с НДС 1,1E11)"},
      {FormatMarkup(223.456, 100), "Оптовая наценка: 123,50%"},
      {FormatMarkup(116.5, 100), "Оптовая наценка: 16,50%"},
      {FormatMarkup(90, 100), "Оптовая наценка: -10,00%"},
      {FormatMarkup(1234567, 1), "Оптовая наценка: 1,235E8%"},
  };
  for (const auto& [built, expected] : cases) EXPECT_EQ(built, expected);
}

TEST_F(PriceTextsTest, PriceInfoHasTwoSeparators) {
  const std::string text = FormatPriceInfo(10, 100, 116.5);
  // The three lines are joined by "\n\r" in that order, with none after the last line.
  EXPECT_EQ(text, FormatPackagesCost(10, 116.5) + "\n\r" + FormatWholesalePrice(116.5) + "\n\r" +
                      FormatMarkup(116.5, 100));
  EXPECT_EQ(text,
            "Стоимость имеющихся в наличии упаковок: 1" + NBSP + "165,00 ₽ (с НДС 1" + NBSP + "281,50 ₽)\n\r" +
                "Фактическая отпускная цена организации оптовой торговли (с НДС): 128,15 ₽\n\r" +
                "Оптовая наценка: 16,50%");
}

TEST_F(PriceTextsTest, DrugInfo) {
  EXPECT_EQ(FormatDrugInfo(1234, "", "Аспирин", "Ацетилсалициловая кислота", "500 мг", "20", "таблетки",
                           "блистер", "Завод", 1234.5),
            "№РЗН: 1234, Штрих-код: \n\r"
            "Торговое наименование: Аспирин\n\r"
            "МНН: Ацетилсалициловая кислота\n\r"
            "Дозировка: 500 мг №20\n\r"
            "Форма выпуска: таблетки\n\r"
            "Фасовка: блистер\n\r"
            "Производитель: Завод\n\r"
            "Предельная отпускная цена производителя (без НДС) 1" + NBSP + "234,50 ₽");
  // Empty fields leave bare labels, the dosage line still carries "№" with nothing after it, and a
  // zero price shows as 0,00 ₽.
  EXPECT_EQ(FormatDrugInfo(-1, "", "", "", "", "", "", "", "", 0),
            "№РЗН: -1, Штрих-код: \n\rТорговое наименование: \n\rМНН: \n\rДозировка:  №\n\r"
            "Форма выпуска: \n\rФасовка: \n\rПроизводитель: \n\r"
            "Предельная отпускная цена производителя (без НДС) 0,00 ₽");
}

TEST_F(PriceTextsTest, TextsFollowTheProgramWideSettings) {
  // The texts read the currency sign and the separators from FormatSettings at call time: with
  // invariant settings and "$", 1000 plus VAT reads $1,100.00.
  FormatSettings = InvariantFormatSettings();
  FormatSettings.CurrencyString = "$";
  EXPECT_EQ(FormatWholesalePrice(1000), "Фактическая отпускная цена организации оптовой торговли (с НДС): $1,100.00");
  EXPECT_EQ(FormatMarkup(223.456, 100), "Оптовая наценка: 123.50%");
}

}  // namespace

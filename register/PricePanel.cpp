/*
 * Turns the three price boxes into the price panel. ReadPriceNumbers converts the box texts, and
 * CalcPricePanel passes the numbers through the price rules to get the text and the markup
 * verdict.
 */
#include "PricePanel.h"

#include "PriceRules.h"
#include "TextConvert.h"

std::optional<TPricePanel> CalcPricePanel(double packages, double manufacturerPrice, double wholesalePrice) {
  // Checked first because FormatPriceInfo and CalcMarkupPercent throw for a zero manufacturer
  // price.
  if (manufacturerPrice == 0) return std::nullopt;
  TPricePanel panel;
  panel.Text = FormatPriceInfo(packages, manufacturerPrice, wholesalePrice);
  panel.Exceeded = IsMarkupExceeded(false, manufacturerPrice, CalcMarkupPercent(wholesalePrice, manufacturerPrice));
  return panel;
}

std::optional<TPriceNumbers> ReadPriceNumbers(const std::string& packages, const std::string& manufacturerPrice,
                                              const std::string& wholesalePrice, const TFormatSettings& settings) {
  if (packages.empty() || manufacturerPrice.empty() || wholesalePrice.empty()) return std::nullopt;
  TPriceNumbers numbers;
  // The || chain stops at the first box that does not convert.
  if (!TryStrToFloat(packages, numbers.Packages, settings) ||
      !TryStrToFloat(manufacturerPrice, numbers.ManufacturerPrice, settings) ||
      !TryStrToFloat(wholesalePrice, numbers.WholesalePrice, settings))
    return std::nullopt;
  return numbers;
}

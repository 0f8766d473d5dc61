#pragma once
// What the price panel of the entry form shows for the three numbers typed
// so far: the price text and whether the markup is over its limit.

#include <optional>
#include <string>

#include "FormatSettings.h"

struct TPricePanel {
  std::string Text;
  bool Exceeded = false;
};

// The price text of the packages, the manufacturer price and the wholesale
// price, judged by the manufacturer-price bands whatever the drug (the
// narcotic limit is the list's business). Nothing for a zero manufacturer
// price, which has no markup.
std::optional<TPricePanel> CalcPricePanel(double packages, double manufacturerPrice, double wholesalePrice);

// The three numbers as the boxes hold them, converted with the settings.
// Nothing while a box is empty or holds text that is not a number.
struct TPriceNumbers {
  double Packages = 0;
  double ManufacturerPrice = 0;
  double WholesalePrice = 0;
};
std::optional<TPriceNumbers> ReadPriceNumbers(const std::string& packages, const std::string& manufacturerPrice,
                                              const std::string& wholesalePrice,
                                              const TFormatSettings& settings = FormatSettings);

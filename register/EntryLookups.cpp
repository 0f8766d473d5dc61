/*
 * Turns text typed into the entry form's drug and supplier boxes into single register rows, and
 * builds the card texts shown beside those boxes. FindDrugForText and FindVendorForText trim the
 * text and hand it to the field lookups. Those lookups chain with ||, so a later field is queried
 * only when the earlier one found nothing. Each lookup clears the record before it sends anything,
 * so a lookup that is skipped or fails leaves the ID at 0.
 */
#include "EntryLookups.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "PriceRules.h"
#include "Session.h"
#include "SqlBinding.h"

namespace {

// Success is judged by the record's ID, not by what Retrieve returns. Clearing first makes a
// missing RestClient or an empty answer read as not found.
bool RetrieveFirst(const std::string& condition, const BoundValue& value, TSQLRecord& record) {
  record.Clear();
  if (!RestClient) return false;
  RestClient->Retrieve(condition, {value}, record);
  return record.ID != 0;
}

// The empty text is not counted as digits, so an empty string never reaches the number-prefix
// search.
bool AllAsciiDigits(const std::string& text) {
  if (text.empty()) return false;
  for (unsigned char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// The register numbers whose decimal text starts with the digits, as ranges
// the index answers ("12": 12, 120 to 129, 1200 to 1299, ...) instead of a
// pattern that reads every row. Nothing when no 32-bit number can start so.
bool FindDrugByNumberPrefix(const std::string& digits, TSQLRZLS& drug) {
  drug.Clear();
  constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
  // More than ten digits exceed any 32-bit value. A leading zero, other than "0" alone, starts no
  // decimal number. digits is never empty here, because the only caller first passes it through
  // AllAsciiDigits.
  if (digits.size() > 10 || (digits[0] == '0' && digits.size() > 1)) return false;
  std::string condition;
  std::vector<BoundValue> bounds;
  // Each round multiplies low by ten and appends nines to high. For "2" the ranges are 2..2,
  // 20..29, and so on up to 2000000000..2999999999, whose top is capped to 2147483647. The next
  // low, 20000000000, exceeds kMax and ends the loop.
  for (int64_t low = std::stoll(digits), high = low; low <= kMax; low = low * 10, high = high * 10 + 9) {
    condition += condition.empty() ? "(" : " OR ";
    condition += "DrugID BETWEEN ? AND ?";
    bounds.push_back(BoundInt(low));
    bounds.push_back(BoundInt(std::min(high, kMax)));
    if (low == 0) break;  // "0" is the number 0 alone
  }
  // The condition stays empty when even the first low exceeds kMax, for example "9999999999".
  if (condition.empty() || !RestClient) return false;
  RestClient->Retrieve(condition + ")", bounds, drug);
  return drug.ID != 0;
}

}  // namespace

// Bytes are compared as unsigned, so the UTF-8 bytes of Cyrillic text (128 and above) are never
// trimmed.
std::string TrimControls(const std::string& text) {
  size_t first = 0;
  size_t last = text.size();
  while (first < last && static_cast<unsigned char>(text[first]) <= 32) ++first;
  while (last > first && static_cast<unsigned char>(text[last - 1]) <= 32) --last;
  return text.substr(first, last - first);
}

bool FindDrugByField(const std::string& field, const std::string& text, TSQLRZLS& drug) {
  // Digits hold no pattern characters: the same rows, found by the index.
  if (field == "DrugID" && AllAsciiDigits(text)) return FindDrugByNumberPrefix(text, drug);
  return RetrieveFirst(field + " LIKE ?", BoundText(text + "%"), drug);
}

bool FindVendorByField(const std::string& field, const std::string& text, TSQLRZVendor& vendor) {
  // The text is wrapped in % on both sides, so a match anywhere in the field counts, unlike the
  // prefix match of the drug lookups.
  return RetrieveFirst(field + " LIKE ?", BoundText("%" + text + "%"), vendor);
}

bool FindDrugForText(const std::string& text, bool allDigits, TSQLRZLS& drug) {
  drug.Clear();
  const std::string trimmed = TrimControls(text);
  if (trimmed.empty()) return false;
  // The bar-code search runs only after the register-number search has found nothing.
  if (allDigits) return FindDrugByField("DrugID", trimmed, drug) || FindDrugByField("EAN", trimmed, drug);
  return FindDrugByField("TradeNmR", trimmed, drug);
}

bool FindVendorForText(const std::string& text, bool allDigits, TSQLRZVendor& vendor) {
  vendor.Clear();
  if (TrimControls(text).empty()) return false;
  // Blanks around the untrimmed text stay inside the %…% pattern, so they must match characters in
  // the stored value.
  if (allDigits) return FindVendorByField("VendorINN", text, vendor);
  return FindVendorByField("VendorNm", text, vendor) || FindVendorByField("VendorAddress", text, vendor);
}

bool RetrieveDrugByID(int32_t drugID, TSQLRZLS& drug) { return RetrieveFirst("DrugID = ?", BoundInt(drugID), drug); }

bool RetrieveVendorByID(int32_t vendorID, TSQLRZVendor& vendor) {
  return RetrieveFirst("VendorID = ?", BoundInt(vendorID), vendor);
}

std::string DrugCardText(const TSQLRZLS& drug) {
  return FormatDrugInfo(drug.DrugID, drug.EAN, drug.TradeNmR, drug.InnR, drug.DosageR, drug.PackQn, drug.DrugFmNmRS,
                        drug.Pack, drug.MnfNm, drug.MaxMnfPrice);
}

std::string VendorCardText(const TSQLRZVendor& vendor) {
  return "Поставщик: " + vendor.VendorNm + kInfoLineBreak + "Адрес: " + vendor.VendorAddress;
}

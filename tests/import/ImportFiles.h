#pragma once
// Fixture lines of the reference files, written by the tests themselves.

#include <map>
#include <string>
#include <vector>

inline std::string JoinLines(const std::vector<std::string>& lines, const std::string& eol = "\r\n") {
  std::string text;
  for (const auto& line : lines) text += line + eol;
  return text;
}

inline std::string JoinFields(const std::vector<std::string>& fields) {
  std::string line;
  for (size_t i = 0; i < fields.size(); ++i) line += (i ? ";" : "") + fields[i];
  return line;
}

inline const std::string kDrugHeader =
    "DrugID;TradeNmR;InnR;PackNx;DosageR;PackQn;Pack;DrugFmNmRS;Segment;Year;Month;Series;TotDrugQn;MnfPrice;"
    "PrcPrice;RtlPrice;Funds;VendorID;Remark;SrcOrg;EAN;MaxMnfPrice;ExpiTermR;ClNm;MnfNm;PckNm;RegNr;RegDate";

// One line of "ls.csv" (28 fields, quoted as the register writes them);
// overrides replace fields by index, and an index of 28 adds a 29th field.
inline std::string DrugLine(int drugID, const std::string& inn, std::map<int, std::string> overrides = {}) {
  std::vector<std::string> f = {
      std::to_string(drugID), "\"Торговое " + std::to_string(drugID) + "\"", "\"" + inn + "\"", "10", "\"5 мг\"",
      "10", "\"пачка картонная\"", "\"таблетки\"", "1", "2015", "3", "0", "0", "0", "0", "0", "0", "0", "\"\"", "0",
      "4600000000017", "12.5", "\"24 мес.\"", "N01AH01", "\"ООО \"\"Фарм\"\"\"", "\"\"", "\"ЛП-000001\"",
      "05.03.2015"};
  for (const auto& [index, value] : overrides) {
    if (index >= static_cast<int>(f.size())) f.resize(static_cast<size_t>(index) + 1);
    f[static_cast<size_t>(index)] = value;
  }
  return JoinFields(f);
}

inline const std::string kVendorHeader = "VendorID;VendorINN;VendorNm;VendorAddress";

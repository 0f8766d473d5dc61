// The lookups and price texts behind the entry form, against the real server.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AdminSessionFixture.h"
#include "EntryLookups.h"
#include "EntryRegister.h"
#include "FormatSettings.h"
#include "PricePanel.h"
#include "PriceRules.h"
#include "Session.h"

namespace {

class EntryLookupTest : public AdminSessionFixture {
 protected:
  void SetUp() override {
    AdminSessionFixture::SetUp();
    TEntryRegister::Write(*RestClient);
  }
};

struct DrugCase {
  const char* typed;
  bool allDigits;
  int32_t expected;  // 0 = nothing found
};

TEST_F(EntryLookupTest, DrugTypeAhead) {
  const std::vector<DrugCase> cases = {
      {"АСП", false, TEntryRegister::kAspirin},
      {"  АСП  ", false, TEntryRegister::kAspirin},        // blanks around are removed
      {"АНАЛЬГИН", false, TEntryRegister::kAnalgin},
      {"СПИРИН", false, 0},                                // a prefix, not anywhere
      {"_СПИРИН", false, TEntryRegister::kAspirin},        // "_" is a pattern character
      {"А%ГИН", false, TEntryRegister::kAnalgin},          // so is "%"
      {"123", true, TEntryRegister::kAspirin},             // register number before the bar code 1234999
      {"1234999", true, TEntryRegister::kAnalgin},         // no register number: the bar code
      {"555000", true, TEntryRegister::kAspirin},          // bar code prefix
      {"9", true, 0},
      {"43", true, TEntryRegister::kMorphine},             // 4321 among 4300..4399
      {"4321", true, TEntryRegister::kMorphine},
      {"0", true, 0},                                      // no register number 0
      {"0123", true, 0},                                   // no number is written with a leading zero
      {"21474836479", true, 0},                            // longer than any register number
      {"4321999999", true, 0},                             // beyond the largest register number
      {"МОРФ", false, TEntryRegister::kMorphine},
  };
  for (const DrugCase& c : cases) {
    TSQLRZLS drug;
    EXPECT_EQ(FindDrugForText(c.typed, c.allDigits, drug), c.expected != 0) << c.typed;
    EXPECT_EQ(drug.DrugID, c.expected) << c.typed;
  }
}

TEST_F(EntryLookupTest, BlankTextSendsNothing) {
  const int64_t before = RestClient->RequestCount();
  TSQLRZLS drug;
  TSQLRZVendor vendor;
  EXPECT_FALSE(FindDrugForText("   ", false, drug));
  EXPECT_FALSE(FindVendorForText(" \t ", false, vendor));
  EXPECT_FALSE(FindDrugForText("", true, drug));
  EXPECT_EQ(RestClient->RequestCount(), before);
}

struct VendorCase {
  const char* typed;
  bool allDigits;
  int32_t expected;
};

TEST_F(EntryLookupTest, VendorTypeAhead) {
  const std::vector<VendorCase> cases = {
      {"ПЛЮС", false, TEntryRegister::kFarmaPlus},       // anywhere in the name
      {" ПЛЮС", false, TEntryRegister::kFarmaPlus},      // the blank takes part and matches
      {" ФАРМА", false, 0},                              // the name starts without a blank
      {"КАЗАНЬ", false, TEntryRegister::kAptekaOpt},     // not in a name: the address
      {"ЛЕНИНА", false, TEntryRegister::kFarmaPlus},
      {"770123", true, TEntryRegister::kFarmaPlus},      // digits: taxpayer number
      {"78", true, 0},                                   // never the supplier's number
      {"ОПТ", false, TEntryRegister::kAptekaOpt},        // the first row of the answer
      {"%ОПТ", false, TEntryRegister::kAptekaOpt},
      {"Т_ЕРЬ", false, TEntryRegister::kOldVendor},      // not current suppliers too
  };
  for (const VendorCase& c : cases) {
    TSQLRZVendor vendor;
    EXPECT_EQ(FindVendorForText(c.typed, c.allDigits, vendor), c.expected != 0) << c.typed;
    EXPECT_EQ(vendor.VendorID, c.expected) << c.typed;
  }
}

TEST_F(EntryLookupTest, ByNumberAndCards) {
  TSQLRZLS drug;
  ASSERT_TRUE(RetrieveDrugByID(TEntryRegister::kOldAspirin, drug));  // not current, still shown
  EXPECT_EQ(drug.TradeNmR, "АСПИРИН КАРДИО");
  EXPECT_EQ(DrugCardText(drug), FormatDrugInfo(1299, "5550002", "АСПИРИН КАРДИО", "АСПИРИН КАРДИО МНН", "500 МГ", "20",
                                               "ТАБЛЕТКИ", "БЛИСТЕР", "БАЙЕР", 90));
  EXPECT_FALSE(RetrieveDrugByID(1, drug));
  EXPECT_EQ(drug.ID, 0);

  TSQLRZVendor vendor;
  ASSERT_TRUE(RetrieveVendorByID(TEntryRegister::kAptekaOpt, vendor));
  EXPECT_EQ(VendorCardText(vendor), "Поставщик: АПТЕКА-ОПТ\n\rАдрес: КАЗАНЬ, УЛ. БАУМАНА, 5");
  EXPECT_FALSE(RetrieveVendorByID(0, vendor));
}

TEST_F(EntryLookupTest, ServerGoneFindsNothing) {
  Server.Stop();
  TSQLRZLS drug;
  EXPECT_FALSE(FindDrugForText("АСП", false, drug));
  EXPECT_EQ(drug.ID, 0);
}

TEST(PricePanelTest, TextAndLimit) {
  FormatSettings = RussianFormatSettings();
  // Band under 50: above 19 % is over.
  const auto over = CalcPricePanel(10, 40, 47.61);
  ASSERT_TRUE(over.has_value());
  EXPECT_TRUE(over->Exceeded);
  EXPECT_EQ(over->Text, FormatPriceInfo(10, 40, 47.61));
  const auto within = CalcPricePanel(10, 40, 47.5);
  ASSERT_TRUE(within.has_value());
  EXPECT_FALSE(within->Exceeded);
  // The panel judges a narcotic drug by its band too: 25 % at 300 is over 16.5 %.
  EXPECT_TRUE(CalcPricePanel(1, 300, 375)->Exceeded);
  // No markup without a manufacturer price.
  EXPECT_FALSE(CalcPricePanel(1, 0, 10).has_value());
  EXPECT_FALSE(CalcPricePanel(1, 0, 0).has_value());
}

TEST(PricePanelTest, ReadsOnlyThreeNumbers) {
  const TFormatSettings ru = RussianFormatSettings();
  const auto numbers = ReadPriceNumbers("12", "40,5", "47", ru);
  ASSERT_TRUE(numbers.has_value());
  EXPECT_EQ(numbers->Packages, 12);
  EXPECT_EQ(numbers->ManufacturerPrice, 40.5);
  EXPECT_EQ(numbers->WholesalePrice, 47);
  EXPECT_FALSE(ReadPriceNumbers("", "40", "47", ru).has_value());
  EXPECT_FALSE(ReadPriceNumbers("1", ",", "47", ru).has_value());   // a lone separator
  EXPECT_FALSE(ReadPriceNumbers("1", "40", "4.7", ru).has_value()); // not this locale's separator
}

}  // namespace

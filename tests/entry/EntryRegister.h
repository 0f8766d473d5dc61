#pragma once
// A small drug and supplier register written through an open client, the
// same rows for every entry test: two drugs whose register numbers and bar
// codes overlap in their leading digits, one narcotic drug, a drug that is no
// longer current, and three suppliers.

#include <gtest/gtest.h>

#include <string>

#include "HttpClient.h"
#include "Model.h"

struct TEntryRegister {
  static constexpr int32_t kAspirin = 1234;     // bar code 5550001
  static constexpr int32_t kAnalgin = 5678;     // bar code 1234999
  static constexpr int32_t kMorphine = 4321;    // narcotic
  static constexpr int32_t kOldAspirin = 1299;  // not current, trade name АСПИРИН КАРДИО
  static constexpr int32_t kFarmaPlus = 77;     // taxpayer 7701234567
  static constexpr int32_t kAptekaOpt = 78;     // taxpayer 5000000001, address in Kazan
  static constexpr int32_t kOldVendor = 79;     // not current

  static void AddDrug(TSQLHttpClient& client, int32_t id, const std::string& ean, const std::string& name,
                      const std::string& manufacturer, double maxPrice, bool actual = true, bool narcotic = false) {
    TSQLRZLS drug;
    drug.DrugID = id;
    drug.EAN = ean;
    drug.TradeNmR = name;
    drug.InnR = name + " МНН";
    drug.DosageR = "500 МГ";
    drug.PackQn = "20";
    drug.DrugFmNmRS = "ТАБЛЕТКИ";
    drug.Pack = "БЛИСТЕР";
    drug.MnfNm = manufacturer;
    drug.MaxMnfPrice = maxPrice;
    drug.Actual = actual;
    drug.Nark = narcotic;
    ASSERT_NE(client.Add(drug), 0) << client.LastErrorMessage();
  }

  static void AddVendor(TSQLHttpClient& client, int32_t id, const std::string& inn, const std::string& name,
                        const std::string& address, bool actual = true) {
    TSQLRZVendor vendor;
    vendor.VendorID = id;
    vendor.VendorINN = inn;
    vendor.VendorNm = name;
    vendor.VendorAddress = address;
    vendor.Actual = actual;
    ASSERT_NE(client.Add(vendor), 0) << client.LastErrorMessage();
  }

  static void Write(TSQLHttpClient& client) {
    AddDrug(client, kAspirin, "5550001", "АСПИРИН", "БАЙЕР", 120.5);
    AddDrug(client, kAnalgin, "1234999", "АНАЛЬГИН", "ФАРМСТАНДАРТ", 40);
    AddDrug(client, kMorphine, "7770001", "МОРФИН", "МОСХИМФАРМ", 300, true, true);
    AddDrug(client, kOldAspirin, "5550002", "АСПИРИН КАРДИО", "БАЙЕР", 90, false);
    AddVendor(client, kFarmaPlus, "7701234567", "ФАРМА ПЛЮС", "МОСКВА, УЛ. ЛЕНИНА, 1");
    AddVendor(client, kAptekaOpt, "5000000001", "АПТЕКА-ОПТ", "КАЗАНЬ, УЛ. БАУМАНА, 5");
    AddVendor(client, kOldVendor, "5000000009", "СТАРЫЙ ОПТ", "ТВЕРЬ", false);
  }
};

/*
 * Starts one register server per test suite and seeds it through an admin client with
 * organisations, drugs, vendors, purchase kinds and the records of ExportFixture::Records, then
 * adds the user "nurse" of the first organisation. Each test signs a fresh client in as that user,
 * sets the session globals and a new temporary export folder, and collects Excel messages in
 * Messages_; TearDown clears these again. Server_ and FirstMO_ are static, so SetUpTestSuite must
 * run before any SetUp.
 */
#include "ExportFixture.h"

#include <cstdlib>

#include "Connection.h"
#include "Formatting.h"

TestServer* ExportFixture::Server_ = nullptr;
TID ExportFixture::FirstMO_ = 0;

namespace {

// value stays 0 when the parts do not form a valid date.
TDateTime Date(int year, int month, int day, int hour = 0) {
  TDateTime value = 0;
  TryEncodeDateTime({year, month, day, hour}, value);
  return value;
}

// mos maps each organisation's short name, which doubles as its login, to its new ID, so that
// records can be linked by name.
void Seed(TSQLHttpClient& admin, std::map<std::string, TID>& mos) {
  const std::vector<std::pair<std::string, std::string>> organisations = {
      {"ГБ №1", "Городская больница №1"}, {"ЦРБ", "Центральная районная больница"}, {"Поликлиника", "Поликлиника №3"}};
  for (const auto& [name, full] : organisations) {
    TSQLMO mo;
    mo.Name = name;
    mo.FullName = full;
    mo.Login = name;
    mos[name] = admin.Add(mo);
  }
  struct Drug {
    int32_t ID;
    const char *Trade, *Inn, *Dosage, *PackQn, *EAN, *Maker;
    bool Nark;
  };
  // Three drugs, 101 to 103, and only 102 carries the narcotic flag.
  for (const Drug& d : {Drug{101, "АНАЛЬГИН", "МЕТАМИЗОЛ НАТРИЯ", "500 мг", "10", "4600000000011", "Фармстандарт", false},
                        Drug{102, "МОРФИН", "МОРФИН", "10 мг/мл", "5", "4600000000028", "Московский эндокринный завод", true},
                        Drug{103, "АСПИРИН", "АЦЕТИЛСАЛИЦИЛОВАЯ КИСЛОТА", "100 мг", "20 шт", "4600000000035", "Байер", false}}) {
    TSQLRZLS ls;
    ls.DrugID = d.ID;
    ls.TradeNmR = d.Trade;
    ls.InnR = d.Inn;
    ls.DosageR = d.Dosage;
    ls.PackQn = d.PackQn;
    ls.EAN = d.EAN;
    ls.MnfNm = d.Maker;
    ls.Nark = d.Nark;
    ls.Actual = true;
    admin.Add(ls);
  }
  for (const auto& [id, name] : std::vector<std::pair<int32_t, std::string>>{{501, "Пульс"}, {502, "Протек"}}) {
    TSQLRZVendor vendor;
    vendor.VendorID = id;
    vendor.VendorNm = name;
    vendor.Actual = true;
    admin.Add(vendor);
  }
  for (const char* name : {"Аукцион", "Прямая закупка"}) {
    TSQLZakupka zakupka;
    zakupka.Name = name;
    admin.Add(zakupka);
  }
  // Records are added in listed order; mos.at throws when a record names an organisation that was
  // not seeded.
  for (const auto& r : ExportFixture::Records()) {
    TSQLRecs rec;
    rec.MO = static_cast<int32_t>(mos.at(r.MO));
    rec.DrugID = r.Drug;
    rec.Series = r.Series;
    rec.MnfPrice = r.MnfPrice;
    rec.PrcPrice = r.PrcPrice;
    rec.TotDrugQn = r.Packages;
    rec.VendorID = r.Vendor;
    rec.ZakupkaID = r.Zakupka;
    rec.RekvType = r.RekvType;
    rec.RekvNum = r.RekvNum;
    // A RekvYear of 0 stores 0 as the contract date.
    rec.RekvDate = r.RekvYear ? Date(r.RekvYear, r.RekvMonth, r.RekvDay) : 0;
    rec.Year = r.Year;
    rec.Month = r.Month;
    const TID id = admin.Add(rec);
    // The creation stamp is the server's clock at insert; the tests need their own.
    admin.Execute("UPDATE Recs SET Created = " + std::to_string(TimeLogFromParts(r.Created)) +
                  " WHERE ID = " + std::to_string(id));
  }
}

}  // namespace

std::unique_ptr<TestServer> ExportFixture::StartSeededServer(TID& firstMO) {
  auto server = std::make_unique<TestServer>();
  auto model = CreateDataModel();
  // The admin client uses its own data model, kept alive until seeding is done.
  TSQLHttpClient admin(server->Host(), server->PortText(), *model);
  EXPECT_TRUE(admin.SetUser(AdminLogonName, AdminPassword)) << server->LogText();
  std::map<std::string, TID> mos;
  Seed(admin, mos);
  firstMO = mos.at("ГБ №1");
  TSQLUser user;
  user.LogonName = "nurse";
  user.DisplayName = "nurse";
  user.SetPasswordPlain("secret");
  user.GroupRights = 3;
  user.MO = firstMO;
  user.Role = urMO;
  user.DateB = 42000;
  EXPECT_NE(admin.Add(user), 0) << admin.LastErrorMessage();
  return server;
}

// release hands the server to the static raw pointer, which TearDownTestSuite deletes.
void ExportFixture::SetUpTestSuite() { Server_ = StartSeededServer(FirstMO_).release(); }

void ExportFixture::TearDownTestSuite() {
  delete Server_;
  Server_ = nullptr;
}

void ExportFixture::SetUp() {
  // Fails at once when the suite's server was never started.
  ASSERT_NE(Server_, nullptr);
  DataModel = CreateDataModel();
  RestClient = std::make_unique<TSQLHttpClient>(Server_->Host(), Server_->PortText(), *DataModel);
  ASSERT_TRUE(RestClient->SetUser("nurse", "secret")) << Server_->LogText();
  CurrentMO = static_cast<int32_t>(FirstMO_);
  DataPath = TEMPLATE_DIR;
  Export_ = std::make_unique<ScopedTempDir>();
  ExportPath = Export_->Path().string() + "/";
  // The handler captures this, so TearDown resets it before the fixture goes away.
  SetExcelMessageHandler([this](const std::string& text) { Messages_.push_back(text); });
}

void ExportFixture::TearDown() {
  SetExcelMessageHandler(nullptr);
  RestClient.reset();
  DataModel.reset();
  CurrentMO = 0;
  DataPath.clear();
  ExportPath.clear();
  Export_.reset();
}

int ExportFixture::ExportFileCount() const {
  // Counts every entry of the export folder, files and folders alike.
  return static_cast<int>(std::distance(std::filesystem::directory_iterator(Export_->Path()), {}));
}

std::string ExportFixture::OnlyExportFile() const {
  std::string found;
  for (const auto& entry : std::filesystem::directory_iterator(Export_->Path())) {
    // A second entry makes the result "", as does an empty folder.
    if (!found.empty()) return "";
    found = entry.path().string();
  }
  return found;
}

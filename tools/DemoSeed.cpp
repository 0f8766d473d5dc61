/*
 * Seeds demonstration purchase records through the REST client: it signs in as each organisation
 * user listed in logins.csv and adds records for that user's organisation. It reads the current
 * drugs, suppliers, purchase methods and reasons once, with the first user, and keeps them in one
 * RecordMaker for every later user. RecordMaker draws each field from a fixed-seed generator, and
 * LastMonths gives the months the records are spread over. The empty-server check runs only after
 * the first sign-in, before anything is written. Any failed query, refused sign-in or refused
 * record throws, and main reports it.
 */
#include "DemoSeed.h"

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "Connection.h"
#include "CsvText.h"
#include "DateTime.h"
#include "Options.h"
#include "Session.h"

namespace {

constexpr int kRecordsPerOrganisation = 40;
constexpr int kMonths = 3;  // the current month and the two before it

// A logon and password as read from the logins file, used to sign in as that organisation user.
struct DemoUser {
  std::string Logon;
  std::string Password;
};

// One current drug of the register: the maximum manufacturer price is 0 when the register gives
// none, and Narcotic is true when the Nark column reads "1".
struct Drug {
  int32_t DrugID = 0;
  double MaxMnfPrice = 0;
  bool Narcotic = false;
};

// The organisation users of the demonstration logins file.
std::vector<DemoUser> ReadOrganisationUsers(const std::string& path) {
  std::vector<DemoUser> users;
  const std::vector<std::string> lines = ReadTextFileLines(path);
  // Starts at 1 to skip the header line; a line with fewer than six fields is ignored, and field 5
  // must equal the organisation-user role number.
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::vector<std::string> fields = SplitFields(lines[i]);
    if (fields.size() >= 6 && fields[5] == std::to_string(urMO)) users.push_back({fields[1], fields[2]});
  }
  return users;
}

// Runs the query under the signed-in session; a null table becomes an exception carrying the
// client's last error, so callers never test for null.
std::unique_ptr<ResultTable> Query(const std::string& sql) {
  std::unique_ptr<ResultTable> table = RestClient->ExecuteList(sql);
  if (!table) throw std::runtime_error("the query \"" + sql + "\" failed: " + RestClient->LastErrorMessage());
  return table;
}

double ToDouble(const std::string& text) { return text.empty() ? 0 : std::strtod(text.c_str(), nullptr); }

// Rounds to two decimals; for example 12.345 becomes 1234.5, is rounded to 1235, and gives 12.35.
double RoundCents(double value) { return std::round(value * 100) / 100; }

// The wholesale markup limit of the price band, or the narcotic one.
double MarkupLimit(double mnfPrice, bool narcotic) {
  // Bands of the manufacturer price: 40 gives 19, 120 gives 16.5, 500 or more gives 14, and a
  // narcotic drug 30 at any price.
  if (narcotic) return 30;
  if (mnfPrice < 50) return 19;
  if (mnfPrice < 500) return 16.5;
  return 14;
}

struct Period {
  int Year = 0;
  int Month = 0;
  // Day for the current month, 28 for earlier ones, so every month, February included, holds any
  // picked day.
  int LastDay = 0;  // the last day a contract of this month may carry
};

// Walks back from today's month, wrapping the year: month 1 of year Y on day 15 with count 3 gives
// (Y, 1, 15), (Y-1, 12, 28), (Y-1, 11, 28).
std::vector<Period> LastMonths(int count) {
  const DateTimeParts today = DecodeDateTime(Now());
  std::vector<Period> periods;
  int year = today.Year, month = today.Month;
  for (int i = 0; i < count; ++i) {
    periods.push_back({year, month, i == 0 ? today.Day : 28});
    if (--month == 0) {
      month = 12;
      --year;
    }
  }
  return periods;
}

// Draws one random record from the reference data it was given; drugs and vendors must be
// non-empty and methods at least 1, which RunSeedDemo checks before making it.
class RecordMaker {
 public:
  RecordMaker(std::vector<Drug> drugs, std::vector<int32_t> vendors, int methods, int reasons)
      : Drugs_(std::move(drugs)), Vendors_(std::move(vendors)), Methods_(methods), Reasons_(reasons) {}

  TSQLRecs Make(const Period& period) {
    const Drug& drug = Drugs_[Pick(Drugs_.size())];
    TSQLRecs rec;
    rec.MO = CurrentMO;
    rec.DrugID = drug.DrugID;
    rec.Series = SeriesText();
    // A drug with no maximum price is priced as if its maximum were 100; the manufacturer price
    // lies between 70% and 100% of that.
    const double ceiling = drug.MaxMnfPrice > 0 ? drug.MaxMnfPrice : 100;
    rec.MnfPrice = RoundCents(ceiling * Uniform(0.7, 1.0));
    const double limit = MarkupLimit(rec.MnfPrice, drug.Narcotic);
    // About one purchase in eight goes over the limit, so the list shows both colours.
    const double markup = Uniform(0, 1) < 0.12 ? Uniform(limit + 0.5, limit + 9) : Uniform(2, limit - 0.5);
    // For example, a manufacturer price of 40 has a limit of 19; a markup of 10 gives 40 × 1.10 =
    // 44.00.
    rec.PrcPrice = RoundCents(rec.MnfPrice * (1 + markup / 100));
    rec.TotDrugQn = static_cast<double>(1 + Pick(120));
    rec.VendorID = Vendors_[Pick(Vendors_.size())];
    // Purchase method IDs are drawn from 1 to the number of rows of Zakupka.
    rec.ZakupkaID = static_cast<int32_t>(1 + Pick(static_cast<size_t>(Methods_)));
    rec.RekvType = Uniform(0, 1) < 0.6 ? "КОНТРАКТ" : "ДОГОВОР";
    rec.RekvNum = std::to_string(100 + Pick(900)) + "/" + std::to_string(period.Year % 100);
    TDateTime date = 0;
    // The day is 1 to LastDay; if encoding fails, date keeps the value 0.
    TryEncodeDateTime({period.Year, period.Month, 1 + static_cast<int>(Pick(static_cast<size_t>(period.LastDay)))},
                      date);
    rec.RekvDate = date;
    // A quarter of records get a reason ID from 1 to the row count of Reason, the rest 0; with no
    // reasons every record gets 0.
    rec.Reason = Reasons_ > 0 && Uniform(0, 1) < 0.25 ? static_cast<int32_t>(1 + Pick(static_cast<size_t>(Reasons_))) : 0;
    rec.Year = period.Year;
    rec.Month = period.Month;
    return rec;
  }

 private:
  // count must be at least 1; the result lies from 0 to count - 1.
  size_t Pick(size_t count) { return std::uniform_int_distribution<size_t>(0, count - 1)(Random_); }
  double Uniform(double low, double high) { return std::uniform_real_distribution<double>(low, high)(Random_); }
  std::string SeriesText() {
    // The two empty prefixes make a bare number come up in a third of series.
    static const char* const prefixes[] = {"", "", "A", "ЛП", "B", "С"};
    return std::string(prefixes[Pick(6)]) + std::to_string(10000 + Pick(890000));
  }

  std::vector<Drug> Drugs_;
  std::vector<int32_t> Vendors_;
  int Methods_;
  int Reasons_;
  // Fixed seed, so each run draws the same sequence of records.
  std::mt19937 Random_{20240601};
};

}  // namespace

int RunSeedDemo() {
  if (!ConnectToServer(cmNormal)) {
    std::fprintf(stderr, "register-admin: the register server at %s:%s does not answer\n", ServerAddress.c_str(),
                 ServerPort.c_str());
    return 1;
  }
  const std::vector<DemoUser> users = ReadOrganisationUsers(DataPath + "logins.csv");
  if (users.empty()) throw std::runtime_error(DataPath + "logins.csv names no organisation user");

  for (size_t u = 0; u < users.size(); ++u) {
    if (!LoginUser(users[u].Logon, users[u].Password))
      throw std::runtime_error("the demonstration user " + users[u].Logon + " cannot sign in; run the import first");
    // Only the first user checks, so a server that already holds records is left untouched; later
    // users are not checked again.
    if (u == 0 && Query("select ID from Recs limit 1")->RowCount() > 0) {
      std::printf("seed-demo: the server already holds records; nothing added\n");
      RestClient->SessionClose();
      return 0;
    }
    // Static so the reference data read under the first user is kept for every user of the loop.
    static std::unique_ptr<RecordMaker> maker;
    if (!maker) {
      const auto drugTable = Query("select DrugID, MaxMnfPrice, Nark from RZLS where Actual = 1");
      const auto vendorTable = Query("select VendorID from RZVendor where Actual = 1");
      const int methods = Query("select ID from Zakupka")->RowCount();
      const int reasons = Query("select ID from Reason")->RowCount();
      std::vector<Drug> drugs;
      for (int r = 1; r <= drugTable->RowCount(); ++r)
        drugs.push_back({static_cast<int32_t>(std::atoi(drugTable->GetString(r, "DrugID").c_str())),
                         ToDouble(drugTable->GetString(r, "MaxMnfPrice")),
                         drugTable->GetString(r, "Nark") == "1"});
      std::vector<int32_t> vendors;
      for (int r = 1; r <= vendorTable->RowCount(); ++r)
        vendors.push_back(static_cast<int32_t>(std::atoi(vendorTable->GetString(r, "VendorID").c_str())));
      // Reasons may be empty, since Make then gives every record reason 0.
      if (drugs.empty() || vendors.empty() || methods == 0)
        throw std::runtime_error("the server has no current drugs, suppliers or purchase methods; run the import "
                                 "and the refresh first");
      maker = std::make_unique<RecordMaker>(std::move(drugs), std::move(vendors), methods, reasons);
    }
    int added = 0;
    const std::vector<Period> periods = LastMonths(kMonths);
    for (int i = 0; i < kRecordsPerOrganisation; ++i) {
      // The records go round the months in turn: 40 records over 3 months give 14, 13 and 13.
      TSQLRecs rec = maker->Make(periods[static_cast<size_t>(i) % periods.size()]);
      // Add returns 0 when the server refuses the record, so only nonzero results count.
      if (RestClient->Add(rec) != 0) ++added;
    }
    std::printf("seed-demo: %s (organisation %d): %d of %d records added\n", users[u].Logon.c_str(), CurrentMO,
                added, kRecordsPerOrganisation);
    if (added != kRecordsPerOrganisation)
      throw std::runtime_error("the server refused records: " + RestClient->LastErrorMessage());
    // The first login then shows the current month's records, not an empty list of January 2015.
    SetMOOption("CurrentMonth", periods[0].Month);
    // The year option is stored as an offset from FirstReportingYear.
    SetMOOption("CurrentYear", periods[0].Year - FirstReportingYear);
  }
  RestClient->SessionClose();
  return 0;
}

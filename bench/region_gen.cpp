// Loads a region of the given size straight into a database that the
// register server makes: the organisations, a drug register, suppliers,
// purchase methods and reasons, and every organisation's records of every
// month. The server analyses the new rows when it next starts.
//
//   region_gen --db FILE [--months 120] [--organisations 300] [--records 500]
//              [--drugs 30000] [--vendors 5000] [--first-year 2015]
//
// 120 months of 300 organisations x 500 records make 18 million records.
// The file must not exist yet.

#include <sqlite3.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "Database.h"
#include "DateTime.h"
#include "FileSizeLimit.h"
#include "Model.h"

namespace {

// The default sizes: 120 months × 300 organisations × 500 records come to 18,000,000 records.
struct Size {
  int Months = 120;
  int Organisations = 300;
  int Records = 500;
  int Drugs = 30000;
  int Vendors = 5000;
  int FirstYear = 2015;
};

// Prints the usage line and gives exit code 2.
int Usage() {
  std::fprintf(stderr,
               "usage: region_gen --db FILE [--months 120] [--organisations 300] [--records 500] "
               "[--drugs 30000] [--vendors 5000] [--first-year 2015]\n");
  return 2;
}

// Throws with the first 80 characters of the SQL and the SQLite message; that message is freed
// before the throw.
void Exec(sqlite3* db, const std::string& sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    const std::string message = error ? error : "unknown error";
    sqlite3_free(error);
    throw std::runtime_error(sql.substr(0, 80) + ": " + message);
  }
}

// Wraps one prepared statement that is reused for every row. The binders return the object so
// calls chain, and Run executes the row. Bindings are not cleared between rows, so every caller
// binds all of its parameters each time.
class Insert {
 public:
  Insert(sqlite3* db, const std::string& sql) : Db_(db) {
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &Stmt_, nullptr) != SQLITE_OK)
      throw std::runtime_error(sqlite3_errmsg(db));
  }
  ~Insert() { sqlite3_finalize(Stmt_); }
  Insert& Int(int i, int64_t v) {
    sqlite3_bind_int64(Stmt_, i, v);
    return *this;
  }
  Insert& Real(int i, double v) {
    sqlite3_bind_double(Stmt_, i, v);
    return *this;
  }
  Insert& Text(int i, const std::string& v) {
    // SQLITE_TRANSIENT makes SQLite copy the text, so temporary strings passed in may end before
    // Run.
    sqlite3_bind_text(Stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    return *this;
  }
  void Run() {
    // Any result but SQLITE_DONE throws; the reset readies the statement for the next row.
    if (sqlite3_step(Stmt_) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(Db_));
    sqlite3_reset(Stmt_);
  }

 private:
  sqlite3* Db_;
  sqlite3_stmt* Stmt_ = nullptr;
};

// Rounds to two decimals: 3.14159 gives 3.14.
double Cents(double v) { return std::round(v * 100) / 100; }

// Pads to two digits: 5 gives "05".
std::string TwoDigits(int v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d", v);
  return buf;
}

const char* const kForms[] = {"ТАБЛЕТКИ", "КАПСУЛЫ", "РАСТВОР ДЛЯ ИНЪЕКЦИЙ", "ПОРОШОК"};
const char* const kInns[] = {"ПАРАЦЕТАМОЛ", "ИБУПРОФЕН", "АМОКСИЦИЛЛИН", "ЦЕФТРИАКСОН", "МЕТФОРМИН",
                             "ЭНАЛАПРИЛ",   "ОМЕПРАЗОЛ", "ГЕПАРИН НАТРИЯ", "ЛИДОКАИН",   "МОРФИН"};

void LoadReferences(sqlite3* db, const Size& size, std::mt19937& random) {
  // Both DateB and DateE are stored as empty text.
  Insert mo(db, "INSERT INTO MO(ID,Name,FullName,Address,Region,Login,DateB,DateE) VALUES(?1,?2,?3,?4,?5,?6,'','')");
  for (int i = 1; i <= size.Organisations; ++i)
    mo.Int(1, i)
        .Text(2, "МО " + std::to_string(i))
        .Text(3, "ГБУЗ «ГОРОДСКАЯ БОЛЬНИЦА № " + std::to_string(i) + "»")
        .Text(4, "Г. ЭНСК, УЛ. ЛЕСНАЯ, Д. " + std::to_string(i))
        .Text(5, "РАЙОН " + std::to_string(i % 20 + 1))
        .Text(6, "MO" + std::to_string(i))
        .Run();
  // LoadMonth picks ZakupkaID from 1 to 5, as many as the methods listed here.
  const char* const methods[] = {"ЭЛЕКТРОННЫЙ АУКЦИОН", "ЗАПРОС КОТИРОВОК", "ЕДИНСТВЕННЫЙ ПОСТАВЩИК",
                                 "КОНКУРС", "ПРЯМОЙ ДОГОВОР"};
  Insert zakupka(db, "INSERT INTO Zakupka(Name) VALUES(?1)");
  for (const char* m : methods) zakupka.Text(1, m).Run();
  Insert reason(db, "INSERT INTO Reason(Name) VALUES(?1)");
  for (const char* r : {"РОСТ ЦЕН ПРОИЗВОДИТЕЛЯ", "ИЗМЕНЕНИЕ КУРСА", "ИНОЕ"}) reason.Text(1, r).Run();

  // Vendor ids run from 1000 up; LoadMonth draws them from 1000 to 1000 + vendors − 1.
  Insert vendor(db, "INSERT INTO RZVendor(VendorID,VendorINN,VendorNm,VendorAddress,Actual) VALUES(?1,?2,?3,?4,1)");
  for (int i = 0; i < size.Vendors; ++i)
    vendor.Int(1, 1000 + i)
        .Text(2, "77" + std::to_string(10000000 + i))
        .Text(3, "ООО \"ПОСТАВЩИК " + std::to_string(i) + "\"")
        .Text(4, "Г. ЭНСК, УЛ. СКЛАДСКАЯ, Д. " + std::to_string(i % 200 + 1))
        .Run();

  // The price draws use the generator that LoadMonth later shares, so the records depend on the
  // number of drugs as well as on the seed.
  std::uniform_real_distribution<double> price(10, 5000);
  Insert drug(db,
              "INSERT INTO RZLS(DrugID,TradeNmR,InnR,PackNx,DosageR,PackQn,Pack,DrugFmNmRS,EAN,MaxMnfPrice,MnfNm,"
              "RegNr,RegDate,Actual,Nark) VALUES(?1,?2,?3,10,?4,?5,?6,?7,?8,?9,?10,?11,?12,1,?13)");
  // Drug ids run from 100000 up. Trade names begin with a Latin letter cycling A to Z, and drugs
  // with i mod 10 = 9 are flagged.
  for (int i = 0; i < size.Drugs; ++i) {
    const char* inn = kInns[i % 10];
    drug.Int(1, 100000 + i)
        .Text(2, std::string(1, static_cast<char>('A' + i % 26)) + "ПРЕПАРАТ " + std::to_string(i))
        .Text(3, inn)
        .Text(4, std::to_string(5 * (i % 40 + 1)) + " МГ")
        .Text(5, std::to_string(10 * (i % 5 + 1)))
        .Text(6, "УПАКОВКА КОНТУРНАЯ ЯЧЕЙКОВАЯ (10) - ПАЧКА КАРТОННАЯ (1)")
        .Text(7, kForms[i % 4])
        .Text(8, std::to_string(4600000000000LL + i))
        .Real(9, Cents(price(random)))
        .Text(10, "АО \"ФАРМЗАВОД " + std::to_string(i % 50) + "\"")
        .Text(11, "ЛП-" + std::to_string(100000 + i))
        .Text(12, std::to_string(2010 + i % 14) + "-" + TwoDigits(i % 12 + 1) + "-" + TwoDigits(i % 28 + 1))
        .Int(13, i % 10 == 9 ? 1 : 0)
        .Run();
  }
}

// One month of every organisation. Drugs are bought unevenly: a few are
// bought by most organisations every month, most by a handful.
void LoadMonth(Insert& rec, const Size& size, int year, int month, std::mt19937& random) {
  std::uniform_real_distribution<double> unit(0, 1);
  // The vendor and method ranges match the ids that LoadReferences inserts.
  std::uniform_int_distribution<int> vendor(0, size.Vendors - 1), method(1, 5), quantity(1, 100), day(1, 28);
  for (int mo = 1; mo <= size.Organisations; ++mo) {
    for (int r = 0; r < size.Records; ++r) {
      const double u = unit(random);
      // Cubing u skews the choice toward low ids. With 30,000 drugs, u = 0.5 gives 3,750 and so
      // drug 103750, meaning half the records go to the lowest eighth of the register. Since u is
      // below 1, the id stays below 100000 + drugs.
      const int drug = 100000 + static_cast<int>(u * u * u * size.Drugs);
      const double mnf = Cents(10 + unit(random) * 4990);
      // The retail price is up to 40 percent above the manufacturer price, which itself lies
      // between 10 and 5000.
      const double prc = Cents(mnf * (1 + unit(random) * 0.4));
      const int d = day(random);
      // The timestamp falls on the drawn day at hour 10, with minutes from the record index and
      // seconds from the organisation. It is stored as both Modified and Created.
      const TTimeLog created = TimeLogFromParts({year, month, d, 10, r % 60, mo % 60, 0});
      std::string series = "S";
      // The series number is (r × 7919 + mo) mod 900000 plus 100000, so it always has six digits.
      series += std::to_string(100000 + (r * 7919 + mo) % 900000);
      rec.Int(1, created)
          .Int(2, created)
          .Int(3, mo)
          .Int(4, drug)
          .Text(5, series)
          .Real(6, mnf)
          .Real(7, prc)
          .Real(8, quantity(random))
          .Int(9, 1000 + vendor(random))
          .Int(10, method(random))
          .Text(11, "КОНТРАКТ")
          .Text(12, std::to_string(mo) + "/" + std::to_string(r + 1))
          .Text(13, std::to_string(year) + "-" + TwoDigits(month) + "-" + TwoDigits(d))
          .Int(14, 0)
          .Int(15, year)
          .Int(16, month)
          .Run();
    }
  }
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main(int argc, char** argv) {
  IgnoreFileSizeSignal();
  std::string path;
  Size size;
  // Any unknown flag returns the usage; atoi turns a non-number into 0, which the checks below
  // reject for most sizes.
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string arg = argv[i];
    const int value = std::atoi(argv[i + 1]);
    if (arg == "--db") path = argv[i + 1];
    else if (arg == "--months") size.Months = value;
    else if (arg == "--organisations") size.Organisations = value;
    else if (arg == "--records") size.Records = value;
    else if (arg == "--drugs") size.Drugs = value;
    else if (arg == "--vendors") size.Vendors = value;
    else if (arg == "--first-year") size.FirstYear = value;
    else return Usage();
  }
  // An even argc means a flag came without its value. A record count of 0 is allowed and loads
  // only the references.
  if (path.empty() || argc % 2 == 0 || size.Months < 1 || size.Organisations < 1 || size.Records < 0 ||
      size.Drugs < 1 || size.Vendors < 1)
    return Usage();
  if (std::filesystem::exists(path)) {
    std::fprintf(stderr, "region_gen: %s exists already\n", path.c_str());
    return 1;
  }
  try {
    const auto start = std::chrono::steady_clock::now();
    {
      // The server's own schema, indexes and seed rows.
      const auto model = CreateDataModel();
      // Scoped so that this object is gone before the file is opened directly below.
      TRegisterDatabase made(path, *model);
    }
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) throw std::runtime_error("cannot open " + path);
    // Nothing here needs to survive a crash: a failed load is made again.
    Exec(db, "PRAGMA journal_mode=OFF");
    Exec(db, "PRAGMA synchronous=OFF");
    // A negative cache size is in KiB, so this asks for 1 GiB.
    Exec(db, "PRAGMA cache_size=-1048576");
    // Rows go in faster without the record indexes, which are built again
    // afterwards from their own definitions.
    std::vector<std::string> indexes;
    {
      sqlite3_stmt* stmt = nullptr;
      // Only indexes that have SQL are taken, since the ones SQLite makes itself have none and
      // cannot be dropped or remade.
      sqlite3_prepare_v2(db, "SELECT sql FROM sqlite_master WHERE type='index' AND tbl_name='Recs' AND sql IS NOT NULL",
                         -1, &stmt, nullptr);
      while (sqlite3_step(stmt) == SQLITE_ROW) indexes.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
      sqlite3_finalize(stmt);
    }
    for (const auto& sql : indexes) {
      const auto on = sql.find(" ON ");
      // The name is cut from between "INDEX " and " ON ": "CREATE INDEX IdxRecsMO ON Recs(MO)"
      // gives IdxRecsMO.
      const auto name = sql.substr(sql.find("INDEX ") + 6, on - sql.find("INDEX ") - 6);
      Exec(db, "DROP INDEX " + name);
    }

    // A fixed seed makes the same sizes produce the same data.
    std::mt19937 random(20240517);
    // All the reference rows go in one transaction.
    Exec(db, "BEGIN");
    LoadReferences(db, size, random);
    Exec(db, "COMMIT");
    {
      Insert rec(db,
                 "INSERT INTO Recs(Modified,Created,MO,DrugID,Series,MnfPrice,PrcPrice,TotDrugQn,VendorID,ZakupkaID,"
                 "RekvType,RekvNum,RekvDate,Reason,Year,Month) VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14,"
                 "?15,?16)");
      // Each month is its own transaction. Month number m maps to year FirstYear + m / 12 and
      // month m mod 12 + 1, so m = 13 is the second month of the second year.
      for (int m = 0; m < size.Months; ++m) {
        const int year = size.FirstYear + m / 12, month = m % 12 + 1;
        Exec(db, "BEGIN");
        LoadMonth(rec, size, year, month, random);
        Exec(db, "COMMIT");
        // The carriage return keeps the progress on one line that is rewritten after each month.
        std::fprintf(stderr, "\r%d-%s loaded, %.0f s", year, TwoDigits(month).c_str(), Seconds(start));
      }
    }
    std::fprintf(stderr, "\n");
    // The dropped indexes are built again from their saved definitions once all rows are in.
    for (const auto& sql : indexes) {
      Exec(db, sql);
      std::fprintf(stderr, "%s: %.0f s\n", sql.c_str(), Seconds(start));
    }
    // Switches the file to WAL before closing, after the load ran with journalling off.
    Exec(db, "PRAGMA journal_mode=WAL");
    sqlite3_close(db);
    // The 1LL keeps the product from overflowing int for large sizes.
    const long long records = 1LL * size.Months * size.Organisations * size.Records;
    // The size is reported in decimal megabytes.
    std::printf("%s: %lld records of %d organisations over %d months, %d drugs, %.1f MB, %.0f s\n", path.c_str(),
                records, size.Organisations, size.Months, size.Drugs,
                static_cast<double>(std::filesystem::file_size(path)) / 1e6, Seconds(start));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "region_gen: %s\n", e.what());
    return 1;
  }
  return 0;
}

#include "GuardedConnection.h"

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <stdexcept>

namespace {
thread_local SqliteMemoryBudget* tBudget = nullptr;
}  // namespace

// SQLite's memory through malloc, counted against the budget of the thread.
struct BudgetedAllocator {
  static bool Allows(long long bytes) {
    SqliteMemoryBudget* budget = tBudget;
    if (!budget || budget->Used_ + bytes <= budget->Limit_) return true;
    budget->Exceeded_ = true;
    return false;
  }
  static void Count(long long bytes) {
    if (SqliteMemoryBudget* budget = tBudget) budget->Used_ += bytes;
  }
  static long long Size(void* p) { return p ? static_cast<long long>(malloc_usable_size(p)) : 0; }

  static void* Malloc(int n) {
    // Outside a budget nothing is counted: a key lookup's few values cost
    // malloc alone.
    if (!tBudget) return std::malloc(static_cast<size_t>(n));
    if (!Allows(n)) return nullptr;
    void* p = std::malloc(static_cast<size_t>(n));
    Count(Size(p));
    return p;
  }
  static void Free(void* p) {
    if (tBudget) Count(-Size(p));
    std::free(p);
  }
  static void* Realloc(void* p, int n) {
    if (!tBudget) return std::realloc(p, static_cast<size_t>(n));
    const long long old = Size(p);
    if (n > old && !Allows(n - old)) return nullptr;
    void* grown = std::realloc(p, static_cast<size_t>(n));
    if (grown) Count(Size(grown) - old);
    return grown;
  }
  static int SizeOf(void* p) { return static_cast<int>(Size(p)); }
  static int Roundup(int n) { return (n + 7) & ~7; }
  static int Init(void*) { return SQLITE_OK; }
  static void Shutdown(void*) {}

  static void Install() {
    static const sqlite3_mem_methods methods = {&Malloc, &Free, &Realloc, &SizeOf, &Roundup, &Init, &Shutdown, nullptr};
    // SQLite's own count of its memory takes a global mutex at every
    // allocation of every connection; the budgets count what matters.
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    if (sqlite3_config(SQLITE_CONFIG_MALLOC, &methods) != SQLITE_OK)
      std::fprintf(stderr, "register-server: warning: SQLite started before its allocator was set; "
                           "the memory of a query is not bounded\n");
  }
};

SqliteMemoryBudget::SqliteMemoryBudget(size_t bytes)
    : Outer_(tBudget), Limit_(static_cast<long long>(bytes)) {
  tBudget = this;
}

SqliteMemoryBudget::~SqliteMemoryBudget() { tBudget = Outer_; }

sqlite3* OpenGuardedConnection(const std::string& path, int flags, const std::string& purpose,
                               TAuthorizer authorize, int (*progress)(void*), void* context) {
  static std::once_flag allocator;
  std::call_once(allocator, &BudgetedAllocator::Install);
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
    const std::string message = db ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close(db);
    throw std::runtime_error("cannot open " + path + purpose + ": " + message);
  }
  sqlite3_busy_timeout(db, 5000);
  sqlite3_extended_result_codes(db, 0);
  // The two-argument fts3_tokenizer() plants a function pointer: a crash at will.
  sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_FTS3_TOKENIZER, 0, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  sqlite3_set_authorizer(db, authorize, context);
  // No value may be made bigger than stored data needs (printf, replace,
  // group_concat ...): it would swell the answer in memory before its size
  // could be checked.
  sqlite3_limit(db, SQLITE_LIMIT_LENGTH, kMaxValueBytes);
  sqlite3_progress_handler(db, 10000, progress, context);
  return db;
}

#include "GuardedConnection.h"

#include <malloc.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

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

namespace {

// What a function asks whether to go on: the connection's progress handler.
struct StepWatch {
  int (*Progress)(void*);
  void* Context;
};

// Counts a function's work (bytes compared); every few million asks the
// watch, which answers true once the statement must end.
class WorkMeter {
 public:
  explicit WorkMeter(sqlite3_context* context) : Watch_(*static_cast<StepWatch*>(sqlite3_user_data(context))) {}
  bool Stop(size_t work) {
    Work_ += work;
    if (Work_ < kAskEvery) return false;
    Work_ = 0;
    return Watch_.Progress(Watch_.Context) != 0;
  }

 private:
  static constexpr size_t kAskEvery = size_t{1} << 22;
  const StepWatch& Watch_;
  size_t Work_ = 0;
};

int LengthLimit(sqlite3_context* context) {
  return sqlite3_limit(sqlite3_context_db_handle(context), SQLITE_LIMIT_LENGTH, -1);
}

// instr(X,Y) as SQLite's own: the character position of Y's first
// occurrence in X (bytes for two blobs), 0 when none, NULL for a NULL.
void Instr(sqlite3_context* context, int, sqlite3_value** argv) {
  const int typeHaystack = sqlite3_value_type(argv[0]);
  const int typeNeedle = sqlite3_value_type(argv[1]);
  if (typeHaystack == SQLITE_NULL || typeNeedle == SQLITE_NULL) return;
  int nHaystack = sqlite3_value_bytes(argv[0]);
  int nNeedle = sqlite3_value_bytes(argv[1]);
  int position = 1;
  if (nNeedle > 0) {
    const unsigned char* haystack = nullptr;
    const unsigned char* needle = nullptr;
    bool isText = true;
    std::unique_ptr<sqlite3_value, void (*)(sqlite3_value*)> copy1(nullptr, &sqlite3_value_free);
    std::unique_ptr<sqlite3_value, void (*)(sqlite3_value*)> copy2(nullptr, &sqlite3_value_free);
    if (typeHaystack == SQLITE_BLOB && typeNeedle == SQLITE_BLOB) {
      haystack = static_cast<const unsigned char*>(sqlite3_value_blob(argv[0]));
      needle = static_cast<const unsigned char*>(sqlite3_value_blob(argv[1]));
      isText = false;
    } else if (typeHaystack != SQLITE_BLOB && typeNeedle != SQLITE_BLOB) {
      haystack = sqlite3_value_text(argv[0]);
      needle = sqlite3_value_text(argv[1]);
    } else {
      // A blob and a text: both compared as text.
      copy1.reset(sqlite3_value_dup(argv[0]));
      copy2.reset(sqlite3_value_dup(argv[1]));
      if (!copy1 || !copy2) return sqlite3_result_error_nomem(context);
      haystack = sqlite3_value_text(copy1.get());
      nHaystack = sqlite3_value_bytes(copy1.get());
      needle = sqlite3_value_text(copy2.get());
      nNeedle = sqlite3_value_bytes(copy2.get());
    }
    if (!needle || (nHaystack && !haystack)) return sqlite3_result_error_nomem(context);
    WorkMeter meter(context);
    const unsigned char first = needle[0];
    while (nNeedle <= nHaystack && (haystack[0] != first || std::memcmp(haystack, needle, nNeedle) != 0)) {
      if (meter.Stop(haystack[0] == first ? static_cast<size_t>(nNeedle) : 1))
        return sqlite3_result_error_code(context, SQLITE_INTERRUPT);
      ++position;
      do {
        --nHaystack;
        ++haystack;
      } while (isText && nHaystack > 0 && (haystack[0] & 0xc0) == 0x80);
    }
    if (nNeedle > nHaystack) position = 0;
  }
  sqlite3_result_int(context, position);
}

// replace(X,Y,Z) as SQLite's own: every Y in X, left to right, by Z.
void Replace(sqlite3_context* context, int, sqlite3_value** argv) {
  const auto* text = sqlite3_value_text(argv[0]);
  if (!text) return;
  const size_t nText = static_cast<size_t>(sqlite3_value_bytes(argv[0]));
  const auto* pattern = sqlite3_value_text(argv[1]);
  if (!pattern) return;
  if (pattern[0] == 0) {
    sqlite3_result_text(context, reinterpret_cast<const char*>(text), static_cast<int>(nText), SQLITE_TRANSIENT);
    return;
  }
  const size_t nPattern = static_cast<size_t>(sqlite3_value_bytes(argv[1]));
  const auto* with = sqlite3_value_text(argv[2]);
  if (!with) return;
  const size_t nWith = static_cast<size_t>(sqlite3_value_bytes(argv[2]));
  const size_t limit = static_cast<size_t>(LengthLimit(context));
  std::string out;
  WorkMeter meter(context);
  size_t i = 0;
  for (; nText >= nPattern && i <= nText - nPattern; ++i) {
    if (text[i] != pattern[0] || std::memcmp(text + i, pattern, nPattern) != 0) {
      out += static_cast<char>(text[i]);
      if (meter.Stop(text[i] == pattern[0] ? nPattern : 1)) return sqlite3_result_error_code(context, SQLITE_INTERRUPT);
    } else {
      if (out.size() + nWith + (nText - i - nPattern) > limit) return sqlite3_result_error_toobig(context);
      out.append(reinterpret_cast<const char*>(with), nWith);
      i += nPattern - 1;
      if (meter.Stop(nPattern + nWith)) return sqlite3_result_error_code(context, SQLITE_INTERRUPT);
    }
  }
  out.append(reinterpret_cast<const char*>(text) + i, nText - i);
  sqlite3_result_text(context, out.data(), static_cast<int>(out.size()), SQLITE_TRANSIENT);
}

// trim, ltrim and rtrim of a given set (X,Y) as SQLite's own: the characters
// of Y, taken in Y's order, are cut from the start (1), the end (2) or both.
// The one-argument forms cut blanks only and stay SQLite's.
template <int Ends>
void Trim(sqlite3_context* context, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return;
  const auto* in = sqlite3_value_text(argv[0]);
  if (!in) return;
  size_t nIn = static_cast<size_t>(sqlite3_value_bytes(argv[0]));
  const auto* set = sqlite3_value_text(argv[1]);
  if (!set) return;
  // The set's characters as SQLite splits them: a lead byte and the
  // continuation bytes after it.
  std::vector<std::pair<const unsigned char*, size_t>> chars;
  for (const unsigned char* z = set; *z;) {
    const unsigned char* start = z;
    if (*(z++) >= 0xc0)
      while ((*z & 0xc0) == 0x80) ++z;
    chars.emplace_back(start, static_cast<size_t>(z - start));
  }
  if (!chars.empty()) {
    WorkMeter meter(context);
    const auto cut = [&](bool fromStart) {
      while (nIn > 0) {
        size_t length = 0;
        bool found = false;
        for (const auto& [bytes, n] : chars) {
          if (meter.Stop(n)) return false;
          if (n <= nIn && std::memcmp(fromStart ? in : in + nIn - n, bytes, n) == 0) {
            length = n;
            found = true;
            break;
          }
        }
        if (!found) break;
        if (fromStart) in += length;
        nIn -= length;
      }
      return true;
    };
    if (((Ends & 1) && !cut(true)) || ((Ends & 2) && !cut(false)))
      return sqlite3_result_error_code(context, SQLITE_INTERRUPT);
  }
  sqlite3_result_text(context, reinterpret_cast<const char*>(in), static_cast<int>(nIn), SQLITE_TRANSIENT);
}

void DeleteWatch(void* watch) { delete static_cast<StepWatch*>(watch); }

void AddWatchedFunction(sqlite3* db, const char* name, int arguments,
                        void (*function)(sqlite3_context*, int, sqlite3_value**), int (*progress)(void*),
                        void* context) {
  auto* watch = new StepWatch{progress, context};
  const int rc = sqlite3_create_function_v2(db, name, arguments,
                                            SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, watch, function,
                                            nullptr, nullptr, &DeleteWatch);
  if (rc != SQLITE_OK) throw std::runtime_error(std::string("cannot define ") + name + ": " + sqlite3_errmsg(db));
}

}  // namespace

std::chrono::steady_clock::time_point CoarseNow() {
  // The coarse clock counts from where the steady clock (CLOCK_MONOTONIC)
  // does, a tick behind at most, and costs a fraction of it.
  timespec now{};
  if (clock_gettime(CLOCK_MONOTONIC_COARSE, &now) != 0) return std::chrono::steady_clock::now();
  return std::chrono::steady_clock::time_point(std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec));
}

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
  sqlite3_limit(db, SQLITE_LIMIT_LIKE_PATTERN_LENGTH, kMaxPatternBytes);
  sqlite3_progress_handler(db, 16, progress, context);
  try {
    AddWatchedFunction(db, "instr", 2, &Instr, progress, context);
    AddWatchedFunction(db, "replace", 3, &Replace, progress, context);
    AddWatchedFunction(db, "trim", 2, &Trim<3>, progress, context);
    AddWatchedFunction(db, "ltrim", 2, &Trim<1>, progress, context);
    AddWatchedFunction(db, "rtrim", 2, &Trim<2>, progress, context);
  } catch (const std::exception& e) {
    sqlite3_close(db);
    throw std::runtime_error("cannot open " + path + purpose + ": " + e.what());
  }
  return db;
}

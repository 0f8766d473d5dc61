#pragma once
// Every connection of the server, the writing one and the readers alike,
// carries the same guards against what a request's SQL could do; they are
// set in one place so that no connection can miss one.

#include <sqlite3.h>

#include <chrono>
#include <cstddef>
#include <string>

using TAuthorizer = int (*)(void* context, int action, const char* a, const char* b, const char* db,
                            const char* trigger);

// Opens path with flags (SQLITE_OPEN_NOMUTEX is added), with a 5 s busy
// wait, plain result codes, the two-argument fts3_tokenizer() switched off,
// defensive mode, the authorizer and a progress handler every 16 steps (a
// step may call a function over a value of a megabyte: ten thousand of them
// were minutes).
// SQLite's progress handler runs between the steps of a program, never
// within one function call, and a call over long values may run for a
// minute: instr, replace and the trims of a given set are this file's own,
// with SQLite's results, and ask progress as their work goes on (non-zero
// ends the statement with SQLITE_INTERRUPT); a LIKE or GLOB pattern is at
// most kMaxPatternBytes long.
// Throws std::runtime_error naming what failed ("cannot open PATH" + purpose).
sqlite3* OpenGuardedConnection(const std::string& path, int flags, const std::string& purpose,
                               TAuthorizer authorize, int (*progress)(void*), void* context);

// The steady clock read cheaply (to a few milliseconds), for the progress
// handlers that run every few steps.
std::chrono::steady_clock::time_point CoarseNow();

// The most bytes of any one value, and of any one stored row: a text of the
// model may hold 1 MiB (the record store refuses more), its row a little more.
constexpr int kMaxValueBytes = 2 * 1024 * 1024;

// The longest LIKE or GLOB pattern: enough for any name a user looks for.
// Matching costs up to the pattern's length for every character of the
// value, within one call that nothing interrupts: a longer pattern over a
// value of megabytes takes seconds. A statement holds at most
// kMaxPatternMatches of them, GLOB (dearer, and used by no client) once.
constexpr int kMaxPatternBytes = 128;
constexpr int kMaxPatternMatches = 4;

// Bounds what SQLite allocates on this thread while the object lives: past
// the budget an allocation fails, and the statement with it (SQLITE_NOMEM).
// A query can make many values at once (a wide row, constant expressions
// that SQLite computes once and keeps): the size of one value alone does not
// bound them. Needs SQLite's allocator to be this file's, which
// OpenGuardedConnection installs before SQLite's first use; without it the
// budget does nothing.
class SqliteMemoryBudget {
 public:
  explicit SqliteMemoryBudget(size_t bytes);
  SqliteMemoryBudget(const SqliteMemoryBudget&) = delete;
  SqliteMemoryBudget& operator=(const SqliteMemoryBudget&) = delete;
  ~SqliteMemoryBudget();
  // An allocation was refused for want of budget.
  bool Exceeded() const { return Exceeded_; }

 private:
  friend struct BudgetedAllocator;
  SqliteMemoryBudget* Outer_;
  long long Limit_;
  long long Used_ = 0;  // net bytes allocated under this budget
  bool Exceeded_ = false;
};

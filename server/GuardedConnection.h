#pragma once
// Every connection of the server, the writing one and the readers alike,
// carries the same guards against what a request's SQL could do; they are
// set in one place so that no connection can miss one.

#include <sqlite3.h>

#include <cstddef>
#include <string>

using TAuthorizer = int (*)(void* context, int action, const char* a, const char* b, const char* db,
                            const char* trigger);

// Opens path with flags (SQLITE_OPEN_NOMUTEX is added), with a 5 s busy
// wait, plain result codes, the two-argument fts3_tokenizer() switched off,
// defensive mode, the authorizer and a progress handler every 10,000 steps.
// Throws std::runtime_error naming what failed ("cannot open PATH" + purpose).
sqlite3* OpenGuardedConnection(const std::string& path, int flags, const std::string& purpose,
                               TAuthorizer authorize, int (*progress)(void*), void* context);

// The most bytes of any one value, and of any one stored row: a text of the
// model may hold 1 MiB (the record store refuses more), its row a little more.
constexpr int kMaxValueBytes = 2 * 1024 * 1024;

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

#pragma once
// A reading connection of its own for list queries. WAL lets it read the
// last committed state while a write goes on, so a slow query delays only
// itself. Each reader judges the client's SQL with an authorizer: the tables
// the caller may read, a listed set of SQL functions, no SELECT without a
// table but for the administrative account, password hashes read as NULL.

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "AccessRights.h"
#include "Model.h"

class Statement;

// The LIKE and GLOB calls of the statement being prepared, as its authorizer
// meets them.
class TPatternMatches {
 public:
  void Reset() { Matches_ = Globs_ = 0; }
  // Counts function when it is LIKE or GLOB; false when that one is past
  // most in all, or a second GLOB.
  bool Admit(const char* function, int most) {
    if (!function || !(SameTextAscii(function, "like") || SameTextAscii(function, "glob"))) return true;
    const bool glob = SameTextAscii(function, "glob");
    return !(++Matches_ > most || (glob && Globs_++ > 0));
  }

 private:
  int Matches_ = 0;
  int Globs_ = 0;
};

class TListReader {
 public:
  // Opens path read-only; throws std::runtime_error when it cannot. A query
  // gives up once stop is set.
  TListReader(const std::string& path, const TSQLModel& model, const std::atomic<bool>& stop);
  TListReader(const TListReader&) = delete;
  TListReader& operator=(const TListReader&) = delete;
  ~TListReader();

  // Runs one read-only statement and returns the list
  // {"fieldCount":N,"values":[...],"rowCount":M}\n. Throws RequestError: 405
  // when a table or an action is refused, 403 for a refused function, 400 for
  // bad SQL, a second statement, an answer, a value, the memory or a running
  // time over the limits.
  // The statement stays prepared for the next query of the same text.
  // grow: see TListAnswer.
  std::string Run(std::string_view sql, const TAccess& access, std::chrono::milliseconds timeLimit,
                  size_t maxAnswerBytes, std::function<bool(size_t bytes)> grow = {});

  // The memory SQLite may take for one query of the caller.
  static size_t MemoryLimit(const TAccess& access);
  // The longest value (SQLITE_LIMIT_LENGTH) a query of the caller may read or make.
  static int ValueLimit(const TAccess& access);

  // A statement of the server's own SQL (single reads, the sign-in's account
  // lookup) on this connection, kept prepared and reset before it is handed out.
  Statement& Cached(const std::string& sql);

 private:
  using StatementHandle = std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)>;

  // The checked, prepared statement of the key's text, prepared under the
  // rights in Restricted_. The cache owns the statement.
  sqlite3_stmt* Prepare(const std::string& key, const std::string& sql);
  // Whether the program of sql opens a stored table for reading.
  bool OpensTable(const std::string& sql);
  // Throws the refusal the authorizer recorded, or a 400 with SQLite's message.
  [[noreturn]] void Fail(const char* fallback) const;
  static int Authorize(void* self, int action, const char* a, const char* b, const char* db, const char* trigger);
  static int Progress(void* self);

  const TSQLModel& Model_;
  const std::atomic<bool>& Stop_;
  sqlite3* Db_ = nullptr;
  // By access level and parameterised text: the authorizer judges a statement
  // when it is prepared, so one prepared for one level never runs for another.
  std::unordered_map<std::string, StatementHandle> Cache_;
  // The size of the last answer by the same key: where the next one starts.
  std::unordered_map<std::string, size_t> AnswerBytes_;
  std::map<std::string, std::unique_ptr<Statement>> Own_;
  const TAccess* Restricted_ = nullptr;
  std::string Refused_;
  int RefusedStatus_ = 405;
  bool ReadsTable_ = false;  // the statement being prepared reads some table
  TPatternMatches PatternMatches_;
  std::optional<std::chrono::steady_clock::time_point> Deadline_;
};

#pragma once
// The server's SQLite database: schema built from the shared table
// descriptors, the seed rows of a fresh database, prepared statements, the
// list-query runner with its authorizer, and raw statements.
//
// One connection serves every request; callers hold Lock() for the whole of
// a request so that a request sees and leaves the database consistent.

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <string>
#include <string_view>

#include "AccessRights.h"
#include "InlineParameters.h"
#include "ListAnswer.h"
#include "Model.h"

// A prepared statement; a failure to prepare or to step throws RequestError(400).
class Statement {
 public:
  Statement(sqlite3* db, std::string_view sql);
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  // With keep the value must outlive the statement's next Step (no copy is made).
  void Bind(int index, const SqlValue& value, bool keep = false);
  // Binds ?N parameters by their number; unnamed "?" stay NULL.
  void BindNumbered(const std::vector<SqlValue>& values);
  bool Step();  // true while a row is ready
  void Reset();
  sqlite3_stmt* Handle() const { return Stmt_; }

 private:
  sqlite3* Db_;
  sqlite3_stmt* Stmt_ = nullptr;
};

class TRegisterDatabase {
 public:
  // Opens (creating when missing) the file, WAL mode, foreign keys off,
  // creates missing tables, columns and indexes, seeds a fresh database.
  // Throws std::runtime_error when the file cannot be opened.
  TRegisterDatabase(const std::string& path, const TSQLModel& model);
  TRegisterDatabase(const TRegisterDatabase&) = delete;
  TRegisterDatabase& operator=(const TRegisterDatabase&) = delete;
  ~TRegisterDatabase();

  std::unique_lock<std::mutex> Lock() { return std::unique_lock<std::mutex>(Mutex_); }
  sqlite3* Handle() const { return Db_; }
  const TSQLModel& Model() const { return Model_; }

  // A statement kept prepared for the connection's lifetime (the server's own
  // SQL only, never client text). Reset before it is handed out.
  Statement& Cached(const std::string& sql);

  // Runs one read-only statement under the access rules and returns the list
  // {"fieldCount":N,"values":[...],"rowCount":M}\n. Throws RequestError:
  // 405 when a table or action is refused, 400 for bad SQL, a second
  // statement, an answer or a running time over the limits below. The statement stays prepared for the next query of the
  // same text.
  std::string RunListQuery(std::string_view sql, const TAccess& access);
  // The limits of a list query: 256 MiB of answer, 30 s.
  void SetListLimits(size_t maxAnswerBytes, std::chrono::milliseconds maxTime) {
    MaxListAnswer_ = maxAnswerBytes;
    ListTimeLimit_ = maxTime;
  }

  // Makes a running query or statement give up; safe from any thread.
  void RequestStop() { StopRequested_ = true; }

  // Runs every statement of sql in one transaction (administrative statements).
  // Throws RequestError(400) on failure, having rolled everything back.
  void ExecuteStatements(std::string_view sql);

  void Begin();
  void Commit();
  void Rollback();  // never throws

  // Plain execution of the server's own SQL text.
  void Exec(const std::string& sql);

 private:
  using StatementHandle = std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)>;

  void CreateSchema();
  void Seed();
  // Gathers the planner's statistics where indexes have none.
  void UpdateStatistics();
  static std::string ListCacheKey(const std::string& sql, const TAccess& access);
  // The checked, prepared list statement of the key's text, prepared under the
  // rights in Restricted_; throws RequestError like RunListQuery. The cache
  // owns the statement.
  sqlite3_stmt* ListStatement(const std::string& key, const std::string& sql);
  static int Authorize(void* self, int action, const char* a, const char* b, const char* db, const char* trigger);
  // SQLite's progress callback: non-zero interrupts the running statement.
  static int Progress(void* self);

  const TSQLModel& Model_;
  sqlite3* Db_ = nullptr;
  std::mutex Mutex_;
  std::map<std::string, std::unique_ptr<Statement>> Cache_;
  // List statements by access level and parameterised text. The authorizer
  // judges a statement when it is prepared, so a statement prepared under one
  // level must never run for another: the level is part of the key.
  std::unordered_map<std::string, StatementHandle> ListCache_;
  // The rights a client statement is prepared under; nullptr for the server's own SQL.
  const TAccess* Restricted_ = nullptr;
  bool InStatements_ = false;  // administrative statements: no transaction control
  std::string Refused_;
  std::atomic<bool> StopRequested_{false};
  size_t MaxListAnswer_ = 256u * 1024 * 1024;
  std::chrono::milliseconds ListTimeLimit_{30000};
  // The end of the running list query's time; none outside list queries.
  std::optional<std::chrono::steady_clock::time_point> Deadline_;
};

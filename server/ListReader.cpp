#include "ListReader.h"

#include <stdexcept>
#include <string_view>

#include "Database.h"
#include "GuardedConnection.h"
#include "InlineParameters.h"
#include "JsonValues.h"
#include "ListAnswer.h"
#include "ServerText.h"

namespace {

// The functions the clients' lists use, and nothing that makes values out of
// nothing (zeroblob, randomblob), loads code, or reaches into full-text and
// virtual-table machinery.
constexpr std::string_view kAllowedFunctions[] = {
    "count",   "sum",       "total",    "avg",     "min",     "max",    "group_concat", "trim",   "ltrim",
    "rtrim",   "upper",     "lower",    "length",  "substr",  "substring", "replace",   "instr",  "like",
    "glob",    "printf",    "format",   "char",    "unicode", "hex",    "quote",        "typeof", "abs",
    "round",   "coalesce",  "ifnull",   "nullif",  "iif",     "date",   "time",         "datetime", "julianday",
    "strftime", "unixepoch", "likely",  "unlikely",
};

bool IsAllowedFunction(const char* name) {
  if (!name) return false;
  for (const auto allowed : kAllowedFunctions)
    if (SameTextAscii(allowed, name)) return true;
  return false;
}

}  // namespace

TListReader::TListReader(const std::string& path, const TSQLModel& model, const std::atomic<bool>& stop)
    : Model_(model), Stop_(stop) {
  Db_ = OpenGuardedConnection(path, SQLITE_OPEN_READONLY, " for reading", &TListReader::Authorize,
                              &TListReader::Progress, this);
}

TListReader::~TListReader() {
  Cache_.clear();
  Own_.clear();
  sqlite3_close(Db_);
}

Statement& TListReader::Cached(const std::string& sql) {
  auto it = Own_.find(sql);
  if (it == Own_.end()) {
    if (Own_.size() >= 64) Own_.clear();
    it = Own_.emplace(sql, std::make_unique<Statement>(Db_, sql)).first;
  }
  it->second->Reset();
  return *it->second;
}

int TListReader::Authorize(void* self, int action, const char* a, const char* b, const char*, const char*) {
  auto* reader = static_cast<TListReader*>(self);
  const TAccess* access = reader->Restricted_;
  if (!access) return SQLITE_OK;
  switch (action) {
    case SQLITE_SELECT:
    case SQLITE_RECURSIVE: return SQLITE_OK;
    case SQLITE_FUNCTION:
      if (IsAllowedFunction(b)) return SQLITE_OK;
      reader->Refused_ = std::string("the function ") + (b ? b : "") + " is not allowed in a list query";
      reader->RefusedStatus_ = 403;
      return SQLITE_DENY;
    case SQLITE_READ:
      reader->ReadsTable_ = true;
      // Password hashes and the blob never leave the server: they read as NULL.
      if (a && access->CanRead(reader->Model_.Find(a))) {
        const bool hidden = b && SameTextAscii(a, "User") &&
                            (SameTextAscii(b, "PasswordHashHexa") || SameTextAscii(b, "Data"));
        return hidden ? SQLITE_IGNORE : SQLITE_OK;
      }
      reader->Refused_ = std::string("no right to read ") + (a ? a : "");
      reader->RefusedStatus_ = 405;
      return SQLITE_DENY;
    default:
      reader->Refused_ = "a list query may only read";
      reader->RefusedStatus_ = 405;
      return SQLITE_DENY;
  }
}

size_t TListReader::MemoryLimit(const TAccess& access) {
  // The lists of the clients take a few MiB: pages read, a sort's buffer
  // (spilled to a file beyond 2 MiB), the row in making.
  switch (access.Level) {
    case TAccess::Kind::Admin: return 256u << 20;
    case TAccess::Kind::Organisation: return 64u << 20;
    case TAccess::Kind::Anonymous: break;
  }
  return 16u << 20;
}

int TListReader::Progress(void* self) {
  auto* reader = static_cast<TListReader*>(self);
  if (reader->Stop_) return 1;
  return reader->Deadline_ && std::chrono::steady_clock::now() > *reader->Deadline_ ? 1 : 0;
}

void TListReader::Fail(const char* fallback) const {
  if (!Refused_.empty()) throw RequestError(RefusedStatus_, Refused_);
  throw RequestError(400, fallback ? fallback : sqlite3_errmsg(Db_));
}

sqlite3_stmt* TListReader::Prepare(const std::string& key, const std::string& sql) {
  if (const auto found = Cache_.find(key); found != Cache_.end()) return found->second.get();

  ReadsTable_ = false;
  sqlite3_stmt* raw = nullptr;
  const char* tail = nullptr;
  const int rc = sqlite3_prepare_v2(Db_, sql.c_str(), static_cast<int>(sql.size()), &raw, &tail);
  StatementHandle stmt(raw, &sqlite3_finalize);
  if (rc != SQLITE_OK) Fail(nullptr);
  if (!stmt) throw RequestError(400, "empty statement");
  // Whatever follows the first statement may only be blanks, ";" or comments.
  const char* end = sql.c_str() + sql.size();
  while (tail && tail < end) {
    sqlite3_stmt* next = nullptr;
    const char* nextTail = nullptr;
    const int nrc = sqlite3_prepare_v2(Db_, tail, static_cast<int>(end - tail), &next, &nextTail);
    sqlite3_finalize(next);
    if (nrc != SQLITE_OK || next) throw RequestError(400, "a list query holds one statement only");
    if (nextTail == tail) break;
    tail = nextTail;
  }
  if (!sqlite3_stmt_readonly(stmt.get())) throw RequestError(405, "a list query may only read");
  // Rows made of nothing (a cross join of value lists, an endless recursion)
  // cost only time: that is the administrator's to spend.
  if (!ReadsTable_ && !Restricted_->IsAdmin())
    throw RequestError(405, "a SELECT without a table is for the administrative account only");

  // Texts that differ only in their inlined values share one entry; a client
  // that splices values into the text instead just fills the cache, which is
  // then started afresh.
  if (Cache_.size() >= 256) Cache_.clear();
  return Cache_.emplace(key, std::move(stmt)).first->second.get();
}

std::string TListReader::Run(std::string_view sqlText, const TAccess& access, std::chrono::milliseconds timeLimit,
                             size_t maxAnswerBytes) {
  const ParameterizedSql parsed = ExtractInlineParameters(sqlText);
  // Set for the prepare and for the step too: SQLite prepares a statement
  // again, authorizer included, when the schema changed since the last run.
  Restricted_ = &access;
  Refused_.clear();
  struct Unrestrict {
    const TAccess*& Target;
    ~Unrestrict() { Target = nullptr; }
  } unrestrict{Restricted_};

  Deadline_ = std::chrono::steady_clock::now() + timeLimit;
  struct NoDeadline {
    std::optional<std::chrono::steady_clock::time_point>& Target;
    ~NoDeadline() { Target.reset(); }
  } noDeadline{Deadline_};

  // What SQLite may take for the query, values, rows in making and sorts
  // included; the caller's answer is bounded on its own (maxAnswerBytes).
  const size_t memory = MemoryLimit(access);
  SqliteMemoryBudget budget(memory);
  auto failIfOverBudget = [&] {
    if (budget.Exceeded())
      throw RequestError(400, "the query needs more than " + std::to_string(memory >> 20) + " MiB of memory");
  };

  std::string key(1, static_cast<char>('0' + static_cast<int>(access.Level)));
  key += parsed.Sql;
  sqlite3_stmt* stmt = nullptr;
  try {
    stmt = Prepare(key, parsed.Sql);
  } catch (const RequestError&) {
    failIfOverBudget();
    throw;
  }
  // A statement left unreset would keep its read snapshot of the database.
  struct Release {
    sqlite3_stmt* Stmt;
    ~Release() {
      if (!Stmt) return;
      sqlite3_reset(Stmt);
      sqlite3_clear_bindings(Stmt);
    }
  } release{stmt};

  try {
    BindNumberedParameters(Db_, stmt, parsed.Parameters);

    TListAnswer answer(stmt, maxAnswerBytes);
    int64_t rows = 0;
    for (;;) {
      const int src = sqlite3_step(stmt);
      if (src == SQLITE_DONE) break;
      if (src != SQLITE_ROW) {
        if (src == SQLITE_INTERRUPT && !Stop_ && Refused_.empty())
          throw RequestError(400, "the query ran longer than " + std::to_string(timeLimit.count()) + " ms");
        failIfOverBudget();
        Fail(nullptr);
      }
      ++rows;
      answer.AddRow();
      failIfOverBudget();
    }
    return answer.Finish(rows);
  } catch (...) {
    // A statement that failed (a table dropped since, say) is prepared afresh next time.
    release.Stmt = nullptr;
    Cache_.erase(key);
    throw;
  }
}

#include "ListReader.h"

#include <cctype>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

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

struct Token {
  enum class Kind { Word, Quoted, Other, End };
  Kind Type = Kind::End;
  std::string_view Text;
  bool Is(std::string_view word) const { return Type == Kind::Word && SameTextAscii(Text, word); }
};

// Splits SQL into words, quoted names and literals, and single other
// characters; blanks and comments go. Enough to see the shape of a SELECT.
std::vector<Token> Tokens(std::string_view sql) {
  std::vector<Token> out;
  size_t i = 0;
  const auto isWordChar = [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || static_cast<unsigned char>(c) >= 0x80;
  };
  while (i < sql.size()) {
    const char c = sql[i];
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
    } else if (sql.substr(i, 2) == "--") {
      i = sql.find('\n', i);
      if (i == std::string_view::npos) i = sql.size();
    } else if (sql.substr(i, 2) == "/*") {
      i = sql.find("*/", i + 2);
      i = i == std::string_view::npos ? sql.size() : i + 2;
    } else if (c == '\'' || c == '"' || c == '`' || c == '[') {
      const char close = c == '[' ? ']' : c;
      size_t end = i + 1;
      for (;; ++end) {
        end = sql.find(close, end);
        if (end == std::string_view::npos) {
          end = sql.size();
          break;
        }
        // A doubled quote stands for itself inside the literal.
        if (close != ']' && end + 1 < sql.size() && sql[end + 1] == close) {
          ++end;
          continue;
        }
        ++end;
        break;
      }
      out.push_back({c == '\'' ? Token::Kind::Other : Token::Kind::Quoted, sql.substr(i, end - i)});
      i = end;
    } else if (isWordChar(c)) {
      size_t end = i;
      while (end < sql.size() && isWordChar(sql[end])) ++end;
      out.push_back({Token::Kind::Word, sql.substr(i, end - i)});
      i = end;
    } else {
      out.push_back({Token::Kind::Other, sql.substr(i, 1)});
      ++i;
    }
  }
  return out;
}

// What a caller without a session may run: one SELECT that reads one table
// once, as the version read needs. A join of the table with itself, a
// sub-query, a compound or a recursive WITH would multiply the rows of even
// a small table without bound; the authorizer then judges which table it is.
bool IsReadOfOneTable(std::string_view sql) {
  const std::vector<Token> tokens = Tokens(sql);
  if (tokens.empty() || !tokens[0].Is("SELECT")) return false;
  size_t from = 0;
  int selects = 0, froms = 0;
  for (size_t i = 0; i < tokens.size(); ++i) {
    const Token& t = tokens[i];
    if (t.Is("SELECT")) ++selects;
    if (t.Is("FROM")) {
      ++froms;
      from = i;
    }
    for (const char* word : {"WITH", "RECURSIVE", "VALUES", "JOIN", "UNION", "INTERSECT", "EXCEPT", "NATURAL",
                             "CROSS", "USING", "INDEXED"})
      if (t.Is(word)) return false;
  }
  if (selects != 1 || froms != 1) return false;
  // FROM name [[AS] alias], then the end or a clause: no list, no call, no schema.
  size_t i = from + 1;
  const auto at = [&](size_t k) { return k < tokens.size() ? tokens[k] : Token{}; };
  const auto isName = [](const Token& t) { return t.Type == Token::Kind::Word || t.Type == Token::Kind::Quoted; };
  const auto endsFrom = [](const Token& t) {
    return t.Type == Token::Kind::End || (t.Type == Token::Kind::Other && t.Text == ";") || t.Is("WHERE") ||
           t.Is("GROUP") || t.Is("HAVING") || t.Is("ORDER") || t.Is("LIMIT") || t.Is("WINDOW");
  };
  if (!isName(at(i)) || endsFrom(at(i))) return false;
  ++i;
  if (at(i).Is("AS")) ++i;
  if (!endsFrom(at(i))) {
    if (!isName(at(i))) return false;
    ++i;
  }
  return endsFrom(at(i));
}

}  // namespace

TListReader::TListReader(const std::string& path, const TSQLModel& model, const std::atomic<bool>& stop)
    : Model_(model), Stop_(stop) {
  Db_ = OpenGuardedConnection(path, SQLITE_OPEN_READONLY, " for reading", &TListReader::Authorize,
                              &TListReader::Progress, this);
}

TListReader::~TListReader() {
  Cache_.clear();
  AnswerBytes_.clear();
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
    case SQLITE_FUNCTION: {
      // The version read needs none: without a session one is plenty.
      const int most = access->Level == TAccess::Kind::Anonymous ? 1 : kMaxPatternMatches;
      if (!reader->PatternMatches_.Admit(b, most)) {
        reader->Refused_ = "a list query holds at most " + std::to_string(most) + " LIKE or GLOB, and GLOB once";
        reader->RefusedStatus_ = 400;
        return SQLITE_DENY;
      }
      if (IsAllowedFunction(b)) return SQLITE_OK;
      reader->Refused_ = std::string("the function ") + (b ? b : "") + " is not allowed in a list query";
      reader->RefusedStatus_ = 403;
      return SQLITE_DENY;
    }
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

int TListReader::ValueLimit(const TAccess& access) {
  // A stored text (1 MiB at most) and a little more but for the
  // administrator, which also keeps every one-call function over it shorter.
  switch (access.Level) {
    case TAccess::Kind::Admin: return kMaxValueBytes;
    case TAccess::Kind::Organisation:
    case TAccess::Kind::Anonymous: break;
  }
  return (1 << 20) + (64 << 10);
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
  return reader->Deadline_ && CoarseNow() > *reader->Deadline_ ? 1 : 0;
}

void TListReader::Fail(const char* fallback) const {
  if (!Refused_.empty()) throw RequestError(RefusedStatus_, Refused_);
  if (fallback) throw RequestError(400, fallback);
  // A sort or a temporary table spilled to a file for which the disk or the
  // file-size limit had no room: the server failed, not the query.
  const int code = sqlite3_extended_errcode(Db_) & 0xFF;
  if (code == SQLITE_FULL || code == SQLITE_IOERR) throw SqliteFailure(Db_, code);
  throw RequestError(400, SqliteMessage(Db_));
}

bool TListReader::OpensTable(const std::string& sql) {
  // The authorizer names a WITH table (a recursive one counting for ever,
  // say) as it names a stored table of that name; the program tells them
  // apart: only a stored table is opened for reading.
  const std::string explain = "EXPLAIN " + sql;
  // Judged by the authorizer already, when sql itself was prepared; its
  // program is only listed here, not run.
  const TAccess* restricted = std::exchange(Restricted_, nullptr);
  struct Restore {
    const TAccess*& Target;
    const TAccess* Value;
    ~Restore() { Target = Value; }
  } restore{Restricted_, restricted};
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(Db_, explain.c_str(), static_cast<int>(explain.size()), &raw, nullptr) != SQLITE_OK)
    Fail(nullptr);
  StatementHandle program(raw, &sqlite3_finalize);
  while (sqlite3_step(program.get()) == SQLITE_ROW) {
    const auto* opcode = reinterpret_cast<const char*>(sqlite3_column_text(program.get(), 1));
    if (opcode && std::string_view(opcode) == "OpenRead") return true;
  }
  return false;
}

sqlite3_stmt* TListReader::Prepare(const std::string& key, const std::string& sql) {
  if (const auto found = Cache_.find(key); found != Cache_.end()) return found->second.get();

  if (Restricted_->Level == TAccess::Kind::Anonymous && !IsReadOfOneTable(sql))
    throw RequestError(405, "without a session a list query reads one table once: no joins, sub-queries or WITH");
  ReadsTable_ = false;
  PatternMatches_.Reset();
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
  if (!Restricted_->IsAdmin() && !(ReadsTable_ && OpensTable(sql)))
    throw RequestError(405, "a SELECT without a table is for the administrative account only");

  // Texts that differ only in their inlined values share one entry; a client
  // that splices values into the text instead just fills the cache, which is
  // then started afresh.
  if (Cache_.size() >= 256) {
    Cache_.clear();
    AnswerBytes_.clear();
  }
  return Cache_.emplace(key, std::move(stmt)).first->second.get();
}

std::string TListReader::Run(std::string_view sqlText, const TAccess& access, std::chrono::milliseconds timeLimit,
                             size_t maxAnswerBytes, std::function<bool(size_t)> grow) {
  const ParameterizedSql parsed = ExtractInlineParameters(sqlText);
  // SQLite reads SQL up to a NUL only: what follows it would go unseen.
  if (parsed.Sql.find('\0') != std::string::npos) throw RequestError(400, "a NUL character in the SQL");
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
  // The connection's own reads (rows by ID, the sign-in) keep the general limit.
  sqlite3_limit(Db_, SQLITE_LIMIT_LENGTH, ValueLimit(access));
  struct GeneralLimit {
    sqlite3* Db;
    ~GeneralLimit() { sqlite3_limit(Db, SQLITE_LIMIT_LENGTH, kMaxValueBytes); }
  } generalLimit{Db_};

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
    // SQLite prepares the statement again, authorizer and all, when a value
    // bound to a LIKE changes: counted afresh.
    PatternMatches_.Reset();
    BindNumberedParameters(Db_, stmt, parsed.Parameters);

    size_t& lastBytes = AnswerBytes_[key];
    TListAnswer answer(stmt, maxAnswerBytes, lastBytes, std::move(grow));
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
    // One step may have gone past the time (a long function call): the
    // limit holds for the answer all the same.
    if (std::chrono::steady_clock::now() > *Deadline_)
      throw RequestError(400, "the query ran longer than " + std::to_string(timeLimit.count()) + " ms");
    std::string text = answer.Finish(rows);
    lastBytes = text.size();
    return text;
  } catch (...) {
    // A statement that failed (a table dropped since, say) is prepared afresh next time.
    release.Stmt = nullptr;
    Cache_.erase(key);
    AnswerBytes_.erase(key);
    throw;
  }
}

#include "Database.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "GuardedConnection.h"
#include "JsonValues.h"
#include "ServerText.h"

namespace {

std::string Quoted(std::string_view name) {
  std::string out(1, '"');
  out.append(name).push_back('"');
  return out;
}

const char* SqlType(ColumnType type) {
  switch (type) {
    // NOCASE like the framework's own text collation; it also lets a
    // "LIKE 'AB%'" prefix search use the column's index.
    case ColumnType::Text: return "TEXT COLLATE NOCASE";
    case ColumnType::DateTime: return "TEXT";
    case ColumnType::Float: return "FLOAT";
    case ColumnType::Blob: return "BLOB";
    case ColumnType::Integer:
    case ColumnType::Boolean:
    case ColumnType::Enumeration:
    case ColumnType::Reference:
    case ColumnType::ModTime:
    case ColumnType::CreateTime: return "INTEGER";
  }
  return "TEXT";
}

struct IndexSpec {
  const char* Table;
  const char* Columns;
  bool Unique = false;
};
// The columns the client looks rows up by (InnR: the narcotic marking of the
// refresh). Recs holds a region's whole history, so each of its queries needs
// an index of its own: one organisation's months (and, with every year shown,
// its whole history), every organisation's month (the exports over all
// organisations and the count per organisation), one drug's month of one or
// every organisation (statistics, the comparison's lookup per row), and one
// organisation's records by creation time. The organisations in name order
// let the count per organisation, grouped by name, go without a sort.
const IndexSpec kIndexes[] = {
    // Every record query joins the register by DrugID and the suppliers by
    // VendorID for these columns: read from the index, a month of every
    // organisation needs no second lookup per record.
    {"RZLS", "DrugID,TradeNmR,InnR,DosageR,PackQn,EAN,Nark,MnfNm"},
    {"RZLS", "EAN"}, {"RZLS", "TradeNmR"}, {"RZLS", "InnR"},
    {"RZVendor", "VendorID,VendorNm"}, {"RZVendor", "VendorINN"}, {"Recs", "MO,Year,Month"}, {"Recs", "Year,Month,MO"},
    {"Recs", "DrugID,Year,Month,MO"}, {"Recs", "MO,Created"}, {"MO", "Name"}, {"Options", "Name"}, {"User", "LogonName", true},
};

int BindValue(sqlite3_stmt* stmt, int index, const SqlValue& value, bool keep = false) {
  const auto lifetime = keep ? SQLITE_STATIC : SQLITE_TRANSIENT;
  if (std::holds_alternative<std::monostate>(value)) return sqlite3_bind_null(stmt, index);
  if (const auto* i = std::get_if<int64_t>(&value)) return sqlite3_bind_int64(stmt, index, *i);
  if (const auto* d = std::get_if<double>(&value)) return sqlite3_bind_double(stmt, index, *d);
  if (const auto* s = std::get_if<std::string>(&value))
    return sqlite3_bind_text64(stmt, index, s->data(), s->size(), lifetime, SQLITE_UTF8);
  const auto& b = std::get<BlobValue>(value).Bytes;
  return sqlite3_bind_blob64(stmt, index, b.data(), b.size(), lifetime);
}

}  // namespace

std::string SqliteMessage(sqlite3* db) {
  if ((sqlite3_extended_errcode(db) & 0xFF) != SQLITE_IOERR) return sqlite3_errmsg(db);
  // SQLite keeps the errno of a failed write with the file, not with the
  // connection (whose sqlite3_system_errno() reads errno too late): the
  // database's own, and the log's that it calls its journal.
  int databaseErrno = 0;
  int logErrno = 0;
  sqlite3_file_control(db, "main", SQLITE_FCNTL_LAST_ERRNO, &databaseErrno);
  sqlite3_file* log = nullptr;
  if (sqlite3_file_control(db, "main", SQLITE_FCNTL_JOURNAL_POINTER, &log) == SQLITE_OK && log && log->pMethods)
    log->pMethods->xFileControl(log, SQLITE_FCNTL_LAST_ERRNO, &logErrno);
  rlimit size{};
  const bool limited = getrlimit(RLIMIT_FSIZE, &size) == 0 && size.rlim_cur != RLIM_INFINITY;
  if (databaseErrno == EFBIG || logErrno == EFBIG)
    return limited ? "database or disk is full: a file reached the file size limit of the server's process (ulimit -f)"
                   : "database or disk is full: a file reached the largest size its file system allows";
  // A temporary file (a sort spilled to disk) keeps its errno to itself.
  if (limited)
    return std::string(sqlite3_errmsg(db)) + " (the server's process may write files of at most " +
           std::to_string(size.rlim_cur) + " bytes: ulimit -f)";
  return sqlite3_errmsg(db);
}

RequestError SqliteFailure(sqlite3* db, int rc) {
  const std::string message = SqliteMessage(db);
  switch (rc & 0xFF) {
    case SQLITE_FULL:
    case SQLITE_IOERR:
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_NOMEM:
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_PROTOCOL: return RequestError(500, message);
    default: return RequestError(400, message);
  }
}

void BindNumberedParameters(sqlite3* db, sqlite3_stmt* stmt, const std::vector<SqlValue>& values) {
  const int count = sqlite3_bind_parameter_count(stmt);
  for (int i = 1; i <= count; ++i) {
    const char* name = sqlite3_bind_parameter_name(stmt, i);
    if (!name || name[0] != '?') continue;
    const long n = std::strtol(name + 1, nullptr, 10);
    if (n < 1 || static_cast<size_t>(n) > values.size()) continue;
    if (BindValue(stmt, i, values[static_cast<size_t>(n - 1)]) != SQLITE_OK) throw SqliteFailure(db, SQLITE_ERROR);
  }
}


Statement::Statement(sqlite3* db, std::string_view sql) : Db_(db) {
  const int rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &Stmt_, nullptr);
  if (rc != SQLITE_OK) {
    const RequestError failure = SqliteFailure(db, rc);
    sqlite3_finalize(Stmt_);
    Stmt_ = nullptr;
    throw failure;
  }
  if (!Stmt_) throw RequestError(400, "empty statement");
}

Statement::~Statement() { sqlite3_finalize(Stmt_); }

void Statement::Bind(int index, const SqlValue& value, bool keep) {
  if (const int rc = BindValue(Stmt_, index, value, keep); rc != SQLITE_OK) throw SqliteFailure(Db_, rc);
}

void Statement::BindNumbered(const std::vector<SqlValue>& values) { BindNumberedParameters(Db_, Stmt_, values); }

bool Statement::Step() {
  const int rc = sqlite3_step(Stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  const RequestError failure = SqliteFailure(Db_, rc);
  sqlite3_reset(Stmt_);
  throw failure;
}

void Statement::Reset() {
  sqlite3_reset(Stmt_);
  sqlite3_clear_bindings(Stmt_);
}

TRegisterDatabase::TRegisterDatabase(const std::string& path, const TSQLModel& model) : Model_(model), Path_(path) {
  Db_ = OpenGuardedConnection(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, "", &TRegisterDatabase::Authorize,
                              &TRegisterDatabase::Progress, this);
  try {
    Exec("PRAGMA journal_mode=WAL");
    // An answered write must outlive a power cut: in WAL mode only FULL
    // flushes the log at every commit (NORMAL leaves the last few seconds
    // of commits in memory until a checkpoint). Once the database is ready,
    // the server takes the flush over (see OpenLogFile()).
    Exec("PRAGMA synchronous=FULL");
    Exec("PRAGMA cache_size=-65536");
    sqlite3_wal_hook(Db_, &TRegisterDatabase::Committed, this);
    Exec("PRAGMA foreign_keys=OFF");
    if (sqlite3_db_readonly(Db_, "main") == 1) {
      // Reads can still be served; every write will answer 500.
      std::fprintf(stderr, "register-server: warning: %s cannot be written; every write will fail\n", path.c_str());
    } else {
      CreateSchema();
      Seed();
      UpdateStatistics();
      OpenLogFile();
    }
  } catch (const RequestError& e) {
    sqlite3_close(Db_);
    throw std::runtime_error("cannot prepare " + path + ": " + e.what());
  }
}

TRegisterDatabase::~TRegisterDatabase() {
  StopFlushing();
  Cache_.clear();
  Readers_.clear();
  // The statistics follow what this run changed; a failure here costs only
  // planning quality, never data. A stop request must not cut it short.
  sqlite3_progress_handler(Db_, 0, nullptr, nullptr);
  sqlite3_exec(Db_, "PRAGMA optimize", nullptr, nullptr, nullptr);
  sqlite3_close(Db_);
  // Only now: the log's name may not be given to a new file while SQLite
  // writes into it.
  if (LogFile_ >= 0) ::close(LogFile_);
}

void TRegisterDatabase::OpenLogFile() {
  // The writer keeps the log open (and so in place: SQLite deletes it only
  // when its last connection closes) from the first read in WAL mode on;
  // after a checkpoint it writes the log from the start again, in place.
  // A flush of the file through any descriptor flushes what was written
  // through SQLite's own.
  const char* database = sqlite3_db_filename(Db_, "main");
  const char* log = database && *database ? sqlite3_filename_wal(database) : nullptr;
  if (!log || !*log) return;
  const int file = ::open(log, O_RDONLY | O_CLOEXEC);
  if (file < 0) {
    std::fprintf(stderr, "register-server: %s: %s; every commit is flushed on its own\n", log, std::strerror(errno));
    return;
  }
  // The entries of a new database and log in their folder must be on disk
  // too; once is enough, neither is made again while the server runs.
  const std::string path(database);
  const auto slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const int directory = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const bool synced = directory >= 0 && ::fsync(directory) == 0;
  if (directory >= 0) ::close(directory);
  if (!synced) {
    ::close(file);
    throw RequestError(500, folder + " cannot be flushed to disk");
  }
  // The commits so far were flushed with FULL; SQLite still flushes the log
  // before a checkpoint copies it into the database, and the database
  // before the log is written from its start again.
  Exec("PRAGMA synchronous=NORMAL");
  LogFile_ = file;
  DurableCommits_ = Commits_;
  Flusher_ = std::thread([this] { FlushForAnswers(); });
}

namespace {
thread_local uint64_t AnswerCommit = 0;
}

uint64_t TRegisterDatabase::TakeAnswerCommit() { return std::exchange(AnswerCommit, 0); }

void TRegisterDatabase::WhenDurable(uint64_t commit, std::function<void(const std::string& failure)> done) {
  std::string failure;
  {
    std::lock_guard<std::mutex> lock(FlushMutex_);
    // The server stops: no answer goes out any more.
    if (StopFlushing_) return;
    if (LogFile_ >= 0 && FlushFailure_.empty() && DurableCommits_ < commit) {
      Pending_.emplace(commit, std::move(done));
      Flushed_.notify_all();
      return;
    }
    failure = FlushFailure_;
  }
  done(failure);
}

void TRegisterDatabase::StopFlushing() {
  {
    std::lock_guard<std::mutex> lock(FlushMutex_);
    StopFlushing_ = true;
  }
  Flushed_.notify_all();
  if (Flusher_.joinable()) Flusher_.join();
}

void TRegisterDatabase::FlushForAnswers() {
  std::unique_lock<std::mutex> lock(FlushMutex_);
  for (;;) {
    std::vector<std::function<void(const std::string&)>> ready;
    while (!Pending_.empty() && (Pending_.begin()->first <= DurableCommits_ || !FlushFailure_.empty())) {
      ready.push_back(std::move(Pending_.begin()->second));
      Pending_.erase(Pending_.begin());
    }
    if (!ready.empty()) {
      const std::string failure = FlushFailure_;
      lock.unlock();
      for (auto& done : ready) done(failure);
      lock.lock();
      continue;
    }
    // Answers still waiting are flushed for before the thread ends.
    if (Pending_.empty() && StopFlushing_) return;
    if (Pending_.empty() || Flushing_)
      Flushed_.wait(lock);
    else
      Flush(lock);
  }
}

void TRegisterDatabase::Flush(std::unique_lock<std::mutex>& lock) {
  Flushing_ = true;
  // Every commit counted by now is in the log file.
  const uint64_t covered = Commits_;
  lock.unlock();
  const bool flushed = ::fdatasync(LogFile_) == 0;
  const int error = errno;
  lock.lock();
  Flushing_ = false;
  if (flushed) {
    DurableCommits_ = std::max(DurableCommits_, covered);
  } else if (FlushFailure_.empty()) {
    // After a failed flush the kernel may have dropped the pages it could
    // not write and a later flush succeed without them: no commit from now
    // on can be said to be on disk.
    FlushFailure_ = std::string("the log could not be flushed to disk: ") + std::strerror(error);
    std::fprintf(stderr, "register-server: %s\n", FlushFailure_.c_str());
  }
  Flushed_.notify_all();
}

void TRegisterDatabase::WaitDurable(uint64_t commit) {
  if (LogFile_ < 0) return;
  std::unique_lock<std::mutex> lock(FlushMutex_);
  // A flush that is running may have started before this commit: wait for
  // it, then flush (or wait for whoever flushes) once more. The first in
  // line flushes; those who arrive meanwhile share the next flush.
  while (DurableCommits_ < commit && FlushFailure_.empty()) {
    if (Flushing_)
      Flushed_.wait(lock);
    else
      Flush(lock);
  }
  if (!FlushFailure_.empty()) throw RequestError(500, FlushFailure_);
}

void TRegisterDatabase::UpdateStatistics() {
  // A table whose indexes have no statistics (a database from before them,
  // rows loaded by other means, a table still empty) leaves the planner
  // guessing, which at a region's size can mean reading the whole history:
  // such tables are analysed in full now, once (some seconds for ten years
  // of records). Sampled statistics would misjudge the leading columns of
  // few values (Year, MO) and are not used.
  std::vector<std::string> tables;
  {
    const bool known = [this] {
      Statement stat(Db_, "SELECT count(*) FROM sqlite_master WHERE type='table' AND name='sqlite_stat1'");
      stat.Step();
      return sqlite3_column_int64(stat.Handle(), 0) > 0;
    }();
    Statement missing(Db_, known ? "SELECT DISTINCT m.tbl_name FROM sqlite_master m WHERE m.type='index' AND "
                                   "m.sql IS NOT NULL AND NOT EXISTS(SELECT 1 FROM sqlite_stat1 s WHERE s.idx=m.name)"
                                 : "SELECT DISTINCT tbl_name FROM sqlite_master WHERE type='index' AND sql IS NOT NULL");
    while (missing.Step()) tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(missing.Handle(), 0)));
  }
  for (const auto& table : tables) Exec("ANALYZE " + Quoted(table));
  // Tables that grew or shrank much since they were analysed.
  Exec("PRAGMA optimize=0x10002");
}

void TRegisterDatabase::Exec(const std::string& sql) {
  char* error = nullptr;
  if (const int rc = sqlite3_exec(Db_, sql.c_str(), nullptr, nullptr, &error); rc != SQLITE_OK) {
    const RequestError failure = SqliteFailure(Db_, rc);
    sqlite3_free(error);
    throw failure;
  }
}

void TRegisterDatabase::CreateSchema() {
  Begin();
  try {
    for (const TableDescriptor* table : Model_.Tables()) {
      // AUTOINCREMENT: the ID of a deleted row is never given again, as the
      // framework declares its keys. Tables made before keep their keys.
      std::string sql = "CREATE TABLE IF NOT EXISTS " + Quoted(table->Name) + "(ID INTEGER PRIMARY KEY AUTOINCREMENT";
      for (const auto& c : table->Columns) sql += ", " + Quoted(c.Name) + " " + SqlType(c.Type);
      Exec(sql + ")");
      // A database from an older model gains the columns it lacks.
      std::set<std::string> present;
      {
        Statement info(Db_, "PRAGMA table_info(" + Quoted(table->Name) + ")");
        while (info.Step()) {
          std::string name = reinterpret_cast<const char*>(sqlite3_column_text(info.Handle(), 1));
          for (auto& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
          present.insert(name);
        }
      }
      for (const auto& c : table->Columns) {
        std::string lower = c.Name;
        for (auto& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        if (!present.count(lower))
          Exec("ALTER TABLE " + Quoted(table->Name) + " ADD COLUMN " + Quoted(c.Name) + " " + SqlType(c.Type));
      }
    }
    // Indexes that wider ones above have replaced.
    for (const char* gone : {"IndexRZLSDrugID", "IndexRZVendorVendorID"}) Exec("DROP INDEX IF EXISTS " + Quoted(gone));
    for (const auto& index : kIndexes) {
      std::string name = "Index" + std::string(index.Table);
      std::string columns;
      for (const char* p = index.Columns; *p; ++p) {
        if (*p == ',') {
          columns += "\",\"";
        } else {
          columns += *p;
          name += *p;
        }
      }
      CreateIndex(name, index.Table, "\"" + columns + "\"", index.Unique);
    }
    Commit();
  } catch (...) {
    Rollback();
    throw;
  }
}

void TRegisterDatabase::CreateIndex(const std::string& name, const std::string& table, const std::string& columns,
                                    bool unique) {
  bool exists = false, isUnique = false;
  {
    Statement list(Db_, "SELECT \"unique\" FROM pragma_index_list(?1) WHERE name=?2");
    list.Bind(1, table);
    list.Bind(2, name);
    if (list.Step()) {
      exists = true;
      isUnique = sqlite3_column_int64(list.Handle(), 0) != 0;
    }
  }
  if (exists && isUnique == unique) return;
  if (exists) Exec("DROP INDEX " + Quoted(name));
  const std::string create = " INDEX " + Quoted(name) + " ON " + Quoted(table) + "(" + columns + ")";
  if (unique) {
    Exec("SAVEPOINT UniqueIndex");
    try {
      Exec("CREATE UNIQUE" + create);
      Exec("RELEASE UniqueIndex");
      return;
    } catch (const RequestError& e) {
      // Rows of an older database that break the rule keep it working; the
      // rule then holds only once they are mended and the server restarts.
      Exec("ROLLBACK TO UniqueIndex");
      Exec("RELEASE UniqueIndex");
      std::fprintf(stderr, "register-server: %s(%s) is not unique yet: %s\n", table.c_str(), columns.c_str(),
                   e.what());
    }
  }
  Exec("CREATE" + create);
}

void TRegisterDatabase::Seed() {
  Statement count(Db_, "SELECT COUNT(*) FROM AuthGroup");
  count.Step();
  if (sqlite3_column_int64(count.Handle(), 0) > 0) return;
  Begin();
  try {
    const std::pair<const char*, int> groups[] = {{"Admin", 10}, {"Supervisor", 60}, {"User", 60}, {"Guest", 60}};
    int64_t adminGroup = 0;
    for (const auto& [ident, timeout] : groups) {
      Statement add(Db_, "INSERT INTO AuthGroup(Ident,SessionTimeout,AccessRights) VALUES(?1,?2,'')");
      add.Bind(1, std::string(ident));
      add.Bind(2, int64_t{timeout});
      add.Step();
      if (!adminGroup) adminGroup = sqlite3_last_insert_rowid(Db_);
    }
    // The client's built-in administrative account, which looks users up at login.
    Statement user(Db_,
                   "INSERT INTO \"User\"(LogonName,DisplayName,PasswordHashHexa,GroupRights,MO,Role,MOReadOnly,"
                   "DateB,DateE) VALUES(?1,?1,?2,?3,0,?4,0,'','')");
    user.Bind(1, std::string("АДМИН"));
    user.Bind(2, Sha256Hex("salt" + std::string("BRAXTUL")));
    user.Bind(3, adminGroup);
    user.Bind(4, int64_t{urAdmin});
    user.Step();
    // Option values are the client's locale text; the clients are Russian,
    // so the version carries a decimal comma, as the client itself writes it.
    Exec("INSERT INTO Options(MO,Name,Value) VALUES(0,'version','1,7')");
    Commit();
  } catch (...) {
    Rollback();
    throw;
  }
}

Statement& TRegisterDatabase::Cached(const std::string& sql) {
  auto it = Cache_.find(sql);
  if (it == Cache_.end()) {
    if (Cache_.size() >= 256) Cache_.clear();
    it = Cache_.emplace(sql, std::make_unique<Statement>(Db_, sql)).first;
  }
  it->second->Reset();
  return *it->second;
}

namespace {
// A group is committed once it has this many members or is this old, also
// while further writers wait: their answers wait for the commit.
constexpr int kMaxGroupMembers = 64;
constexpr auto kMaxGroupAge = std::chrono::milliseconds(1);
}  // namespace

std::unique_lock<std::mutex> TRegisterDatabase::TakeWriter() {
  ++Waiting_;
  std::unique_lock<std::mutex> lock(Mutex_);
  --Waiting_;
  ++Entered_;
  return lock;
}

std::unique_lock<std::mutex> TRegisterDatabase::Lock() {
  std::unique_lock<std::mutex> lock = TakeWriter();
  if (GroupOpen_) CommitGroup();
  return lock;
}

void TRegisterDatabase::GroupDone(uint64_t group, const std::string& failure) {
  {
    std::lock_guard<std::mutex> done(DoneMutex_);
    DoneGroup_ = group;
    DoneCommits_ = Commits_;
    if (!failure.empty()) {
      Failures_[group] = failure;
      while (Failures_.size() > 256) Failures_.erase(Failures_.begin());
    }
  }
  DoneChanged_.notify_all();
}

std::string TRegisterDatabase::CommitGroup() {
  const uint64_t group = Group_++;
  GroupOpen_ = false;
  std::string failure;
  if (sqlite3_get_autocommit(Db_)) {
    // SQLite rolled the whole transaction back (disk full, I/O error).
    failure = "the write was undone: " + SqliteMessage(Db_);
  } else if (sqlite3_exec(Db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
    failure = "the commit failed: " + SqliteMessage(Db_);
    Rollback();
  }
  GroupDone(group, failure);
  return failure;
}

std::string TRegisterDatabase::FinishGroupMember(std::unique_lock<std::mutex>& lock, uint64_t& commit) {
  const uint64_t group = Group_;
  if (Waiting_ > 0 && !sqlite3_get_autocommit(Db_) && GroupMembers_ < kMaxGroupMembers &&
      std::chrono::steady_clock::now() - GroupStart_ < kMaxGroupAge) {
    // A writer waits: it joins the group, or, holding the writer to itself,
    // commits it first; either way the group is committed after this.
    lock.unlock();
    std::unique_lock<std::mutex> done(DoneMutex_);
    DoneChanged_.wait(done, [&] { return DoneGroup_ >= group; });
    // Of a later group when that was done meanwhile: a wait a little longer.
    commit = DoneCommits_;
    const auto failed = Failures_.find(group);
    return failed == Failures_.end() ? std::string() : failed->second;
  }
  std::string failure = CommitGroup();
  commit = Commits_;
  lock.unlock();
  return failure;
}

TRegisterDatabase::GroupWrite::GroupWrite(TRegisterDatabase& db) : Db_(db), Lock_(db.TakeWriter()) {
  if (!Db_.GroupOpen_) {
    Db_.Exec("BEGIN IMMEDIATE");
    Db_.GroupOpen_ = true;
    Db_.GroupMembers_ = 0;
    Db_.GroupStart_ = std::chrono::steady_clock::now();
  }
  ++Db_.GroupMembers_;
  try {
    Db_.Exec("SAVEPOINT request");
  } catch (...) {
    Finished_ = true;
    uint64_t commit = 0;
    Db_.FinishGroupMember(Lock_, commit);
    throw;
  }
}

TRegisterDatabase::GroupWrite::~GroupWrite() {
  if (Finished_) return;
  if (!sqlite3_get_autocommit(Db_.Db_))
    sqlite3_exec(Db_.Db_, "ROLLBACK TO request; RELEASE request", nullptr, nullptr, nullptr);
  // The request failed and changed nothing: no flush to wait for.
  uint64_t commit = 0;
  Db_.FinishGroupMember(Lock_, commit);
}

void TRegisterDatabase::GroupWrite::Commit() {
  Finished_ = true;
  std::string failure;
  if (sqlite3_exec(Db_.Db_, "RELEASE request", nullptr, nullptr, nullptr) != SQLITE_OK) {
    failure = SqliteMessage(Db_.Db_);
    if (!sqlite3_get_autocommit(Db_.Db_))
      sqlite3_exec(Db_.Db_, "ROLLBACK TO request; RELEASE request", nullptr, nullptr, nullptr);
  }
  uint64_t commit = 0;
  const std::string group = Db_.FinishGroupMember(Lock_, commit);
  if (failure.empty()) failure = group;
  if (!failure.empty()) throw RequestError(500, failure);
  // Waited for outside the writer, which goes on with the next group
  // meanwhile, and outside the worker, which goes on with the next request.
  AnswerCommit = std::max(AnswerCommit, commit);
}

void TRegisterDatabase::LetWaitingWriterIn(std::unique_lock<std::mutex>& lock) {
  if (Waiting_ == 0) return;
  // A mutex is not fair: unlocked and locked again at once, it mostly stays
  // with this thread. So wait until a waiter has had it, or briefly when the
  // waiter has gone meanwhile.
  const uint64_t entered = Entered_;
  lock.unlock();
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(5);
  while (Entered_ == entered && std::chrono::steady_clock::now() < until) std::this_thread::yield();
  lock.lock();
  if (GroupOpen_) CommitGroup();
}

void TRegisterDatabase::Begin() { Exec("BEGIN IMMEDIATE"); }
void TRegisterDatabase::Commit() {
  try {
    Exec("COMMIT");
  } catch (...) {
    Rollback();
    throw;
  }
  // Under the caller's Lock(): such writes are few (statements, batches
  // over several transactions), and they keep their order with the flush.
  WaitDurable(Commits_);
}
void TRegisterDatabase::Rollback() {
  if (!sqlite3_get_autocommit(Db_)) sqlite3_exec(Db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

int TRegisterDatabase::Authorize(void* self, int action, const char* a, const char* b, const char*, const char*) {
  auto* db = static_cast<TRegisterDatabase*>(self);
  if (!db->InStatements_) return SQLITE_OK;
  // Administrative statements run as one transaction of the server's own, on
  // the one connection every write shares: a PRAGMA (query_only, say) would
  // change it for everyone, an ATTACH reach beyond the database. They change
  // rows, nothing else: a trigger or a view would go on acting for (and
  // reading to) every later caller, a schema change break the server's own
  // statements, a write to sqlite_sequence take the IDs away.
  switch (action) {
    case SQLITE_TRANSACTION:
    case SQLITE_SAVEPOINT:
    case SQLITE_ATTACH:
    case SQLITE_DETACH:
    case SQLITE_PRAGMA:
      db->Refused_ = "PRAGMA, ATTACH and transaction control are not allowed in a statement";
      return SQLITE_DENY;
    case SQLITE_READ:
      if (a && b && SameTextAscii(a, "User") && SameTextAscii(b, "PasswordHashHexa")) {
        db->Refused_ = "password hashes are not read by statements";
        return SQLITE_DENY;
      }
      return SQLITE_OK;
    case SQLITE_FUNCTION:
      if (!db->PatternMatches_.Admit(b, kMaxPatternMatches)) {
        db->Refused_ =
            "a statement holds at most " + std::to_string(kMaxPatternMatches) + " LIKE or GLOB, and GLOB once";
        return SQLITE_DENY;
      }
      return SQLITE_OK;
    case SQLITE_SELECT:
    case SQLITE_RECURSIVE: return SQLITE_OK;
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
      if (a && db->Model_.Find(a)) return SQLITE_OK;
      db->Refused_ = std::string("statements change rows of the register's tables only, not of ") + (a ? a : "");
      return SQLITE_DENY;
    default:
      db->Refused_ = "statements change rows only: no tables, indexes, triggers or views are made or dropped";
      return SQLITE_DENY;
  }
}

void TRegisterDatabase::KeepRowIDsInRange() {
  for (const TableDescriptor* table : Model_.Tables()) {
    // The rowid's b-tree gives its largest key at once.
    Statement& highest = Cached("SELECT max(ID) FROM " + Quoted(table->Name));
    const bool above = highest.Step() && sqlite3_column_int64(highest.Handle(), 0) > kHighestRowID;
    highest.Reset();
    if (above)
      throw RequestError(403, "an ID above " + std::to_string(kHighestRowID) + " is not given (" + table->Name + ")");
  }
  // Once such a row (let in by an earlier version) is deleted, the counter
  // that AUTOINCREMENT keeps of it goes back to the highest ID there is, so
  // that inserts work again.
  for (const TableDescriptor* table : Model_.Tables()) {
    Statement& lower = Cached("UPDATE sqlite_sequence SET seq=(SELECT coalesce(max(ID),0) FROM " + Quoted(table->Name) +
                              ") WHERE name=?1 AND seq>?2");
    lower.Bind(1, table->Name);
    lower.Bind(2, int64_t{kHighestRowID});
    lower.Step();
    lower.Reset();
  }
}

int TRegisterDatabase::Progress(void* self) {
  auto* db = static_cast<TRegisterDatabase*>(self);
  if (db->StopRequested_) return 1;
  return db->StatementsDeadline_ && CoarseNow() > *db->StatementsDeadline_ ? 1 : 0;
}

std::chrono::milliseconds TRegisterDatabase::ListTimeLimit(const TAccess& access) const {
  using std::chrono::milliseconds;
  switch (access.Level) {
    case TAccess::Kind::Admin: return ListTimeLimit_;
    case TAccess::Kind::Organisation: return std::min(ListTimeLimit_, milliseconds(10000));
    case TAccess::Kind::Anonymous: break;
  }
  return std::min(ListTimeLimit_, milliseconds(2000));
}

TRegisterDatabase::ReaderLease TRegisterDatabase::LeaseReader() {
  {
    std::lock_guard<std::mutex> lock(ReadersMutex_);
    if (!Readers_.empty()) {
      std::unique_ptr<TListReader> reader = std::move(Readers_.back());
      Readers_.pop_back();
      return ReaderLease(*this, std::move(reader));
    }
  }
  return ReaderLease(*this, std::make_unique<TListReader>(Path_, Model_, StopRequested_));
}

TRegisterDatabase::ReaderLease::~ReaderLease() {
  std::lock_guard<std::mutex> lock(Db_.ReadersMutex_);
  Db_.Readers_.push_back(std::move(Reader_));
}

int TRegisterDatabase::Committed(void* self, sqlite3* db, const char* name, int frames) {
  ++static_cast<TRegisterDatabase*>(self)->Commits_;
  if (frames >= 1000) sqlite3_wal_checkpoint(db, name);
  return SQLITE_OK;
}

namespace {
// Answers worth keeping: long ones (the cost is in writing them), whose text
// reads no clock ('now', CURRENT_TIME...).
constexpr size_t kKeptAnswerMin = 256 * 1024;
constexpr size_t kKeptAnswersMax = 64u * 1024 * 1024;
constexpr size_t kKeptAnswerCount = 4;

bool ReadsTheClock(std::string_view sql) {
  std::string lower(sql);
  for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower.find("now") != std::string::npos || lower.find("current_") != std::string::npos;
}
}  // namespace

std::shared_ptr<const std::string> TRegisterDatabase::RunListQuery(std::string_view sql, const TAccess& access,
                                                                 std::function<bool(size_t)> grow) {
  // Without a session only Options is read, whose rows are few and short;
  // its answer need not take more memory than that.
  const size_t limit = access.Level == TAccess::Kind::Anonymous ? std::min<size_t>(MaxListAnswer_, 4u << 20)
                                                                  : MaxListAnswer_;
  // Read before the query: its rows are then at least this recent.
  const uint64_t commits = Commits_;
  std::string key(1, static_cast<char>('0' + static_cast<int>(access.Level)));
  key += sql;
  {
    std::lock_guard<std::mutex> lock(AnswersMutex_);
    for (const auto& kept : Answers_)
      if (kept.Commits == commits && kept.Key == key) return kept.Answer;
  }
  auto answer = std::make_shared<const std::string>(
      LeaseReader()->Run(sql, access, ListTimeLimit(access), limit, std::move(grow)));
  if (answer->size() >= kKeptAnswerMin && answer->size() <= kKeptAnswersMax / kKeptAnswerCount &&
      !ReadsTheClock(sql)) {
    std::lock_guard<std::mutex> lock(AnswersMutex_);
    std::erase_if(Answers_, [&](const KeptAnswer& kept) { return kept.Commits != Commits_ || kept.Key == key; });
    if (Answers_.size() >= kKeptAnswerCount) Answers_.erase(Answers_.begin());
    Answers_.push_back({commits, std::move(key), answer});
  }
  return answer;
}

void TRegisterDatabase::ExecuteStatements(std::string_view sqlText) {
  const ParameterizedSql parsed = ExtractInlineParameters(sqlText);
  const std::string& sql = parsed.Sql;
  // SQLite reads SQL up to a NUL only: the statements after it would go unseen.
  if (sql.find('\0') != std::string::npos) throw RequestError(400, "a NUL character in the SQL");
  // They hold the one writing connection: no longer than the administrator's list.
  const std::chrono::milliseconds timeLimit = ListTimeLimit(TAccess{TAccess::Kind::Admin});
  Begin();
  try {
    Refused_.clear();
    InStatements_ = true;
    StatementsDeadline_ = std::chrono::steady_clock::now() + timeLimit;
    struct Leave {
      TRegisterDatabase& Db;
      ~Leave() {
        Db.InStatements_ = false;
        Db.StatementsDeadline_.reset();
      }
    } leave{*this};
    const char* pos = sql.c_str();
    const char* end = pos + sql.size();
    while (pos < end) {
      sqlite3_stmt* raw = nullptr;
      const char* tail = nullptr;
      PatternMatches_.Reset();
      if (const int rc = sqlite3_prepare_v2(Db_, pos, static_cast<int>(end - pos), &raw, &tail); rc != SQLITE_OK) {
        if (!Refused_.empty()) throw RequestError(403, Refused_);
        throw SqliteFailure(Db_, rc);
      }
      std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> stmt(raw, &sqlite3_finalize);
      if (!tail || tail == pos) break;
      pos = tail;
      if (!stmt) continue;
      BindNumberedParameters(Db_, stmt.get(), parsed.Parameters);
      // SQLite prepares the statement again when a value bound to a LIKE
      // changes: counted afresh.
      PatternMatches_.Reset();
      int rc;
      while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
      }
      if (rc != SQLITE_DONE) {
        if (!Refused_.empty()) throw RequestError(403, Refused_);
        if (rc == SQLITE_INTERRUPT && !StopRequested_)
          throw RequestError(400, "the statements ran longer than " + std::to_string(timeLimit.count()) + " ms");
        throw SqliteFailure(Db_, rc);
      }
    }
    // One step may have gone past the time (a long function call): the
    // limit holds for the statements all the same, and they are undone.
    if (std::chrono::steady_clock::now() > *StatementsDeadline_)
      throw RequestError(400, "the statements ran longer than " + std::to_string(timeLimit.count()) + " ms");
    // What follows is the server's own, beyond the rules of statements.
    InStatements_ = false;
    KeepRowIDsInRange();
  } catch (...) {
    Rollback();
    throw;
  }
  Commit();
}

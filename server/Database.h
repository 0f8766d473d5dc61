#pragma once
// The server's SQLite database: schema built from the shared table
// descriptors, the seed rows of a fresh database, prepared statements, the
// list-query runner with its authorizer, and raw statements.
//
// One connection writes; callers hold Lock() for the whole of a write so
// that a request sees and leaves the database consistent. List queries read
// on connections of their own.

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <functional>
#include <unordered_map>
#include <string>
#include <string_view>
#include <vector>

#include "AccessRights.h"
#include "InlineParameters.h"
#include "ListReader.h"
#include "ListAnswer.h"
#include "Model.h"
#include "ServerText.h"

// The highest ID a row may hold. A row at SQLite's own limit (2^63 - 1) would
// leave AUTOINCREMENT no ID to give, and every later insert would fail; this
// one leaves room for ever and is still exact in any JSON reader.
constexpr int64_t kHighestRowID = (int64_t{1} << 53) - 1;

// SQLite's failure rc as a request error: 500 when storage failed (disk full,
// a file-size limit, a read-only or damaged file, out of memory), 400
// otherwise; its text is SqliteMessage's.
RequestError SqliteFailure(sqlite3* db, int rc);

// The text of the connection's last failure. A write past the file-size
// limit of the server's process fails with EFBIG, which SQLite reports as an
// I/O error: it is named as the full disk it amounts to, and its cause.
std::string SqliteMessage(sqlite3* db);

// Binds the ?N parameters of an extracted inline-parameter text by number;
// throws RequestError(400).
void BindNumberedParameters(sqlite3* db, sqlite3_stmt* stmt, const std::vector<SqlValue>& values);

// A prepared statement; a failure to prepare or to step throws RequestError
// as SqliteFailure says.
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

  // The writer to oneself: commits the writes of the group that is open (see
  // Write()) first, so that the holder may run transactions of its own.
  std::unique_lock<std::mutex> Lock();

  // One request's write. Every commit is flushed to disk, which takes
  // milliseconds; so single writes that arrive together share one
  // transaction, each in a savepoint of its own, and are committed (and
  // flushed) as one. Holds the writer from construction until Commit() or
  // destruction. Construction throws RequestError as SqliteFailure says.
  class GroupWrite {
   public:
    explicit GroupWrite(TRegisterDatabase& db);
    GroupWrite(const GroupWrite&) = delete;
    GroupWrite& operator=(const GroupWrite&) = delete;
    // Without Commit() the request's changes are undone; the group's stay.
    ~GroupWrite();
    // Keeps the request's changes; returns once they are committed. The
    // answer must wait until they are on disk too: the commit's number is
    // kept for TakeAnswerCommit() on this thread. Throws RequestError(500)
    // when the group's commit failed.
    void Commit();

   private:
    TRegisterDatabase& Db_;
    std::unique_lock<std::mutex> Lock_;
    bool Finished_ = false;
  };
  // Between two transactions of a long write (a batch): when another writer
  // waits for Lock(), lets it in and takes the lock back after it, so that
  // one caller's long write does not hold up every other write. lock is the
  // caller's Lock(), held on return.
  void LetWaitingWriterIn(std::unique_lock<std::mutex>& lock);
  sqlite3* Handle() const { return Db_; }
  const TSQLModel& Model() const { return Model_; }

  // A statement kept prepared for the connection's lifetime (the server's own
  // SQL only, never client text). Reset before it is handed out.
  Statement& Cached(const std::string& sql);

  // Runs one read-only statement under the access rules on a reading
  // connection of its own (see TListReader) and returns the list. Needs no
  // Lock(): the last committed state is read while writes go on.
  // The answer may be shared with the answers kept for the next asker.
  // grow: see TListAnswer (an answer kept from before is not made again).
  std::shared_ptr<const std::string> RunListQuery(std::string_view sql, const TAccess& access,
                                                  std::function<bool(size_t bytes)> grow = {});
  // The limits of a list query: 256 MiB of answer (4 MiB without a
  // session), and 30 s for the administrative account, 10 s for an
  // organisation user, 2 s without a session; lower limits lower them all.
  void SetListLimits(size_t maxAnswerBytes, std::chrono::milliseconds maxTime) {
    MaxListAnswer_ = maxAnswerBytes;
    ListTimeLimit_ = maxTime;
  }
  void SetListTimeLimit(std::chrono::milliseconds maxTime) { ListTimeLimit_ = maxTime; }
  std::chrono::milliseconds ListTimeLimit(const TAccess& access) const;

  // A reading connection of the pool, given back when the lease ends. Reads
  // on it see the last committed state and wait for no write.
  class ReaderLease {
   public:
    ReaderLease(TRegisterDatabase& db, std::unique_ptr<TListReader> reader) : Db_(db), Reader_(std::move(reader)) {}
    ReaderLease(const ReaderLease&) = delete;
    ReaderLease& operator=(const ReaderLease&) = delete;
    ~ReaderLease();
    TListReader* operator->() const { return Reader_.get(); }

   private:
    TRegisterDatabase& Db_;
    std::unique_ptr<TListReader> Reader_;
  };
  ReaderLease LeaseReader();

  // Makes a running query or statement give up; safe from any thread.
  void RequestStop() { StopRequested_ = true; }

  // Runs every statement of sql in one transaction (administrative statements),
  // under the administrator's time limit of a list query. Throws RequestError
  // on failure, having rolled everything back: 403 for what statements may not
  // do (anything but reading and changing rows of the model's tables: no
  // schema, trigger or view, PRAGMA, ATTACH or transaction control; reading
  // password hashes; a row ID above kHighestRowID), 500 when storage fails,
  // 400 otherwise (the time limit included).
  void ExecuteStatements(std::string_view sql);

  void Begin();
  // Returns once the transaction is committed and on disk.
  void Commit();
  void Rollback();  // never throws

  // Returns once every commit of the writer up to the commit'th is on disk
  // (see Flush()); throws RequestError(500) when the disk refused a flush.
  // Needs no Lock(): commits go on while the log is flushed.
  void WaitDurable(uint64_t commit);
  // The writer's commits so far; taken under Lock() right after a commit, the
  // number to wait for.
  uint64_t CommitsSoFar() const { return Commits_; }
  // The highest commit this thread's group writes made since the last call
  // (0 for none): the answer to the request goes out once it is on disk.
  static uint64_t TakeAnswerCommit();
  // Calls done once every commit up to the commit'th is on disk, with "" or
  // why the disk refused; at once on this thread when they already are,
  // otherwise on the flushing thread (which done must not hold up).
  void WhenDurable(uint64_t commit, std::function<void(const std::string& failure)> done);
  // Calls done of the answers that wait, once their commits are on disk,
  // and ends the flushing thread; later answers are dropped unsent.
  void StopFlushing();

  // Plain execution of the server's own SQL text.
  void Exec(const std::string& sql);

 private:
  void CreateSchema();
  // Creates a missing index, or makes it unique or not as asked; a unique
  // index that the rows do not allow yet is made plain, with a warning.
  void CreateIndex(const std::string& name, const std::string& table, const std::string& columns, bool unique);
  void Seed();
  // Opens the log file to flush it (see LogFile_) and lets SQLite commit
  // without flushing.
  void OpenLogFile();
  // Gathers the planner's statistics where indexes have none.
  void UpdateStatistics();
  // Throws RequestError(403) when a row of a model table has an ID above
  // kHighestRowID (what statements may have written); lowers an
  // AUTOINCREMENT counter above it to the highest ID there is.
  void KeepRowIDsInRange();
  static int Authorize(void* self, int action, const char* a, const char* b, const char* db, const char* trigger);
  // SQLite's progress callback: non-zero interrupts the running statement.
  static int Progress(void* self);
  // SQLite's hook after every commit of the writer: counts it, and
  // checkpoints as SQLite's own automatic checkpoint would.
  static int Committed(void* self, sqlite3* db, const char* name, int frames);

  const TSQLModel& Model_;
  sqlite3* Db_ = nullptr;
  std::mutex Mutex_;
  std::atomic<int> Waiting_{0};       // threads waiting for Mutex_
  std::atomic<uint64_t> Entered_{0};  // times a waiter got Mutex_
  std::unique_lock<std::mutex> TakeWriter();
  // The group of single writes (under Mutex_): open, its number, members, age.
  bool GroupOpen_ = false;
  uint64_t Group_ = 1;
  int GroupMembers_ = 0;
  std::chrono::steady_clock::time_point GroupStart_;
  // Ends the request's part of the open group: commits the group, or leaves
  // it to the next writer in line. Unlocks lock and returns once the group is
  // done, with its failure ("" when committed).
  // commit is set to the number whose flush the request's answer waits for.
  std::string FinishGroupMember(std::unique_lock<std::mutex>& lock, uint64_t& commit);
  // Commits the open group (under Mutex_) and tells its members.
  std::string CommitGroup();
  void GroupDone(uint64_t group, const std::string& failure);
  std::mutex DoneMutex_;
  std::condition_variable DoneChanged_;
  uint64_t DoneGroup_ = 0;                    // groups up to this one are done
  uint64_t DoneCommits_ = 0;                  // Commits_ right after DoneGroup_'s commit
  std::map<uint64_t, std::string> Failures_;  // of the last groups that failed
  std::map<std::string, std::unique_ptr<Statement>> Cache_;
  std::string Path_;
  // Idle reading connections; one is opened whenever all are busy.
  std::mutex ReadersMutex_;
  std::vector<std::unique_ptr<TListReader>> Readers_;
  bool InStatements_ = false;  // administrative statements: no transaction control
  std::optional<std::chrono::steady_clock::time_point> StatementsDeadline_;
  std::string Refused_;
  TPatternMatches PatternMatches_;
  std::atomic<bool> StopRequested_{false};
  // Commits of the writer so far; a commit counts once it is visible, and
  // then its pages are in the log file.
  std::atomic<uint64_t> Commits_{0};
  // Commits reach the log file under the writer, unflushed (synchronous=
  // NORMAL); an answer waits for a flush of the log that started after its
  // commit. One flush covers every commit before it, and runs while the
  // writer goes on, so the writer never waits for the disk: group commit.
  // LogFile_ is -1 where SQLite flushes every commit itself (a database that
  // cannot be written, a log that could not be opened).
  int LogFile_ = -1;
  // Flushes the log once; under FlushMutex_, which it releases meanwhile.
  void Flush(std::unique_lock<std::mutex>& lock);
  std::mutex FlushMutex_;
  std::condition_variable Flushed_;
  bool Flushing_ = false;
  uint64_t DurableCommits_ = 0;  // commits up to this one are on disk
  std::string FlushFailure_;     // once a flush failed, nothing is durable any more
  // Answers waiting for their commits, by commit, and the thread that
  // flushes for them, so that no worker waits for the disk.
  std::multimap<uint64_t, std::function<void(const std::string&)>> Pending_;
  bool StopFlushing_ = false;
  std::thread Flusher_;
  void FlushForAnswers();
  // Long list answers of the last queries (by caller level and text) with the
  // commit count they were read at: a list asked again before the next
  // commit (the whole drug register, say, on every key of the pick-list)
  // is answered without being read and written anew.
  struct KeptAnswer {
    uint64_t Commits;
    std::string Key;
    std::shared_ptr<const std::string> Answer;
  };
  std::mutex AnswersMutex_;
  std::vector<KeptAnswer> Answers_;
  size_t MaxListAnswer_ = 256u * 1024 * 1024;
  std::chrono::milliseconds ListTimeLimit_{30000};
};

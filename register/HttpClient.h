#pragma once
// The one HTTP REST client of the program: the framework's wire protocol over
// libcurl. Every request is synchronous and serialised by one mutex. No
// operation throws: failures are false, 0, an ID of 0 or no table.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Model.h"
#include "ResultTable.h"
#include "SqlBinding.h"

class TSQLHttpClient;

// Inserts and updates of one table sent as one request, committed by the
// server in a transaction every AutomaticTransactionPerRow rows.
class TSQLRestBatch {
 public:
  TSQLRestBatch(TSQLHttpClient& client, const TableDescriptor& table, int automaticTransactionPerRow);
  // Stamps the time columns and queues the record; returns its position.
  int Add(TSQLRecord& record, bool sendData = true);
  int Update(TSQLRecord& record);
  int Delete(TID id);
  int Count() const { return static_cast<int>(Commands_.size()); }
  // The server commits after every this many rows; 0: the whole batch at once.
  int RowsPerTransaction() const { return AutomaticTransactionPerRow_; }
  const TableDescriptor& Table() const { return *Table_; }
  // The request body: {"Table":["automaticTransactionPerRow",N,"SIMPLE",[...],...]}
  std::string ToJson() const;

 private:
  TSQLHttpClient* Client_;
  const TableDescriptor* Table_;
  int AutomaticTransactionPerRow_;
  std::vector<std::string> Commands_;  // each the JSON text "verb",operand
};

class TSQLHttpClient {
 public:
  // Time-outs in milliseconds; 0 takes the framework default (send 30000,
  // receive 30000, connect 60000).
  TSQLHttpClient(std::string host, std::string port, const TSQLModel& model, int sendTimeout = 0,
                 int receiveTimeout = 0, int connectTimeout = 0);
  // Signs an open session out.
  ~TSQLHttpClient();
  TSQLHttpClient(const TSQLHttpClient&) = delete;
  TSQLHttpClient& operator=(const TSQLHttpClient&) = delete;

  const TSQLModel& Model() const { return *Model_; }

  // GET root/Timestamp; true when the server answered with its clock.
  bool ServerTimestampSynchronize();
  // The server-corrected UTC time as TTimeLog (what Created/Modified get).
  TTimeLog ServerTimestamp();

  // Sign-in handshake; any open session is closed first. While the session
  // is open, a request refused with 403 because the server no longer knows
  // the session signs in again as the same user and is sent once more.
  bool SetUser(const std::string& logonName, const std::string& password, bool hashedPassword = false);
  // Signed sign-out of the open session; nothing when none is open.
  void SessionClose();
  bool SessionOpened() const;
  uint32_t SessionID() const;
  int SessionTimeoutMinutes() const;
  // The heartbeat interval the client uses, in seconds.
  int HeartbeatSeconds() const;
  // Replaces the interval derived from the session time-out (0 restores it),
  // so that a test can watch a heartbeat arrive within seconds. Takes effect
  // at the next sign-in.
  void SetHeartbeatSecondsForTest(int seconds);

  // One SELECT as the body of GET root; nullptr on any failure.
  std::unique_ptr<ResultTable> ExecuteList(const std::string& sql);

  // Loads the first row matching whereFmt with "?" bound to the values.
  // The record's ID is 0 when nothing matched or the request failed.
  bool Retrieve(const std::string& whereFmt, const std::vector<BoundValue>& bounds, TSQLRecord& record);
  // Loads the row of that ID; record ID 0 when absent or on failure.
  bool Retrieve(TID id, TSQLRecord& record);

  // POST root/Table with every simple column; stamps Created and Modified.
  // Returns the new ID (also stored in record.ID), 0 on failure.
  TID Add(TSQLRecord& record, bool sendData = true);
  // PUT root/Table/ID with every simple column; stamps Modified.
  bool Update(TSQLRecord& record);
  // DELETE root/Table/ID.
  bool Delete(const TableDescriptor& table, TID id);
  // A method-based call on a table row, e.g. DELETE root/Recs/5/blob.
  // Returns the HTTP status (0 when nothing was sent).
  int CallBack(const std::string& method, const std::string& uriPart, const TableDescriptor& table, TID id);

  // Raw statements: POST root with the SQL as body.
  bool Execute(const std::string& sql);
  bool ExecuteFmt(const std::string& fmt, const std::vector<std::string>& args, const std::vector<BoundValue>& bounds);

  // PUT root/Table/Batch. Fills results (IDs for adds, 200/304 for the rest)
  // and returns the HTTP status (200 on success).
  int BatchSend(const TSQLRestBatch& batch, std::vector<int64_t>* results = nullptr);

  // The status of the last failed request: an HTTP status, or NoAnswerStatus
  // when the server gave no answer at all (stopped, unreachable, timed out).
  static constexpr int NoAnswerStatus = 501;
  int LastErrorCode() const;
  std::string LastErrorMessage() const;
  // Requests sent so far (tests and diagnostics).
  int64_t RequestCount() const { return RequestCount_; }

  struct Response {
    int Status = 0;  // 0 = transport failure
    std::string Body;
    std::string Location;
  };
  // One request; signed when a session is open and sign is true. url has no
  // leading slash and starts with the root.
  Response Request(const std::string& method, const std::string& url, const std::string& body = "",
                   bool sign = true);

 private:
  struct Impl;
  Response RequestLocked(const std::string& method, const std::string& url, const std::string& body, bool sign);
  // Sends one request, signing it at send time; touches no error state.
  Response Transfer(const std::string& method, const std::string& url, const std::string& body, bool sign);
  // Records an answer whose status looked fine but whose content was not usable.
  void FailAnswer(const Response& response, const std::string& text);
  void SessionCloseLocked();
  void ForgetSessionLocked();
  // True when the server refuses even the heartbeat ping of the session.
  bool SessionGoneLocked();
  // The handshake; on success the session state holds the new session.
  bool SignInLocked(const std::string& logonName, const std::string& passwordHash);
  void StartHeartbeat();
  // Must be called without Mutex_ held: the heartbeat thread may be waiting for it.
  void StopHeartbeat();
  void HeartbeatLoop(int seconds);
  void StampTimes(TSQLRecord& record, bool created);
  friend class TSQLRestBatch;

  const TSQLModel* Model_;
  std::unique_ptr<Impl> Impl_;
  mutable std::recursive_mutex Mutex_;
  std::atomic<int64_t> RequestCount_{0};

  // Session state, guarded by Mutex_.
  uint32_t SessionID_ = 0;
  uint32_t SessionKey_ = 0;
  std::string SessionUser_;
  std::string SessionHash_;  // for signing in again when the session is gone
  int SessionTimeout_ = 0;
  int HeartbeatOverride_ = 0;
  double ServerOffsetDays_ = 0;
  int LastErrorCode_ = 0;
  std::string LastErrorMessage_;

  // The last long list answer and its table (guarded by Mutex_): the same
  // answer again (the pick-list's whole register on every key) is not parsed
  // again, and its table shares the rows.
  std::string KeptListBody_;
  std::unique_ptr<ResultTable> KeptListTable_;

  std::thread Heartbeat_;
  std::mutex HeartbeatMutex_;
  std::condition_variable HeartbeatWake_;
  bool HeartbeatStop_ = false;
};

#pragma once
// The register server stand-in: the framework's REST protocol over HTTP
// (model root "root") in front of the SQLite database.
//
// Handle() holds the whole protocol and is independent of the HTTP layer;
// Listen()/Run()/Stop() put it behind HttpListener.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "Database.h"
#include "HttpListener.h"
#include "Model.h"
#include "RecordStore.h"
#include "ServerReply.h"
#include "Sessions.h"
#include "SignInThrottle.h"

struct ServerOptions {
  std::string DbPath;
  std::string Host = "127.0.0.1";
  int Port = 8098;                // 0 = any free port
  int SessionTimeoutSeconds = 0;  // > 0 replaces the groups' timeouts
  // Scaled down by tests: 0 keeps the defaults.
  unsigned Workers = 0;
  int ListTimeLimitMs = 0;
  HttpLimits Http;
};

class RegisterServer {
 public:
  // Opens the database; throws std::runtime_error when it cannot.
  explicit RegisterServer(const ServerOptions& options);
  ~RegisterServer();

  // One request: method, the request target as sent ("/root/Recs/5?session_signature=..."),
  // the body, the caller's address ("" when unknown). Never throws. On a
  // network thread a key lookup of a long row is not answered but handed on
  // (ServerReply::ToWorker).
  ServerReply Handle(const std::string& method, const std::string& target, const std::string& body,
                     const std::string& peer = {}, bool onNetworkThread = false);
  // How the HTTP layer takes a request, from its method and target alone:
  // whose share it takes, whether it may wait for a worker at all, and
  // whether a body it announces is refused unread. Never throws.
  HttpAdmission Admit(std::string_view method, std::string_view target, bool hasBody);

  // Binds the listening socket; returns the port, or -1 when binding failed,
  // with the reason in ListenError().
  int Listen();
  const std::string& ListenError() const;
  // Serves until Stop(); returns false when the server could not run.
  bool Run();
  // Safe to call from any thread, also before Run().
  void Stop();

  // The count of writes committed so far, plus one (the Server-InternalState
  // header). The framework's own count includes its start-up writes, so its
  // clients meet the header from the first answer on, a fresh database included.
  uint64_t InternalState() const { return InternalState_.load(); }
  TSessionStore& Sessions() { return *Sessions_; }

 private:
  struct Route;
  // Who made a request, once its signature is checked.
  struct Caller {
    TAccess::Kind Level = TAccess::Kind::Anonymous;
    TID User = 0;  // 0: no session
    uint32_t Session = 0;
  };
  ServerReply Dispatch(const std::string& method, const std::string& target, const std::string& body,
                       const std::string& peer, Caller& caller, bool onNetworkThread);
  // An answer long enough to wait for its reader takes memory from its
  // caller's share of the answers in flight until it is sent; past the share
  // it is refused (503).
  void HoldAnswer(ServerReply& reply, const Caller& caller);
  std::string AnswerOwner(const Caller& caller) const { return caller.User ? std::to_string(caller.User) : std::string(); }
  HttpMemoryShares::Limits AnswerLimits() const {
    return {Options_.Http.AnswersInFlight, Options_.Http.CallerAnswers, Options_.Http.AnonymousAnswers};
  }
  // An error answer for anyone but the administrator says no more than the
  // protocol's form: the detail (SQL, column and parser messages) goes to the log.
  void ShortenError(ServerReply& reply, const std::string& method, const std::string& target);
  ServerReply ListQuery(const std::string& sql, const TAccess& access, bool signedIn, const Caller& caller);
  ServerReply Statements(const std::string& sql, const TAccess& access);
  ServerReply Auth(const Route& route, const TSession* session, const std::string& peer);
  ServerReply TableRequest(const std::string& method, const Route& route, const std::string& body,
                           const TAccess& access, bool signedIn, const Caller& caller, bool onNetworkThread);
  ServerReply Batch(const TableDescriptor* table, const std::string& body, const TAccess& access);
  // A session keeps the rights its user had at sign-in only until a write to
  // the users or groups: then they are read again, and a session whose user
  // is gone ends. Throws RequestError(403) for that.
  void FollowRights(TSession& session);
  void RightsChanged() { ++RightsVersion_; }
  void Log(std::string_view method, std::string_view target, int status, double ms);

  ServerOptions Options_;
  std::unique_ptr<TSQLModel> Model_;
  std::unique_ptr<TRegisterDatabase> Db_;
  std::unique_ptr<TRecordStore> Store_;
  std::unique_ptr<TSessionStore> Sessions_;
  TSignInThrottle Throttle_;
  HttpMemoryShares Answers_;
  std::unique_ptr<HttpListener> Http_;
  std::mutex LogMutex_;
  std::atomic<bool> Stopping_{false};
  std::atomic<uint64_t> RightsVersion_{0};
  std::atomic<uint64_t> InternalState_{1};
};

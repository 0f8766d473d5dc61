#pragma once
// The register server stand-in: the framework's REST protocol over HTTP
// (model root "root") in front of the SQLite database.
//
// Handle() holds the whole protocol and is independent of the HTTP library;
// Listen()/Run()/Stop() put it behind cpp-httplib.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "Database.h"
#include "Model.h"
#include "RecordStore.h"
#include "Sessions.h"

namespace httplib {
class Server;
}

struct ServerOptions {
  std::string DbPath;
  std::string Host = "127.0.0.1";
  int Port = 8098;                // 0 = any free port
  int SessionTimeoutSeconds = 0;  // > 0 replaces the groups' timeouts
};

struct ServerReply {
  int Status = 200;
  std::string Body;
  std::string ContentType = "application/json; charset=UTF-8";
  std::string Location;  // for 201
};

class RegisterServer {
 public:
  // Opens the database; throws std::runtime_error when it cannot.
  explicit RegisterServer(const ServerOptions& options);
  ~RegisterServer();

  // One request: method, the request target as sent ("/root/Recs/5?session_signature=..."),
  // the body. Never throws.
  ServerReply Handle(const std::string& method, const std::string& target, const std::string& body);

  // Binds the listening socket; returns the port, or -1 when binding failed.
  int Listen();
  // Serves until Stop(); returns false when the server could not run.
  bool Run();
  // Safe to call from any thread, also before Run().
  void Stop();

 private:
  struct Route;
  ServerReply Dispatch(const std::string& method, const std::string& target, const std::string& body);
  ServerReply ListQuery(const std::string& sql, const TAccess& access, bool signedIn);
  ServerReply Statements(const std::string& sql, const TAccess& access);
  ServerReply Auth(const Route& route, const TSession* session);
  ServerReply TableRequest(const std::string& method, const Route& route, const std::string& body,
                           const TAccess& access, bool signedIn);
  ServerReply Batch(const TableDescriptor* table, const std::string& body, const TAccess& access);
  void SetUpHttp();
  void Log(const std::string& method, const std::string& path, int status, double ms);

  ServerOptions Options_;
  std::unique_ptr<TSQLModel> Model_;
  std::unique_ptr<TRegisterDatabase> Db_;
  std::unique_ptr<TRecordStore> Store_;
  std::unique_ptr<TSessionStore> Sessions_;
  std::unique_ptr<httplib::Server> Http_;
  std::mutex LogMutex_;
  std::atomic<bool> Stopping_{false};
};

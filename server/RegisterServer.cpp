#include "RegisterServer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "BatchRunner.h"
#include "DateTime.h"
#include "RequestLog.h"
#include "ServerText.h"

namespace {

constexpr size_t kMaxBody = 64u * 1024 * 1024;
// What a caller without a session may send: a list query of Options.
constexpr size_t kMaxAnonymousBody = 64 * 1024;
// A row that holds more than this is read by a worker, not on a network
// thread: making its answer would hold up every connection of that thread.
constexpr size_t kMaxRowHere = 16 * 1024;
// Deeper than any record (one level) or batch (three); a parser building a
// tree of millions of levels would take gigabytes first.
constexpr size_t kMaxJsonDepth = 64;
constexpr std::string_view kSignature = "session_signature=";

// Position of "session_signature=" that follows '?' or '&', npos when absent.
size_t FindSignature(std::string_view url) {
  for (size_t pos = url.find(kSignature); pos != std::string_view::npos; pos = url.find(kSignature, pos + 1))
    if (pos > 0 && (url[pos - 1] == '?' || url[pos - 1] == '&')) return pos;
  return std::string_view::npos;
}

ServerReply Error(int status, std::string_view text = {}) {
  ServerReply reply;
  reply.Status = status;
  reply.Body = ErrorBody(status, text);
  return reply;
}

ServerReply Empty(int status = 200) {
  ServerReply reply;
  reply.Status = status;
  return reply;
}

bool ParseID(const std::string& text, TID& id) {
  if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  id = std::strtoll(text.c_str(), nullptr, 10);
  return id > 0;
}

nlohmann::json ParseBody(const std::string& body) {
  if (!JsonNestingWithin(body, kMaxJsonDepth))
    throw RequestError(400, "JSON nested deeper than " + std::to_string(kMaxJsonDepth) + " levels");
  return nlohmann::json::parse(body);
}

TAccess AccessOf(const std::string& group, int64_t role, int64_t mo) {
  TAccess access;
  if (group == "Admin") {
    access.Level = TAccess::Kind::Admin;
  } else if (role == urMO) {
    access.Level = TAccess::Kind::Organisation;
    access.MO = mo;
  }
  return access;
}

bool HoldsRights(const TableDescriptor& table) { return table.Name == "User" || table.Name == "AuthGroup"; }

// Calls done() when it goes out of scope: a write that failed half-way may
// still have committed some rows.
template <typename F>
struct AtExit {
  F Done;
  ~AtExit() { Done(); }
};
template <typename F>
AtExit(F) -> AtExit<F>;

RequestError NotSignedIn() { return RequestError(403, "Authentication Failed: Invalid signature (0)"); }

constexpr const char* kAnswersTakeTheirShare =
    "the answers waiting for this caller, or for all, take all the memory they may";

constexpr std::string_view kSignInRefused = "Authentication Failed: Invalid password (3)";

}  // namespace

struct RegisterServer::Route {
  std::vector<std::string> Segments;                         // decoded, root first
  std::vector<std::pair<std::string, std::string>> Params;  // decoded query

  // The URL's path, split at its slashes and decoded; a trailing slash adds
  // no segment.
  void SetPath(std::string_view path) {
    Segments.reserve(4);
    for (size_t start = 0;;) {
      const size_t slash = path.find('/', start);
      Segments.push_back(UrlDecode(path.substr(start, slash - start), false));
      if (slash == std::string_view::npos) break;
      start = slash + 1;
    }
    if (!Segments.empty() && Segments.back().empty()) Segments.pop_back();
  }

  std::string Param(std::string_view name) const {
    for (const auto& [key, value] : Params)
      if (SameTextAscii(key, name)) return value;
    return {};
  }
  bool Is(size_t index, std::string_view name) const {
    return Segments.size() > index && SameTextAscii(Segments[index], name);
  }
  // What a caller without a session may reach: the clock, the handshake and
  // reads of Options (by ID, or a list query, whose tables the rules judge).
  bool IsOpen(std::string_view method) const {
    if (method != "GET") return false;
    return Segments.size() == 1 || Is(1, "Timestamp") || Is(1, "Auth") || (Segments.size() == 3 && Is(1, "Options"));
  }
};

RegisterServer::RegisterServer(const ServerOptions& options)
    : Options_(options),
      Model_(CreateDataModel()),
      Db_(std::make_unique<TRegisterDatabase>(options.DbPath, *Model_)),
      Store_(std::make_unique<TRecordStore>(*Db_)),
      Sessions_(std::make_unique<TSessionStore>(Model_->Root(), options.SessionTimeoutSeconds)) {
  HttpService service;
  service.Handle = [this](const std::string& method, const std::string& target, const std::string& body,
                          const std::string& peer) { return Handle(method, target, body, peer); };
  service.HandleHere = [this](const std::string& method, const std::string& target, const std::string& body,
                              const std::string& peer) { return Handle(method, target, body, peer, true); };
  service.Log = [this](std::string_view method, std::string_view target, int status, double ms) {
    Log(method, target, status, ms);
  };
  service.Methods = {"GET", "POST", "PUT", "DELETE", "PATCH", "STATE"};
  service.InternalState = [this] { return InternalState_.load(); };
  service.WhenDurable = [this](uint64_t commit, std::function<void(const std::string&)> done) {
    Db_->WhenDurable(commit, std::move(done));
  };
  service.StopWaiting = [this] { Db_->StopFlushing(); };
  service.Admit = [this](std::string_view method, std::string_view target, bool hasBody) {
    return Admit(method, target, hasBody);
  };
  service.Limits = options.Http;
  service.Limits.MaxBody = kMaxBody;
  // Two workers a core: a write may wait for its group's commit, and the
  // reads go on meanwhile.
  service.Work.Workers =
      options.Workers ? options.Workers : std::clamp(std::thread::hardware_concurrency() * 2, 8u, 32u);
  if (options.ListTimeLimitMs > 0) Db_->SetListTimeLimit(std::chrono::milliseconds(options.ListTimeLimitMs));
  Http_ = std::make_unique<HttpListener>(std::move(service));
}

RegisterServer::~RegisterServer() {
  Stop();
  Http_.reset();
  Store_.reset();
  Db_.reset();
}

ServerReply RegisterServer::Handle(const std::string& method, const std::string& target, const std::string& body,
                                   const std::string& peer, bool onNetworkThread) {
  Caller caller;
  ServerReply reply;
  // Whatever this thread committed before belongs to an answer of its own.
  TRegisterDatabase::TakeAnswerCommit();
  try {
    if (Stopping_) return Error(503);
    reply = Dispatch(method, target, body, peer, caller, onNetworkThread);
    if (reply.ToWorker) {
      reply.WorkerSession = caller.Session ? std::to_string(caller.Session) : std::string();
      return reply;
    }
    // Only a read's answer may be refused: a write's is the one word that it was done.
    if (method == "GET" && reply.Status == 200) HoldAnswer(reply, caller);
  } catch (const RequestError& e) {
    reply = Error(e.Status, e.what());
  } catch (const std::exception& e) {
    reply = Error(500, e.what());
  } catch (...) {
    reply = Error(500);
  }
  if (reply.Status >= 400 && caller.Level != TAccess::Kind::Admin) ShortenError(reply, method, target);
  // An error too may tell of writes done before it (a batch's first rows).
  reply.DurableAfter = TRegisterDatabase::TakeAnswerCommit();
  return reply;
}

void RegisterServer::HoldAnswer(ServerReply& reply, const Caller& caller) {
  const size_t size = reply.BodyText().size();
  if (reply.Held || size < Options_.Http.AnswerHeldFrom) return;
  reply.Held = Answers_.Hold(AnswerOwner(caller), size, AnswerLimits());
  if (!reply.Held) reply = Error(503, kAnswersTakeTheirShare);
}

void RegisterServer::ShortenError(ServerReply& reply, const std::string& method, const std::string& target) {
  std::string detail;
  try {
    const auto error = nlohmann::json::parse(reply.Body);
    if (const auto text = error.find("errorText"); text != error.end() && text->is_string()) detail = *text;
  } catch (const nlohmann::json::exception&) {
    detail = reply.Body;
  }
  // The sign-in's and the signature's texts are the protocol's own.
  if (detail.starts_with("Authentication Failed:") || detail == StatusReason(reply.Status)) return;
  reply.Body = ErrorBody(reply.Status);
  if (detail.empty()) return;
  // A message may quote the caller's text (an SQL token, a name): the log keeps its start.
  constexpr size_t kMaxDetail = 512;
  if (detail.size() > kMaxDetail) {
    size_t cut = kMaxDetail;
    while (cut > 0 && (static_cast<unsigned char>(detail[cut]) & 0xC0) == 0x80) --cut;
    detail.resize(cut);
    detail += "...";
  }
  const std::string line = "register-server: " + method + " " + LoggedTarget(target) + " answered " +
                           std::to_string(reply.Status) + ": " + detail + "\n";
  std::lock_guard<std::mutex> lock(LogMutex_);
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

HttpAdmission RegisterServer::Admit(std::string_view method, std::string_view target, bool hasBody) {
  HttpAdmission admission;
  if (target.empty() || target[0] != '/') return admission;
  std::string_view url = target.substr(1);
  const size_t signature = FindSignature(url);
  const std::string_view signedPart = signature == std::string_view::npos ? url : url.substr(0, signature - 1);
  const std::string_view path = signedPart.substr(0, signedPart.find('?'));
  Route route;
  route.SetPath(path);
  const size_t depth = route.Segments.size();
  if (depth == 0 || !SameTextAscii(route.Segments[0], Model_->Root())) return admission;

  if (!hasBody && method == "GET") {
    // Answered at once; the handling checks the signature, as it does for everything.
    TID id = 0;
    if ((depth == 2 && route.Is(1, "Timestamp")) || (depth == 3 && ParseID(route.Segments[2], id))) {
      admission.Way = HttpAdmission::Lane::Inline;
      return admission;
    }
    if (depth == 2 && route.Is(1, "Auth")) admission.Way = HttpAdmission::Lane::Quick;
  }
  if (method == "STATE" && depth == 1 && !hasBody) {
    admission.Way = HttpAdmission::Lane::Inline;
    return admission;
  }

  if (signature != std::string_view::npos) {
    try {
      // Judged now: the request may wait for a worker while the session's stamps move on.
      const TSession session = Sessions_->VerifyOnArrival(url, signature);
      admission.Anonymous = false;
      admission.Session = std::to_string(session.ID);
      admission.User = std::to_string(session.UserID);
      // Statements are the administrative account's, whatever their size.
      if (hasBody && depth == 1 && method == "POST" && !session.Access.IsAdmin()) {
        admission.Refusal = 403;
        admission.RefusalText = "statements are for the administrative account only";
      }
    } catch (const RequestError& e) {
      if (hasBody) {
        admission.Refusal = e.Status;
        admission.RefusalText = e.what();
      }
    }
  } else if (!route.IsOpen(method)) {
    if (hasBody) {
      admission.Refusal = 403;
      admission.RefusalText = NotSignedIn().what();
    }
  } else {
    admission.MaxBody = kMaxAnonymousBody;
  }
  return admission;
}

ServerReply RegisterServer::Dispatch(const std::string& method, const std::string& target, const std::string& body,
                                     const std::string& peer, Caller& caller, bool onNetworkThread) {
  if (target.empty() || target[0] != '/' || target == "/") return Error(400);
  std::string_view url = std::string_view(target).substr(1);

  // A signed request runs in its session; whatever follows the signature is not
  // signed and is therefore ignored.
  std::optional<TSession> session;
  const size_t signature = FindSignature(url);
  if (signature != std::string_view::npos) {
    session = Sessions_->Verify(url, signature);
    if (session->RightsVersion != RightsVersion_) FollowRights(*session);
    caller.Level = session->Access.Level;
    caller.User = session->UserID;
    caller.Session = session->ID;
    url = url.substr(0, signature - 1);
  }

  Route route;
  const size_t question = url.find('?');
  const std::string_view path = url.substr(0, question);
  route.SetPath(path);
  if (question != std::string_view::npos) {
    const std::string_view query = url.substr(question + 1);
    for (size_t start = 0; start <= query.size();) {
      size_t amp = query.find('&', start);
      if (amp == std::string_view::npos) amp = query.size();
      const std::string_view pair = query.substr(start, amp - start);
      if (!pair.empty()) {
        const size_t eq = pair.find('=');
        route.Params.emplace_back(UrlDecode(pair.substr(0, eq), true),
                                  eq == std::string_view::npos ? "" : UrlDecode(pair.substr(eq + 1), true));
      }
      start = amp + 1;
    }
  }
  if (route.Segments.empty() || !SameTextAscii(route.Segments[0], Model_->Root())) return Error(404);
  // As the framework does, the signature is checked before the request's
  // shape: an anonymous caller learns nothing of the routes.
  if (!session && !route.IsOpen(method)) throw NotSignedIn();
  for (const auto& s : route.Segments)
    if (!IsValidUtf8(s)) return Error(400, "invalid UTF-8 in the URL");
  for (const auto& [k, v] : route.Params)
    if (!IsValidUtf8(k) || !IsValidUtf8(v)) return Error(400, "invalid UTF-8 in the URL");
  if (body.size() > kMaxBody) return Error(413);
  if (!IsValidUtf8(body)) return Error(400, "invalid UTF-8 in the body");

  const TAccess access = session ? session->Access : TAccess{};
  const bool signedIn = session.has_value();
  const size_t depth = route.Segments.size();

  if (depth == 1) {
    if (method == "GET") return ListQuery(body, access, signedIn, caller);
    if (method == "POST") return Statements(body, access);
    // The framework's refresh asks for the change counter, which every answer carries.
    if (method == "STATE") return Empty();
    return Error(405);
  }
  if (route.Is(1, "Timestamp") && depth == 2 && method == "GET") {
    ServerReply reply;
    reply.Body = std::to_string(TimeLogFromDateTime(NowUTC()));
    reply.ContentType = "text/plain; charset=UTF-8";
    return reply;
  }
  if (route.Is(1, "Auth") && depth == 2 && method == "GET") return Auth(route, session ? &*session : nullptr, peer);
  if (route.Is(1, "CacheFlush")) {
    if (!signedIn) throw NotSignedIn();
    if (method == "POST" && depth == 3 && route.Is(2, "_ping_")) {
      ServerReply reply;
      reply.Body = "{\"count\":0}";
      return reply;
    }
    if (method == "GET") {
      // The client's call to forget what the server keeps of past reads.
      Store_->DropKeptRows();
      return Empty();
    }
    return Error(400);
  }
  if (route.Is(1, "Batch") && depth == 2) {
    if (method != "PUT" && method != "POST") return Error(405);
    if (!signedIn) throw NotSignedIn();
    return Batch(nullptr, body, access);
  }
  return TableRequest(method, route, body, access, signedIn, caller, onNetworkThread);
}

ServerReply RegisterServer::ListQuery(const std::string& sql, const TAccess& access, bool signedIn,
                                      const Caller& caller) {
  if (sql.find_first_not_of(" \t\r\n") == std::string::npos) return Error(400, "no SQL given");
  // The answer takes its caller's share of memory as it is made: one that
  // could not be held for its reader is not made either.
  auto claim = std::make_shared<HttpMemoryShares::Claim>(Answers_, AnswerOwner(caller), AnswerLimits());
  try {
    ServerReply reply;
    reply.SharedBody = Db_->RunListQuery(sql, access, [&claim](size_t bytes) { return claim->Grow(bytes); });
    const size_t size = reply.SharedBody->size();
    if (!claim->Settle(size < Options_.Http.AnswerHeldFrom ? 0 : size)) return Error(503, kAnswersTakeTheirShare);
    reply.Held = std::move(claim);
    return reply;
  } catch (const RequestError& e) {
    // Without a session a refused table asks for a sign-in rather than a right.
    if (e.Status == 405 && !signedIn) return Error(403, e.what());
    throw;
  }
}

ServerReply RegisterServer::Statements(const std::string& sql, const TAccess& access) {
  if (!access.IsAdmin()) return Error(403, "statements are for the administrative account only");
  const auto first = sql.find_first_not_of(" \t\r\n");
  if (first == std::string::npos || sql[first] == '[' || sql[first] == '{') return Error(403, "no SQL statement given");
  auto lock = Db_->Lock();
  try {
    // Any statement may have changed a user or a group.
    AtExit follow{[this] { RightsChanged(); }};
    Db_->ExecuteStatements(sql);
  } catch (const RequestError& e) {
    if (e.Status >= 500) throw;
    return Error(403, e.what());
  }
  ++InternalState_;
  return Empty();
}

void RegisterServer::FollowRights(TSession& session) {
  const uint64_t version = RightsVersion_;
  const auto reader = Db_->LeaseReader();
  Statement& stmt = reader->Cached(
      "SELECT u.MO,u.Role,g.Ident FROM \"User\" u LEFT JOIN AuthGroup g ON g.ID=u.GroupRights WHERE u.ID=?1");
  stmt.Bind(1, int64_t{session.UserID});
  if (!stmt.Step()) {
    Sessions_->Drop(session.ID);
    throw NotSignedIn();
  }
  sqlite3_stmt* h = stmt.Handle();
  const auto* group = sqlite3_column_text(h, 2);
  session.Access = AccessOf(group ? reinterpret_cast<const char*>(group) : "", sqlite3_column_int64(h, 1),
                            sqlite3_column_int64(h, 0));
  stmt.Reset();
  session.RightsVersion = version;
  Sessions_->Refresh(session.ID, session.Access, version);
}

ServerReply RegisterServer::Auth(const Route& route, const TSession* session, const std::string& peer) {
  const std::string userName = route.Param("UserName");
  if (session) {
    // Sign-out, signed by the very session it ends.
    const std::string decimal = route.Param("Session");
    const std::string hex = route.Param("SessionHex");
    uint32_t closing = 0;
    if (const auto number = ParseSessionNumber(decimal)) {
      closing = *number;
    } else if (!hex.empty()) {
      ParseHex8(hex, closing);
    }
    if (closing && Sessions_->Close(session->ID, closing, userName)) return Empty();
    return Error(400, "no such session of this user");
  }
  if (userName.empty()) return Error(400, "UserName is missing");
  const std::string clientNonce = route.Param("ClientNonce");
  const std::string password = route.Param("Password");
  if (clientNonce.size() <= 32 || password.empty()) {
    ServerReply reply;
    reply.Body = "{\"result\":\"" + Sessions_->CurrentNonce() + "\"}";
    return reply;
  }

  // Checks of one name run one at a time, and after repeated failures only
  // once the name's delay is over: an attempt before then is not checked.
  if (const auto wait = Throttle_.Begin(peer, userName)) {
    ServerReply refused = Error(403, kSignInRefused);
    refused.Delay = *wait;
    return refused;
  }
  bool counted = false;
  AtExit abandon{[&] {
    if (!counted) Throttle_.Abandoned(peer, userName);
  }};

  TAccountInfo account;
  account.RightsVersion = RightsVersion_;
  bool known = false;
  {
    const auto reader = Db_->LeaseReader();
    Statement& stmt = reader->Cached(
        "SELECT u.ID,u.LogonName,u.DisplayName,u.PasswordHashHexa,u.GroupRights,u.MO,u.Role,g.Ident,"
        "g.SessionTimeout FROM \"User\" u LEFT JOIN AuthGroup g ON g.ID=u.GroupRights WHERE u.LogonName=?1 LIMIT 1");
    stmt.Bind(1, userName);
    if (stmt.Step()) {
      known = true;
      sqlite3_stmt* h = stmt.Handle();
      auto text = [h](int c) {
        const auto* p = sqlite3_column_text(h, c);
        return p ? std::string(reinterpret_cast<const char*>(p)) : std::string();
      };
      account.UserID = sqlite3_column_int64(h, 0);
      account.LogonName = text(1);
      account.DisplayName = text(2);
      account.PasswordHashHexa = text(3);
      account.GroupID = sqlite3_column_int64(h, 4);
      const int64_t mo = sqlite3_column_int64(h, 5);
      const int64_t role = sqlite3_column_int64(h, 6);
      const std::string group = text(7);
      account.TimeoutMinutes = static_cast<int>(sqlite3_column_int64(h, 8));
      account.Access = AccessOf(group, role, mo);
    } else {
      // An unknown name costs the same check, so that time tells no names apart.
      account.LogonName = userName;
      account.PasswordHashHexa = std::string(64, '0');
    }
    stmt.Reset();
  }
  // One answer for an unknown name and a wrong password: the answer tells no
  // names apart either.
  if (!Sessions_->CheckPassword(account, clientNonce, password) || !known) {
    counted = true;
    ServerReply refused = Error(403, kSignInRefused);
    refused.Delay = Throttle_.Failed(peer, userName);
    return refused;
  }
  counted = true;
  Throttle_.Succeeded(peer, userName);
  ServerReply reply;
  reply.Body = Sessions_->Create(account);
  return reply;
}

ServerReply RegisterServer::TableRequest(const std::string& method, const Route& route, const std::string& body,
                                         const TAccess& access, bool signedIn, const Caller& caller,
                                         bool onNetworkThread) {
  const TableDescriptor* table = Model_->Find(route.Segments[1]);
  if (!table) return Error(404, "unknown table " + route.Segments[1]);
  const size_t depth = route.Segments.size();
  if (depth == 3 && route.Is(2, "Batch")) {
    if (method != "PUT" && method != "POST") return Error(405);
    if (!signedIn) throw NotSignedIn();
    return Batch(table, body, access);
  }
  if (depth == 2 && method == "PUT" && !route.Param("setname").empty()) {
    TRegisterDatabase::GroupWrite write(*Db_);
    Store_->UpdateField(*table, route.Param("setname"), route.Param("set"), route.Param("wherename"),
                        route.Param("where"), access);
    write.Commit();
    if (HoldsRights(*table)) RightsChanged();
    ++InternalState_;
    return Empty();
  }
  if (depth == 2) {
    if (method != "POST") return Error(400, "a table is read by ID or by a list query");
    if (!signedIn) throw NotSignedIn();
    nlohmann::json object;
    try {
      object = body.empty() ? nlohmann::json::object() : ParseBody(body);
    } catch (const nlohmann::json::exception& e) {
      return Error(400, std::string("malformed JSON: ") + e.what());
    }
    const RowValues values = Store_->ValuesFromObject(*table, object);
    TRegisterDatabase::GroupWrite write(*Db_);
    const TID id = Store_->Insert(*table, values, access);
    write.Commit();
    if (HoldsRights(*table)) RightsChanged();
    ++InternalState_;
    ServerReply reply = Empty(201);
    reply.Location = route.Segments[1] + "/" + std::to_string(id);
    return reply;
  }
  TID id = 0;
  if (depth > 4 || !ParseID(route.Segments[2], id)) return Error(400, "bad record ID");
  if (depth == 4) {
    // Only "delete the blob" has a fourth segment; the row stays, nothing is deleted.
    if (method != "DELETE") return Error(400, "blob fields are not served");
    if (!signedIn) throw NotSignedIn();
    auto lock = Db_->Lock();
    Store_->CheckDelete(*table, id, access);
    return Empty();
  }
  if (method == "GET") {
    if (!access.CanRead(table)) return Error(signedIn ? 405 : 403, "no right to read " + table->Name);
    TRecordStore::LongRow longRow;
    auto row = Store_->Read(*table, id, onNetworkThread ? kMaxRowHere : 0, &longRow);
    if (longRow.Found) {
      // An answer its caller could not hold is refused here, without a worker.
      if (longRow.AnswerBytes > Answers_.Room(AnswerOwner(caller), AnswerLimits()))
        return Error(503, kAnswersTakeTheirShare);
      ServerReply later;
      later.ToWorker = true;
      return later;
    }
    if (!row) return Error(404);
    ServerReply reply;
    reply.Body = std::move(*row);
    return reply;
  }
  if (!signedIn) throw NotSignedIn();
  if (method == "PUT") {
    nlohmann::json object;
    try {
      object = ParseBody(body);
    } catch (const nlohmann::json::exception& e) {
      return Error(400, std::string("malformed JSON: ") + e.what());
    }
    const RowValues values = Store_->ValuesFromObject(*table, object);
    TRegisterDatabase::GroupWrite write(*Db_);
    Store_->Update(*table, id, values, access);
    write.Commit();
    if (HoldsRights(*table)) RightsChanged();
    ++InternalState_;
    return Empty();
  }
  if (method == "DELETE") {
    TRegisterDatabase::GroupWrite write(*Db_);
    Store_->Delete(*table, id, access);
    write.Commit();
    if (HoldsRights(*table)) RightsChanged();
    ++InternalState_;
    return Empty();
  }
  return Error(405);
}

ServerReply RegisterServer::Batch(const TableDescriptor* table, const std::string& body, const TAccess& access) {
  const BatchPlan plan = ParseBatch(body, table, *Model_, access);
  ServerReply reply;
  bool rights = false;
  for (const auto& command : plan.Commands) rights |= HoldsRights(*command.Table);
  AtExit follow{[&] {
    if (rights) RightsChanged();
  }};
  reply.Body = RunBatch(plan, *Db_, *Store_, access);
  ++InternalState_;
  return reply;
}

void RegisterServer::Log(std::string_view method, std::string_view target, int status, double ms) {
  const std::string line = RequestLogLine(method, target, status, ms);
  std::lock_guard<std::mutex> lock(LogMutex_);
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

int RegisterServer::Listen() { return Http_->Listen(Options_.Host, Options_.Port); }

const std::string& RegisterServer::ListenError() const { return Http_->ListenError(); }

bool RegisterServer::Run() { return Http_->Run(); }

void RegisterServer::Stop() {
  Stopping_ = true;
  // A query still running would keep its worker, and so the stop, waiting.
  if (Db_) Db_->RequestStop();
  if (Http_) Http_->Stop();
}

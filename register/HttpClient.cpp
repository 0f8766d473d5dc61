/*
 * A REST client over one libcurl handle. It signs requests with a session, keeps the session alive
 * from a background thread, and maps record operations (list, retrieve, add, update, delete,
 * batch) to HTTP calls on the model's root. Most operations lock Mutex_ and call RequestLocked.
 * RequestLocked runs Transfer, repeats the request once after a fresh sign-in when an expired
 * session refused it, and records LastErrorCode_ and LastErrorMessage_. Until SetUser succeeds,
 * SessionID_ is 0 and URLs go out unsigned. Mutex_ serialises all use of the handle, including the
 * heartbeat pings, while HeartbeatMutex_ guards only the stop flag.
 */
#include "HttpClient.h"

#include <algorithm>
#include <charconv>

#include <curl/curl.h>
#include <openssl/rand.h>

#include <chrono>
#include <cstring>

#include "DateTime.h"
#include "JsonValues.h"
#include "RestProtocol.h"

namespace {

const char* const kUserAgent = "Mozilla/5.0 (Linux; mORMot 1.18 TWinHTTP-compatible)";
const int kDefaultSendTimeout = 30000;
const int kDefaultReceiveTimeout = 30000;
const int kDefaultConnectTimeout = 60000;
// The error code recorded when no HTTP answer came at all, that is, when Transfer returned status
// 0.
const int kTransportFailure = TSQLHttpClient::NoAnswerStatus;
// Status reported locally when the server answered with something unreadable.
const int kInvalidAnswer = 500;

// Makes curl_global_init run once per process, however many clients are built.
std::once_flag CurlInitOnce;

// The signature time stamp: a 32-bit counter in 256 ms units of a clock that
// never goes back, as the server only requires it not to decrease.
uint32_t SignatureTick() {
  using namespace std::chrono;
  const auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  // Shifting right by 8 divides the milliseconds by 256; for example, 1000 ms gives tick 3.
  return static_cast<uint32_t>(static_cast<uint64_t>(ms) >> 8);
}

// The libcurl write callback. Returning fewer bytes than it received would abort the transfer, so
// the full count is returned.
size_t AppendBody(char* data, size_t size, size_t count, void* target) {
  static_cast<std::string*>(target)->append(data, size * count);
  return size * count;
}

// The libcurl header callback, called once for each header line, including each status line.
size_t ReadHeader(char* data, size_t size, size_t count, void* target) {
  auto* response = static_cast<TSQLHttpClient::Response*>(target);
  std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {
    response->Location.clear();  // a new header block (after 100 Continue)
  } else if (line.size() > 9 && SameTextAscii(line.substr(0, 9), "Location:")) {
    line.remove_prefix(9);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' ')) line.remove_suffix(1);
    response->Location = std::string(line);
  } else if (line.size() > 15 && SameTextAscii(line.substr(0, 15), "Content-Length:")) {
    // A long list arrives in one buffer instead of one grown by doubling.
    line.remove_prefix(15);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    size_t length = 0;
    // A length that does not parse leaves 0. from_chars stops at the trailing CR LF.
    std::from_chars(line.data(), line.data() + line.size(), length);
    // A declared length above 64 MiB reserves only 64 MiB; the body still grows past that as data
    // arrives.
    response->Body.reserve(std::min<size_t>(length, 64u * 1024 * 1024));
  }
  return size * count;
}

bool IsSuccess(int status) { return status >= 200 && status < 300; }

// 32 random bytes become 64 lowercase hex characters. An empty result means OpenSSL supplied no
// random bytes, and SignInLocked stops on it.
std::string RandomHex32() {
  unsigned char bytes[32];
  if (RAND_bytes(bytes, sizeof bytes) != 1) return {};
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (unsigned char b : bytes) {
    out.push_back(hex[b >> 4]);
    out.push_back(hex[b & 15]);
  }
  return out;
}

// A member of a JSON object by case-insensitive name; nullptr when absent.
const nlohmann::json* Member(const nlohmann::json& object, std::string_view name) {
  if (!object.is_object()) return nullptr;
  // A linear search, in the order in which the json object iterates.
  for (auto it = object.begin(); it != object.end(); ++it)
    if (SameTextAscii(it.key(), name)) return &it.value();
  return nullptr;
}

}  // namespace

// Holds the curl handle, the header list and the error buffer. The handle is given pointers to the
// buffer and the list, so all three live and die together here.
struct TSQLHttpClient::Impl {
  CURL* Curl = nullptr;
  curl_slist* Headers = nullptr;
  std::string BaseUrl;
  std::string TransportError;
  char ErrorBuffer[CURL_ERROR_SIZE] = {};

  ~Impl() {
    if (Curl) curl_easy_cleanup(Curl);
    if (Headers) curl_slist_free_all(Headers);
  }
};

TSQLHttpClient::TSQLHttpClient(std::string host, std::string port, const TSQLModel& model, int sendTimeout,
                               int receiveTimeout, int connectTimeout)
    : Model_(&model), Impl_(std::make_unique<Impl>()) {
  std::call_once(CurlInitOnce, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  if (sendTimeout <= 0) sendTimeout = kDefaultSendTimeout;
  if (receiveTimeout <= 0) receiveTimeout = kDefaultReceiveTimeout;
  if (connectTimeout <= 0) connectTimeout = kDefaultConnectTimeout;
  // A host with a colon is taken as an IPv6 literal and gets brackets in the URL: "::1" becomes
  // "[::1]".
  if (host.find(':') != std::string::npos && !host.starts_with("[")) host = "[" + host + "]";
  Impl_->BaseUrl = "http://" + host + ":" + port + "/";

  CURL* curl = curl_easy_init();
  Impl_->Curl = curl;
  // Without a handle the object still exists; each Transfer then reports a transport error.
  if (curl == nullptr) return;
  curl_slist* headers = nullptr;
  headers = curl_slist_append(headers, "Content-Type: application/json; charset=UTF-8");
  // No "100-continue" round trip before large bodies such as batches.
  headers = curl_slist_append(headers, "Expect:");
  Impl_->Headers = headers;
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_USERAGENT, kUserAgent);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, Impl_->ErrorBuffer);
  // NOSIGNAL keeps libcurl from raising signals for its time-outs. This matters because requests
  // also run on the heartbeat thread.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_PROXY, "");  // plain connection, whatever the environment says
  curl_easy_setopt(curl, CURLOPT_TCP_KEEPALIVE, 1L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, AppendBody);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, ReadHeader);
  // The send and receive time-outs of the platform fire when nothing moves
  // for that long, not when a long transfer is still going; libcurl's
  // low-speed rule (under 1 byte per second for N seconds) is that check.
  // Waiting for the answer counts as receiving.
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connectTimeout));
  // Milliseconds round up to whole seconds: 30000 gives 30 and 30001 gives 31.
  const long idleSeconds = (std::max(sendTimeout, receiveTimeout) + 999) / 1000;
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, idleSeconds);
}

// The heartbeat thread is joined before Mutex_ is taken. Joining while holding the mutex would
// wait on a thread that may itself be waiting for Mutex_.
TSQLHttpClient::~TSQLHttpClient() {
  StopHeartbeat();
  std::lock_guard lock(Mutex_);
  try {
    SessionCloseLocked();
  } catch (...) {
    // Nothing can be reported from here.
  }
}

TSQLHttpClient::Response TSQLHttpClient::Transfer(const std::string& method, const std::string& url,
                                                  const std::string& body, bool sign) {
  Response response;
  Impl_->TransportError.clear();
  CURL* curl = Impl_->Curl;
  if (curl == nullptr) {
    Impl_->TransportError = "HTTP client not initialised";
    return response;
  }
  // A signature is added only to signed requests once a session exists. The sign-in requests
  // themselves go out unsigned.
  const std::string target =
      Impl_->BaseUrl + (sign && SessionID_ != 0 ? SignUrl(url, SessionID_, SessionKey_, SignatureTick()) : url);
  curl_easy_setopt(curl, CURLOPT_URL, target.c_str());
  if (!body.empty() || method == "POST" || method == "PUT") {
    // A GET may carry a body too (the SQL of a list query).
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
    // CUSTOMREQUEST keeps the given method, so a GET with a body goes out as a GET and not as a
    // POST.
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
  } else {
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    // The handle is reused. Resetting CUSTOMREQUEST to null for GET keeps the method of an earlier
    // PUT or DELETE from carrying over.
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method == "GET" ? nullptr : method.c_str());
  }
  // Both data pointers point to locals of this call, so they are set again on every call.
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &response.Body);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &response);
  Impl_->ErrorBuffer[0] = '\0';
  ++RequestCount_;
  const CURLcode rc = curl_easy_perform(curl);
  if (rc != CURLE_OK) {
    // A transport failure returns an empty Response with status 0, dropping any partial body or
    // Location.
    Impl_->TransportError = Impl_->ErrorBuffer[0] ? Impl_->ErrorBuffer : curl_easy_strerror(rc);
    return Response{};
  }
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  response.Status = static_cast<int>(status);
  return response;
}

TSQLHttpClient::Response TSQLHttpClient::RequestLocked(const std::string& method, const std::string& url,
                                                       const std::string& body, bool sign) {
  Response response = Transfer(method, url, body, sign);
  if (sign && response.Status == 403 && SessionID_ != 0 && SessionGoneLocked()) {
    // The session expired while the machine slept or the network was down
    // longer than the time-out, so the server refused the request unread:
    // sign in again as the same user and send it once more. A refusal of
    // rights (the session still answers) is the answer and is never repeated.
    const std::string user = SessionUser_;
    // User and hash are copied first, because ForgetSessionLocked clears the members they come
    // from.
    const std::string hash = SessionHash_;
    ForgetSessionLocked();
    // SignInLocked sends only unsigned requests, so it cannot start another retry. If it fails,
    // the code below still records the first response's 403.
    if (SignInLocked(user, hash)) response = Transfer(method, url, body, sign);
  }
  if (response.Status == 0) {
    LastErrorCode_ = kTransportFailure;
    LastErrorMessage_ = Impl_->TransportError;
  } else if (IsSuccess(response.Status)) {
    LastErrorCode_ = 0;
    LastErrorMessage_.clear();
  } else {
    LastErrorCode_ = response.Status;
    // The message is the text parsed from the server's error body.
    LastErrorMessage_ = ParseErrorBody(response.Body).Text;
  }
  return response;
}

TSQLHttpClient::Response TSQLHttpClient::Request(const std::string& method, const std::string& url,
                                                 const std::string& body, bool sign) {
  std::lock_guard lock(Mutex_);
  try {
    // An exception from any step is recorded as a transport failure, and the caller gets an empty
    // Response.
    return RequestLocked(method, url, body, sign);
  } catch (const std::exception& e) {
    LastErrorCode_ = kTransportFailure;
    LastErrorMessage_ = e.what();
    return Response{};
  }
}

// An answer with a success status that is still not the one the operation
// needs (200 instead of 201, a body that does not parse) counts as a failure.
void TSQLHttpClient::FailAnswer(const Response& response, const std::string& text) {
  // Non-success statuses already carry their error from RequestLocked. 200 is recorded as 500,
  // while other success codes such as 201 or 204 keep their own number.
  if (!IsSuccess(response.Status)) return;
  LastErrorCode_ = response.Status == 200 ? kInvalidAnswer : response.Status;
  LastErrorMessage_ = text;
}

bool TSQLHttpClient::ServerTimestampSynchronize() {
  std::lock_guard lock(Mutex_);
  try {
    const Response r = RequestLocked("GET", Model_->Root() + "/Timestamp", "", true);
    if (r.Status != 200) return false;
    // A date of 0 after the conversion marks a stamp that cannot be used.
    const TDateTime server = TimeLogToDateTime(ParseTimestamp(r.Body));
    if (server == 0) {
      FailAnswer(r, "invalid server time stamp: " + r.Body);
      return false;
    }
    // The offset in days between the server clock and the local UTC clock. ServerTimestamp adds it
    // to NowUTC.
    double offset = server - NowUTC();
    // 0 means "not synchronised yet", so an exact match is kept as a tiny offset.
    if (offset == 0) offset = 0.000001;
    ServerOffsetDays_ = offset;
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

TTimeLog TSQLHttpClient::ServerTimestamp() {
  double offset = 0;
  {
    std::lock_guard lock(Mutex_);
    offset = ServerOffsetDays_;
  }
  // Before any synchronisation the offset is 0, so the local UTC time is used as it is.
  return TimeLogFromDateTime(NowUTC() + offset);
}

bool TSQLHttpClient::SetUser(const std::string& logonName, const std::string& password, bool hashedPassword) {
  // The old heartbeat stops and the old session closes before the sign-in. A new heartbeat starts
  // only after the sign-in succeeds, with the new session's timeout.
  StopHeartbeat();
  std::lock_guard lock(Mutex_);
  try {
    SessionCloseLocked();
    if (!SignInLocked(logonName, hashedPassword ? password : PasswordHash(password))) return false;
    StartHeartbeat();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TSQLHttpClient::SignInLocked(const std::string& logonName, const std::string& hash) {
  const std::string& root = Model_->Root();
  const std::string userParam = "/Auth?UserName=" + UrlEncode(logonName);

  // First round: the server answers the user name with a nonce under "result".
  const Response first = RequestLocked("GET", root + userParam, "", false);
  if (first.Status != 200) return false;
  // With exceptions switched off, bad JSON parses to a discarded value, which is not an object, so
  // Member returns nullptr.
  const auto nonceDoc = nlohmann::json::parse(first.Body, nullptr, false);
  const auto* nonce = Member(nonceDoc, "result");
  if (nonce == nullptr || !nonce->is_string() || nonce->get_ref<const std::string&>().empty()) {
    FailAnswer(first, "no server nonce in the answer");
    return false;
  }

  const std::string clientNonce = RandomHex32();
  if (clientNonce.empty()) {
    LastErrorCode_ = kTransportFailure;
    LastErrorMessage_ = "no random numbers for the client nonce";
    return false;
  }
  // Second round: the challenge is built from the root, both nonces, the user and the hash. The
  // hash itself never appears in the URL.
  const std::string challenge = AuthChallenge(root, nonce->get_ref<const std::string&>(), clientNonce, logonName, hash);
  const Response second =
      RequestLocked("GET", root + userParam + "&Password=" + challenge + "&ClientNonce=" + clientNonce, "", false);
  if (second.Status != 200) return false;
  const auto sessionDoc = nlohmann::json::parse(second.Body, nullptr, false);
  const auto* result = Member(sessionDoc, "result");
  if (result == nullptr || !result->is_string()) {
    FailAnswer(second, "no session in the answer");
    return false;
  }
  // Only the default signature is spoken; any other would make every
  // following request fail with an invalid signature.
  if (const auto* algo = Member(sessionDoc, "algo"); algo != nullptr && !JsonToText(*algo).empty()) {
    FailAnswer(second, "unsupported signature algorithm " + JsonToText(*algo));
    return false;
  }
  const std::string& resultText = result->get_ref<const std::string&>();
  const uint32_t sessionID = SessionIDFromResult(resultText);
  if (sessionID == 0) {
    FailAnswer(second, "invalid session in the answer");
    return false;
  }
  int timeout = 0;
  // A missing or non-positive timeout falls back to 60. SessionTimeoutMinutes reports it in
  // minutes.
  if (const auto* t = Member(sessionDoc, "timeout"); t != nullptr) timeout = static_cast<int>(JsonToInt64(*t));
  // The session members are written only after every check has passed.
  SessionID_ = sessionID;
  SessionKey_ = SessionKey(resultText, hash);
  SessionUser_ = logonName;
  SessionHash_ = hash;
  SessionTimeout_ = timeout > 0 ? timeout : 60;
  return true;
}

void TSQLHttpClient::SessionClose() {
  StopHeartbeat();
  std::lock_guard lock(Mutex_);
  try {
    SessionCloseLocked();
  } catch (const std::exception&) {
  }
}

// Calls Transfer directly, not RequestLocked, so no retry and no error record follow the sign-out.
void TSQLHttpClient::SessionCloseLocked() {
  if (SessionID_ == 0) return;
  // The answer does not matter: the session is gone for this client either way.
  Transfer("GET",
           Model_->Root() + "/Auth?UserName=" + UrlEncode(SessionUser_) + "&Session=" + std::to_string(SessionID_),
           "", true);
  ForgetSessionLocked();
}

void TSQLHttpClient::ForgetSessionLocked() {
  SessionID_ = 0;
  SessionKey_ = 0;
  SessionUser_.clear();
  SessionHash_.clear();
  SessionTimeout_ = 0;
}

bool TSQLHttpClient::SessionGoneLocked() {
  // Only a 403 to the signed ping counts as a lost session. Any other status, including 0, counts
  // as alive.
  return Transfer("POST", Model_->Root() + "/CacheFlush/_ping_", "", true).Status == 403;
}

bool TSQLHttpClient::SessionOpened() const {
  std::lock_guard lock(Mutex_);
  return SessionID_ != 0;
}

uint32_t TSQLHttpClient::SessionID() const {
  std::lock_guard lock(Mutex_);
  return SessionID_;
}

int TSQLHttpClient::SessionTimeoutMinutes() const {
  std::lock_guard lock(Mutex_);
  return SessionTimeout_;
}

int TSQLHttpClient::HeartbeatSeconds() const {
  std::lock_guard lock(Mutex_);
  return HeartbeatOverride_ > 0 ? HeartbeatOverride_ : HeartbeatSecondsFor(SessionTimeout_);
}

void TSQLHttpClient::SetHeartbeatSecondsForTest(int seconds) {
  std::lock_guard lock(Mutex_);
  HeartbeatOverride_ = seconds > 0 ? seconds : 0;
}

void TSQLHttpClient::StartHeartbeat() {
  // Read without Mutex_, because SetUser calls this while it already holds that mutex.
  const int seconds = HeartbeatOverride_ > 0 ? HeartbeatOverride_ : HeartbeatSecondsFor(SessionTimeout_);
  {
    std::lock_guard lock(HeartbeatMutex_);
    HeartbeatStop_ = false;
  }
  // SetUser runs StopHeartbeat first, which joins any earlier thread. Assigning over a joinable
  // std::thread would call std::terminate.
  Heartbeat_ = std::thread(&TSQLHttpClient::HeartbeatLoop, this, seconds);
}

void TSQLHttpClient::StopHeartbeat() {
  {
    std::lock_guard lock(HeartbeatMutex_);
    HeartbeatStop_ = true;
  }
  HeartbeatWake_.notify_all();
  // With no thread running, joinable is false and nothing is joined.
  if (Heartbeat_.joinable()) Heartbeat_.join();
}

void TSQLHttpClient::HeartbeatLoop(int seconds) {
  std::unique_lock wait(HeartbeatMutex_);
  // wait_for returns true once the stop flag is set, which ends the loop. Each timeout returns
  // false and leads to a ping.
  while (!HeartbeatWake_.wait_for(wait, std::chrono::seconds(seconds), [this] { return HeartbeatStop_; })) {
    // HeartbeatMutex_ is released before Mutex_ is taken. This lets StopHeartbeat set the flag
    // during a ping, and only this thread ever holds both locks.
    wait.unlock();
    {
      std::lock_guard lock(Mutex_);
      bool stop = false;
      {
        std::lock_guard check(HeartbeatMutex_);
        // The flag is read again under Mutex_, because a stop may have come while this thread
        // waited for that lock, for example during SetUser.
        stop = HeartbeatStop_;
      }
      // The ping keeps the server from expiring an idle session (the one of
      // the same user after a new sign-in, too); its answer changes nothing
      // here and must not overwrite the caller's last error.
      if (!stop && SessionID_ != 0) {
        try {
          Transfer("POST", Model_->Root() + "/CacheFlush/_ping_", "", true);
        } catch (const std::exception&) {
        }
      }
    }
    wait.lock();
  }
}

// Uses the server-adjusted time, so ModTime and CreateTime follow the server clock. Only fields
// exposed as int64_t pointers are written.
void TSQLHttpClient::StampTimes(TSQLRecord& record, bool created) {
  const TTimeLog now = ServerTimestamp();
  const auto& columns = record.Table().Columns;
  auto fields = record.Fields();
  for (size_t i = 0; i < columns.size() && i < fields.size(); ++i) {
    const bool stamp = columns[i].Type == ColumnType::ModTime || (created && columns[i].Type == ColumnType::CreateTime);
    if (auto* value = std::get_if<int64_t*>(&fields[i]); stamp && value != nullptr) **value = now;
  }
}

std::unique_ptr<ResultTable> TSQLHttpClient::ExecuteList(const std::string& sql) {
  std::lock_guard lock(Mutex_);
  try {
    Response r = RequestLocked("GET", Model_->Root(), sql, true);
    if (r.Status != 200) return nullptr;
    // Answers of 256 KiB or more are kept with their body text. An identical later answer is
    // copied from the kept table instead of being parsed again.
    constexpr size_t kKeptListBytes = 256 * 1024;
    if (r.Body.size() >= kKeptListBytes && KeptListTable_ && r.Body == KeptListBody_)
      return std::make_unique<ResultTable>(*KeptListTable_);
    auto table = ResultTable::Parse(r.Body);
    if (!table) FailAnswer(r, "invalid list answer");
    if (table && r.Body.size() >= kKeptListBytes) {
      // The body is moved into the cache, so r.Body is empty from here on.
      KeptListBody_ = std::move(r.Body);
      KeptListTable_ = std::make_unique<ResultTable>(*table);
    }
    return table;
  } catch (const std::exception&) {
    return nullptr;
  }
}

bool TSQLHttpClient::Retrieve(const std::string& whereFmt, const std::vector<BoundValue>& bounds, TSQLRecord& record) {
  try {
    record.Clear();
    // No lock is taken here; ExecuteList locks Mutex_ for the request. Only the first row of the
    // answer is used.
    const auto table = ExecuteList(SelectOneSql(record.Table(), FormatUTF8(whereFmt, bounds)));
    if (!table || table->RowCount() < 1) return false;
    record.FillFrom(*table, 1);
    return record.ID != 0;
  } catch (const std::exception&) {
    return false;
  }
}

bool TSQLHttpClient::Retrieve(TID id, TSQLRecord& record) {
  std::lock_guard lock(Mutex_);
  try {
    record.Clear();
    if (id <= 0) return false;
    const Response r = RequestLocked("GET", Model_->Root() + "/" + record.Table().Name + "/" + std::to_string(id), "", true);
    if (r.Status != 200) return false;
    const auto object = nlohmann::json::parse(r.Body, nullptr, false);
    if (!object.is_object()) {
      FailAnswer(r, "invalid record answer");
      return false;
    }
    record.FromJson(object);
    // The ID is taken from the request, not from the body.
    record.ID = id;
    return true;
  } catch (const std::exception&) {
    record.ID = 0;
    return false;
  }
}

TID TSQLHttpClient::Add(TSQLRecord& record, bool sendData) {
  std::lock_guard lock(Mutex_);
  try {
    // Times are stamped even when sendData is false.
    StampTimes(record, true);
    const std::string body = sendData ? RecordJsonObject(record, false) : std::string();
    const Response r = RequestLocked("POST", Model_->Root() + "/" + record.Table().Name, body, true);
    // Only 201 counts as created. The ID comes from the Location that ReadHeader kept from the
    // last header block.
    if (r.Status != 201) {
      FailAnswer(r, "the server did not create the record");
      return 0;
    }
    const TID id = IDFromLocation(r.Location);
    if (id <= 0) {
      LastErrorCode_ = kInvalidAnswer;
      LastErrorMessage_ = "no record ID in Location: " + r.Location;
      return 0;
    }
    record.ID = id;
    return id;
  } catch (const std::exception&) {
    return 0;
  }
}

bool TSQLHttpClient::Update(TSQLRecord& record) {
  std::lock_guard lock(Mutex_);
  try {
    if (record.ID <= 0) return false;
    StampTimes(record, false);
    const Response r = RequestLocked(
        "PUT", Model_->Root() + "/" + record.Table().Name + "/" + std::to_string(record.ID),
        RecordJsonObject(record, false), true);
    // 204 No Content counts as success too.
    return r.Status == 200 || r.Status == 204;
  } catch (const std::exception&) {
    return false;
  }
}

bool TSQLHttpClient::Delete(const TableDescriptor& table, TID id) {
  std::lock_guard lock(Mutex_);
  try {
    if (id <= 0) return false;
    const Response r = RequestLocked("DELETE", Model_->Root() + "/" + table.Name + "/" + std::to_string(id), "", true);
    return r.Status == 200 || r.Status == 204;
  } catch (const std::exception&) {
    return false;
  }
}

int TSQLHttpClient::CallBack(const std::string& method, const std::string& uriPart, const TableDescriptor& table,
                             TID id) {
  std::lock_guard lock(Mutex_);
  try {
    std::string url = Model_->Root() + "/" + table.Name;
    if (id > 0) url += "/" + std::to_string(id);
    if (!uriPart.empty()) url += "/" + uriPart;
    // Returns the raw HTTP status: 0 when nothing answered or an exception was thrown. The URL has
    // the form root/Table/5/uriPart.
    return RequestLocked(method, url, "", true).Status;
  } catch (const std::exception&) {
    return 0;
  }
}

bool TSQLHttpClient::Execute(const std::string& sql) {
  std::lock_guard lock(Mutex_);
  try {
    const Response r = RequestLocked("POST", Model_->Root(), sql, true);
    return r.Status == 200 || r.Status == 204;
  } catch (const std::exception&) {
    return false;
  }
}

bool TSQLHttpClient::ExecuteFmt(const std::string& fmt, const std::vector<std::string>& args,
                                const std::vector<BoundValue>& bounds) {
  return Execute(FormatUTF8(fmt, args, bounds));
}

int TSQLHttpClient::BatchSend(const TSQLRestBatch& batch, std::vector<int64_t>* results) {
  std::lock_guard lock(Mutex_);
  if (results) results->clear();
  try {
    // Nothing queued: nothing to send and nothing that could fail.
    if (batch.Count() == 0) return 200;
    const Response r = RequestLocked("PUT", Model_->Root() + "/" + batch.Table().Name + "/Batch", batch.ToJson(), true);
    // A failed send returns its status, which is 0 when nothing answered.
    if (r.Status != 200) return r.Status == 0 ? 0 : r.Status;
    std::vector<int64_t> parsed;
    // The answer is checked against the number of queued commands.
    if (!ParseBatchResults(r.Body, batch.Count(), parsed)) {
      LastErrorCode_ = kInvalidAnswer;
      LastErrorMessage_ = "invalid batch answer: " + r.Body;
      return kInvalidAnswer;
    }
    if (results) *results = std::move(parsed);
    return 200;
  } catch (const std::exception&) {
    return 0;
  }
}

int TSQLHttpClient::LastErrorCode() const {
  std::lock_guard lock(Mutex_);
  return LastErrorCode_;
}

std::string TSQLHttpClient::LastErrorMessage() const {
  std::lock_guard lock(Mutex_);
  return LastErrorMessage_;
}

// Keeps pointers to the client and the table, so both must outlive the batch.
TSQLRestBatch::TSQLRestBatch(TSQLHttpClient& client, const TableDescriptor& table, int automaticTransactionPerRow)
    : Client_(&client), Table_(&table), AutomaticTransactionPerRow_(automaticTransactionPerRow) {}

int TSQLRestBatch::Add(TSQLRecord& record, bool sendData) {
  // Records of another table get -1 and nothing is queued. Table names are compared regardless of
  // ASCII case.
  if (!SameTextAscii(record.Table().Name, Table_->Name)) return -1;
  Client_->StampTimes(record, true);
  Commands_.push_back(sendData ? "\"SIMPLE\"," + RecordJsonArray(record) : std::string("\"POST\",{}"));
  // Returns the index of the queued command.
  return Count() - 1;
}

int TSQLRestBatch::Update(TSQLRecord& record) {
  if (!SameTextAscii(record.Table().Name, Table_->Name) || record.ID <= 0) return -1;
  Client_->StampTimes(record, false);
  Commands_.push_back("\"PUT\"," + RecordJsonObject(record, true));
  return Count() - 1;
}

int TSQLRestBatch::Delete(TID id) {
  if (id <= 0) return -1;
  Commands_.push_back("\"DELETE\"," + std::to_string(id));
  return Count() - 1;
}

std::string TSQLRestBatch::ToJson() const {
  std::string out = "{" + JsonQuote(Table_->Name) + ":[";
  bool first = true;
  // The optional transaction size comes first in the array, before any command:
  // {"T":["automaticTransactionPerRow",100,"POST",{}]}.
  if (AutomaticTransactionPerRow_ > 0) {
    out += "\"automaticTransactionPerRow\"," + std::to_string(AutomaticTransactionPerRow_);
    first = false;
  }
  for (const auto& command : Commands_) {
    // Commas go only between items; first tells whether anything has been written yet.
    if (!first) out += ',';
    out += command;
    first = false;
  }
  out += "]}";
  return out;
}

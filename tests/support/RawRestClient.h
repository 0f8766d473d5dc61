#pragma once
// A deliberately small client of the register server's wire protocol for the
// server's own tests and benchmark: plain libcurl requests, the handshake and
// the session signature computed here from the protocol's formulas, so that
// these tests do not lean on the application's REST client.
// Needs CURL::libcurl, ZLIB::ZLIB and OpenSSL::Crypto.

#include <curl/curl.h>
#include <openssl/rand.h>
#include <openssl/sha.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>

struct RawAnswer {
  long Status = 0;  // 0 when the transport failed
  std::string Body;
  std::string Location;
  std::string ContentType;
  std::string InternalState;  // the Server-InternalState header, "" when absent
};

class RawRestClient {
 public:
  explicit RawRestClient(std::string baseUrl) : Base_(std::move(baseUrl)), Curl_(curl_easy_init()) {
    if (!Curl_) throw std::runtime_error("curl_easy_init failed");
  }
  RawRestClient(const RawRestClient&) = delete;
  RawRestClient& operator=(const RawRestClient&) = delete;
  ~RawRestClient() { curl_easy_cleanup(Curl_); }

  static std::string Sha256(const std::string& data) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest);
    std::string out;
    char buf[3];
    for (unsigned char b : digest) {
      std::snprintf(buf, sizeof buf, "%02x", b);
      out += buf;
    }
    return out;
  }
  static std::string PasswordHash(const std::string& password) { return Sha256("salt" + password); }
  static uint32_t Crc(uint32_t crc, const std::string& data) {
    return static_cast<uint32_t>(crc32(crc, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
  }
  static std::string Hex8(uint32_t v) {
    char buf[9];
    std::snprintf(buf, sizeof buf, "%08x", v);
    return buf;
  }

  std::string Escape(const std::string& text) {
    char* e = curl_easy_escape(Curl_, text.data(), static_cast<int>(text.size()));
    std::string out = e ? e : "";
    curl_free(e);
    return out;
  }

  // One request; url is without the leading "/" (e.g. "root/Timestamp").
  RawAnswer Request(const std::string& method, const std::string& url, const std::string& body = {}) {
    curl_easy_reset(Curl_);
    RawAnswer answer;
    const std::string full = Base_ + "/" + url;
    curl_easy_setopt(Curl_, CURLOPT_URL, full.c_str());
    curl_easy_setopt(Curl_, CURLOPT_NOSIGNAL, 1L);
    // Only a bound for a server that never answers: a 64 MiB body checked by
    // the sanitizer build on a loaded machine has taken over a minute.
    curl_easy_setopt(Curl_, CURLOPT_TIMEOUT, 300L);
    if (!SourceAddress.empty()) curl_easy_setopt(Curl_, CURLOPT_INTERFACE, SourceAddress.c_str());
    if (FreshConnections) {
      curl_easy_setopt(Curl_, CURLOPT_FRESH_CONNECT, 1L);
      curl_easy_setopt(Curl_, CURLOPT_FORBID_REUSE, 1L);
    }
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json; charset=UTF-8");
    headers = curl_slist_append(headers, "Expect:");
    curl_easy_setopt(Curl_, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(Curl_, CURLOPT_USERAGENT, "Mozilla/5.0 (Linux; mORMot 1.18 test)");
    if (method == "GET" && body.empty()) {
      curl_easy_setopt(Curl_, CURLOPT_HTTPGET, 1L);
    } else {
      curl_easy_setopt(Curl_, CURLOPT_POSTFIELDS, body.data());
      curl_easy_setopt(Curl_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
      if (method != "POST") curl_easy_setopt(Curl_, CURLOPT_CUSTOMREQUEST, method.c_str());
    }
    curl_easy_setopt(Curl_, CURLOPT_WRITEFUNCTION, &RawRestClient::OnBody);
    curl_easy_setopt(Curl_, CURLOPT_WRITEDATA, &answer.Body);
    curl_easy_setopt(Curl_, CURLOPT_HEADERFUNCTION, &RawRestClient::OnHeader);
    curl_easy_setopt(Curl_, CURLOPT_HEADERDATA, &answer);
    if (curl_easy_perform(Curl_) == CURLE_OK) curl_easy_getinfo(Curl_, CURLINFO_RESPONSE_CODE, &answer.Status);
    curl_slist_free_all(headers);
    return answer;
  }

  // The session's signature for url at time stamp ts, appended as the last parameter.
  std::string SignAt(const std::string& url, uint32_t ts, uint32_t sessionID, uint32_t keyCrc) const {
    const std::string tsText = Hex8(ts);
    const uint32_t sig = Crc(Crc(keyCrc, tsText), url);
    return url + (url.find('?') == std::string::npos ? "?" : "&") + "session_signature=" + Hex8(sessionID) + tsText +
           Hex8(sig);
  }
  // Stamped as the framework's client stamps: a counter of 256 ms units that
  // runs with the clock (the server refuses stamps far ahead of it).
  std::string Sign(const std::string& url) {
    const auto units = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                             SignedInAt_).count() / 256;
    Ts_ = std::max(Ts_, 1000 + static_cast<uint32_t>(units));
    return SignAt(url, Ts_, SessionID_, KeyCrc_);
  }

  RawAnswer Signed(const std::string& method, const std::string& url, const std::string& body = {}) {
    return Request(method, Sign(url), body);
  }

  // The two-step handshake; returns the status of the second step.
  long Login(const std::string& user, const std::string& password, const std::string& root = "root") {
    const RawAnswer first = Request("GET", root + "/Auth?UserName=" + Escape(user));
    const std::string nonce = Field(first.Body, "result");
    if (first.Status != 200 || nonce.empty()) return first.Status;
    unsigned char raw[32];
    RAND_bytes(raw, sizeof raw);
    std::string clientNonce;
    char buf[3];
    for (unsigned char b : raw) {
      std::snprintf(buf, sizeof buf, "%02x", b);
      clientNonce += buf;
    }
    const std::string hash = PasswordHash(password);
    const std::string answer = Sha256(root + nonce + clientNonce + user + hash);
    LastLogin = Request("GET", root + "/Auth?UserName=" + Escape(user) + "&Password=" + answer +
                                   "&ClientNonce=" + clientNonce);
    if (LastLogin.Status != 200) return LastLogin.Status;
    Result_ = Field(LastLogin.Body, "result");
    SessionID_ = static_cast<uint32_t>(std::stoul(Result_.substr(0, Result_.find('+'))));
    KeyCrc_ = Crc(Crc(0, Result_), hash);
    Ts_ = 1000;
    SignedInAt_ = std::chrono::steady_clock::now();
    return 200;
  }

  // A string field of a flat JSON object ("" when absent); enough for the handshake.
  static std::string Field(const std::string& json, const std::string& name) {
    const std::string key = "\"" + name + "\":\"";
    const auto pos = json.find(key);
    if (pos == std::string::npos) return {};
    const auto end = json.find('"', pos + key.size());
    return json.substr(pos + key.size(), end - pos - key.size());
  }

  uint32_t SessionID() const { return SessionID_; }
  uint32_t KeyCrc() const { return KeyCrc_; }
  uint32_t& Ts() { return Ts_; }
  RawAnswer LastLogin;
  // A new connection for every request instead of one kept alive.
  bool FreshConnections = false;
  // The local address to send from ("": any), e.g. "127.0.0.2" for a second caller on loopback.
  std::string SourceAddress;

 private:
  static size_t OnBody(char* data, size_t size, size_t count, void* target) {
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
  }
  static size_t OnHeader(char* data, size_t size, size_t count, void* target) {
    auto* answer = static_cast<RawAnswer*>(target);
    std::string line(data, size * count);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    const auto colon = line.find(':');
    if (colon != std::string::npos) {
      std::string name = line.substr(0, colon);
      for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      std::string value = line.substr(colon + 1);
      while (!value.empty() && value.front() == ' ') value.erase(0, 1);
      if (name == "location") answer->Location = value;
      if (name == "content-type") answer->ContentType = value;
      if (name == "server-internalstate") answer->InternalState = value;
    }
    return size * count;
  }

  std::string Base_;
  CURL* Curl_;
  std::string Result_;
  uint32_t SessionID_ = 0;
  uint32_t KeyCrc_ = 0;
  uint32_t Ts_ = 1000;
  std::chrono::steady_clock::time_point SignedInAt_ = std::chrono::steady_clock::now();
};

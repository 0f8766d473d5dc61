/*
 * Keeps the signed-in sessions in a map under one mutex, and also lists each user's sessions
 * oldest first so that a per-user cap can end the oldest one. A sign-in takes CurrentNonce for the
 * handshake, checks the answer with CheckPassword, then calls Create, which draws the session
 * number and key and returns the login JSON. Every later request goes through Verify or
 * VerifyOnArrival; both run Check, which tests the CRC signature and the client's 256 ms time
 * stamp and pushes back the idle deadline. Erase is the only place that removes a session, and it
 * keeps the map and the per-user lists in step.
 */
#include "Sessions.h"

#include <openssl/rand.h>

#include <algorithm>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "JsonValues.h"
#include "ServerText.h"

namespace {

// The nonce changes every 300 seconds and CheckPassword also accepts the previous window, so a
// fetched nonce stays usable for between 5 and 10 minutes.
constexpr int64_t kNonceWindowSeconds = 300;
// 5 seconds in the 256 ms units of the client's time stamps, rounded.
constexpr int64_t kTimestampTolerance = 20;
// A year in those units. The counter is 32 bits wide: a session that starts
// nearer its end than this would soon meet stamps that wrapped round to
// small numbers, and refuse every one of them as too old.
constexpr int64_t kYearOfTicks = int64_t{365} * 24 * 3600 * 1000 / 256;
// A year is 31,536,000,000 ms / 256 = 123,187,500 ticks, so a session's first stamp must not
// exceed 4,294,967,295 - 123,187,500 = 4,171,779,795.
constexpr uint32_t kHighestFirstStamp = static_cast<uint32_t>(UINT32_MAX - kYearOfTicks);

std::string RandomBytes(size_t count) {
  std::string bytes(count, '\0');
  // OpenSSL's RAND_bytes returns 1 on success; any other result throws, so no key or session
  // number is made without random bytes.
  if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(count)) != 1)
    throw std::runtime_error("no random numbers available");
  return bytes;
}

// Two upper-case hex characters per byte: the 32 random bytes of a key become 64 characters.
std::string UpperHex(std::string_view bytes) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char b : bytes) {
    out += hex[b >> 4];
    out += hex[b & 15];
  }
  return out;
}

int64_t CurrentWindow() {
  using namespace std::chrono;
  // The window number is the seconds since the epoch divided by 300; NonceOfWindow hashes it.
  return duration_cast<seconds>(system_clock::now().time_since_epoch()).count() / kNonceWindowSeconds;
}

// Every signature refusal carries this same 403 text, so the answer does not show which check
// failed.
RequestError InvalidSignature() { return RequestError(403, "Authentication Failed: Invalid signature (0)"); }

}  // namespace

TSessionStore::TSessionStore(std::string root, int timeoutOverrideSeconds, size_t maxSessionsPerUser)
    : Root_(std::move(root)),
      TimeoutOverrideSeconds_(timeoutOverrideSeconds),
      MaxSessionsPerUser_(std::max<size_t>(1, maxSessionsPerUser)),
      Seed_(RandomBytes(32)) {}

// The seed is drawn once per store, so the nonces of one window cannot be foreseen and do not
// carry over to another store.
std::string TSessionStore::NonceOfWindow(int64_t window) const { return Sha256Hex(Seed_ + std::to_string(window)); }

std::string TSessionStore::CurrentNonce() const { return NonceOfWindow(CurrentWindow()); }

bool TSessionStore::CheckPassword(const TAccountInfo& account, const std::string& clientNonce,
                                  const std::string& password) const {
  // A wrong length of the answer or of the client nonce fails before any hashing is done.
  if (password.size() != 64 || clientNonce.size() <= 32) return false;
  const int64_t window = CurrentWindow();
  // The current window is tried first, then the one before, for a client that fetched its nonce
  // just before the window changed.
  for (int64_t w : {window, window - 1}) {
    const std::string expected =
        Sha256Hex(Root_ + NonceOfWindow(w) + clientNonce + account.LogonName + account.PasswordHashHexa);
    if (SameTextAscii(expected, password)) return true;
  }
  return false;
}

std::string TSessionStore::Create(const TAccountInfo& account) {
  TSession session;
  const std::string key = UpperHex(RandomBytes(32));
  // The override in seconds wins; otherwise the account's minutes are used, with 0 or a negative
  // count meaning 60. Example: TimeoutMinutes 0 gives 3600 seconds.
  session.Timeout = TimeoutOverrideSeconds_ > 0
                        ? std::chrono::seconds(TimeoutOverrideSeconds_)
                        : std::chrono::seconds(int64_t{account.TimeoutMinutes > 0 ? account.TimeoutMinutes : 60} * 60);
  session.Deadline = std::chrono::steady_clock::now() + session.Timeout;
  session.UserID = account.UserID;
  session.LogonName = account.LogonName;
  session.Access = account.Access;
  session.RightsVersion = account.RightsVersion;

  std::string result;
  {
    std::lock_guard<std::mutex> lock(Mutex_);
    // The sweep runs under the lock before a number is chosen, so numbers of expired sessions are
    // free again.
    DropExpired(std::chrono::steady_clock::now());
    // Framework clients read the number as a signed 32-bit integer: it stays
    // below 2^31. 0 and 1 mean "no session" and "no authentication" to them.
    if (ForcedID_ > 1 && !Sessions_.count(ForcedID_)) {
      session.ID = ForcedID_;
    } else {
      do {
        const std::string r = RandomBytes(4);
        // Four random bytes, masked to 31 bits; 0, 1 and any number already in use are drawn
        // again.
        session.ID = ((static_cast<uint32_t>(static_cast<unsigned char>(r[0])) << 24) |
                      (static_cast<uint32_t>(static_cast<unsigned char>(r[1])) << 16) |
                      (static_cast<uint32_t>(static_cast<unsigned char>(r[2])) << 8) |
                      static_cast<uint32_t>(static_cast<unsigned char>(r[3]))) &
                     0x7FFFFFFFu;
      } while (session.ID <= 1 || Sessions_.count(session.ID));
    }
    // A forced number serves one Create only, whether or not it could be used.
    ForcedID_ = 0;
    result = std::to_string(session.ID) + "+" + key;
    // The client's "number+key" result is chained with the password hash, and Check continues the
    // CRC from here, so a valid signature needs both.
    session.KeyCrc = Crc32(Crc32(0, result), account.PasswordHashHexa);
    // Signing in again and again must not fill the server: the oldest goes.
    for (auto user = ByUser_.find(session.UserID);
         user != ByUser_.end() && user->second.size() >= MaxSessionsPerUser_; user = ByUser_.find(session.UserID))
      Erase(Sessions_.find(user->second.front()));
    auto& own = ByUser_[session.UserID];
    own.push_back(session.ID);
    // Place points into the user's list; std::list iterators stay valid when other elements are
    // added or erased, so Erase can remove the entry directly.
    Sessions_.emplace(session.ID, Entry{session, std::prev(own.end())});
  }
  // The override is reported rounded up to whole minutes and at least 1: 90 seconds gives 2, 30
  // seconds gives 1.
  const int reportedMinutes = TimeoutOverrideSeconds_ > 0 ? std::max(1, (TimeoutOverrideSeconds_ + 59) / 60)
                                                          : static_cast<int>(session.Timeout.count() / 60);
  nlohmann::json answer = {{"result", result},
                           {"logonid", account.UserID},
                           {"logonname", account.LogonName},
                           {"logondisplay", account.DisplayName},
                           {"logongroup", account.GroupID},
                           {"timeout", reportedMinutes},
                           {"server", "register-server"},
                           {"version", ""}};
  return answer.dump();
}

void TSessionStore::Erase(Sessions::iterator it) {
  const auto user = ByUser_.find(it->second.Session.UserID);
  if (user != ByUser_.end()) {
    user->second.erase(it->second.Place);
    if (user->second.empty()) ByUser_.erase(user);
  }
  Sessions_.erase(it);
}

void TSessionStore::DropExpired(std::chrono::steady_clock::time_point now) {
  if (now < NextSweep_) return;
  NextSweep_ = now + std::chrono::minutes(1);
  for (auto it = Sessions_.begin(); it != Sessions_.end();) {
    // next is taken before Erase, which invalidates it.
    const auto next = std::next(it);
    if (it->second.Session.Deadline <= now) Erase(it);
    it = next;
  }
}

TSession TSessionStore::Verify(std::string_view url, size_t signaturePos, std::chrono::steady_clock::time_point now) {
  return Check(url, signaturePos, now, false);
}

TSession TSessionStore::VerifyOnArrival(std::string_view url, size_t signaturePos,
                                        std::chrono::steady_clock::time_point now) {
  return Check(url, signaturePos, now, true);
}

TSession TSessionStore::Check(std::string_view url, size_t signaturePos, std::chrono::steady_clock::time_point now,
                              bool arriving) {
  constexpr std::string_view kName = "session_signature=";
  const size_t digits = signaturePos + kName.size();
  // After "session_signature=" come 24 hex digits: the session number, the time stamp and the CRC.
  // Position 0 is refused because a '?' or '&' must come before the signature.
  if (signaturePos == 0 || url.size() < digits + 24) throw InvalidSignature();
  uint32_t id = 0, ts = 0, crc = 0;
  // The stamp is kept as text as well, because the CRC covers its 8 hex characters, not the
  // number.
  const std::string_view tsText = url.substr(digits + 8, 8);
  if (!ParseHex8(url.substr(digits, 8), id) || !ParseHex8(tsText, ts) || !ParseHex8(url.substr(digits + 16, 8), crc))
    throw InvalidSignature();

  std::lock_guard<std::mutex> lock(Mutex_);
  const auto it = Sessions_.find(id);
  if (it == Sessions_.end()) throw InvalidSignature();
  TSession& session = it->second.Session;
  // An expired session found by the look-up is removed at once instead of waiting for the next
  // sweep.
  if (session.Deadline <= now) {
    Erase(it);
    throw InvalidSignature();
  }
  // The CRC continues from KeyCrc over the stamp's text, then over the URL up to the '?' or '&'
  // before the signature.
  const uint32_t expected = Crc32(Crc32(session.KeyCrc, tsText), url.substr(0, signaturePos - 1));
  if (expected != crc) throw InvalidSignature();
  // A request's stamp is judged as it arrives: one that then waited for a
  // worker while quicker requests of the session moved its stamps on is not
  // refused as old when its turn comes.
  Entry& entry = it->second;
  // A signature is recognised by its stamp and CRC together.
  const uint64_t stamp = (uint64_t{ts} << 32) | crc;
  bool judged = false;
  if (!arriving) {
    for (auto& arrived : entry.Arrived)
      if (arrived == stamp) {
        // The slot is cleared, so one arrival lets exactly one later Verify skip the stamp checks.
        arrived = 0;
        judged = true;
        break;
      }
  }
  if (judged) {
    // Judged on arrival already.
  } else if (static_cast<int64_t>(ts) < static_cast<int64_t>(session.LastTs) - kTimestampTolerance) {
    throw InvalidSignature();
  } else if (session.Stamped) {
    // Where the client's counter should stand now, measured from its first
    // stamp (so that stamps each a little ahead cannot add up), with 1/4096
    // more for a client clock that runs fast.
    const int64_t ticks = std::chrono::duration_cast<std::chrono::milliseconds>(now - session.FirstSeen).count() / 256;
    if (static_cast<int64_t>(ts) > int64_t{session.FirstTs} + ticks + ticks / 4096 + kTimestampTolerance)
      throw InvalidSignature();
  } else {
    // The first stamp fixes the reference for every later one; it is refused if it lies within a
    // year of the counter's wrap.
    if (ts > kHighestFirstStamp) throw InvalidSignature();
    session.Stamped = true;
    session.FirstTs = ts;
    session.FirstSeen = now;
  }
  if (arriving) {
    // A ring of kRememberedStamps slots: the 17th arrival overwrites the first one not yet
    // handled.
    entry.Arrived[entry.NextArrived] = stamp;
    entry.NextArrived = (entry.NextArrived + 1) % entry.Arrived.size();
  }
  // LastTs only rises, so a late but still tolerated stamp does not lower the bar for the stamps
  // after it.
  if (ts > session.LastTs) session.LastTs = ts;
  // Each accepted request restarts the idle timeout.
  session.Deadline = now + session.Timeout;
  return session;
}

void TSessionStore::Refresh(uint32_t id, const TAccess& access, uint64_t version) {
  std::lock_guard<std::mutex> lock(Mutex_);
  const auto it = Sessions_.find(id);
  // Rights read at an older version than the session already holds are ignored, so a late refresh
  // cannot bring back rights that were replaced.
  if (it == Sessions_.end() || it->second.Session.RightsVersion > version) return;
  it->second.Session.Access = access;
  it->second.Session.RightsVersion = version;
}

void TSessionStore::Drop(uint32_t id) {
  std::lock_guard<std::mutex> lock(Mutex_);
  if (const auto it = Sessions_.find(id); it != Sessions_.end()) Erase(it);
}

size_t TSessionStore::OpenSessions() {
  std::lock_guard<std::mutex> lock(Mutex_);
  return Sessions_.size();
}

bool TSessionStore::Close(uint32_t signing, uint32_t closing, std::string_view userName) {
  std::lock_guard<std::mutex> lock(Mutex_);
  const auto it = Sessions_.find(closing);
  // A session can close only itself, and only under its own logon name.
  if (signing != closing || it == Sessions_.end() || it->second.Session.LogonName != userName) return false;
  Erase(it);
  return true;
}

void TSessionStore::ForceNextID(uint32_t id) {
  std::lock_guard<std::mutex> lock(Mutex_);
  ForcedID_ = id;
}

std::optional<uint32_t> ParseSessionNumber(std::string_view text) {
  const bool negative = !text.empty() && text[0] == '-';
  if (negative) text.remove_prefix(1);
  // At most 10 digits, so n fits in 64 bits without overflow.
  if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string_view::npos)
    return std::nullopt;
  uint64_t n = 0;
  for (const char c : text) n = n * 10 + static_cast<uint64_t>(c - '0');
  // A client that prints the number signed sends 2^31 and above as negative.
  if (negative) {
    if (n == 0 || n > 0x80000000ull) return std::nullopt;
    // Example: "-1" gives 4294967295, and "-2147483648" gives 2147483648.
    return static_cast<uint32_t>(0x100000000ull - n);
  }
  // Zero is refused, and so is any unsigned number above 32 bits.
  if (n == 0 || n > UINT32_MAX) return std::nullopt;
  return static_cast<uint32_t>(n);
}

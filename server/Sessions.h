#pragma once
// Authentication and sessions: the server nonce of the handshake, the
// password challenge, session creation, per-request signature checks with
// their time stamp tolerance, idle expiry and sign-out.

#include <array>
#include <chrono>
#include <cstdint>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "AccessRights.h"
#include "Model.h"

// What the handshake needs to know about the account signing in.
struct TAccountInfo {
  TID UserID = 0;
  std::string LogonName;
  std::string DisplayName;
  std::string PasswordHashHexa;
  TID GroupID = 0;
  int TimeoutMinutes = 60;
  TAccess Access;
  uint64_t RightsVersion = 0;  // of the server's rights when Access was read
};

struct TSession {
  uint32_t ID = 0;
  uint32_t KeyCrc = 0;   // crc32(crc32(0, result), password hash)
  uint32_t LastTs = 0;   // highest accepted signature time stamp
  // The first accepted time stamp and when it came: the client's counter runs
  // in 256 ms units from there, so a later stamp cannot be far ahead of it.
  bool Stamped = false;
  uint32_t FirstTs = 0;
  std::chrono::steady_clock::time_point FirstSeen;
  std::chrono::steady_clock::time_point Deadline;
  std::chrono::seconds Timeout{0};
  TID UserID = 0;
  std::string LogonName;
  TAccess Access;
  uint64_t RightsVersion = 0;
};

class TSessionStore {
 public:
  // Beyond this many open sessions of one user, opening another ends the oldest.
  static constexpr size_t kMaxSessionsPerUser = 256;

  // timeoutOverrideSeconds > 0 replaces every group's timeout (used by tests).
  TSessionStore(std::string root, int timeoutOverrideSeconds, size_t maxSessionsPerUser = kMaxSessionsPerUser);

  // 64 lower-case hex characters tied to the current 5-minute window.
  std::string CurrentNonce() const;

  // True when password is the challenge answer for the account with the
  // nonce of the current or of the previous window.
  bool CheckPassword(const TAccountInfo& account, const std::string& clientNonce,
                     const std::string& password) const;

  // Opens a session and returns the login answer (JSON).
  std::string Create(const TAccountInfo& account);

  // Checks the signature that starts at signaturePos ("session_signature=...",
  // preceded by '?' or '&' at signaturePos - 1) over url[0, signaturePos - 1).
  // Returns a copy of the session; throws RequestError(403) when the session is
  // unknown or expired, the signature wrong, or the time stamp out of the
  // window: more than 5 seconds older than the newest seen, or more than 5
  // seconds ahead of where the session's first stamp and the time since put
  // the client's counter. Takes the same time however many sessions are open.
  TSession Verify(std::string_view url, size_t signaturePos,
                  std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());
  // Verify for a request as it arrives, before it may wait for a worker: the
  // signature is remembered, and the Verify of its handling accepts it then
  // however far the session's newest stamp moved meanwhile (once; the last
  // kRememberedStamps of a session only).
  TSession VerifyOnArrival(std::string_view url, size_t signaturePos,
                           std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());
  static constexpr size_t kRememberedStamps = 16;

  // The session's rights as read again at version; Drop ends a session
  // whose user is gone.
  void Refresh(uint32_t id, const TAccess& access, uint64_t version);
  void Drop(uint32_t id);

  // Sign-out: ends session `closing` when `signing` is that same session and
  // userName is its logon name.
  bool Close(uint32_t signing, uint32_t closing, std::string_view userName);

  // The next session gets this number, also one the draw never gives (for
  // tests of clients that meet such numbers).
  void ForceNextID(uint32_t id);

  size_t OpenSessions();

 private:
  struct Entry {
    TSession Session;
    std::list<uint32_t>::iterator Place;  // in its user's list
    // Signatures judged on arrival and not handled yet (time stamp and CRC), oldest overwritten first.
    std::array<uint64_t, kRememberedStamps> Arrived{};
    size_t NextArrived = 0;
  };
  using Sessions = std::unordered_map<uint32_t, Entry>;

  TSession Check(std::string_view url, size_t signaturePos, std::chrono::steady_clock::time_point now, bool arriving);
  std::string NonceOfWindow(int64_t window) const;
  // Every expired session goes, once a minute at most: a look-up checks only
  // the session it finds.
  void DropExpired(std::chrono::steady_clock::time_point now);
  void Erase(Sessions::iterator it);

  std::string Root_;
  int TimeoutOverrideSeconds_;
  size_t MaxSessionsPerUser_;
  std::string Seed_;
  std::mutex Mutex_;
  Sessions Sessions_;
  // Each user's open sessions, oldest first.
  std::unordered_map<TID, std::list<uint32_t>> ByUser_;
  std::chrono::steady_clock::time_point NextSweep_{};
  uint32_t ForcedID_ = 0;
};

// The session number of a sign-out's Session parameter: decimal, or the
// negative form of a number of 2^31 and above; nullopt when malformed or 0.
std::optional<uint32_t> ParseSessionNumber(std::string_view text);

#pragma once
// Authentication and sessions: the server nonce of the handshake, the
// password challenge, session creation, per-request signature checks with
// their time stamp tolerance, idle expiry and sign-out.

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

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
  std::chrono::steady_clock::time_point Deadline;
  std::chrono::seconds Timeout{0};
  TID UserID = 0;
  std::string LogonName;
  TAccess Access;
  uint64_t RightsVersion = 0;
};

class TSessionStore {
 public:
  // timeoutOverrideSeconds > 0 replaces every group's timeout (used by tests).
  TSessionStore(std::string root, int timeoutOverrideSeconds);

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
  // unknown or expired, the time stamp too old or the signature wrong.
  TSession Verify(std::string_view url, size_t signaturePos);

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

 private:
  std::string NonceOfWindow(int64_t window) const;
  void DropExpired();

  std::string Root_;
  int TimeoutOverrideSeconds_;
  std::string Seed_;
  std::mutex Mutex_;
  std::map<uint32_t, TSession> Sessions_;
  uint32_t ForcedID_ = 0;
};

// The session number of a sign-out's Session parameter: decimal, or the
// negative form of a number of 2^31 and above; nullopt when malformed or 0.
std::optional<uint32_t> ParseSessionNumber(std::string_view text);

#pragma once
// The pure parts of the framework's wire protocol: URL encoding, password
// challenge, session key and URL signature, and the small parsers of the
// server's answers. Kept free of any transport so that they can be checked
// against known values.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "JsonValues.h"
#include "Model.h"

// A-Z a-z 0-9 _ - . stay, a space becomes "+", every other byte %XX (upper case).
std::string UrlEncode(std::string_view text);

// zlib's CRC-32 continued from crc over text.
uint32_t Crc32(uint32_t crc, std::string_view text);

// "%08x" of value.
std::string Hex8(uint32_t value);

// lowercase hex SHA-256 of "salt" + password: what the server stores.
std::string PasswordHash(const std::string& plainPassword);

// The Password parameter of the second sign-in step.
std::string AuthChallenge(std::string_view root, std::string_view serverNonce, std::string_view clientNonce,
                          std::string_view logonName, std::string_view passwordHash);

// crc32(crc32(0, result), passwordHash): the key every request is signed with.
uint32_t SessionKey(std::string_view result, std::string_view passwordHash);

// Leading decimal digits of the sign-in result ("1234567+..."); 0 when the
// text does not start with a session number followed by "+".
uint32_t SessionIDFromResult(std::string_view result);

// url (no leading slash) with session_signature appended as its last parameter.
std::string SignUrl(std::string_view url, uint32_t sessionID, uint32_t key, uint32_t ts);

// Trailing digits of a Location header ("Recs/12", "root/Recs/-3"); 0 when none.
TID IDFromLocation(std::string_view location);

// Code and text of an error body; keys are read in any letter case, and a
// body that is not JSON is kept as the text.
struct ErrorBody {
  int Code = 0;
  std::string Text;
};
ErrorBody ParseErrorBody(std::string_view body);

// Leading integer of the Timestamp answer; 0 when there is none.
TTimeLog ParseTimestamp(std::string_view body);

// "SELECT ID,<simple columns> FROM <Table>" + the where part + " LIMIT 1".
// where is already formatted; it gets " WHERE " in front unless it starts
// with ORDER BY, GROUP BY, LIMIT, OFFSET or a JOIN.
std::string SelectOneSql(const TableDescriptor& table, std::string_view where);
bool WhereIsEndClause(std::string_view where);

// A record as JSON text, simple columns in declaration order ("RowID" first
// when withRowID) or as the value array of a batch "SIMPLE" command.
std::string RecordJsonObject(TSQLRecord& record, bool withRowID);
std::string RecordJsonArray(TSQLRecord& record);
// A JSON string literal of text (invalid UTF-8 is replaced, never thrown on),
// escaped as the JSON library escapes it: only '"', '\\' and control
// characters; other bytes, non-ASCII included, go as they are.
std::string JsonQuote(std::string_view text);

// Reads a batch answer: ["OK"] or one integer per command. false when the
// answer holds neither.
bool ParseBatchResults(std::string_view body, int count, std::vector<int64_t>& results);

// Heartbeat interval in seconds for a session time-out in minutes: half the
// time-out, at most 25 minutes.
int HeartbeatSecondsFor(int timeoutMinutes);

#pragma once
// Small text helpers of the server: the framework's JSON error body, JSON
// string escaping as the framework writes it, UTF-8 validation, URL decoding
// and the CRC-32 of the session signatures.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "JsonValues.h"
#include "RestProtocol.h"

// A refusal or failure that ends a request with an HTTP status and, when
// message is empty, the status's reason phrase as error text.
class RequestError : public std::runtime_error {
 public:
  RequestError(int status, const std::string& message) : std::runtime_error(message), Status(status) {}
  int Status;
};

// "Not Found", "Forbidden", ...
const char* StatusReason(int status);

// {\r\n"errorCode":404,\r\n"errorText":"Not Found"\r\n}
std::string ErrorBody(int status, std::string_view text = {});


// True when no array or object of the JSON text lies deeper than maxDepth
// levels (the outermost is level 1); strings are skipped. Any text is
// accepted: whether it is JSON at all is the parser's to say.
bool JsonNestingWithin(std::string_view json, size_t maxDepth);

// %XX becomes the byte; '+' becomes a blank when plusIsSpace.
std::string UrlDecode(std::string_view text, bool plusIsSpace);

// Crc32 (zlib's, continuing from crc) is the client's own, from RestProtocol.h.

// Eight hex digits, either case, to a number; false when malformed.
bool ParseHex8(std::string_view text, uint32_t& value);

// Standard base64 to bytes; false when malformed.
bool Base64Decode(std::string_view text, std::string& bytes);
std::string Base64Encode(std::string_view bytes);

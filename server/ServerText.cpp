/*
 * Text helpers for the server's HTTP answers and request parsing: reason phrases and the JSON
 * error body built on them, a depth check that scans JSON without parsing it, percent decoding,
 * fixed-width hex parsing and base64 both ways. The functions share no state; ErrorBody falls back
 * on StatusReason when given no text, and HexDigit serves both UrlDecode and ParseHex8.
 */
#include "ServerText.h"


#include <cstdio>

const char* StatusReason(int status) {
  switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 406: return "Not Acceptable";
    case 408: return "Request Timeout";
    case 413: return "Payload Too Large";
    case 414: return "URI Too Long";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    // Any status not listed, such as 401 or 502, gets this generic phrase, so ErrorBody always has
    // some error text.
    default: return "Error";
  }
}

std::string ErrorBody(int status, std::string_view text) {
  std::string out = "{\r\n\"errorCode\":" + std::to_string(status) + ",\r\n\"errorText\":";
  // An empty text becomes the reason phrase, written as a JSON string: ErrorBody(404) gives
  // "errorCode":404 and "errorText":"Not Found".
  AppendJsonQuoted(out, text.empty() ? std::string_view(StatusReason(status)) : text);
  out += "\r\n}";
  return out;
}

bool JsonNestingWithin(std::string_view json, size_t maxDepth) {
  size_t depth = 0;
  bool inString = false;
  for (size_t i = 0; i < json.size(); ++i) {
    const char c = json[i];
    if (inString) {
      if (c == '\\') {
        // A backslash skips the character after it, so an escaped quote inside a string does not
        // end the string.
        ++i;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      // Example: "[[1]]" with maxDepth 1 fails at the second '[', where depth becomes 2; with
      // maxDepth 2 it passes.
      if (++depth > maxDepth) return false;
    } else if ((c == ']' || c == '}') && depth > 0) {
      // A closer with no opener is ignored, which keeps the unsigned depth from wrapping below
      // zero.
      --depth;
    }
  }
  return true;
}

namespace {
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

std::string UrlDecode(std::string_view s, bool plusIsSpace) {
  // Most parts of a path have nothing to decode.
  if (s.find('%') == std::string_view::npos && (!plusIsSpace || s.find('+') == std::string_view::npos))
    return std::string(s);
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    // A '%' without two hex digits after it is copied as it is, so "50%" and "%zz" come through
    // unchanged.
    if (s[i] == '%' && i + 2 < s.size() && HexDigit(s[i + 1]) >= 0 && HexDigit(s[i + 2]) >= 0) {
      // Example: "%2F" gives 2 * 16 + 15 = 47, the byte '/'.
      out += static_cast<char>(HexDigit(s[i + 1]) * 16 + HexDigit(s[i + 2]));
      i += 2;
    } else if (s[i] == '+' && plusIsSpace) {
      out += ' ';
    } else {
      out += s[i];
    }
  }
  return out;
}

bool ParseHex8(std::string_view text, uint32_t& value) {
  // Exactly eight digits, so the 32-bit value cannot overflow; a shorter or longer text fails
  // before any digit is read.
  if (text.size() != 8) return false;
  value = 0;
  for (char c : text) {
    const int d = HexDigit(c);
    if (d < 0) return false;
    value = (value << 4) | static_cast<uint32_t>(d);
  }
  return true;
}

namespace {
const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
int Base64Digit(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}
}  // namespace

bool Base64Decode(std::string_view text, std::string& bytes) {
  bytes.clear();
  while (!text.empty() && text.back() == '=') text.remove_suffix(1);
  uint32_t acc = 0;
  int bits = 0;
  for (char c : text) {
    const int d = Base64Digit(c);
    if (d < 0) return false;
    acc = (acc << 6) | static_cast<uint32_t>(d);
    bits += 6;
    // Each digit adds 6 bits, and a byte comes out whenever 8 are pending, so four digits give
    // three bytes; older high bits shifted out of acc are no longer needed.
    if (bits >= 8) {
      bits -= 8;
      bytes += static_cast<char>((acc >> bits) & 0xFF);
    }
  }
  // Fewer than 6 leftover bits are the filler of the last group. Example: "QQ" yields 12 bits, one
  // byte 'A' and 4 left over, so it is true; "Q" yields only 6 bits and no byte, so it is false.
  return bits < 6;
}

std::string Base64Encode(std::string_view bytes) {
  std::string out;
  size_t i = 0;
  // Each full group of three bytes becomes four characters.
  for (; i + 2 < bytes.size(); i += 3) {
    const uint32_t v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                       static_cast<unsigned char>(bytes[i + 2]);
    out += kBase64[v >> 18];
    out += kBase64[(v >> 12) & 63];
    out += kBase64[(v >> 6) & 63];
    out += kBase64[v & 63];
  }
  // One or two leftover bytes become four characters padded with '='. Example: "A" (65) gives v >>
  // 18 = 16 and (v >> 12) & 63 = 16, so the output is "QQ==".
  if (i < bytes.size()) {
    uint32_t v = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += kBase64[v >> 18];
    out += kBase64[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? kBase64[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

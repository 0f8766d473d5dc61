/*
 * Builds one log line per request: the method, the target with secret query values masked and cut
 * to a bounded length, then the status and the duration in milliseconds to two decimals.
 * RequestLogLine calls LoggedTarget, which calls RedactedTarget.
 */
#include "RequestLog.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Model.h"

namespace {

// Query names whose values are logged as "***", matched with SameTextAscii.
constexpr std::string_view kSecretNames[] = {"Password", "ClientNonce", "session_signature"};

bool IsSecret(std::string_view name) {
  for (const auto secret : kSecretNames)
    if (SameTextAscii(name, secret)) return true;
  return false;
}

}  // namespace

std::string RedactedTarget(std::string_view target) {
  const size_t question = target.find('?');
  if (question == std::string_view::npos) return std::string(target);
  std::string out(target.substr(0, question + 1));
  const std::string_view query = target.substr(question + 1);
  // Using <= also visits an empty last pair, so pairs keep their order: "?a=1&Password=x" becomes
  // "?a=1&Password=***".
  for (size_t start = 0; start <= query.size();) {
    size_t amp = query.find('&', start);
    if (amp == std::string_view::npos) amp = query.size();
    const std::string_view pair = query.substr(start, amp - start);
    if (start > 0) out += '&';
    const size_t eq = pair.find('=');
    if (eq != std::string_view::npos && IsSecret(pair.substr(0, eq))) {
      out.append(pair.substr(0, eq + 1));
      out += "***";
    } else {
      out.append(pair);
    }
    start = amp + 1;
  }
  while (!out.empty() && (out.back() == '&' || out.back() == '?')) out.pop_back();
  return out;
}

std::string LoggedTarget(std::string_view target) {
  constexpr size_t kMaxLogged = 256;
  std::string out = RedactedTarget(target);
  if (out.size() <= kMaxLogged) return out;
  size_t cut = kMaxLogged;
  // Not inside a UTF-8 character.
  while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
  const size_t left = out.size() - cut;
  out.resize(cut);
  out += "...(" + std::to_string(left) + " bytes more)";
  return out;
}

std::string RequestLogLine(std::string_view method, std::string_view target, int status, double ms) {
  // Written once for every request: without printf, which costs more than
  // the rest of the line.
  char tail[64];
  // Keeps four bytes free for " ms\n", copied in below.
  char* const end = tail + sizeof tail - 4;
  char* p = tail;
  *p++ = ' ';
  p = std::to_chars(p, end, status).ptr;
  *p++ = ' ';
  // As "%.2f" writes it; a value too long for the room is no duration.
  std::to_chars_result duration{p, std::errc()};
  const double hundredths = ms * 100;
  const double whole = std::floor(hundredths);
  if (ms >= 0 && ms < 1e6 && std::fabs(hundredths - whole - 0.5) > 1e-6) {
    // Far enough from a half for the product's rounding not to matter: the
    // common case of a request's milliseconds, without the general conversion.
    const auto n = static_cast<long long>(whole) + (hundredths - whole > 0.5 ? 1 : 0);
    p = std::to_chars(p, end, n / 100).ptr;
    *p++ = '.';
    *p++ = static_cast<char>('0' + n % 100 / 10);
    *p++ = static_cast<char>('0' + n % 10);
    duration.ptr = p;
  } else {
    duration = std::to_chars(p, end, ms, std::chars_format::fixed, 2);
  }
  std::string text;
  if (duration.ec == std::errc()) {
    p = duration.ptr;
    std::memcpy(p, " ms\n", 4);
    text.assign(tail, p + 4);
  } else {
    // When to_chars ran out of room, snprintf measures first, then writes into the string's
    // buffer, which has room for the terminating null.
    text.resize(static_cast<size_t>(std::snprintf(nullptr, 0, " %d %.2f ms\n", status, ms)));
    std::snprintf(text.data(), text.size() + 1, " %d %.2f ms\n", status, ms);
  }
  std::string line;
  line.reserve(method.size() + target.size() + text.size() + 1);
  line.append(method);
  line += ' ';
  line += LoggedTarget(target);
  line += text;
  return line;
}

/*
 * Builds SQL texts by splicing values into a format string: InlineParameter renders one bound
 * value as :(...): and FormatUTF8 walks the format once, putting the next argument at each "%" and
 * the next rendered value at each "?".
 */
#include "SqlBinding.h"

#include <cstdio>

std::string InlineParameter(const BoundValue& value) {
  std::string out = ":(";
  if (const auto* text = std::get_if<std::string>(&value)) {
    out += '\'';
    for (char c : *text) {
      out += c;
      // A quote is doubled so the server reads it as part of the literal, not as its end.
      if (c == '\'') out += '\'';
    }
    out += '\'';
  } else if (const auto* i = std::get_if<int64_t>(&value)) {
    out += std::to_string(*i);
  } else if (const auto* b = std::get_if<bool>(&value)) {
    out += *b ? '1' : '0';
  } else {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.15g", std::get<double>(value));
    out += buf;
  }
  out += "):";
  return out;
}

std::string FormatUTF8(std::string_view fmt, const std::vector<BoundValue>& bounds) {
  return FormatUTF8(fmt, {}, bounds);
}

std::string FormatUTF8(std::string_view fmt, const std::vector<std::string>& args,
                       const std::vector<BoundValue>& bounds) {
  std::string out;
  size_t nextArg = 0, nextBound = 0;
  // One pass: a "%" or "?" inside an inserted text is never rescanned, and one with nothing left
  // to insert is copied as is.
  for (char c : fmt) {
    if (c == '%' && nextArg < args.size()) {
      out += args[nextArg++];
    } else if (c == '?' && nextBound < bounds.size()) {
      out += InlineParameter(bounds[nextBound++]);
    } else {
      out += c;
    }
  }
  return out;
}

#pragma once
// The framework's FormatUTF8: "%" takes the next argument as plain text and
// "?" the next bound value in the inline-parameter form :(value): that the
// server turns back into a bound parameter. Every SQL text of the client that
// carries values goes through here.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

using BoundValue = std::variant<std::string, int64_t, bool, double>;

inline BoundValue BoundText(std::string_view text) { return std::string(text); }
inline BoundValue BoundInt(int64_t value) { return value; }
inline BoundValue BoundBool(bool value) { return value; }

// :('O''K'):, :(12):, :(1):, :(12.5):
std::string InlineParameter(const BoundValue& value);

// Replaces each "?" of fmt, in order, by the inline form of the next bound
// value. A "?" with no value left stays as it is.
std::string FormatUTF8(std::string_view fmt, const std::vector<BoundValue>& bounds);

// Replaces each "%" by the next argument, then each "?" by the next bound value.
std::string FormatUTF8(std::string_view fmt, const std::vector<std::string>& args,
                       const std::vector<BoundValue>& bounds);

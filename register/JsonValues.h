#pragma once
// JSON forms of column values, as the framework writes and reads them.

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "Model.h"

nlohmann::json FieldToJson(ColumnType type, const FieldRef& field);
void FieldFromJson(ColumnType type, const FieldRef& field, const nlohmann::json& value);
// The text of a cell (nullptr for NULL) into a field, read exactly as the
// same text would be read as a JSON string value of the column.
void FieldFromText(ColumnType type, const FieldRef& field, const std::string* text);

// A float as the framework sends it: at most 15 significant digits, NaN and
// infinities as the strings "NaN", "Infinity", "-Infinity".
nlohmann::json FloatToJson(double value);
// Number, numeric text or null (0) to a number.
int64_t JsonToInt64(const nlohmann::json& value);
double JsonToDouble(const nlohmann::json& value);
// true/false, any number (non-zero is true) or the texts TRUE/YES/1.
bool JsonToBool(const nlohmann::json& value);
// Text of a cell: strings as they are, numbers in JSON form, null as "".
std::string JsonToText(const nlohmann::json& value);

std::string Sha256Hex(const std::string& data);

// RFC 3629 UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
bool IsValidUtf8(std::string_view text);
// Appends text as a JSON string literal, escaped as the framework does it:
// only '"', '\\' and control characters; other bytes, non-ASCII included, go
// as they are. Invalid UTF-8 is replaced, never thrown on.
void AppendJsonQuoted(std::string& out, std::string_view text);

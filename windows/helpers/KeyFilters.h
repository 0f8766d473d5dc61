#pragma once
// Filters that judge one typed character before an edit box takes it. A filter
// drops the character by setting key to 0 and changes it by writing key. The
// text is the box's whole text before the key. Pasted and dropped text
// passes them one character after the other (KeyPressFilter.h).

#include <QString>

// Digits; a number sign "#" or "№" only as the first character.
void ValidateNumberKey(char16_t& key, const QString& text);
// Amounts: digits; with decimals one separator ("," "." "б" "ю" become the
// locale's) and at most two digits after it; with minus a leading "-".
void ValidateDecimalKey(char16_t& key, const QString& text, bool decimals, bool minus);
// Codes such as series and contract numbers, upper-cased: digits, Latin and
// Cyrillic capitals, "," "-" "/"; with extras also "." and "_".
void ValidateCodeKey(char16_t& key, bool extras);
// Names for the search box, upper-cased: Cyrillic capitals, digits, blank, "+", "-".
void ValidateNameKey(char16_t& key);

// Every character a decimal digit ("0".."9" up to U+00FF, category Nd above);
// true for the empty text.
bool IsAllDigits(const QString& text);

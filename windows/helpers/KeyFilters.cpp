/*
 * Each filter gets one UTF-16 key and usually upper-cases it first. It then keeps the key,
 * rewrites it, or sets it to 0. The decimal filter reads the locale's separator from
 * FormatSettings on each call, and IsAllDigits checks whole code points.
 */
#include "KeyFilters.h"

#include <QChar>
#include <QList>

#include "FormatSettings.h"

namespace {

constexpr char16_t kBackspace = 8;
constexpr char16_t kEnter = 13;
constexpr char16_t kNumeroSign = u'\u2116';
constexpr char16_t kCyrillicIo = u'\u0401';
constexpr char16_t kCyrillicA = u'\u0410';
constexpr char16_t kCyrillicYa = u'\u042F';
constexpr char16_t kCyrillicBe = u'\u0411';
constexpr char16_t kCyrillicYu = u'\u042E';

// Only one UTF-16 unit is mapped, so lower-case б and ю come back as kCyrillicBe and kCyrillicYu,
// and a lower-case Latin letter becomes its capital.
char16_t UpperCase(char16_t key) { return QChar(key).toUpper().unicode(); }

bool IsAsciiDigit(char16_t key) { return key >= u'0' && key <= u'9'; }

// Ё lies outside the contiguous А..Я range, so it needs its own test.
bool IsCyrillicCapital(char16_t key) { return key == kCyrillicIo || (key >= kCyrillicA && key <= kCyrillicYa); }

QChar DecimalSeparator() { return QChar::fromLatin1(FormatSettings.DecimalSeparator); }

}  // namespace

void ValidateNumberKey(char16_t& key, const QString& text) {
  if (key == kBackspace || key == kEnter || IsAsciiDigit(key)) return;
  // An empty text is what allows the sign, so it is accepted only while the box holds nothing,
  // wherever the caret is.
  if ((key == u'#' || key == kNumeroSign) && text.isEmpty()) return;
  key = 0;
}

void ValidateDecimalKey(char16_t& key, const QString& text, bool decimals, bool minus) {
  key = UpperCase(key);
  if (key == kBackspace || key == kEnter) return;
  const QChar separator = DecimalSeparator();
  const qsizetype separatorAt = text.indexOf(separator);
  // Keys that stand for the decimal separator: both punctuation marks and the
  // Cyrillic letters on the same keys of a Russian keyboard.
  if (key == u',' || key == u'.' || key == kCyrillicBe || key == kCyrillicYu) {
    // Typing "." into "12" yields the locale's separator; any separator key in a text that already
    // has one is dropped.
    key = (decimals && separatorAt < 0) ? separator.unicode() : 0;
    return;
  }
  if (key == u'-') {
    // A minus is taken only into an empty box, so it can only lead.
    if (!minus || !text.isEmpty()) key = 0;
    return;
  }
  // The count ignores the caret. With "12,34" the separator is at 2 and 5 − 3 = 2 digits follow,
  // so the digit is dropped, even if it would go before the separator. With "12,3" only 1 digit
  // follows, so it passes.
  if (IsAsciiDigit(key)) {
    // At most two digits after the separator, wherever the caret stands.
    if (decimals && separatorAt >= 0 && text.size() - (separatorAt + 1) > 1) key = 0;
    return;
  }
  key = 0;
}

void ValidateCodeKey(char16_t& key, bool extras) {
  key = UpperCase(key);
  // Because of the upper-casing, a lower-case Latin letter is kept as its capital.
  if (key == kBackspace || key == kEnter || key == u',' || key == u'-' || key == u'/') return;
  if (IsAsciiDigit(key) || (key >= u'A' && key <= u'Z') || IsCyrillicCapital(key)) return;
  if (extras && (key == u'.' || key == u'_')) return;
  key = 0;
}

void ValidateNameKey(char16_t& key) {
  key = UpperCase(key);
  if (key == kBackspace || key == kEnter || key == u' ' || key == u'+' || key == u'-') return;
  // Latin letters pass neither test and are dropped.
  if (IsAsciiDigit(key) || IsCyrillicCapital(key)) return;
  key = 0;
}

bool IsAllDigits(const QString& text) {
  for (const char32_t code : text.toUcs4()) {
    // toUcs4 joins surrogate pairs, so a digit outside the Basic Multilingual Plane is judged as
    // one code point by its category.
    if (code <= 0xFF) {
      if (code < U'0' || code > U'9') return false;
    } else if (QChar::category(code) != QChar::Number_DecimalDigit) {
      return false;
    }
  }
  return true;
}

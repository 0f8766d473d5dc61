#include "KeyboardLayout.h"

QString KeyboardLayoutName(quint32 languageId) {
  return QStringLiteral("0000") + QString::number(languageId, 16).toUpper().rightJustified(4, u'0');
}

QString KeyboardLayoutLabel(quint32 languageId) {
  return languageId == LANG_RUSSIAN_ID ? QStringLiteral("РУ") : QStringLiteral("EN");
}

void SetKeyboardLayout(quint32 languageId, QString& label) {
  // A layout that cannot be activated leaves the keyboard as it was; the
  // indicator still follows the request.
  (void)ActivateKeyboardLayout(languageId);
  label = KeyboardLayoutLabel(languageId);
}

/*
 * Reads the language code once from the "i18n" settings, keyed by the lower-cased program file
 * name, into LanguageCode. A missing key leaves it empty.
 */
#include "LanguageSetting.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>

QString LanguageCode;

QString LanguageSettingKey() {
  return QFileInfo(QCoreApplication::applicationFilePath()).fileName().toLower();
}

void InitializeLanguageModule() {
  const QSettings settings(QStringLiteral("i18n"), QString());
  LanguageCode = settings.value(LanguageSettingKey()).toString();
}

void FinalizeLanguageModule() { LanguageCode.clear(); }

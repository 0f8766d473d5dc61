#pragma once
// The interface language as the framework's i18n module records it: the
// settings of organisation "i18n", under the program file's name in lower
// case ("register-client"). Read at every start.

#include <QString>

// The language code read at start; empty when none is recorded.
extern QString LanguageCode;

// The settings key: the program file's name in lower case.
QString LanguageSettingKey();
// Module start: reads the recorded language code.
void InitializeLanguageModule();
// Module end: forgets it.
void FinalizeLanguageModule();

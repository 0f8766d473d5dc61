#pragma once
// Switching the keyboard layout for the login boxes and the indicator text.

#include <QString>
#include <QtGlobal>

constexpr quint32 LANG_RUSSIAN_ID = 1049;
constexpr quint32 LANG_ENGLISH_US_ID = 1033;

// "0000" + the identifier in at least four upper-case hex digits: 1049 -> "00000419".
QString KeyboardLayoutName(quint32 languageId);
// "РУ" for 1049, "EN" for every other identifier.
QString KeyboardLayoutLabel(quint32 languageId);

// Activates the layout of the language where the system allows it (X11: the
// configured group of that layout) and sets label to the indicator text, which
// follows the request whatever the system did.
void SetKeyboardLayout(quint32 languageId, QString& label);

// The platform part: true when a keyboard group was locked.
bool ActivateKeyboardLayout(quint32 languageId);

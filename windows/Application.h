#pragma once
// What the application object of the windows keeps for all forms: the main
// window (none until a user has logged in), the modal results, and the
// default report of an exception that escaped an event handler.

#include <QString>
#include <exception>
#include <functional>

class QWidget;

// The modal results the forms end with.
inline constexpr int mrNone = 0;
inline constexpr int mrOk = 1;
inline constexpr int mrCancel = 2;

// The application's main window, or null before it is created.
QWidget* ApplicationMainForm();
void SetApplicationMainForm(QWidget* form);

// The application's title, which the task bar shows for the program.
QString ApplicationTitle();
void SetApplicationTitle(const QString& title);

// The application object hands the user's locale to the C library, and on a
// Russian desktop that makes the decimal separator a comma for strtod and
// printf. The register layer writes SQL parameters and JSON and reads record
// texts through them, so prices would be cut at the point ("49.99" read as 49)
// and SQL texts broken. Call right after the application object is made: the
// windows format numbers for the user through FormatSettings, never through
// the C library.
void KeepNumbersInCLocale();

// Qt's own texts (the text boxes' context menus, the standard buttons and
// dialogs) in Russian like the program's own, whatever the desktop's language.
// The catalogue is looked for in the folder given, by default Qt's
// translations folder, and replaces one installed before. False when none
// could be loaded there: what was installed stays (at start-up nothing, and
// Qt's texts stay in English), and the program runs on.
bool InstallQtTranslations(const QString& folder = QString());

// Shows the exception's text in an error box, as the application does for an
// exception that leaves an event handler; the window stays open.
void ShowApplicationException(const std::exception& error);

// Shows the text in a plain message box with one OK button.
void ShowMessage(const QString& text);

// How the plain message boxes and the error boxes are shown. Tests replace
// it to read the texts instead of answering boxes; an empty one restores the
// boxes. Returns the previous one.
using TMessageBoxShower = std::function<void(const QString& text, bool error)>;
TMessageBoxShower SetMessageBoxShower(TMessageBoxShower shower);

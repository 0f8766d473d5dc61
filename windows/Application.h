#pragma once
// What the application object of the windows keeps for all forms: the main
// window (none until a user has logged in), the modal results, and the
// default report of an exception that escaped an event handler.

#include <QString>
#include <exception>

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

// Shows the exception's text in an error box, as the application does for an
// exception that leaves an event handler; the window stays open.
void ShowApplicationException(const std::exception& error);

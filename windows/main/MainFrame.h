#pragma once
// The routines of the main window's frame: its creation steps, the steps
// after login, fitting to the monitor's work area, the title and closing.

#include <QStringList>
#include <cstdint>
#include <string>

#include "Options.h"

class QComboBox;

// "2015" through the year of the client's clock (at least "2015"), for the
// year boxes of the settings, export, statistics and report pages.
QStringList ReportingYears();

// An integer option of the organisation (created with the default when
// missing), or -1 when its stored text is not a whole number.
int IntegerMOOption(const std::string& name, int32_t defaultValue);
// An index outside the box's items leaves it without a selection.
void SelectIndex(QComboBox* box, int index);

// The body of the window's creation.
void ClientFormCreate();
// Called once by the program entry after the main window and the second
// message window exist.
void ClientAfterLogin();
// The window's bounds become the work area of the monitor that holds it.
void FitToWorkArea();
// On every activation change: refit, then rebuild the title.
void ClientOnActivate();
// Builds the title from the title, the version and the reporting period and
// spreads it (task bar, window caption, about page, title bar, message window).
void UpdateTitle(const QString& title, float version);
// The grid gets the focus when the list page is active.
void ClientOnShow();
// Fades the window out, then closes it.
void ClientOnClose();
// The month and year boxes take the indexes of the reporting period's boxes.
void CopyCurrentPeriod(QComboBox* monthBox, QComboBox* yearBox);

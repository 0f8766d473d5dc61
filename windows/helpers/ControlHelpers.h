#pragma once
// Small routines the windows share: combo filling, dragging borderless
// windows, date boxes and the mouse-leave test of the menus.

#include <QPoint>
#include <QStringList>

#include "Model.h"

class QComboBox;
class QWidget;
class TRzDateTimeEdit;

// Disables the box, replaces its items, then enables it and selects the first
// item when it holds any; an empty list leaves it disabled without selection.
void FillComboBox(QComboBox* box, const QStringList& texts);
// FillComboBox with the twelve long month names of the program's locale.
void FillMonthComboBox(QComboBox* box);

// Lets the window system move the form with the mouse until the button is up.
void DragForm(QWidget* form);
// DragForm of the active window when it is neither minimised nor maximised.
void DragActiveForm();

// 0 empties the box; any other value (NaN included) is shown.
void SetDateOrClear(TRzDateTimeEdit* edit, TDateTime date);

// True when the cursor lies outside the control's client rectangle; a cursor on
// the edge coordinates (left, top, left + width, top + height) counts as inside.
bool IsMouseOutside(const QWidget* control);
bool IsMouseOutside(const QWidget* control, const QPoint& cursor);

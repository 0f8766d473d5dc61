#pragma once
// The modes of the main window: which task page is shown and how the title
// bar looks, the way back to the list, the side menu and the window's keys.

#include <QtGlobal>
#include <vector>

class QWidget;
class TPngSpeedButton;

// The code of the last mode requested: 0 add, 1 edit, 2 delete, 3 settings,
// 4 about, 5 statistics, 6 help, 7 record information, 8 export.
extern quint8 CurrentMode;

enum TPanelState : quint8 { psNone, psAbout, psSetting, psCancel };
extern TPanelState PanelState;

// Stores the code in CurrentMode and opens the mode; codes above 8 open nothing.
void ClientControl(quint8 mode);
// The title bar's task look, with the save button for add, edit and settings.
void EnterPanel(const QString& caption, bool withSave);
// Back from any task to the list page and the list look; nothing is saved.
void ClientCancelClick();
// Empties edit and date boxes, clears combo boxes, presses two-state buttons.
void ClearControls(const std::vector<QWidget*>& controls);
// Edits the selected record, adds on an empty list, nothing without a table.
void OpenSelectedRecord();
// Opens the parked side menu or parks the open one; ignored while it slides.
void ToggleMenu();
// Slides the side menu to its parked place from wherever it is.
void HideMenu();
// The pressed look of a button that stays down, or the released look.
void SetButtonDown(TPngSpeedButton* button, bool down);
// The window's key preview; the key still reaches the focused control.
void ClientKeyDown(int key);

// Only the list tab visible (the list page itself is not made active).
void ShowListTabOnly();
// The side menu's Left when parked and when open.
int MenuParkedLeft();
int MenuOpenLeft();

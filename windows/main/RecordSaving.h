#pragma once
// Validation, saving and deleting of a record, and the lists of the entry
// controls they check. A save that the server refuses keeps the entry pages
// open with everything typed; only a stored record returns to the list.

#include <QColor>
#include <QString>
#include <vector>

class QWidget;

// Frame colours of the checked controls.
inline const QColor kFrameNeutral(192, 192, 192);
inline const QColor kFrameValid(128, 255, 0);
inline const QColor kFrameInvalid(255, 21, 21);

// The ten required entry controls and the one optional control.
extern std::vector<QWidget*> RequiredFields;
extern std::vector<QWidget*> OptionalFields;
// The object name of the first control that turned red in the current
// validation; empty when none has.
extern QString InvalidControlName;

// Builds both lists from the entry pages of frmMain.
void InitFieldLists();
// Frame colour (normal and hot) of an edit, combo or date box; other
// controls are left alone.
void SetFrameColor(QWidget* control, const QColor& color);
void SetListFrameColor(const std::vector<QWidget*>& controls, const QColor& color);

// Colours each control's frame: red when missing or not acceptable, green
// when valid, silver for an empty optional one. True while no control of
// the current validation has turned red.
bool CheckControls(const std::vector<QWidget*>& controls);
// Shows the entry sheet and notes that the validation switched the page.
void SwitchToPage(QWidget* sheet);
// Checks both entry pages, shows the page and focuses the control of the
// first red frame after the warning. True when the form may be saved.
bool CheckRecordForm();

// "Сохранить": the record of the entry pages by the mode, or the reporting
// period of the settings page.
void ClientSaveClick();
// Writes a new record (add) or the record selected in the list. True when
// the server stored it; the list is then reloaded and shown. A failed write
// shows the error and leaves the entry pages as they are.
bool SaveRecord(bool add);
// Asks, then deletes the selected record and reloads the list.
void DeleteRecord();

// Loads the list again and enables Edit and Delete by its rows.
void ReloadRecordList();
// True when the server answered the last read of a record that it holds no
// such record: someone deleted it.
bool RecordIsGone();
// What the user is told when the record to open was deleted meanwhile.
QString RecordGoneText();

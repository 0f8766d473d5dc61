#pragma once
// Validation, saving and deleting of a record, and the lists of the entry
// controls they check.

#include <QColor>
#include <vector>

class QWidget;

// The ten required entry controls and the one optional control.
extern std::vector<QWidget*> RequiredFields;
extern std::vector<QWidget*> OptionalFields;

// Builds both lists from the entry pages of frmMain.
void InitFieldLists();
// Frame colour (normal and hot) of every edit, combo and date box of the list.
void SetListFrameColor(const std::vector<QWidget*>& controls, const QColor& color);

// "Сохранить": the record of the entry pages, or the reporting period.
void ClientSaveClick();
// Asks, then deletes the selected record.
void DeleteRecord();

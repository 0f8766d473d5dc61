#pragma once
// The record information page: everything about the list's selected record,
// its drug and its supplier as lines of text that can be copied; and the
// background colour of the required entry fields.

#include <QColor>
#include <QtGlobal>
#include <vector>

class QWidget;

// Fills mInfo with the lines of the list's selected record.
void ShowRecordInfo();
// The five drug lines of the register's drug with that number; none when the
// register has no such drug.
void AddDrugInfoLines(qint32 drugID);
// The two supplier lines; none when there is no such supplier.
void AddVendorInfoLines(qint32 vendorID);

// Copies the selection of mInfo to the clipboard.
void ClientCopySelected();
// Selects the whole text of mInfo and copies it; the text stays selected.
void ClientCopyAll();

// Edit, date and combo boxes get the colour as their background, focused or
// not; any other control keeps its own.
void SetListBackgroundColor(const std::vector<QWidget*>& controls, const QColor& color);

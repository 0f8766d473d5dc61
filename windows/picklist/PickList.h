#pragma once
// The routines of the main window that fill the pick-list and take the
// user's choice from it. The kind of the open list lives only in the
// pick-list's caption; the box a choice goes to follows from the main
// window's active page.

#include <QString>
#include <string>

class QWidget;
class ResultTable;
class TRzEdit;
class TfrmTable;

// The one pick-list window, once the program has created it.
extern TfrmTable* frmTable;
// The pick-list's table while it holds one; null before the first query and
// after a failed one. The grid binding owns it.
extern ResultTable* LookupTable;

// Captions that name the kind of the open list.
inline const QString kPickDrugCaption = QStringLiteral("Выберите препарат");
inline const QString kPickVendorCaption = QStringLiteral("Выберите поставщика");
inline const QString kPickMOCaption = QStringLiteral("Выберите медицинскую организацию");

enum TPickKind { pkDrug = 0, pkVendor = 1, pkMO = 2 };

// Prepares the list of the kind for the box and shows it without blocking.
// A query that fails shows the not-answering message and no list.
void ShowSelectionDialog(TRzEdit* box, int kind);
// Runs the query into LookupTable and binds it to the grid. False when the
// query failed: the grid then shows no rows at all.
bool FilterTable(const std::string& sql, bool wide);
// True when LookupTable holds a table with at least one row.
bool CheckTableRows();
// "значений не найдено" for 0, else "найдено <count>".
QString FormatFoundCount(int count);

// Hand the selected row to the box: fetched again from the server, the box
// gets its name as text and its number as Tag (on the drug page the card
// too). A row that is not found again changes nothing.
void GetFilteredDrug(TRzEdit* box);
void GetFilteredVendor(TRzEdit* box);
void GetFilteredMO(TRzEdit* box);

// Connects the main window's "Выбрать" buttons to the pick-list.
void BindSelectionButtons();

#pragma once
// The record list of the list page: loading the organisation's records of
// the reporting period into the grid, the Edit and Delete buttons, the
// counter, and the search panel that finds a record by number or by name.

#include <QString>
#include <memory>
#include <string>

class QAbstractButton;
class ResultTable;

// The list SELECT without its condition and order.
extern const char* const RecordListSelect;

// True after a horizontal scroll of the grid other than a drag of the thumb;
// a double-click opens nothing then.
extern bool ListHScrolled;

// Queries the list with the current period and sort clause and binds it to
// the grid, selects a row, updates the counter and shows the list page. A
// failed query keeps the grid's rows, shows the not-answering message and
// returns false.
bool LoadRecordList();
// The first load after login: the list, the buttons, the parked search panel
// and the parked side menu.
void InitRecordList();
// Enables both buttons exactly when the table exists and has rows.
bool UpdateRecordButtons(const ResultTable* table, QAbstractButton* first, QAbstractButton* second);
// The grid's table goes with the window; ListTable no longer refers to it.
void FreeRecordList();

// The selected data row of dgList, from 1; 0 when no table is bound.
int SelectedListRow();

// The list query of the reporting period in the current order.
std::string RecordListSQL();
// The query of a search text: by record number when the text is a whole
// number, else by trade name with an optional series after "+". Empty when
// there is nothing to search (a blank text or a blank name).
std::string SearchRecordSQL(const QString& text);

// The search: by record number when the text is a whole number, else by
// trade name with an optional series after "+".
void SearchRecord(const QString& text);
// Slides the search panel up holding the text, or back to its resting place.
void ToggleSearchPanel(const QString& text);
void ClientListKeyPress(char16_t key);
// The filter of the search box; text is the box's text before the key.
void ClientSearchKeyPress(char16_t& key, const QString& text);
// After every key release in the search box, and after every change of its
// text that no key release follows (a paste, a drop, an input method's
// commit): the search of the box's text.
void ClientSearchKeyUp();
void ClientSearchEnter();
void ClientSearchExit();
// Slides the search panel out when it is not parked. For the ways back to the
// grid: a window that is not the active one (an X session without a window
// manager) gets no focus events, so leaving the box does not hide it there.
void HideSearchPanel();
// The search panel's resting Top: just below the grid.
int SearchPanelRestingTop();
// Thumb drags clear ListHScrolled, every other scroll sets it.
void TrackHorizontalScroll(int action);

// "ВСЕ МЕДИЦИНСКИЕ ОРГАНИЗАЦИИ", the organisation box's text without a filter.
QString AllOrganisationsText();
// The organisation box back to all organisations, then a reload.
void ClearOrganisationFilter();

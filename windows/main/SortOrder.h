#pragma once
// The record list's sort order and the sort popup.

#include <string>

// The ORDER BY clause of the record list.
extern std::string OrderByClause;

// True when the sort popup is fully shown.
bool SortMenuFullyShown();
// Shows the hidden sort popup or hides the shown one.
void ToggleSortMenu();

#pragma once
// Filling the entry pages from a record and the type-ahead of the drug and
// supplier boxes.

// Fills the entry pages from the record of the list's selected row.
void LoadRecordToForm();

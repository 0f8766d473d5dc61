#include "RecordEntry.h"

// Filled with the entry pages' own work.
void LoadRecordToForm() {}

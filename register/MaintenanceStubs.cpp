// Placeholders until the reference-data import and the register refresh exist.

#include "Maintenance.h"

void RunImportTask() {}

void RunRefreshTask() {}

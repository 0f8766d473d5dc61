#include "SortOrder.h"

std::string OrderByClause;

// The sort popup arrives with its own window; until then there is none to show.
bool SortMenuFullyShown() { return false; }

void ToggleSortMenu() {}

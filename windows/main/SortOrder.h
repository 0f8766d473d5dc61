#pragma once
// The order of the record list: four sort keys, each picked in the sort popup,
// every pick flipping the direction; and the popup's showing and hiding.

#include <QtGlobal>
#include <array>
#include <string>

class TPngSpeedButton;

// The ORDER BY clause the record list query ends with: one of the templates
// with every "?" replaced by "ASC" or "DESC". Not stored; each run starts
// ascending by record number.
extern std::string OrderByClause;

// The clause templates by sort key (the Tag of the popup's buttons).
inline constexpr std::array<const char*, 4> SortTemplates = {
    " ORDER BY r.id ?",
    " ORDER BY TradeNmR ?, InnR ?, DosageR ?",
    " ORDER BY r.MnfPrice ?, TradeNmR ?, InnR ?, DosageR ?",
    " ORDER BY RekvDate ?, TradeNmR ?, InnR ?, DosageR ?",
};

// Applies a pick: the key's template in the opposite direction of the current
// clause, the arrow on that key's button alone, the popup hidden and the list
// loaded again. A key above 3 clears the arrows and changes no order.
void SetSortOrder(quint8 key);
// The up arrow while the clause is ascending, the down arrow otherwise.
void SetSortGlyph(TPngSpeedButton* button);
// Fades the popup in under the sort button when it is faded out; otherwise
// (shown or still fading either way) fades it out.
void ToggleSortMenu();
// True when the popup has fully faded in; the menus close it only then.
bool SortMenuFullyShown();

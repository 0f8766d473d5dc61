#pragma once
// Record entry: the type-ahead of the drug and supplier boxes, their cards,
// the live price panel and the loading of a stored record into the two entry
// pages. The Tag of edtDrug and of edtVendor is the one place that holds the
// chosen register row (0 = none); saving writes them.

#include <QString>
#include <cstdint>
#include <string>

class QComboBox;
class TDataPage;
class TDrugPage;
struct TSQLRecs;
struct TSQLRZLS;
struct TSQLRZVendor;

// Multi-line texts of the register join their lines with LF CR; a label
// shows them with plain line feeds.
QString CardText(const std::string& text);

// Key-release handlers. Enter and Esc change nothing; any other key drops
// the choice and looks the box text up again.
void edtDrugKeyUp(TDrugPage& page, int key);
void edtVendorKeyUp(TDrugPage& page, int key);

// The box, its Tag and its card from the register row with that number;
// nothing changes when there is none. True when found.
bool ShowDrugByID(TDrugPage& page, int32_t drugID);
bool ShowVendorByID(TDrugPage& page, int32_t vendorID);

// The box text and Tag of a found row, and its card when the box has one.
void ShowDrug(TDrugPage& page, const TSQLRZLS& drug);
void ShowVendor(TDrugPage& page, const TSQLRZVendor& vendor);

// Tag 0 and an empty card; the box text stays.
void ClearDrugChoice(TDrugPage& page);
void ClearVendorChoice(TDrugPage& page);

// Key-release handler of the three number boxes: the price panel follows
// once all three hold a number.
void SumCalcKeyUp(TDataPage& page);
// The price text and its warning colour. A zero manufacturer price has no
// markup: the panel then stays as it was.
void SumCalcs(TDataPage& page, double packages, double manufacturerPrice, double wholesalePrice);
// The panel as before the first price: no text, the card colours.
void ResetPricePanel(TDataPage& page);
bool PricePanelExceeded(const TDataPage& page);

// Empties both choices, their boxes' cards and the price panel: what an
// addition starts from, so that nothing of an earlier record can be saved
// under a text the user did not choose.
void ResetEntryChoices(TDrugPage& drugPage, TDataPage& dataPage);

// Fills the entry pages from the record of the list's selected row. A record
// that another user deleted is said to be gone and the list is reloaded; one
// that cannot be read for want of an answer shows the not-answering message.
// Both return false and leave the pages as they were.
bool LoadRecordToForm();

// Fills both pages from a stored record, and the period boxes from its
// month and year. A drug or supplier the register does not hold leaves its
// box empty and without a choice.
void LoadRecordIntoPages(TDrugPage& drugPage, TDataPage& dataPage, const TSQLRecs& record, QComboBox* monthBox,
                         QComboBox* yearBox);

#pragma once
// The single-row lookups behind the drug and supplier boxes of the entry
// form, and the texts those boxes show beside them. Every lookup is one
// synchronous retrieval through RestClient; a lookup that finds nothing, or a
// server that does not answer, leaves the record's ID at 0.

#include <cstdint>
#include <string>

#include "Model.h"

// The text without the characters up to 32 at both ends.
std::string TrimControls(const std::string& text);

// The first register drug whose field starts with the text ("%" and "_" stay
// wildcards). False when none does.
bool FindDrugByField(const std::string& field, const std::string& text, TSQLRZLS& drug);
// The first supplier whose field contains the text anywhere.
bool FindVendorByField(const std::string& field, const std::string& text, TSQLRZVendor& vendor);

// The drug the typed text names. The text is trimmed first; a blank text
// sends nothing. Digits are a register number and, only when no register
// number starts with them, a bar code; any other text a trade name.
// allDigits tells whether the trimmed text is made of decimal digits.
bool FindDrugForText(const std::string& text, bool allDigits, TSQLRZLS& drug);
// The supplier the typed text names. Blank text sends nothing. Digits are a
// taxpayer number; any other text a name and, when no name holds it, an
// address. The untrimmed text is what is looked for. allDigits tells whether
// the trimmed text is made of decimal digits.
bool FindVendorForText(const std::string& text, bool allDigits, TSQLRZVendor& vendor);

// The register drug or supplier with that number; false when none.
bool RetrieveDrugByID(int32_t drugID, TSQLRZLS& drug);
bool RetrieveVendorByID(int32_t vendorID, TSQLRZVendor& vendor);

// The drug card of a register row.
std::string DrugCardText(const TSQLRZLS& drug);
// "Поставщик: <name>" and "Адрес: <address>" on two lines.
std::string VendorCardText(const TSQLRZVendor& vendor);

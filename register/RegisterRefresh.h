#pragma once
// Bringing the supplier and drug registers of the server up to date from
// "vendors.csv" and "ls.csv", repairing the quote entities of supplier
// names and marking the drugs of the controlled-substance lists.

#include <string>
#include <vector>

#include "HttpClient.h"

// Console progress of the refresh; nothing in the program switches it on.
extern bool ConsoleProgressEnabled;

// Suppliers, then drugs, then the narcotic flags. An import error stops the
// refresh at its step (nothing is rolled back) and reaches the caller.
void RefreshRegister(TSQLHttpClient& client);
// Replaces every occurrence of the entity in supplier names by a double quote.
void ReplaceVendorNameEntity(TSQLHttpClient& client, const std::string& entity);
// Sets Nark of the drugs whose InnR equals the upper case of a listed name.
void MarkNarcotics(TSQLHttpClient& client, const std::vector<std::string>& names);
// The statements those two send, as the server receives them.
std::string VendorNameEntityStatement(const std::string& entity);
std::string NarcoticMarkStatement(const std::string& name);
// Writes a progress line to the standard output when console progress is on.
void WriteConsoleProgress(const std::string& text, bool lineEnd);

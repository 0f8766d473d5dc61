#pragma once
// The maintenance tasks of the connect step, run inside the administrative
// session when a maintenance mode asks for them.

// Mode 1: loads the reference tables from the CSV files of the data folder.
void RunImportTask();
// Mode 2: refreshes the drug and supplier registers and their narcotic flags.
void RunRefreshTask();

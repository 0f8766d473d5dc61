#pragma once
// The names of the medical organisations as the register keeps them, by
// login code: a maintenance list built into the program.

#include <array>

struct TMONameSeed {
  const char* Code;      // the organisation's login code
  const char* Name;      // short name, upper case
  const char* FullName;  // legal form, then the name in «» quotes
};

extern const std::array<TMONameSeed, 30> MONameSeeds;

// Signs the REST client in as the administrative account and rewrites the
// names of every organisation of the list, in its order; addresses and
// regions stay as they are. Reports nothing, and the client stays signed in
// as the administrator.
void RenameSeedOrganisations();

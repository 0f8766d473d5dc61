#pragma once
// The built-in lists of controlled substances whose drugs are judged against
// the narcotic markup limit, each in its own order.

#include <string>
#include <vector>

extern const std::vector<std::string> NarcoticSubstances;         // 45 names
extern const std::vector<std::string> PsychotropicSubstances;     // 74 names
extern const std::vector<std::string> OtherControlledSubstances;  // 17 names

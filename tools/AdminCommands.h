#pragma once
// The commands of register-admin. Each returns the process exit code and
// prints what it did to the standard output, errors to the standard error.

// Maintenance mode 1: users, organisations, purchase methods and reasons.
int RunImport();
// Maintenance mode 2: suppliers, drugs and narcotic flags.
int RunRefresh();
// Maintenance mode 3: the required client version.
int RunVersion();

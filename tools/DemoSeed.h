#pragma once
// Demonstration purchase records for a local server: a few hundred records
// over the organisations of the demonstration users and the last three
// months, each written under its organisation's own user, whose reporting
// period is then set to the current month. Does nothing when
// the server already holds records. Returns the process exit code.

int RunSeedDemo();

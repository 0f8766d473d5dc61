#pragma once
// Every connection of the server, the writing one and the readers alike,
// carries the same guards against what a request's SQL could do; they are
// set in one place so that no connection can miss one.

#include <sqlite3.h>

#include <string>

using TAuthorizer = int (*)(void* context, int action, const char* a, const char* b, const char* db,
                            const char* trigger);

// Opens path with flags (SQLITE_OPEN_NOMUTEX is added), with a 5 s busy
// wait, plain result codes, the two-argument fts3_tokenizer() switched off,
// defensive mode, the authorizer and a progress handler every 10,000 steps.
// Throws std::runtime_error naming what failed ("cannot open PATH" + purpose).
sqlite3* OpenGuardedConnection(const std::string& path, int flags, const std::string& purpose,
                               TAuthorizer authorize, int (*progress)(void*), void* context);

#pragma once
// The per-user runtime folder that Qt (and the single-instance lock) keep
// their files in, named by XDG_RUNTIME_DIR. A session without a login manager
// (ssh, su, a container) leaves the variable unset, and Qt then warns on
// every start before falling back to a folder of its own. The program makes
// that fallback itself, quietly: a folder of the user's in the temporary
// folder that only the user may enter.

#include <string>

// The fallback folder for the user id: $TMPDIR (or /tmp), then
// "register-client-runtime-UID".
std::string FallbackRuntimeFolder();
// Sets XDG_RUNTIME_DIR to the fallback folder when it is unset or empty,
// creating the folder with mode 0700. Leaves the variable unset when the
// folder cannot be made safe (another user's, a link, not a folder); Qt then
// warns and falls back as before. Call before the application object exists.
void EnsureRuntimeFolder();

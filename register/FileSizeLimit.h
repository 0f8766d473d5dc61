#pragma once
// A file-size limit (`ulimit -f`, systemd's LimitFSIZE, a container's) ends a
// process that writes past it with SIGXFSZ: at once, without a word, and with
// its unfinished files left where they were. Ignored, the signal turns into
// the error EFBIG of that write, which each program tells as a full disk and
// after which it clears what it had begun. Every program calls this first in
// main(); the programs it starts keep the setting, as the system passes an
// ignored signal on to them.
void IgnoreFileSizeSignal();

/*
 * Sets SIGXFSZ to ignored, so oversized writes fail with EFBIG instead.
 */
#include "FileSizeLimit.h"

#include <signal.h>

void IgnoreFileSizeSignal() { signal(SIGXFSZ, SIG_IGN); }

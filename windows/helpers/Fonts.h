#pragma once
// The fonts the windows name, made available on Linux desktops: Tahoma from
// Wine's fonts, Myriad Pro as PT Sans, Verdana and MS Sans Serif as DejaVu Sans.

// Call once after the application object exists, before any window.
void RegisterApplicationFonts();

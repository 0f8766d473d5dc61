#pragma once

// Whether top-level windows can be drawn translucent over the desktop. An X11
// desktop without a compositing manager draws every window opaque, so a
// dimming overlay there would black the screens out instead of dimming them.
bool DesktopCanBlendWindows();

#pragma once
// Dimming of every screen behind the modal message window: one black,
// translucent overlay per screen that takes no input.

#include <memory>
#include <vector>

class QWidget;

using TGrayOutList = std::vector<std::unique_ptr<QWidget>>;

// The overlays while the screens are dimmed, otherwise null.
extern std::unique_ptr<TGrayOutList> GrayOutForms;

void InitializeGrayOut();
// Dims every screen; nothing when they are dimmed already.
void ShowGrayOut();
// Removes the overlays; nothing when the screens are not dimmed.
void HideGrayOut();

#pragma once
// The status icon docked in the XEmbed tray of the display's screen (Linux/X11TrayIcon.cpp).
#include <memory>

#include "StatusItem/StatusIcon.h"

namespace moxel {

// Nothing when the program is on no X display or no tray owns the screen's manager selection.
std::unique_ptr<StatusIcon> makeX11TrayIcon();

}  // namespace moxel

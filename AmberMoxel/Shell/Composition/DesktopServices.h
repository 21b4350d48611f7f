#pragma once
// Where the program's real desktop objects are made: the X11 key tap and key poster, AT-SPI focus
// and fields, logind and the screen saver, window captures and text recognition, contact cards,
// folder watching, the portal's look, the fetch transport. The features take these at
// construction and make none themselves.
#include <functional>
#include <memory>

namespace moxel {

struct AppModelOptions;
class DesktopLookPreference;

// The process-wide seams, each set once when still empty: the key poster the keyboard tap gives
// held keys back through, the transport extension fetches go out on, and the input shape that
// lets the pointer through a caret panel's shadow.
void installDesktopServices();

// Fills each desktop seam of `options` left empty with the desktop's own object (and the
// preferences and main queue those need, as the app model would take them), the wiring of the
// road's features (Shell/Composition/RoadComposition.h) and the builder of the typing services
// (Shell/Composition/TypingFeatures.h), and installs the process-wide ones.
// Seams already given are kept.
void addDesktopServices(AppModelOptions& options);

// Makes the desktop's light or dark look (the settings portal), for a StandardDesktop.
std::function<std::unique_ptr<DesktopLookPreference>()> desktopLook();

}  // namespace moxel

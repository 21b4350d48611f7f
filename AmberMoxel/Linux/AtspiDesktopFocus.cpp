// The desktop's focus events and reader over AT-SPI.
#include "Accessibility/DesktopFocus.h"

#include "Linux/AtspiReaderPlatform.h"

namespace moxel {

std::shared_ptr<FocusObserver::Source> makeDesktopFocusEvents() { return std::make_shared<AtspiFocusEvents>(); }

std::shared_ptr<AccessibilityReader> makeDesktopReader(std::shared_ptr<MainQueue> mainQueue,
                                                       const std::shared_ptr<FocusObserver::Source>& events) {
    return makeDesktopAccessibilityReader(std::move(mainQueue), {}, std::dynamic_pointer_cast<AtspiFocusEvents>(events));
}

ElementRef lastDesktopFocus(const std::shared_ptr<FocusObserver::Source>& events) {
    auto atspi = std::dynamic_pointer_cast<AtspiFocusEvents>(events);
    if (!atspi) return nullptr;
    auto pid = atspi->lastFocusedPID();
    return pid ? atspi->lastFocusedElement(*pid) : nullptr;
}

}  // namespace moxel

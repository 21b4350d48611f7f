// The desktop's focus events and reader over AT-SPI.
#include "Accessibility/DesktopFocus.h"

#include "Linux/AtspiReaderPlatform.h"
#include "Linux/DesktopInputMethod.h"

namespace moxel {

std::shared_ptr<FocusObserver::Source> makeDesktopFocusEvents() { return std::make_shared<AtspiFocusEvents>(); }

std::shared_ptr<AccessibilityReader> makeDesktopReader(std::shared_ptr<MainQueue> mainQueue,
                                                       const std::shared_ptr<FocusObserver::Source>& events) {
    // While an input method composes, the half-made text belongs to it: nothing is read or typed.
    auto inputMethod = std::make_shared<DesktopInputMethod>();
    return makeDesktopAccessibilityReader(std::move(mainQueue), [inputMethod] { return inputMethod->requiresHostControl(); },
                                          std::dynamic_pointer_cast<AtspiFocusEvents>(events));
}

ElementRef lastDesktopFocus(const std::shared_ptr<FocusObserver::Source>& events) {
    auto atspi = std::dynamic_pointer_cast<AtspiFocusEvents>(events);
    if (!atspi) return nullptr;
    auto pid = atspi->lastFocusedPID();
    return pid ? atspi->lastFocusedElement(*pid) : nullptr;
}

}  // namespace moxel

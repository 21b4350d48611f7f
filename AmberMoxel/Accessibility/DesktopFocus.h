#pragma once
// The desktop's own accessibility, for the application to put together: one source of focus
// events and the reader that shares it. Defined with the desktop's adapters
// (Linux/AtspiDesktopFocus.cpp); main thread.
#include <memory>

#include "Accessibility/AccessibilityReader.h"
#include "Accessibility/FocusObserver.h"
#include "Platform/MainQueue.h"

namespace moxel {

// Focus, window activation and window geometry events of every application.
std::shared_ptr<FocusObserver::Source> makeDesktopFocusEvents();

// The application's reader; `events` (made by makeDesktopFocusEvents) is shared with the focus
// observer, any other source (or none) leaves the reader to make its own.
std::shared_ptr<AccessibilityReader> makeDesktopReader(std::shared_ptr<MainQueue> mainQueue,
                                                       const std::shared_ptr<FocusObserver::Source>& events);

// The element that last gained focus in the process that last gained focus, as `events` (made
// by makeDesktopFocusEvents) saw it; nothing for any other source.
ElementRef lastDesktopFocus(const std::shared_ptr<FocusObserver::Source>& events);

}  // namespace moxel

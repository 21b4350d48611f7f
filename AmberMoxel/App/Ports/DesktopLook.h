#pragma once
// The desktop's look and bell as the standard desktop port needs them. Defined with the
// desktop's adapters (Linux/PortalDesktopLook.cpp); main thread.
#include <memory>

namespace moxel {

class DesktopLookPreference {
public:
    virtual ~DesktopLookPreference() = default;
    // Whether the desktop prefers a dark look, following its choice as it changes.
    virtual bool dark() const = 0;
};

// Needs the application object.
std::unique_ptr<DesktopLookPreference> makeDesktopLook();
// The display server's bell; nothing without a display.
void ringDesktopBell();

}  // namespace moxel

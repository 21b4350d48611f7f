#pragma once
// The desktop's appearance as the kit needs it: dark or light, high contrast and reduced
// motion, read from the desktop's settings and followed while the application runs. The Linux
// adapter (`Linux/DesktopAppearance`) reads the settings portal, else GNOME's settings; tests
// pass a fake. Main thread: `watch` calls back on the thread that runs the event loop.
#include <functional>
#include <memory>
#include <optional>

namespace moxel {

struct DesktopLook {
    std::optional<bool> dark;  // nothing: the desktop states no preference (light)
    bool highContrast = false;
    bool reduceMotion = false;
    bool compositing = true;   // a compositor blends translucent windows
    bool operator==(const DesktopLook&) const = default;
};

class AppearanceSource {
public:
    virtual ~AppearanceSource() = default;
    virtual DesktopLook read() = 0;
    // Calls `changed` with the new look whenever a setting changes, until `stop`.
    virtual void watch(std::function<void(const DesktopLook&)> changed) = 0;
    virtual void stop() = 0;
};

// The desktop's own: the settings portal's "org.freedesktop.appearance" "color-scheme", else
// GNOME's interface settings; contrast and animations from the desktop's interface settings.
std::unique_ptr<AppearanceSource> makeDesktopAppearanceSource();

}  // namespace moxel

#pragma once
// The desktop's appearance on Linux: the XDG settings portal over the session bus
// ("org.freedesktop.appearance": "color-scheme" 1 dark, 2 light; "contrast" 1 high), else
// GNOME's settings ("org.gnome.desktop.interface" "color-scheme", "enable-animations";
// "org.gnome.desktop.a11y.interface" "high-contrast"); whether a compositor blends from the X
// server. Changes arrive through the GLib main context, which Qt's event loop runs.
#include <memory>

#include "Kit/AppearanceSource.h"

namespace moxel {

class DesktopAppearance final : public AppearanceSource {
public:
    DesktopAppearance();
    ~DesktopAppearance() override;
    DesktopLook read() override;
    void watch(std::function<void(const DesktopLook&)> changed) override;
    void stop() override;

    struct Watches;

private:
    std::unique_ptr<Watches> watches_;
};

// Whether a compositing manager runs on the X display (true off X, where the platform blends).
bool desktopCompositing();

}  // namespace moxel

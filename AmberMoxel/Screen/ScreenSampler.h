#pragma once
// Captures of the screen around the caret (X11: the root window's pixels).
#include <memory>
#include <optional>

#include "Geometry/Geometry.h"
#include "Geometry/ScreenFrame.h"

namespace moxel {

class ScreenSampler {
public:
    struct Capture {
        enum class Kind { frame, nothing, failed };
        Kind kind = Kind::nothing;
        std::shared_ptr<const ScreenFrame> frame;

        static Capture of(std::shared_ptr<const ScreenFrame> f) { return {Kind::frame, std::move(f)}; }
        static Capture none() { return {Kind::nothing, nullptr}; }
        static Capture failure() { return {Kind::failed, nullptr}; }
    };

    // Captures a rectangle (top-left points) of the screen. Main thread; needs a QGuiApplication.
    static Capture capture(const Rect& area);
    // Whether captures of the screen are usable now: an X11 display answers them.
    static bool grantedRecently();
};

}  // namespace moxel

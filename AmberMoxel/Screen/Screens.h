#pragma once
// The screens as the overlay and the cards see them: frames and visible frames in top-left
// points, and pixels a point. Replaceable so that placement can be tested without a display.
#include <memory>
#include <optional>
#include <vector>

#include "Geometry/Geometry.h"

namespace moxel {

struct ScreenInfo {
    Rect frame;
    Rect visible;  // the frame less panels and docks
    double scale = 1;
    bool operator==(const ScreenInfo&) const = default;
};

class Screens {
public:
    virtual ~Screens() = default;
    // In the system's order; the first is the primary screen.
    virtual std::vector<ScreenInfo> all() const = 0;
    // The screen with the keyboard focus's window, or nothing when there is no screen.
    virtual std::optional<ScreenInfo> main() const = 0;

    // The first screen whose frame holds the point, else the main screen, else nothing.
    std::optional<ScreenInfo> at(Point p) const;

    // The screens of the running Qt application (nothing without a QGuiApplication).
    static std::shared_ptr<Screens> qt();
};

// A fixed list of screens, for tests and tools.
class FixedScreens final : public Screens {
public:
    explicit FixedScreens(std::vector<ScreenInfo> screens, std::optional<ScreenInfo> main = std::nullopt)
        : screens_(std::move(screens)), main_(main ? main : (screens_.empty() ? std::nullopt : std::optional(screens_.front()))) {}
    std::vector<ScreenInfo> all() const override { return screens_; }
    std::optional<ScreenInfo> main() const override { return main_; }

private:
    std::vector<ScreenInfo> screens_;
    std::optional<ScreenInfo> main_;
};

}  // namespace moxel

#pragma once
// The windows of other applications and captures of their pixels, in top-left screen points.
// Blocking; any thread (calls are serialised inside).
#include <memory>
#include <optional>
#include <sys/types.h>

#include "Screen/Geometry.h"
#include "Screen/ScreenSampler.h"

namespace moxel {

class WindowCapture {
public:
    virtual ~WindowCapture() = default;
    // The frame of the frontmost normal window (larger than 40 × 30 points) of the process that
    // holds `point`; without a point, or when none holds it and `exactly` is false, the frontmost
    // one of the process.
    virtual std::optional<Rect> window(pid_t pid, std::optional<Point> point, bool exactly) = 0;
    // The pixels of `area` within the process's window.
    virtual ScreenSampler::Capture capture(const Rect& area, pid_t pid) = 0;
};

// Captures of X11 windows (nothing without a display).
std::shared_ptr<WindowCapture> makeX11WindowCapture();

}  // namespace moxel

#pragma once
// The windows of other applications and captures of their pixels, in top-left screen points.
// Blocking; any thread (calls are serialised inside).
#include <memory>
#include <mutex>
#include <optional>
#include <sys/types.h>

#include "Geometry/Geometry.h"
#include "Platform/Clock.h"
#include "Screen/Bounded.h"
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
    // Window lists and failures remembered so far are stale (wake, unlock, display changes).
    virtual void forgetWindows() {}
};

// Failed captures in a row: how many since the last one that did not fail, and the clock's
// seconds at the first failure of the run and the latest.
struct CaptureFailures {
    int count = 0;
    double first = 0;
    double last = 0;
    bool operator==(const CaptureFailures&) const = default;
};

// Captures with a time limit: each runs on the wrapper's own worker (one at a time), and one that
// has not ended within `patience` seconds answers failed, counted once (its late outcome is
// dropped). Failures are recorded on the injected clock. Any thread.
class PatientWindowCapture final : public WindowCapture {
public:
    static constexpr double defaultPatience = 1.5;
    PatientWindowCapture(std::shared_ptr<WindowCapture> inner, std::shared_ptr<Clock> clock,
                         double patience = defaultPatience);
    ~PatientWindowCapture() override;

    std::optional<Rect> window(pid_t pid, std::optional<Point> point, bool exactly) override;
    ScreenSampler::Capture capture(const Rect& area, pid_t pid) override;
    void forgetWindows() override;
    CaptureFailures failures() const;

private:
    void record();

    std::shared_ptr<WindowCapture> inner_;
    std::shared_ptr<Clock> clock_;
    double patience_;
    mutable std::mutex lock_;
    CaptureFailures failures_;
    BoundedWork work_{1};  // last: joined before the rest goes
};

// Captures of X11 windows (nothing without a display): through shared memory where the server
// offers it, and from the window's own off-screen copy (XComposite) where other windows cover the
// area or it reaches past the screen.
std::shared_ptr<WindowCapture> makeX11WindowCapture();

}  // namespace moxel

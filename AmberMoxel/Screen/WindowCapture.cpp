#include "Screen/WindowCapture.h"

#include <atomic>

namespace moxel {

PatientWindowCapture::PatientWindowCapture(std::shared_ptr<WindowCapture> inner, std::shared_ptr<Clock> clock, double patience)
    : inner_(std::move(inner)), clock_(std::move(clock)), patience_(patience) {}

PatientWindowCapture::~PatientWindowCapture() = default;

std::optional<Rect> PatientWindowCapture::window(pid_t pid, std::optional<Point> point, bool exactly) {
    return inner_ ? inner_->window(pid, point, exactly) : std::nullopt;
}

namespace {

// One capture: its outcome once it has ended, and whether the time limit ran out first.
struct Attempt {
    std::mutex lock;
    std::optional<ScreenSampler::Capture> ended;
    bool abandoned = false;
};

}  // namespace

ScreenSampler::Capture PatientWindowCapture::capture(const Rect& area, pid_t pid) {
    if (!inner_) return ScreenSampler::Capture::none();
    auto attempt = std::make_shared<Attempt>();
    auto outcome = work_.bounded<ScreenSampler::Capture>(patience_, [this, attempt, area, pid] {
        ScreenSampler::Capture c = inner_->capture(area, pid);
        std::lock_guard hold(attempt->lock);
        attempt->ended = c;
        // A capture given up on was counted when the limit passed; its late outcome is dropped.
        if (!attempt->abandoned) {
            if (c.kind == ScreenSampler::Capture::Kind::failed) record();
            else {
                std::lock_guard failures(lock_);
                failures_.count = 0;
            }
        }
        return std::optional(std::move(c));
    });
    if (outcome) return *outcome;
    {
        std::lock_guard hold(attempt->lock);
        if (attempt->ended) return *attempt->ended;
        attempt->abandoned = true;
    }
    record();
    return ScreenSampler::Capture::failure();
}

void PatientWindowCapture::record() {
    const double now = std::chrono::duration<double>(clock_->now()).count();
    std::lock_guard hold(lock_);
    if (failures_.count == 0) failures_.first = now;
    ++failures_.count;
    failures_.last = now;
}

void PatientWindowCapture::forgetWindows() {
    if (inner_) inner_->forgetWindows();
    std::lock_guard hold(lock_);
    failures_ = {};
}

CaptureFailures PatientWindowCapture::failures() const {
    std::lock_guard hold(lock_);
    return failures_;
}

}  // namespace moxel

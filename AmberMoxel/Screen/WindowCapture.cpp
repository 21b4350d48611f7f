#include "Screen/WindowCapture.h"
#include "Platform/ThreadName.h"

#include <future>

namespace moxel {

PatientWindowCapture::PatientWindowCapture(std::shared_ptr<WindowCapture> inner, std::shared_ptr<Clock> clock, double patience)
    : inner_(std::move(inner)), clock_(std::move(clock)), patience_(patience) {}

// Started with the first capture: a program that never captures keeps no thread for it.
void PatientWindowCapture::work() {
    nameThisThread("window capture");
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock hold(lock_);
            wake_.wait(hold, [this] { return stopping_ || !jobs_.empty(); });
            if (jobs_.empty()) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        job();
    }
}

PatientWindowCapture::~PatientWindowCapture() {
    {
        std::lock_guard hold(lock_);
        stopping_ = true;
    }
    wake_.notify_all();
}

std::optional<Rect> PatientWindowCapture::window(pid_t pid, std::optional<Point> point, bool exactly) {
    return inner_ ? inner_->window(pid, point, exactly) : std::nullopt;
}

ScreenSampler::Capture PatientWindowCapture::capture(const Rect& area, pid_t pid) {
    if (!inner_) return ScreenSampler::Capture::none();
    auto attempt = std::make_shared<std::promise<ScreenSampler::Capture>>();
    auto answer = attempt->get_future();
    auto abandoned = std::make_shared<std::atomic<bool>>(false);
    {
        std::lock_guard hold(lock_);
        if (stopping_) return ScreenSampler::Capture::none();
        if (!worker_.joinable()) worker_ = std::jthread([this] { work(); });
        jobs_.push_back([this, attempt, abandoned, area, pid] {
            ScreenSampler::Capture c = inner_->capture(area, pid);
            if (!abandoned->load()) {
                if (c.kind == ScreenSampler::Capture::Kind::failed) record();
                else {
                    std::lock_guard hold(lock_);
                    failures_.count = 0;
                }
            }
            attempt->set_value(std::move(c));
        });
    }
    wake_.notify_one();
    if (answer.wait_for(std::chrono::duration<double>(patience_)) == std::future_status::ready) return answer.get();
    abandoned->store(true);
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

#include "TemplateStore/ClockTimers.h"
#include "Platform/ThreadName.h"

#include <algorithm>

namespace moxel {

ClockTimers::ClockTimers(std::shared_ptr<Clock> clock, std::shared_ptr<MainQueue> queue)
    : clock_(std::move(clock)), queue_(std::move(queue)) {}

ClockTimers::~ClockTimers() { stop(); }

ClockTimers::Id ClockTimers::after(double seconds, std::function<void()> work, std::optional<double> repeat) {
    std::lock_guard lock(mutex_);
    if (stopped_) return 0;
    Id id = next_++;
    Timer timer{clock_->now() + duration(std::max(0.0, seconds)), std::nullopt,
                std::make_shared<std::function<void()>>(std::move(work))};
    if (repeat) timer.repeat = duration(std::max(0.001, *repeat));
    timers_.emplace(id, std::move(timer));
    if (!worker_.joinable())
        worker_ = std::jthread([this](std::stop_token stop) { nameThisThread("clock timers"); run(stop); });
    sleeping_.request_stop();
    changed_.notify_all();
    return id;
}

void ClockTimers::cancel(Id id) {
    std::lock_guard lock(mutex_);
    timers_.erase(id);
}

std::size_t ClockTimers::waiting() const {
    std::lock_guard lock(mutex_);
    return timers_.size();
}

void ClockTimers::stop() {
    std::jthread worker;
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
        timers_.clear();
        sleeping_.request_stop();
        changed_.notify_all();
        worker = std::move(worker_);
    }
    if (worker.joinable()) {
        worker.request_stop();
        worker.join();
    }
}

void ClockTimers::run(std::stop_token stop) {
    while (!stop.stop_requested()) {
        std::optional<Clock::Instant> due;
        std::stop_source wake;
        {
            std::unique_lock lock(mutex_);
            if (stopped_) return;
            // Fire what is due.
            auto now = clock_->now();
            for (auto it = timers_.begin(); it != timers_.end();) {
                if (it->second.due > now) {
                    ++it;
                    continue;
                }
                auto work = it->second.work;
                queue_->post([work] { (*work)(); });
                if (it->second.repeat) {
                    it->second.due = now + *it->second.repeat;
                    ++it;
                } else {
                    it = timers_.erase(it);
                }
            }
            for (const auto& [id, timer] : timers_) due = due ? std::min(*due, timer.due) : timer.due;
            sleeping_ = std::stop_source();
            wake = sleeping_;
            if (!due) {
                changed_.wait(lock, stop, [&] { return stopped_ || !timers_.empty(); });
                continue;
            }
        }
        // Either the deadline, a new sooner timer, or the end wakes the sleep.
        std::stop_callback onStop(stop, [wake]() mutable { wake.request_stop(); });
        clock_->sleepUntil(*due, wake.get_token());
    }
}

}  // namespace moxel

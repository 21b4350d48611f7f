#include "TemplateStore/ClockTimers.h"
#include "Platform/ThreadName.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace moxel {

ClockTimers::Worker::Worker(std::shared_ptr<Clock> clock, std::shared_ptr<MainQueue> queue)
    : clock_(std::move(clock)), queue_(std::move(queue)) {}

ClockTimers::Worker::~Worker() {
    std::jthread worker;
    {
        std::lock_guard lock(mutex_);
        timers_.clear();
        sleeping_.request_stop();
        changed_.notify_all();
        worker = std::move(thread_);
    }
    if (worker.joinable()) {
        worker.request_stop();
        worker.join();
    }
}

std::shared_ptr<ClockTimers::Worker> ClockTimers::Worker::of(const std::shared_ptr<Clock>& clock,
                                                             const std::shared_ptr<MainQueue>& queue) {
    static std::mutex registryMutex;
    static std::vector<std::weak_ptr<Worker>> registry;
    std::lock_guard lock(registryMutex);
    std::erase_if(registry, [](const std::weak_ptr<Worker>& w) { return w.expired(); });
    for (const auto& weak : registry)
        if (auto worker = weak.lock(); worker && worker->clock_ == clock && worker->queue_ == queue) return worker;
    auto worker = std::make_shared<Worker>(clock, queue);
    registry.push_back(worker);
    return worker;
}

ClockTimers::Id ClockTimers::Worker::add(const ClockTimers* owner, double seconds, std::function<void()> work,
                                         std::optional<double> repeat) {
    std::lock_guard lock(mutex_);
    Id id = next_++;
    Timer timer{owner, clock_->now() + duration(std::max(0.0, seconds)), std::nullopt,
                std::make_shared<std::function<void()>>(std::move(work))};
    if (repeat) timer.repeat = duration(std::max(0.001, *repeat));
    timers_.emplace(id, std::move(timer));
    if (!thread_.joinable())
        thread_ = std::jthread([this](std::stop_token stop) { nameThisThread("clock timers"); run(stop); });
    sleeping_.request_stop();
    changed_.notify_all();
    return id;
}

void ClockTimers::Worker::cancel(const ClockTimers* owner, std::optional<Id> id) {
    std::lock_guard lock(mutex_);
    std::erase_if(timers_, [&](const auto& entry) { return entry.second.owner == owner && (!id || entry.first == *id); });
}

std::size_t ClockTimers::Worker::waiting(const ClockTimers* owner) const {
    std::lock_guard lock(mutex_);
    return std::size_t(
        std::count_if(timers_.begin(), timers_.end(), [&](const auto& entry) { return entry.second.owner == owner; }));
}

void ClockTimers::Worker::run(std::stop_token stop) {
    while (!stop.stop_requested()) {
        std::optional<Clock::Instant> due;
        std::stop_source wake;
        {
            std::unique_lock lock(mutex_);
            // Fire what is due; posted under the lock, so a cancelled wait posts nothing after.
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
                changed_.wait(lock, stop, [&] { return !timers_.empty(); });
                continue;
            }
        }
        // Either the deadline, a new sooner timer, or the end wakes the sleep.
        std::stop_callback onStop(stop, [wake]() mutable { wake.request_stop(); });
        clock_->sleepUntil(*due, wake.get_token());
    }
}

ClockTimers::ClockTimers(std::shared_ptr<Clock> clock, std::shared_ptr<MainQueue> queue)
    : worker_(Worker::of(clock, queue)) {}

ClockTimers::~ClockTimers() { stop(); }

ClockTimers::Id ClockTimers::after(double seconds, std::function<void()> work, std::optional<double> repeat) {
    std::lock_guard lock(mutex_);
    if (stopped_) return 0;
    return worker_->add(this, seconds, std::move(work), repeat);
}

void ClockTimers::cancel(Id id) { worker_->cancel(this, id); }

std::size_t ClockTimers::waiting() const { return worker_->waiting(this); }

void ClockTimers::stop() {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    worker_->cancel(this, std::nullopt);
}

}  // namespace moxel

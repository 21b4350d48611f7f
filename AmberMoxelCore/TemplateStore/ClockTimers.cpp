/*
 * Keeps timed waits for a pair of clock and main queue and posts their work to that queue once the
 * clock reaches them. A set passes its waits to the worker that `of` finds or makes for its pair,
 * tagged with the set's address so that sets sharing a worker leave each other's waits alone. The
 * worker then re-arms its alarm after a change, or its thread loops through firing and sleeping.
 * Where both are held, the set's mutex is taken before the worker's.
 */
#include "TemplateStore/ClockTimers.h"
#include "Platform/ThreadName.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace moxel {

namespace {

struct LoopAlarms {
    std::shared_ptr<Clock> clock;
    std::shared_ptr<MainQueue> queue;
    ClockTimers::MakeAlarm make;
};

std::mutex registryMutex;
std::vector<LoopAlarms>& loopAlarms() {
    static std::vector<LoopAlarms> alarms;
    return alarms;
}

}  // namespace

// Replaces the entry of the same pair; an empty `make` just removes it. Workers already alive keep
// the alarm or thread they have, since this list is read when a worker is made.
void ClockTimers::onLoop(std::shared_ptr<Clock> clock, std::shared_ptr<MainQueue> queue, MakeAlarm make) {
    std::lock_guard lock(registryMutex);
    auto& alarms = loopAlarms();
    std::erase_if(alarms, [&](const LoopAlarms& a) { return a.clock == clock && a.queue == queue; });
    if (make) alarms.push_back({std::move(clock), std::move(queue), std::move(make)});
}

ClockTimers::Worker::Worker(std::shared_ptr<Clock> clock, std::shared_ptr<MainQueue> queue, const MakeAlarm& alarm)
    : clock_(std::move(clock)), queue_(std::move(queue)) {
    // `ring` uses alarm_, so the alarm must not ring before `make` has returned it.
    if (alarm) alarm_ = alarm([this] { ring(); });
}

ClockTimers::Worker::~Worker() {
    std::jthread worker;
    {
        std::lock_guard lock(mutex_);
        timers_.clear();
        sleeping_.request_stop();
        changed_.notify_all();
        // Moved out so that the join happens without the lock: `run` needs mutex_ to get round its
        // loop and could otherwise never end.
        worker = std::move(thread_);
    }
    if (worker.joinable()) {
        worker.request_stop();
        worker.join();
    }
}

std::shared_ptr<ClockTimers::Worker> ClockTimers::Worker::of(const std::shared_ptr<Clock>& clock,
                                                             const std::shared_ptr<MainQueue>& queue) {
    static std::vector<std::weak_ptr<Worker>> registry;
    std::lock_guard lock(registryMutex);
    std::erase_if(registry, [](const std::weak_ptr<Worker>& w) { return w.expired(); });
    for (const auto& weak : registry)
        if (auto worker = weak.lock(); worker && worker->clock_ == clock && worker->queue_ == queue) return worker;
    MakeAlarm alarm;
    for (const auto& a : loopAlarms())
        if (a.clock == clock && a.queue == queue) alarm = a.make;
    // `make` runs in here with registryMutex held, so it must not call onLoop or build a
    // ClockTimers.
    auto worker = std::make_shared<Worker>(clock, queue, alarm);
    registry.push_back(worker);
    return worker;
}

ClockTimers::Id ClockTimers::Worker::add(const ClockTimers* owner, double seconds, std::function<void()> work,
                                         std::optional<double> repeat) {
    std::lock_guard lock(mutex_);
    Id id = next_++;
    Timer timer{owner, clock_->now() + duration(std::max(0.0, seconds)), std::nullopt,
                std::make_shared<std::function<void()>>(std::move(work))};
    // At least a millisecond: a repeat of 0 would be due again at once and keep the thread
    // spinning.
    if (repeat) timer.repeat = duration(std::max(0.001, *repeat));
    timers_.emplace(id, std::move(timer));
    if (alarm_) {
        alarm_->set(soonest());
        return id;
    }
    if (!thread_.joinable())
        thread_ = std::jthread([this](std::stop_token stop) { nameThisThread("clock timers"); run(stop); });
    // Reaches the thread either way it waits: asleep until a set time, or on changed_ with no
    // waits. A request made just before the sleep begins still counts, because the sleep's token
    // comes from this source.
    sleeping_.request_stop();
    changed_.notify_all();
    return id;
}

// The thread is not woken for a cancelled wait: at the old time it finds nothing due and sleeps
// again.
void ClockTimers::Worker::cancel(const ClockTimers* owner, std::optional<Id> id) {
    std::lock_guard lock(mutex_);
    std::erase_if(timers_, [&](const auto& entry) { return entry.second.owner == owner && (!id || entry.first == *id); });
    if (alarm_) alarm_->set(soonest());
}

std::size_t ClockTimers::Worker::waiting(const ClockTimers* owner) const {
    std::lock_guard lock(mutex_);
    return std::size_t(
        std::count_if(timers_.begin(), timers_.end(), [&](const auto& entry) { return entry.second.owner == owner; }));
}

std::optional<Clock::Instant> ClockTimers::Worker::soonest() const {
    std::optional<Clock::Instant> due;
    for (const auto& [id, timer] : timers_) due = due ? std::min(*due, timer.due) : timer.due;
    return due;
}

std::optional<Clock::Instant> ClockTimers::Worker::fireDue(Clock::Instant now) {
    // Posted under the lock, so a cancelled wait posts nothing after.
    for (auto it = timers_.begin(); it != timers_.end();) {
        if (it->second.due > now) {
            ++it;
            continue;
        }
        auto work = it->second.work;
        queue_->post([work] { (*work)(); });
        if (it->second.repeat) {
            // Counted from now, so missed periods are not made up: a 5-second repeat due at 10 but
            // fired at 22 posts once and comes next at 27.
            it->second.due = now + *it->second.repeat;
            ++it;
        } else {
            it = timers_.erase(it);
        }
    }
    return soonest();
}

void ClockTimers::Worker::ring() {
    std::lock_guard lock(mutex_);
    alarm_->set(fireDue(clock_->now()));
}

void ClockTimers::Worker::run(std::stop_token stop) {
    while (!stop.stop_requested()) {
        std::optional<Clock::Instant> due;
        std::stop_source wake;
        {
            std::unique_lock lock(mutex_);
            due = fireDue(clock_->now());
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
    // Held across the add, so `stop` cannot fall between the check and the add and leave a wait
    // whose owner is gone.
    std::lock_guard lock(mutex_);
    if (stopped_) return 0;
    return worker_->add(this, seconds, std::move(work), repeat);
}

void ClockTimers::cancel(Id id) { worker_->cancel(this, id); }

std::size_t ClockTimers::waiting() const { return worker_->waiting(this); }

// Work already posted is not taken back from the queue and may still run afterwards.
void ClockTimers::stop() {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    worker_->cancel(this, std::nullopt);
}

}  // namespace moxel

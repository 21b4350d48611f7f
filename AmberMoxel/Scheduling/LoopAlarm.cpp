#include "Scheduling/LoopAlarm.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QThread>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <ctime>

#include "Scheduling/LoopWork.h"

namespace moxel {

LoopAlarm::LoopAlarm(int posixClock, std::function<void()> ring)
    : fd_(timerfd_create(posixClock, TFD_NONBLOCK | TFD_CLOEXEC)), ring_(std::move(ring)) {
    if (fd_ < 0) return;
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
        uint64_t expirations = 0;
        if (::read(fd_, &expirations, sizeof expirations) != sizeof expirations) return;
        runOnLoop(ring_, "A clock timer's work");
    });
}

LoopAlarm::~LoopAlarm() {
    notifier_.reset();
    if (fd_ >= 0) ::close(fd_);
}

void LoopAlarm::set(std::optional<Clock::Instant> due) {
    if (fd_ < 0) return;
    itimerspec when{};
    if (due) {
        // A time of zero would disarm the descriptor: a wait due at once rings at the clock's first instant.
        const auto at = std::max(due->count(), int64_t(1));
        when.it_value.tv_sec = time_t(at / 1'000'000'000);
        when.it_value.tv_nsec = long(at % 1'000'000'000);
    }
    timerfd_settime(fd_, TFD_TIMER_ABSTIME, &when, nullptr);
}

void LoopAlarm::keepOnLoop(std::shared_ptr<Clock> clock, int posixClock, std::shared_ptr<MainQueue> queue) {
    ClockTimers::onLoop(std::move(clock), std::move(queue),
                        [posixClock](std::function<void()> ring) -> std::unique_ptr<ClockTimers::Alarm> {
                            // Off the loop's thread nothing would watch it: the timers' own thread then.
                            auto* app = QCoreApplication::instance();
                            if (!app || QThread::currentThread() != app->thread()) return nullptr;
                            auto alarm = std::make_unique<LoopAlarm>(posixClock, std::move(ring));
                            if (!alarm->valid()) return nullptr;
                            return alarm;
                        });
}

void LoopAlarm::keepOnLoop(std::shared_ptr<MainQueue> queue) {
    keepOnLoop(Clock::continuous(), CLOCK_BOOTTIME, queue);
    keepOnLoop(Clock::uptime(), CLOCK_MONOTONIC, std::move(queue));
}

}  // namespace moxel

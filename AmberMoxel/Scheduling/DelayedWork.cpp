#include "Scheduling/DelayedWork.h"

#include <algorithm>

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include "Scheduling/LoopWork.h"

namespace moxel {

struct ClockDelayedWork::Entry : DelayedWork::Item {
    Clock::Instant due{};
    uint64_t order = 0;
    std::function<void()> work;
    std::atomic<bool> cancelled{false};
    void cancel() override { cancelled = true; }
};

std::shared_ptr<DelayedWork::Item> ClockDelayedWork::after(double seconds, std::function<void()> work) {
    auto entry = std::make_shared<Entry>();
    entry->due = clock_->now() + duration(std::max(0.0, seconds));
    entry->work = std::move(work);
    std::lock_guard guard(lock_);
    entry->order = sequence_++;
    entries_.push_back(entry);
    return entry;
}

int ClockDelayedWork::runDue() {
    int ran = 0;
    for (;;) {
        std::shared_ptr<Entry> next;
        {
            std::lock_guard guard(lock_);
            std::erase_if(entries_, [](const auto& e) { return e->cancelled.load(); });
            auto now = clock_->now();
            for (auto& e : entries_) {
                if (e->due > now) continue;
                if (!next || e->due < next->due || (e->due == next->due && e->order < next->order)) next = e;
            }
            if (!next) return ran;
            std::erase(entries_, next);
        }
        auto work = std::move(next->work);
        if (work) work();
        ++ran;
    }
}

int ClockDelayedWork::pending() const {
    std::lock_guard guard(lock_);
    return int(std::count_if(entries_.begin(), entries_.end(), [](const auto& e) { return !e->cancelled.load(); }));
}

namespace {

class QtItem final : public DelayedWork::Item {
public:
    QPointer<QTimer> timer;
    void cancel() override {
        if (timer) {
            timer->stop();
            timer->deleteLater();
        }
    }
};

class QtDelayedWork final : public DelayedWork {
public:
    std::shared_ptr<Item> after(double seconds, std::function<void()> work) override {
        auto item = std::make_shared<QtItem>();
        auto* timer = new QTimer();
        if (auto* app = QCoreApplication::instance()) timer->moveToThread(app->thread());
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        timer->setInterval(int(std::max(0.0, seconds) * 1000 + 0.5));
        QObject::connect(timer, &QTimer::timeout, timer, [timer, work = std::move(work)] {
            timer->deleteLater();
            runOnLoop(work, "A timer's work");
        });
        item->timer = timer;
        QMetaObject::invokeMethod(timer, qOverload<>(&QTimer::start), Qt::AutoConnection);
        return item;
    }
};

std::atomic<int64_t>& inputCount() {
    static std::atomic<int64_t> count{0};
    return count;
}

}  // namespace

std::shared_ptr<DelayedWork> DelayedWork::qt() {
    static auto shared = std::make_shared<QtDelayedWork>();
    return shared;
}

namespace SessionInputs {
void note() { inputCount().fetch_add(1); }
int64_t count() { return inputCount().load(); }
}  // namespace SessionInputs

}  // namespace moxel

#pragma once
// Work to run once on the main thread after a delay, cancellable. The application runs it on
// its event loop; tests run it against a manual clock.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "Platform/Clock.h"

namespace moxel {

class DelayedWork {
public:
    class Item {
    public:
        virtual ~Item() = default;
        // The work will not run (nothing happens when it already ran).
        virtual void cancel() = 0;
    };
    virtual ~DelayedWork() = default;
    virtual std::shared_ptr<Item> after(double seconds, std::function<void()> work) = 0;

    // Qt's event loop (single-shot timers on the main thread; work that throws is logged).
    static std::shared_ptr<DelayedWork> qt();
};

// Runs the work whose time has come on `clock` when asked.
class ClockDelayedWork final : public DelayedWork {
public:
    explicit ClockDelayedWork(std::shared_ptr<Clock> clock) : clock_(std::move(clock)) {}
    std::shared_ptr<Item> after(double seconds, std::function<void()> work) override;
    // Runs the due work in the order of its times (work it schedules runs too when due);
    // answers how many ran.
    int runDue();
    // Work waiting, cancelled work left out.
    int pending() const;

private:
    struct Entry;
    std::shared_ptr<Clock> clock_;
    mutable std::mutex lock_;
    std::vector<std::shared_ptr<Entry>> entries_;
    uint64_t sequence_ = 0;
};

// A count that rises with every key-down and every left-mouse-down of the session. Whoever
// watches the session's input calls `note()`; readers compare counts.
namespace SessionInputs {
void note();
int64_t count();
}  // namespace SessionInputs

}  // namespace moxel

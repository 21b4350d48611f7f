#pragma once
// Timers of the own editors behind one seam: Qt timers in the application, hand-fired timers
// in tests (no test waits for a blink or a pause).
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

namespace moxel {

class GhostTimer {
public:
    virtual ~GhostTimer() = default;
    // Starts (or restarts) the timer; `repeating` ticks every `seconds` until stopped.
    virtual void start(double seconds, bool repeating, std::function<void()> tick) = 0;
    virtual void stop() = 0;
    virtual bool active() const = 0;
    virtual double interval() const = 0;
};

class QtGhostTimer final : public GhostTimer {
public:
    void start(double seconds, bool repeating, std::function<void()> tick) override;
    void stop() override { timer_.stop(); }
    bool active() const override { return timer_.isActive(); }
    double interval() const override { return seconds_; }

private:
    QTimer timer_;
    QMetaObject::Connection connection_;
    double seconds_ = 0;
};

// A timer that ticks only when a test fires it.
class ManualGhostTimer final : public GhostTimer {
public:
    void start(double seconds, bool repeating, std::function<void()> tick) override;
    void stop() override { active_ = false; }
    bool active() const override { return active_; }
    double interval() const override { return seconds_; }
    bool repeating() const { return repeating_; }
    // Runs one tick when the timer is active; a single-shot timer stops first. Answers whether it ticked.
    bool fire();

private:
    std::function<void()> tick_;
    double seconds_ = 0;
    bool repeating_ = false;
    bool active_ = false;
};

// Where the editors get their timers; tests install a maker of manual timers.
struct GhostTimers {
    using Maker = std::function<std::unique_ptr<GhostTimer>()>;
    static std::unique_ptr<GhostTimer> make();
    static void setMaker(Maker maker);  // empty: Qt timers
};

// While alive, every editor made gets manual timers (tests reach them through the editor).
class ManualGhostTimers {
public:
    ManualGhostTimers();
    ~ManualGhostTimers();
};

}  // namespace moxel

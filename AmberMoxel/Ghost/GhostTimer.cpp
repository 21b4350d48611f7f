/*
 * Runs Qt timers and hand-fired timers behind one interface, and picks the kind a caller gets
 * through one process-wide maker. A maker set later affects only the timers made after it.
 */
#include "Ghost/GhostTimer.h"

#include <cmath>

namespace moxel {

void QtGhostTimer::start(double seconds, bool repeating, std::function<void()> tick) {
    timer_.stop();
    // Each start connects a new tick; without this, a restart would leave the old tick connected
    // and one timeout would run both.
    QObject::disconnect(connection_);
    seconds_ = seconds;
    timer_.setSingleShot(!repeating);
    timer_.setTimerType(Qt::PreciseTimer);
    connection_ = QObject::connect(&timer_, &QTimer::timeout, [tick = std::move(tick)] { tick(); });
    timer_.start(int(std::lround(seconds * 1000)));
}

void ManualGhostTimer::start(double seconds, bool repeating, std::function<void()> tick) {
    seconds_ = seconds;
    repeating_ = repeating;
    tick_ = std::move(tick);
    active_ = true;
}

bool ManualGhostTimer::fire() {
    if (!active_ || !tick_) return false;
    // Cleared before the tick runs, so a tick that starts the timer again leaves it active.
    if (!repeating_) active_ = false;
    auto tick = tick_;  // the tick may restart this timer
    tick();
    return true;
}

namespace {
GhostTimers::Maker& maker() {
    static GhostTimers::Maker m;
    return m;
}
}  // namespace

std::unique_ptr<GhostTimer> GhostTimers::make() {
    if (maker()) return maker()();
    return std::make_unique<QtGhostTimer>();
}

void GhostTimers::setMaker(Maker m) { maker() = std::move(m); }

ManualGhostTimers::ManualGhostTimers() {
    GhostTimers::setMaker([]() -> std::unique_ptr<GhostTimer> { return std::make_unique<ManualGhostTimer>(); });
}

ManualGhostTimers::~ManualGhostTimers() { GhostTimers::setMaker({}); }

}  // namespace moxel

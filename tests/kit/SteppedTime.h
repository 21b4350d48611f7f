#pragma once
// The clock of Qt's animations, stepped by the test instead of running: while one is made, every
// motion that starts stands still until `step` moves it on, so a test sees a motion half-way and
// at its end without waiting for time to pass.
#include <QAnimationDriver>

#include "kit/KitScene.h"

namespace moxel::test {

class SteppedTime : public QAnimationDriver {
public:
    // A motion already running on the real clock keeps running on this one: Qt then starts this
    // clock at the real time of the switch, not at its last real tick, and would charge the
    // time between to the first step. One advance by nothing charges it to those motions now.
    SteppedTime() {
        install();
        if (isRunning()) advanceAnimation();
    }
    ~SteppedTime() override { uninstall(); }
    void advance() override {}
    void step(int ms) {
        kittest::settle(2);  // motions just begun start their clock first
        now_ += ms;
        advanceAnimation();
        kittest::settle(2);
    }
    qint64 elapsed() const override { return now_; }

protected:
    // Counted from each start, as the default driver counts.
    void start() override {
        now_ = 0;
        QAnimationDriver::start();
    }

private:
    qint64 now_ = 0;
};

}  // namespace moxel::test

#pragma once
// The weekly check that brings what was learned from the online library up to its newest
// versions: a timer every six hours and a first look a minute after the start; the check runs
// only while automatic update checks are on and a week has passed since the last finished one.
// The date is written when the update has finished, so a check the program's end cut short runs
// again at the next start. A check that failed (a library out of reach, a pack that does not
// verify, perhaps never will) is written as due again a day later (`retryAfter`), not at every
// start. A check still running is not started twice.
//
// Main thread only.
#include <functional>
#include <memory>

#include <QObject>
#include <QTimer>

#include "Platform/Preferences.h"

namespace moxel {

class LibraryPackCheck final : public QObject {
    Q_OBJECT
public:
    static constexpr double interval = 21'600;   // seconds between timer firings
    static constexpr double firstAfter = 60;     // seconds from scheduling to the first look
    static constexpr double dueAge = 604'800;    // seconds after the last finished check
    static constexpr double retryAfter = 86'400; // seconds after a failed check

    // Runs the update; `done(true)` once it finished, `done(false)` when it failed.
    using Update = std::function<void(std::function<void(bool finished)> done)>;

    LibraryPackCheck(std::shared_ptr<Preferences> preferences, std::function<bool()> automaticUpdates, Update update,
                     QObject* parent = nullptr);
    ~LibraryPackCheck() override;

    // (Re)starts the timer and the first look; never two timers.
    void schedule();
    // Starts the update when it is due at `now`; true when it started.
    bool updateIfDue(PreferenceDate now);
    bool running() const { return running_; }
    const QTimer& timer() const { return timer_; }

private:
    std::shared_ptr<Preferences> preferences_;
    std::function<bool()> automaticUpdates_;
    Update update_;
    QTimer timer_;
    QTimer first_;
    bool running_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace moxel

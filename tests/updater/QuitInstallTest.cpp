// A quit while an update waits: the install runs and the quit goes through on the relaunch, on a
// failure or after 10 seconds on the manual clock; a shutdown or a copy that took over quits at once.
#include <gtest/gtest.h>

#include <map>

#include "Updater/QuitInstall.h"

namespace moxel {
namespace {

// Timers on a clock moved by hand.
struct ManualTimers {
    double now = 0;
    int next = 0;
    std::map<int, std::pair<double, std::function<void()>>> due;
    std::function<void()> after(double seconds, std::function<void()> work) {
        int id = next++;
        due[id] = {now + seconds, std::move(work)};
        return [this, id] { due.erase(id); };
    }
    void advance(double seconds) {
        now += seconds;
        for (auto it = due.begin(); it != due.end();) {
            if (it->second.first <= now) {
                auto work = std::move(it->second.second);
                it = due.erase(it);
                work();
            } else {
                ++it;
            }
        }
    }
};

struct QuitRig {
    ManualTimers timers;
    int installs = 0;
    std::vector<bool> replies;
    QuitInstall quit{{[this](double s, std::function<void()> w) { return timers.after(s, std::move(w)); },
                      [this](bool ok) { replies.push_back(ok); }}};
    QuitRig() { quit.setInstall([this] { ++installs; }); }
};

TEST(QuitInstall, WaitsForTheRelaunchAFailureOrTenSeconds) {
    struct Case {
        const char* name;
        std::function<void(QuitRig&)> then;
        double secondsToReply;
    } cases[] = {
        {"relaunch", [](QuitRig& r) { r.quit.relaunching(); }, 0},
        {"failure", [](QuitRig& r) { r.quit.failed(); }, 0},
        {"no word", [](QuitRig&) {}, QuitInstall::patience},
    };
    for (auto& c : cases) {
        QuitRig rig;
        EXPECT_EQ(rig.quit.quitting(false, false), QuitInstall::Reply::later) << c.name;
        EXPECT_EQ(rig.installs, 1) << c.name;
        EXPECT_FALSE(rig.quit.hasInstall()) << c.name;
        c.then(rig);
        rig.timers.advance(c.secondsToReply - 0.01 > 0 ? c.secondsToReply - 0.01 : 0);
        if (c.secondsToReply > 0) {
            EXPECT_TRUE(rig.replies.empty()) << c.name << ": answered before 10 s";
            rig.timers.advance(0.01);
        }
        EXPECT_EQ(rig.replies, std::vector<bool>{true}) << c.name;
        // Later events answer nothing more; the time-out was cancelled.
        rig.quit.failed();
        rig.timers.advance(20);
        EXPECT_EQ(rig.replies.size(), 1u) << c.name;
    }
}

TEST(QuitInstall, QuitsAtOnceWithoutAnInstallOrWhenTheSystemEnds) {
    for (auto [ending, replaced] : {std::pair{true, false}, std::pair{false, true}}) {
        QuitRig rig;
        EXPECT_EQ(rig.quit.quitting(ending, replaced), QuitInstall::Reply::now);
        EXPECT_EQ(rig.installs, 0);
        EXPECT_TRUE(rig.quit.hasInstall()) << "the waiting update was dropped";
    }
    QuitRig rig;
    rig.quit.quitting(false, false);
    rig.timers.advance(20);
    EXPECT_EQ(rig.quit.quitting(false, false), QuitInstall::Reply::now) << "installed twice";
}

}  // namespace
}  // namespace moxel

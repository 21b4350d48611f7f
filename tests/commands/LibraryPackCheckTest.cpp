// The weekly library check: when it is due, that it runs once at a time, that a finished update
// writes its date (a failed one is due again a day later, a cut-short one at the next start),
// and that the app model schedules it at its start over its own preferences.
#include <gtest/gtest.h>

#include <chrono>

#include "App/AppModel.h"
#include "App/LibraryPackCheck.h"
#include "Platform/MemoryPreferences.h"
#include "Settings/AppSettings.h"
#include "Shell/Composition/DesktopServices.h"
#include "accessibility/FakeAccess.h"
#include "appmodel/AppModelFakes.h"

namespace moxel {
namespace {

using namespace std::chrono_literals;

const PreferenceDate now = std::chrono::system_clock::time_point(std::chrono::seconds(1'800'000'000));

struct PackCheckRig {
    std::shared_ptr<MemoryPreferences> preferences = std::make_shared<MemoryPreferences>();
    bool automatic = true;
    int updates = 0;
    std::function<void(bool)> pending;  // the running update's answer
    std::unique_ptr<LibraryPackCheck> check;

    PackCheckRig() { again(); }
    // The program starts again over the same settings.
    void again() {
        pending = nullptr;
        check = std::make_unique<LibraryPackCheck>(
            preferences, [this] { return automatic; },
            [this](std::function<void(bool)> done) {
                ++updates;
                pending = std::move(done);
            });
    }
    std::optional<PreferenceDate> stored() const {
        auto value = preferences->object(AppSettings::libraryPackCheckKey);
        if (!value || !value->date()) return std::nullopt;
        return *value->date();
    }
    void finish(bool ok) {
        auto done = std::move(pending);
        pending = nullptr;
        done(ok);
    }
};

TEST(LibraryPackCheck, RunsWhenAWeekHasPassedSinceTheLastFinishedCheck) {
    const auto week = std::chrono::seconds(int64_t(LibraryPackCheck::dueAge));
    struct Case {
        const char* name;
        std::optional<PreferenceDate> last;
        bool automatic;
        bool runs;
    };
    const std::vector<Case> cases = {
        {"never checked", std::nullopt, true, true},
        {"exactly a week ago", now - week, true, true},
        {"a second short of a week", now - week + 1s, true, false},
        {"a day in the future waits a week past it", now + 24h, true, false},
        {"automatic update checks off", std::nullopt, false, false},
    };
    for (const auto& c : cases) {
        PackCheckRig rig;
        rig.automatic = c.automatic;
        if (c.last) rig.preferences->set(PreferenceValue(*c.last), AppSettings::libraryPackCheckKey);
        EXPECT_EQ(rig.check->updateIfDue(now), c.runs) << c.name;
        EXPECT_EQ(rig.updates, c.runs ? 1 : 0) << c.name;
        if (c.runs) rig.finish(true);
        EXPECT_EQ(rig.stored(), c.runs ? std::optional<PreferenceDate>(now) : c.last) << c.name;
    }
    // The future date: due eight days from now.
    PackCheckRig later;
    later.preferences->set(PreferenceValue(now + 24h), AppSettings::libraryPackCheckKey);
    EXPECT_FALSE(later.check->updateIfDue(now + week));
    EXPECT_TRUE(later.check->updateIfDue(now + week + 24h));
}

TEST(LibraryPackCheck, TwoLooksInQuickSuccessionUpdateOnce) {
    PackCheckRig rig;
    EXPECT_TRUE(rig.check->updateIfDue(now));
    EXPECT_FALSE(rig.check->updateIfDue(now + 1s));
    EXPECT_EQ(rig.updates, 1);
    rig.finish(true);
    EXPECT_FALSE(rig.check->updateIfDue(now + 2s)) << "finished: not due for a week";
    EXPECT_EQ(rig.updates, 1);
}

// A check the program's end cut short is not counted as done: the next start runs it. One that
// failed (a pack that never verifies fails every time) waits a day, not the next start.
TEST(LibraryPackCheck, AFailedCheckWaitsADayAndAnInterruptedOneRunsAtTheNextStart) {
    const auto day = std::chrono::seconds(int64_t(LibraryPackCheck::retryAfter));
    PackCheckRig failed;
    ASSERT_TRUE(failed.check->updateIfDue(now));
    failed.finish(false);
    failed.again();
    EXPECT_FALSE(failed.check->updateIfDue(now + 60s));
    EXPECT_FALSE(failed.check->updateIfDue(now + day - 1s));
    EXPECT_EQ(failed.updates, 1);
    EXPECT_TRUE(failed.check->updateIfDue(now + day));
    EXPECT_EQ(failed.updates, 2);
    failed.finish(true);  // once it goes through, the next is a week away
    EXPECT_EQ(failed.stored(), now + day);

    PackCheckRig cut;
    ASSERT_TRUE(cut.check->updateIfDue(now));
    auto late = cut.pending;
    cut.again();  // the program quit with the update on its way
    EXPECT_FALSE(cut.stored().has_value());
    late(true);   // an answer after the end writes nothing
    EXPECT_FALSE(cut.stored().has_value());
    EXPECT_TRUE(cut.check->updateIfDue(now + 60s));
    EXPECT_EQ(cut.updates, 2);
}

TEST(LibraryPackCheck, TheAppModelSchedulesItAtItsStart) {
    moxel::testing::DesktopFakes fakes;
    AccessibilityReader::Dependencies d;
    d.platform = fakes.platform;
    d.mainQueue = fakes.queue;
    d.clock = fakes.uptime;
    d.access = std::make_shared<moxel::testing::FakeAccess>();
    fakes.reader = std::make_shared<AccessibilityReader>(std::move(d));
    auto preferences = std::make_shared<MemoryPreferences>();
    AppModelOptions options;
    options.preferences = preferences;
    options.runningUnderTests = true;
    options.desktop = std::make_shared<moxel::testing::RecordingDesktop>();
    fakes.fill(options);
    addDesktopServices(options);
    AppModel model(std::move(options));
    auto named = [&] { return model.findChild<LibraryPackCheck*>("libraryPackCheck"); };
    EXPECT_EQ(named(), nullptr);
    model.start();
    LibraryPackCheck* check = named();
    ASSERT_NE(check, nullptr);
    EXPECT_TRUE(check->timer().isActive());
    EXPECT_EQ(check->timer().interval(), int(LibraryPackCheck::interval * 1000));
    // It follows the model's automatic update setting.
    model.setAutomaticUpdates(false);
    EXPECT_FALSE(check->updateIfDue(now));
    EXPECT_FALSE(preferences->object(AppSettings::libraryPackCheckKey).has_value());
    model.stop();
}

}  // namespace
}  // namespace moxel

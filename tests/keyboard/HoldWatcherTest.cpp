// The hold-to-show key: the state machine's table and the watcher that holds a chord back.
#include <algorithm>

#include <gtest/gtest.h>

#include "Keyboard/HoldWatcher.h"
#include "Platform/Clock.h"

namespace moxel {
namespace {

using Output = HoldMachine::Output;
using Phase = HoldMachine::Phase;
using M = ShowKey::Modifier;
constexpr KeyFlags S = KeyFlag::shift, C = KeyFlag::control, O = KeyFlag::option, F = KeyFlag::function;

// Timers on a manual clock: scheduled actions run when the clock is moved past them.
class Timers final : public DelayedWork {
public:
    explicit Timers(ManualClock& clock) : clock_(clock) {}
    // The due time is fixed against the clock at the moment of the call: a delay of 0.5 asked for
    // at 20.0 falls due at 20.5. Nothing runs by itself; advanceTo() has to reach that time.
    std::shared_ptr<Item> after(double delay, std::function<void()> action) override {
        auto t = std::make_shared<Timer>(Timer{seconds(clock_.now()) + delay, std::move(action), true});
        timers_.push_back(t);
        // Cancelling clears the flag and leaves timers_ as it is, so the list advanceTo() walks
        // does not change under it. The item shares the timer, so a late cancel still finds one.
        struct Cancel final : Item {
            std::shared_ptr<Timer> timer;
            void cancel() override { timer->live = false; }
        };
        auto cancel = std::make_shared<Cancel>();
        cancel->timer = t;
        return cancel;
    }
    // Runs what is due by t one timer at a time, earliest first, and the one scheduled first on a
    // tie. The list is searched afresh after each action, so a timer that an action schedules runs
    // in the same call if it falls due by t.
    void advanceTo(double t) {
        while (true) {
            std::shared_ptr<Timer> next;
            for (auto& x : timers_)
                if (x->live && x->at <= t && (!next || x->at < next->at)) next = x;
            if (!next) break;
            // Cleared before the action runs, or the search would find the same timer again and
            // the loop would not end.
            next->live = false;
            // The action finds the clock at its own due time, not at t. Going from 20.0 to 21.0
            // with a timer at 20.5 runs it at 20.5, and only then does the clock go on to 21.0.
            clock_.set(duration(next->at));
            next->action();
        }
        clock_.set(duration(t));
    }
    // Timers that ran or were cancelled stay in the list but add nothing here, so zero tells a
    // test that no delay is left pending.
    int live() const {
        int n = 0;
        for (auto& x : timers_) n += x->live;
        return n;
    }

private:
    struct Timer {
        double at;
        std::function<void()> action;
        bool live;
    };
    ManualClock& clock_;
    std::vector<std::shared_ptr<Timer>> timers_;
};

// The watcher's callbacks write into one log, so a test checks both what happened and in which
// order. A test starts with the Globe key and the half second delay; chord() replaces both.
class Watcher : public ::testing::Test {
protected:
    Watcher()
        : clock(std::make_shared<ManualClock>()), timers(std::make_shared<Timers>(*clock)),
          w(clock, timers, [] { return std::optional<int>(4242); }) {
        w.onShow = [this] { log.push_back("show"); };
        w.onHide = [this] { log.push_back("hide"); };
        w.onGiveBack = [this](const HoldWatcher::HeldChord& h) {
            log.push_back("giveBack " + std::to_string(h.keyCode));
            given.push_back(h);
        };
        w.onGlobe = [this] { log.push_back("globe"); };
        w.configure(globe, ShowDelay::half);  // the Globe key of a stored setting
    }
    // Initialized before the constructor's body runs, which is why configure() can use it there.
    const ShowKey globe = ShowKey::ofModifiers(ShowKey::Modifiers::of({M::globe}));
    // The time is absolute, not a step. Tests that run several cases in a row add to the clock's
    // present time instead.
    void at(double t) { timers->advanceTo(t); }
    void chord(uint16_t code, KeyFlags mods, ShowDelay delay) {
        w.configure(ShowKey::ofChord(KeyShortcut(code, mods, "J")), delay);
    }

    // The order of these three matters: the timers take a reference to the clock and the watcher
    // takes both. Destruction goes the other way round, so the watcher goes first.
    std::shared_ptr<ManualClock> clock;
    std::shared_ptr<Timers> timers;
    HoldWatcher w;
    std::vector<std::string> log;
    std::vector<HoldWatcher::HeldChord> given;
};

TEST_F(Watcher, GlobeHeldPastTheDelayShowsAndReleaseHides) {
    at(10.0);
    w.modifiersChanged(F, KeyCode::function);
    EXPECT_EQ(w.machine().state().phase, Phase::armed);
    // 0.3 seconds into a delay of 0.5, so the release comes while the machine is still armed:
    // nothing was shown, nothing is hidden, and the pending timer has to go.
    at(10.3);
    w.modifiersChanged(0, KeyCode::function);
    EXPECT_EQ(w.machine().state().phase, Phase::idle);
    // The globe entry belongs to the press, not to the release: the second half of the test finds
    // it at 20.49 with the key still down.
    EXPECT_EQ(log, (std::vector<std::string>{"globe"}));
    EXPECT_EQ(timers->live(), 0);

    log.clear();
    at(20.0);
    w.modifiersChanged(F, KeyCode::function);
    at(20.49);
    EXPECT_TRUE(log == std::vector<std::string>{"globe"});
    at(20.5);
    EXPECT_EQ(log, (std::vector<std::string>{"globe", "show"}));
    w.modifiersChanged(0, KeyCode::function);
    EXPECT_EQ(log.back(), "hide");
}

TEST_F(Watcher, AnotherModifierSpoilsUntilEverythingIsReleased) {
    w.modifiersChanged(F, KeyCode::function);
    w.modifiersChanged(F | S, KeyCode::shift);
    EXPECT_EQ(w.machine().state().phase, Phase::spoiled);
    // Shift is up again and the Globe key alone is down, the very state that armed the machine at
    // first. It must not arm again, or the lights would come on in the middle of other typing.
    w.modifiersChanged(F, KeyCode::shift);
    EXPECT_EQ(w.machine().state().phase, Phase::spoiled);
    at(5);
    w.modifiersChanged(0, KeyCode::function);
    EXPECT_EQ(w.machine().state().phase, Phase::idle);
    EXPECT_EQ(log, (std::vector<std::string>{"globe"}));
}

TEST_F(Watcher, AKeyTypedWhileArmedSpoilsAndAKeyWhileLitHides) {
    w.modifiersChanged(F, KeyCode::function);
    EXPECT_FALSE(w.keyDown(KeyCode::k, F, false, nullptr));
    EXPECT_EQ(w.machine().state().phase, Phase::spoiled);
    w.modifiersChanged(0, KeyCode::function);
    // Letting go of everything cleared the spoiled state, so this second press arms anew and the
    // lights come on after its own delay.
    w.modifiersChanged(F, KeyCode::function);
    at(1);
    EXPECT_EQ(w.machine().state().phase, Phase::lit);
    EXPECT_FALSE(w.keyDown(KeyCode::k, F, false, nullptr));
    EXPECT_EQ(log.back(), "hide");
    EXPECT_EQ(w.machine().state().phase, Phase::spoiled);
}

// Return while the Globe key holds the lights fixes what they show: X brings the Globe key as a
// modifier change and Return as a key carrying the Globe flag. The lights stay until the release;
// a held Return's repeats, Return with the lights out and other keys behave as any key.
TEST_F(Watcher, ReturnWhileTheGlobeKeyHoldsTheLightsKeepsThem) {
    struct Case {
        const char* name;
        uint16_t code;
        bool repeat;
        bool lightsStay;
    } cases[] = {
        {"Return", KeyCode::returnKey, false, true},
        {"keypad Enter", KeyCode::keypadEnter, false, true},
        {"Return repeating", KeyCode::returnKey, true, false},
        {"another key", KeyCode::k, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        // Taken from the clock's present time, because the cases share one watcher and the clock
        // must not run backwards between them.
        at(seconds(clock->now()) + 10);
        w.modifiersChanged(F, KeyCode::function);
        at(seconds(clock->now()) + 0.5);
        ASSERT_EQ(w.machine().state().phase, Phase::lit);
        KeyEvent down;
        down.keyCode = c.code;
        down.flags = F;
        EXPECT_FALSE(w.keyDown(c.code, F, c.repeat, &down));  // never swallowed here
        EXPECT_FALSE(w.keyUp(c.code));
        if (c.lightsStay) {
            EXPECT_EQ(w.machine().state().phase, Phase::lit);
            EXPECT_EQ(log, (std::vector<std::string>{"globe", "show"}));
        } else {
            EXPECT_EQ(w.machine().state().phase, Phase::spoiled);
            EXPECT_EQ(log, (std::vector<std::string>{"globe", "show", "hide"}));
        }
        w.modifiersChanged(0, KeyCode::function);
        EXPECT_EQ(w.machine().state().phase, Phase::idle);
        EXPECT_EQ(log.back(), "hide");
        // One hide per hold, whichever way it ends. Where a key spoiled the hold, the hide came
        // with that key and the release adds no second one; where Return kept the lights, the
        // release brings the only one.
        EXPECT_EQ(std::count(log.begin(), log.end(), "hide"), 1);
    }
    // Before the lights come on, Return spoils the hold as any key does.
    log.clear();
    w.modifiersChanged(F, KeyCode::function);
    EXPECT_FALSE(w.keyDown(KeyCode::returnKey, F, false, nullptr));
    at(seconds(clock->now()) + 1);
    EXPECT_EQ(w.machine().state().phase, Phase::spoiled);
    EXPECT_EQ(log, (std::vector<std::string>{"globe"}));
    w.modifiersChanged(0, KeyCode::function);
}

TEST_F(Watcher, ChordReleasedEarlyIsGivenBackOnceToTheApplicationItCameFrom) {
    chord(KeyCode::j, C, ShowDelay::one);
    KeyEvent down;
    down.keyCode = KeyCode::j;
    down.flags = C;
    w.modifiersChanged(C, KeyCode::control);
    EXPECT_TRUE(w.keyDown(KeyCode::j, C, false, &down));
    ASSERT_TRUE(w.held().has_value());
    EXPECT_EQ(w.held()->pid, 4242);
    // 0.4 of the 1.0 second delay: the chord was not meant for the lights, so the application gets
    // it after all, with the event, flags and process noted when the key went down.
    at(0.4);
    EXPECT_TRUE(w.keyUp(KeyCode::j));
    EXPECT_EQ(log, (std::vector<std::string>{"giveBack 38"}));
    ASSERT_EQ(given.size(), 1u);
    EXPECT_EQ(given[0].flags, C);
    EXPECT_EQ(given[0].down, down);
    EXPECT_EQ(given[0].pid, 4242);
    // Releasing Control afterwards gives nothing back a second time.
    w.modifiersChanged(0, KeyCode::control);
    at(3);
    EXPECT_EQ(given.size(), 1u);
    EXPECT_FALSE(w.held().has_value());
}

TEST_F(Watcher, ChordHeldPastTheDelayBelongsToUs) {
    chord(KeyCode::j, C, ShowDelay::one);
    w.modifiersChanged(C, KeyCode::control);
    EXPECT_TRUE(w.keyDown(KeyCode::j, C, false, nullptr));
    at(0.5);
    // Automatic repeats are swallowed and do not restart the delay.
    EXPECT_TRUE(w.keyDown(KeyCode::j, C, true, nullptr));
    // A delay restarted by the repeat at 0.5 would end at 1.5, and the log would still be empty
    // here.
    at(1.0);
    EXPECT_EQ(log, (std::vector<std::string>{"show"}));
    EXPECT_FALSE(w.held().has_value());
    at(1.2);
    // Once the lights are on, the repeats and the release stay swallowed too, so the application
    // sees no part of a key whose press it never got.
    EXPECT_TRUE(w.keyDown(KeyCode::j, C, true, nullptr));
    EXPECT_TRUE(w.keyUp(KeyCode::j));
    EXPECT_EQ(log, (std::vector<std::string>{"show", "hide"}));
    EXPECT_TRUE(given.empty());
}

TEST_F(Watcher, ChordGivenBackWhenAnotherKeyOrModifierInterrupts) {
    chord(KeyCode::j, C, ShowDelay::half);
    EXPECT_TRUE(w.keyDown(KeyCode::j, C, false, nullptr));
    // The other key itself is not swallowed by the watcher; the chord goes back first.
    EXPECT_FALSE(w.keyDown(KeyCode::k, C, false, nullptr));
    EXPECT_EQ(log, (std::vector<std::string>{"giveBack 38"}));

    log.clear();
    w.keyUp(KeyCode::j);
    EXPECT_TRUE(w.keyDown(KeyCode::j, C, false, nullptr));
    // Control goes up while J is still down. The chord is no longer complete, so it is given back
    // without waiting for J's release.
    w.modifiersChanged(0, KeyCode::control);
    EXPECT_EQ(log, (std::vector<std::string>{"giveBack 38"}));

    log.clear();
    // An extra modifier makes it another key.
    EXPECT_FALSE(w.keyDown(KeyCode::j, C | S, false, nullptr));
    EXPECT_TRUE(log.empty());
}

TEST_F(Watcher, ImmediateChordShowsAtOnce) {
    chord(KeyCode::j, C, ShowDelay::immediately);
    EXPECT_TRUE(w.keyDown(KeyCode::j, C, false, nullptr));
    // Without a delay the show comes out of keyDown() itself; no timer is made that could fire
    // later.
    EXPECT_EQ(log, (std::vector<std::string>{"show"}));
    EXPECT_EQ(timers->live(), 0);
}

TEST_F(Watcher, ReconfiguringResets) {
    w.modifiersChanged(F, KeyCode::function);
    at(1);
    ASSERT_EQ(w.machine().state().phase, Phase::lit);
    log.clear();
    w.configure(globe, ShowDelay::half);
    EXPECT_TRUE(log.empty());
    // The same setting again left the lights alone just above; a different delay starts the
    // machine over, and the lit state must not outlive the setting that lit it.
    w.configure(globe, ShowDelay::one);
    EXPECT_EQ(log, (std::vector<std::string>{"hide"}));

    log.clear();
    chord(KeyCode::j, C, ShowDelay::one);
    // A chord is held back when the setting changes. It has to be given back then, since its
    // release would no longer match the new key, and its timer has to go as well.
    EXPECT_TRUE(w.keyDown(KeyCode::j, C, false, nullptr));
    w.configure(globe, ShowDelay::one);
    EXPECT_EQ(log, (std::vector<std::string>{"giveBack 38"}));
    EXPECT_EQ(timers->live(), 0);
}

// Drives the machine directly: times are plain arguments and outputs are returned, so no clock,
// timer or callback takes part.
TEST(HoldMachine, TransitionTable) {
    auto K = ShowKey::Modifiers::of({M::control, M::option});
    auto CO = K, Conly = ShowKey::Modifiers::of({M::control}), COS = ShowKey::Modifiers::of({M::control, M::option, M::shift});
    HoldMachine m(ShowKey::ofModifiers(K), ShowDelay::half);
    EXPECT_TRUE(m.modifiers(Conly, 0).empty());
    EXPECT_EQ(m.state().phase, Phase::idle);
    m.modifiers(CO, 1);
    // The state keeps the time it was armed at. With half a second of delay that makes 1 + 0.5:
    // nothing at 1.4, show at 1.5.
    EXPECT_EQ(m.state(), (HoldMachine::State{Phase::armed, 1}));
    EXPECT_TRUE(m.advance(1.4).empty());
    EXPECT_EQ(m.advance(1.5), (std::vector<Output>{Output::show}));
    EXPECT_EQ(m.modifiers(COS, 2), (std::vector<Output>{Output::hide}));
    EXPECT_EQ(m.state().phase, Phase::spoiled);
    EXPECT_TRUE(m.chordDown(false, 3).outputs.empty());
    EXPECT_FALSE(m.chordDown(false, 3).swallow);  // a modifier key has no chord
    m.modifiers({}, 3);
    EXPECT_EQ(m.state().phase, Phase::idle);
    m.modifiers(CO, 4);
    m.advance(5);
    // Losing one of the key's modifiers while lit goes straight to idle, whereas the extra Shift
    // at time 2 spoiled the hold until everything was released.
    EXPECT_EQ(m.modifiers(Conly, 5), (std::vector<Output>{Output::hide}));
    EXPECT_EQ(m.state().phase, Phase::idle);
}

TEST(ShowKey, StoredForm) {
    ShowKey g = ShowKey::ofModifiers(ShowKey::Modifiers::of({M::globe}));
    EXPECT_EQ(g.toJSON().dump(), R"({"modifiers":{"_0":["globe"]}})");
    EXPECT_EQ(ShowKey::fromJSON(g.toJSON()), g);
    ShowKey c = ShowKey::ofChord(KeyShortcut(38, KeyFlag::control, "J"));
    EXPECT_EQ(ShowKey::fromJSON(nlohmann::json::parse(c.toJSON().dump())), c);
    // The display has its own fixed order: the stored list names Shift first, the text puts Ctrl
    // first.
    EXPECT_EQ(ShowKey::fromJSON(nlohmann::json::parse(R"({"modifiers":{"_0":["shift","control"]}})")).display(),
              "Ctrl+Shift");
    // Two kinds at once and no kind at all fail alike, with the same message.
    for (const char* bad : {R"({"modifiers":{"_0":[]},"chord":{"_0":{}}})", R"({})"}) {
        try {
            ShowKey::fromJSON(nlohmann::json::parse(bad));
            ADD_FAILURE() << bad;
        } catch (const ShowKeyDecodingError& e) {
            EXPECT_STREQ(e.what(), "Invalid number of keys found, expected one.");
        }
    }
    EXPECT_THROW(ShowKey::fromJSON(nlohmann::json::parse(R"({"modifiers":{"_0":["hyper"]}})")), ShowKeyDecodingError);
    // What a press never records does not load either (the setting keeps its default): no
    // modifier at all would light at every release, Shift alone at every capital held, a chord
    // of a plain letter would take that letter from every application.
    for (const char* never : {R"({"modifiers":{"_0":[]}})", R"({"modifiers":{"_0":["shift"]}})",
                              R"({"chord":{"_0":{"keyCode":38,"modifiers":0,"key":"J"}}})",
                              R"({"chord":{"_0":{"keyCode":65535,"modifiers":262144,"key":"\u00C9"}}})"})
        EXPECT_THROW(ShowKey::fromJSON(nlohmann::json::parse(never)), ShowKeyDecodingError) << never;
    EXPECT_EQ(ShowKey::fromJSON(nlohmann::json::parse(R"({"modifiers":{"_0":["shift","option"]}})")).display(),
              "Alt+Shift");
    EXPECT_THROW(ShowKey::fromJSON(nlohmann::json::parse(R"("globe")")), ShowKeyDecodingError);
}

TEST(ShowDelay, OnlyTheFourValues) {
    EXPECT_EQ(showDelay(0), ShowDelay::immediately);
    EXPECT_EQ(showDelay(0.5), ShowDelay::half);
    EXPECT_EQ(showDelay(2), ShowDelay::two);
    // A value between two steps yields nothing; it is not rounded to the nearest one.
    EXPECT_FALSE(showDelay(0.75).has_value());
}

}  // namespace
}  // namespace moxel

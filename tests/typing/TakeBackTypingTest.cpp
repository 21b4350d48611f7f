// The take-back of a typo fix waits for the Backspace that asked for it to be released.
#include <gtest/gtest.h>

#include "Keys/KeyCodes.h"
#include "Platform/Clock.h"
#include "Typing/TakeBackTyping.h"

namespace moxel {
namespace {

using namespace std::chrono_literals;

struct Typed {
    std::string text;
    int64_t deleting;
    pid_t pid;
    bool operator==(const Typed&) const = default;
};

TEST(TakeBackTyping, TypedOnTheBackspaceReleaseOrAfterTheLongestWait) {
    struct Case {
        const char* name;
        std::function<void(TakeBackTyping&, ManualClock&, ClockDelayedWork&)> after;
        std::size_t typed;
    };
    const Case cases[] = {
        {"nothing before the release", [](auto&, auto&, auto&) {}, 0},
        {"Backspace released", [](auto& t, auto&, auto&) { t.released(KeyCode::deleteKey); }, 1},
        {"another key released", [](auto& t, auto&, auto&) { t.released(KeyCode::space); }, 0},
        {"released twice types once",
         [](auto& t, auto&, auto&) {
             t.released(KeyCode::deleteKey);
             t.released(KeyCode::deleteKey);
         },
         1},
        {"no release within the longest wait",
         [](auto&, auto& clock, auto& timers) {
             clock.advance(duration(TakeBackTyping::longestWait));
             timers.runDue();
         },
         1},
        {"release after the wait types nothing more",
         [](auto& t, auto& clock, auto& timers) {
             clock.advance(duration(TakeBackTyping::longestWait));
             timers.runDue();
             t.released(KeyCode::deleteKey);
         },
         1},
    };
    for (const auto& c : cases) {
        auto clock = std::make_shared<ManualClock>(Clock::Instant(10s));
        auto timers = std::make_shared<ClockDelayedWork>(clock);
        std::vector<Typed> typed;
        TakeBackTyping takeBack(
            [&](std::string_view text, int64_t deleting, pid_t pid) {
                typed.push_back({std::string(text), deleting, pid});
                return true;
            },
            timers);
        EXPECT_TRUE(takeBack.type("teh ", 4, 42)) << c.name;
        c.after(takeBack, *clock, *timers);
        ASSERT_EQ(typed.size(), c.typed) << c.name;
        if (!typed.empty()) EXPECT_EQ(typed[0], (Typed{"teh ", 4, 42})) << c.name;
        EXPECT_EQ(takeBack.waiting(), c.typed == 0) << c.name;
    }
}

TEST(TakeBackTyping, ANewTakeBackTypesTheWaitingOneFirst) {
    auto clock = std::make_shared<ManualClock>();
    auto timers = std::make_shared<ClockDelayedWork>(clock);
    std::vector<Typed> typed;
    TakeBackTyping takeBack(
        [&](std::string_view text, int64_t deleting, pid_t pid) {
            typed.push_back({std::string(text), deleting, pid});
            return true;
        },
        timers);
    takeBack.type("teh ", 4, 42);
    takeBack.type("wrod ", 5, 42);
    EXPECT_EQ(typed, (std::vector<Typed>{{"teh ", 4, 42}}));
    takeBack.released(KeyCode::deleteKey);
    EXPECT_EQ(typed, (std::vector<Typed>{{"teh ", 4, 42}, {"wrod ", 5, 42}}));

    TakeBackTyping none(nullptr, timers);
    EXPECT_FALSE(none.type("teh ", 4, 42));
}

// A take-back the typing would refuse is refused as the Backspace goes down (the Backspace then
// reaches the application), and nothing is typed at its release.
TEST(TakeBackTyping, ARefusedTakeBackIsNotKept) {
    auto clock = std::make_shared<ManualClock>();
    auto timers = std::make_shared<ClockDelayedWork>(clock);
    std::vector<Typed> typed;
    bool may = false;
    TakeBackTyping takeBack(
        [&](std::string_view text, int64_t deleting, pid_t pid) {
            typed.push_back({std::string(text), deleting, pid});
            return true;
        },
        timers, [&](std::string_view, int64_t, pid_t) { return may; });
    EXPECT_FALSE(takeBack.type("teh ", 4, 42));
    EXPECT_FALSE(takeBack.waiting());
    takeBack.released(KeyCode::deleteKey);
    EXPECT_TRUE(typed.empty());
    may = true;
    EXPECT_TRUE(takeBack.type("teh ", 4, 42));
    takeBack.released(KeyCode::deleteKey);
    EXPECT_EQ(typed, (std::vector<Typed>{{"teh ", 4, 42}}));
}

}  // namespace
}  // namespace moxel

// The road's marks port: the fixed words measured on the caret's line, kept only where they sit
// on that line, the mark shown with its hint the first time in an application, and a notice
// instead when the words cannot be placed.
#include <gtest/gtest.h>

#include <map>

#include "MarkCanvas/FixMarkRoad.h"
#include "MarkCanvas/MarkCanvasTypes.h"
#include "Platform/Clock.h"
#include "kit/KitScene.h"

using namespace moxel;
using namespace std::chrono_literals;

namespace {

// Spans x 300 to 302 and y 100 to 120, with its middle at y 110; the boxes in the cases below are
// measured against these numbers.
const Rect caret{300, 100, 2, 20};

// Stands in for the road's surroundings. `front`, `putBack` and `told` can be changed between two
// fixes, and `Needs` reads them through its reference to the rig when the road asks.
struct FixMarkRig {
    // The reader's measuring waits for the rig's answer; the first fix is told once an application.
    struct Needs final : FixMarkNeeds {
        explicit Needs(FixMarkRig& rig) : r(rig) {}
        FixMarkRig& r;
        void bounds(std::vector<UTF16Range> ranges, const FieldSnapshot&,
                    std::function<void(std::vector<std::optional<Rect>>)> done) override {
            // The question is recorded apart from its answer, so a test can check which ranges
            // were asked for even after `fixMade` has used up the callback.
            r.asked.push_back(ranges);
            r.answers.push_back(std::move(done));
        }
        std::optional<pid_t> frontPID() override { return r.front; }
        bool putBack() override { return r.putBack; }
        // True the first time a bundle is asked about and false afterwards. The lookup itself
        // creates the entry, so an empty `told` proves that the road never asked.
        bool firstFix(const std::string& bundle) override { return !r.told[bundle]++; }
        std::string showKey() override { return "Control"; }
        void say(const std::string& title, const std::string& message, const std::string& symbol) override {
            r.said.push_back(title + " | " + message + " | " + symbol);
        }
        void hideMarks() override {}
    };

    FixMarkRig() {
        kittest::kitApp();
        road = std::make_unique<FixMarkRoad>(std::make_shared<Needs>(*this), std::make_shared<FixMark>(timers));
    }
    // Its process is the 42 that `front` starts with; a mark appears only while the two agree.
    FieldSnapshot field() const {
        FieldSnapshot f;
        f.pid = 42;
        f.bundleID = "org.example.mail";
        f.appName = "Mail";
        f.caret = caret;
        return f;
    }
    TypoFix fix() const {
        TypoFix fix;
        fix.original = "teh ";
        fix.fixed = "the ";
        fix.words = {"teh"};
        // Offset 0 counts within the fix itself, while `markFix` gets the word's place in the
        // field separately, as {4, 3}.
        fix.changes = {{0, 3, "teh", "the"}};
        return fix;
    }
    // The road asks for the boxes of the fixed word; the reader answers with `box`.
    void fixMade(std::optional<Rect> box) {
        road->markFix({{4, 3}}, field(), fix());
        // An ASSERT in a helper leaves only the helper, so the test itself goes on after a failure
        // here.
        ASSERT_FALSE(answers.empty());
        // Taken out of the list before it is called, so that anything the callback asks for next
        // can add to `answers` without disturbing the function being run.
        auto done = std::move(answers.back());
        answers.pop_back();
        done({box});
    }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(Clock::Instant(100s));
    std::shared_ptr<ClockDelayedWork> timers = std::make_shared<ClockDelayedWork>(clock);
    std::optional<pid_t> front = 42;
    bool putBack = true;
    std::map<std::string, int> told;
    std::vector<std::vector<UTF16Range>> asked;
    std::vector<std::function<void(std::vector<std::optional<Rect>>)>> answers;
    std::vector<std::string> said;
    std::unique_ptr<FixMarkRoad> road;
};

}  // namespace

TEST(FixMarkRoad, WordBoxesMustSitOnTheCaretsLine) {
    struct Case {
        const char* name;
        std::optional<Rect> box;
        Rect caret;
        bool kept;
    };
    // The right end is measured from the caret's x of 300: 272 + 30 = 302 is allowed and 303 is
    // not, and on the left -330 + 30 = -300 is exactly 600 away. The boxes of height 32, 34 and 10
    // are all centred on y 110 like the caret, so their height alone decides.
    const Case cases[] = {
        {"just left of the caret", Rect{260, 102, 30, 18}, caret, true},
        {"ends 2 points right of the caret", Rect{272, 102, 30, 18}, caret, true},
        {"ends 3 points right of the caret", Rect{273, 102, 30, 18}, caret, false},
        {"600 points left", Rect{-330, 102, 30, 18}, caret, true},
        {"601 points left", Rect{-331, 102, 30, 18}, caret, false},
        {"1.6 times the caret's height", Rect{260, 94, 30, 32}, caret, true},
        {"1.7 times the caret's height", Rect{260, 93, 30, 34}, caret, false},
        {"half the caret's height", Rect{260, 105, 30, 10}, caret, false},
        {"a line below", Rect{260, 121, 30, 18}, caret, false},
        {"no width", Rect{260, 102, 0, 18}, caret, false},
        {"no box", std::nullopt, caret, false},
        {"a caret without height", Rect{260, 102, 30, 18}, Rect{300, 100, 2, 0}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FixMarkRoad::onCaretLine({c.box}, c.caret).has_value(), c.kept) << c.name;
    // One word off the line spoils the whole mark.
    EXPECT_FALSE(FixMarkRoad::onCaretLine({Rect{200, 102, 30, 18}, std::nullopt}, caret));
    // With no boxes there is nothing to place, so the answer is empty and not an empty list of
    // words.
    EXPECT_FALSE(FixMarkRoad::onCaretLine({}, caret));
}

TEST(FixMarkRoad, TheFirstFixInAnApplicationCarriesTheHint) {
    FixMarkRig rig;
    rig.fixMade(Rect{260, 102, 30, 18});
    // The road passes the ranges on as they came and asks once per fix.
    ASSERT_EQ(rig.asked, (std::vector<std::vector<UTF16Range>>{{{4, 3}}}));
    EXPECT_TRUE(rig.road->mark().isShown());
    EXPECT_EQ(rig.road->mark().shownLabel(),
              "teh \u2192 the \u00B7 Backspace puts it back \u00B7 Hold Control to see what Moxel fixed");

    // Two things change for the second fix: nothing can be put back, which removes the Backspace
    // part, and the application has already been told, which removes the hint.
    rig.putBack = false;
    rig.fixMade(Rect{260, 102, 30, 18});
    EXPECT_EQ(rig.road->mark().shownLabel(), "teh \u2192 the") << "no hint the second time; nothing to put back";
    // A mark that was shown takes the place of the notice, for the first fix too.
    EXPECT_TRUE(rig.said.empty());
}

TEST(FixMarkRoad, UnplacedWordsAreToldOnceInsteadAndOtherFrontsGetNothing) {
    FixMarkRig rig;
    // 34 high against a caret of 20 is 1.7 times, so the box is refused and the first fix is told
    // in words.
    rig.fixMade(Rect{260, 93, 30, 34});
    EXPECT_FALSE(rig.road->mark().isShown());
    EXPECT_EQ(rig.said, (std::vector<std::string>{
                            "Moxel fixed a typo in Mail | Hold Control to see what Moxel fixed. Backspace right after a "
                            "fix puts it back. | checkmark.circle"}));
    // Fails in another way, with no box at all, but the notice above has already used up this
    // application's first time.
    rig.fixMade(std::nullopt);
    EXPECT_EQ(rig.said.size(), 1u) << "told once per application";

    FixMarkRig other;
    other.front = 7;
    // The box would be accepted, so only the other process in front, 7 against the field's 42,
    // keeps the mark away. `firstFix` must not be asked on this path, or the hint would be spent
    // on a fix that nobody was shown.
    other.fixMade(Rect{260, 102, 30, 18});
    EXPECT_FALSE(other.road->mark().isShown()) << "the user left the field's application";
    EXPECT_TRUE(other.told.empty()) << "the first fix is still to come";
}

// Focus that only comes back to where it was (a window giving up its focus for another
// client's keyboard grab and taking it back) is no change; any real move still is.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Accessibility/FocusRepeats.h"

namespace moxel {
namespace {

using EventKind = FocusObserver::Event::Kind;

struct Step {
    enum class What { focused, activated, deactivated, moved } what;
    pid_t pid;
    std::string identity;
    bool repeat;  // expected answer (always false for a deactivation)
};

void run(const std::vector<Step>& steps, const char* story) {
    FocusRepeats repeats;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step& s = steps[i];
        bool answer = false;
        switch (s.what) {
        case Step::What::focused: answer = repeats.repeats(EventKind::focused, s.pid, s.identity); break;
        case Step::What::activated: answer = repeats.repeats(EventKind::windowActivated, s.pid, s.identity); break;
        case Step::What::moved: answer = repeats.repeats(EventKind::windowMoved, s.pid, s.identity); break;
        case Step::What::deactivated: repeats.deactivated(s.pid, s.identity); break;
        }
        EXPECT_EQ(answer, s.repeat) << story << ", step " << i << " (" << s.identity << ")";
    }
}

using W = Step::What;

TEST(FocusRepeats, AGrabRoundTripRepeatsWhileRealMovesDoNot) {
    // The key tap grabs the keyboard for an accept key: the window is deactivated and activated
    // again, and the field it had focused reports focus again.
    run({{W::focused, 10, ":1.5|/entry", false},
         {W::deactivated, 10, ":1.5|/window", false},
         {W::activated, 10, ":1.5|/window", true},
         {W::focused, 10, ":1.5|/entry", true},
         // A second grab, the same again.
         {W::deactivated, 10, ":1.5|/window", false},
         {W::activated, 10, ":1.5|/window", true},
         {W::focused, 10, ":1.5|/entry", true}},
        "grab round trips");

    // Focus moves to another field of the same window and back: each move is a change.
    run({{W::focused, 10, ":1.5|/entry", false},
         {W::focused, 10, ":1.5|/password", false},
         {W::focused, 10, ":1.5|/entry", false},
         {W::focused, 10, ":1.5|/entry", true}},
        "moves between fields");

    // Another application in between: coming back is a change, for the window and the field.
    run({{W::activated, 10, ":1.5|/window", false},
         {W::focused, 10, ":1.5|/entry", false},
         {W::deactivated, 10, ":1.5|/window", false},
         {W::activated, 20, ":1.9|/window", false},
         {W::focused, 20, ":1.9|/field", false},
         {W::deactivated, 20, ":1.9|/window", false},
         {W::activated, 10, ":1.5|/window", false},
         {W::focused, 10, ":1.5|/entry", false}},
        "another application between");

    // Two windows of one application: activating the other window and coming back are changes,
    // even when the window going out is named only after the other came in.
    run({{W::activated, 10, ":1.5|/one", false},
         {W::deactivated, 10, ":1.5|/one", false},
         {W::activated, 10, ":1.5|/two", false},
         {W::deactivated, 10, ":1.5|/one", false},
         {W::activated, 10, ":1.5|/one", false}},
        "two windows");

    // Events without an identity and window moves never repeat, nor change what is known.
    run({{W::focused, 10, "", false},
         {W::focused, 10, "", false},
         {W::moved, 10, ":1.5|/window", false},
         {W::moved, 10, ":1.5|/window", false},
         {W::activated, 10, ":1.5|/window", false},
         {W::moved, 10, ":1.5|/window", false},
         {W::activated, 10, ":1.5|/window", true}},
        "no identity, moves");
}

TEST(FocusRepeats, WindowBoundsCountOnlyWhenThePlaceOrSizeChanged) {
    FocusRepeats repeats;
    struct Case {
        const char* identity;
        int x, y, width, height;
        bool changed;
    };
    const Case cases[] = {
        {":1.5|/window", 560, 40, 480, 360, true},   // first seen
        {":1.5|/window", 560, 40, 480, 360, false},  // laid out again as a text view took a key
        {":1.5|/window", 600, 40, 480, 360, true},   // moved
        {":1.5|/window", 600, 40, 480, 400, true},   // resized
        {":1.5|/dialog", 600, 40, 480, 400, true},   // another window, first seen
        {":1.5|/window", 600, 40, 480, 400, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(repeats.boundsChanged(c.identity, c.x, c.y, c.width, c.height), c.changed)
            << c.identity << " " << c.x << "," << c.y << " " << c.width << "x" << c.height;
}

// A window whose place was asked as its field took the focus: its first report of its bounds at
// one of the places asked, whatever size it tells (an office suite reports its frame in its own
// coordinates, without its menu bar's height, as the editor of a cell comes up), moves nothing;
// one at another place, or a later change, moves it.
TEST(FocusRepeats, AWindowPlacedBeforeItsFirstReportMovesOnlyWhenItsBoundsDiffer) {
    FocusRepeats repeats;
    repeats.placed(":1.3|/frame", {{0, 19, 1280, 1024}, {0, 0, 1280, 1024}});
    repeats.placed(":1.4|/frame", {{100, 100, 640, 480}});
    EXPECT_TRUE(repeats.knowsPlace(":1.3|/frame"));
    EXPECT_FALSE(repeats.knowsPlace(":1.5|/frame"));
    // Placed again once known: the first place stands.
    repeats.placed(":1.3|/frame", {{5, 5, 10, 10}});
    struct Case {
        const char* identity;
        int x, y, width, height;
        bool changed;
    };
    const Case cases[] = {
        {":1.3|/frame", 0, 0, 1280, 1005, false},   // first report, in the window's own coordinates
        {":1.3|/frame", 0, 0, 1280, 1005, false},   // laid out again
        {":1.3|/frame", 0, 0, 1280, 980, true},     // resized: reported sizes count from the first report
        {":1.3|/frame", 0, 19, 1280, 980, true},    // now in the other form: the last report is what counts
        {":1.4|/frame", 120, 100, 640, 480, true},  // moved since it was placed
        {":1.4|/frame", 120, 100, 640, 480, false},
        {":1.5|/frame", 0, 0, 800, 600, true},      // never placed
    };
    for (const auto& c : cases)
        EXPECT_EQ(repeats.boundsChanged(c.identity, c.x, c.y, c.width, c.height), c.changed)
            << c.identity << " " << c.x << "," << c.y << " " << c.width << "x" << c.height;
}

// A window's round trip through deactivation, as browsers and office suites make it while
// another client grabs the keyboard: focus wanders over their own panes and comes back.
struct ChurnStep {
    enum class What { deactivated, event, wait } what;
    EventKind kind = EventKind::focused;
    pid_t pid = 0;
    std::string identity;
    FocusChurn::Verdict verdict = FocusChurn::Verdict::pass;
    bool releaseHeld = false;
};

void churn(const std::vector<ChurnStep>& steps, const char* story) {
    FocusChurn hold;
    double now = 100;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const ChurnStep& s = steps[i];
        switch (s.what) {
        case ChurnStep::What::deactivated: hold.deactivated(s.pid, s.identity, now); break;
        case ChurnStep::What::wait:
            now += FocusChurn::settle + 0.01;
            EXPECT_EQ(hold.expired(now), s.releaseHeld) << story << ", step " << i;
            break;
        case ChurnStep::What::event: {
            auto j = hold.judge(s.kind, s.pid, s.identity, now);
            EXPECT_EQ(j.verdict, s.verdict) << story << ", step " << i << " (" << s.identity << ")";
            EXPECT_EQ(j.releaseHeld, s.releaseHeld) << story << ", step " << i << " (" << s.identity << ")";
            break;
        }
        }
        now += 0.05;
    }
}

TEST(FocusChurn, ARoundTripBackToTheFieldIsDroppedAndRealMovesGoOut) {
    using C = ChurnStep;
    using V = FocusChurn::Verdict;
    churn({{C::What::deactivated, EventKind::focused, 7, "app|/field"},
           {C::What::event, EventKind::focused, 7, "app|/root-pane", V::hold},
           {C::What::event, EventKind::focused, 7, "app|/panel", V::hold},
           {C::What::event, EventKind::windowActivated, 7, "app|/window", V::hold},
           {C::What::event, EventKind::focused, 7, "app|/field", V::drop},
           {C::What::event, EventKind::focused, 7, "app|/other", V::pass}},
          "back to the same field");
    churn({{C::What::deactivated, EventKind::focused, 7, "app|/field"},
           {C::What::event, EventKind::focused, 7, "app|/dialog-entry", V::hold},
           {C::What::wait, EventKind::focused, 0, "", V::pass, true},
           {C::What::event, EventKind::focused, 7, "app|/field", V::pass}},
          "a dialog of the same application keeps the focus");
    churn({{C::What::deactivated, EventKind::focused, 7, "app|/field"},
           {C::What::event, EventKind::focused, 7, "app|/root-pane", V::hold},
           {C::What::event, EventKind::windowActivated, 9, "other|/window", V::pass, true}},
          "another application comes to the front");
    churn({{C::What::deactivated, EventKind::focused, 7, ""},
           {C::What::event, EventKind::focused, 7, "app|/root-pane", V::pass}},
          "no field was known: nothing is held");
    churn({{C::What::wait, EventKind::focused, 0, "", V::pass, false},
           {C::What::event, EventKind::focused, 7, "app|/field", V::pass}},
          "no deactivation: every event passes");
}

// A grab moves focus to the document and back to a field without deactivating the window:
// the document's focus is dropped once a focus of the same process follows within a moment.
TEST(FocusPassage, ADocumentFocusFollowedAtOnceIsDroppedAndOneThatStaysGoesOut) {
    struct Step {
        EventKind kind;
        pid_t pid;
        bool container;
        double at;
        bool hold, releaseHeld, dropHeld;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        bool expiredAtEnd;  // the hold has run out by the end plus a moment
    };
    const std::vector<Case> cases = {
        {"the document, then the field at once",
         {{EventKind::focused, 7, true, 0.0, true, false, false}, {EventKind::focused, 7, false, 0.1, false, false, true}}, false},
        {"the document stays focused",
         {{EventKind::focused, 7, true, 0.0, true, false, false}}, true},
        {"the document, then a field after the moment",
         {{EventKind::focused, 7, true, 0.0, true, false, false}, {EventKind::focused, 7, false, 0.7, false, true, false}}, false},
        {"another application speaks up",
         {{EventKind::focused, 7, true, 0.0, true, false, false}, {EventKind::windowActivated, 9, false, 0.1, false, true, false}},
         false},
        {"the window's own news passes while the document is held",
         {{EventKind::focused, 7, true, 0.0, true, false, false}, {EventKind::windowResized, 7, false, 0.1, false, false, false},
          {EventKind::focused, 7, false, 0.2, false, false, true}},
         false},
        {"a field's focus is never held", {{EventKind::focused, 7, false, 0.0, false, false, false}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FocusPassage passage;
        double last = 0;
        for (const auto& step : c.steps) {
            auto j = passage.judge(step.kind, step.pid, step.container, step.at);
            EXPECT_EQ(j.hold, step.hold) << step.at;
            EXPECT_EQ(j.releaseHeld, step.releaseHeld) << step.at;
            EXPECT_EQ(j.dropHeld, step.dropHeld) << step.at;
            last = step.at;
        }
        EXPECT_EQ(passage.expired(last + FocusPassage::settle), c.expiredAtEnd);
    }
}

}  // namespace
}  // namespace moxel


// A template typed for its trigger, through the real app model and its accessibility reader:
// one whose numbered stops are bare ("$1") is typed at once and its stops are walked with Tab,
// one with a blank to ask for opens the fill card, and a one-line template leaves the caret at
// its mark.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "FillCard/BlankFill.h"
#include "FillCard/FillRoad.h"
#include "expansion/TemplateRoad.h"
#include "Pipeline/SuggestionPipeline.h"
#include "TemplateStore/TemplateStore.h"

namespace moxel {
namespace {

using moxel::testing::NoModel;
using moxel::testing::RoadRig;

// The road with templates of bare stops, worded stops and a mark; the road's clocks move on
// while it waits.
struct StopsRoad : moxel::testing::TemplateRoad {
    // `heardOfFront` false: the program saw no application in front at start, as when it starts
    // after the field took the focus (its first notice of the application comes later).
    explicit StopsRoad(bool heardOfFront = true)
        : TemplateRoad({test::makeTemplate("stops", "Dear $1, see you on $2.$0 Bye", "4a1c2b3d-4e5f-4a6b-8c7d-9e0f1a2b3c61"),
                        test::makeTemplate("worded", "Dear ${1:name}, see you on $2.", "4a1c2b3d-4e5f-4a6b-8c7d-9e0f1a2b3c62"),
                        test::makeTemplate("mark", "See you $0soon.", "4a1c2b3d-4e5f-4a6b-8c7d-9e0f1a2b3c63")},
                       [heardOfFront](RoadRig::Options& options) {
                           if (!heardOfFront)
                               options.adjustSeams = [](AppModelSeams& seams) {
                                   if (auto source = std::dynamic_pointer_cast<moxel::testing::FakeFocusSource>(seams.focusSource))
                                       source->front.reset();
                               };
                       }) {
        EXPECT_TRUE(waitFor([&] { return rig->model->templates().loaded(); }));
    }
    bool waitFor(const std::function<bool()>& done) { return runUntil(done); }
};

TEST(TemplateStopsRoad, BareStopsAreTypedAndWalkedWithTab) {
    StopsRoad road;
    road.rig->typeAndAccept("Re: ;stops");
    ASSERT_TRUE(road.waitFor([&] { return road.rig->shown() == "Re: dear , see you on . Bye"; })) << road.rig->shown();
    EXPECT_FALSE(road.rig->model->blankFill().isOpen());
    // The field settles and the first stop is selected: an empty range after "Re: dear ".
    ASSERT_TRUE(road.waitFor([&] { return !road.setter->written().empty(); }));
    EXPECT_EQ(road.selection(), (UTF16Range{9, 0}));

    // The writer types into the stop, the field showing it, then Tab goes to the next stop.
    road.rig->access->fields["field"].text = u"Re: dear Ann, see you on . Bye";
    road.rig->access->fields["field"].caret = 12;
    for (const char* key : {"A", "n", "n"}) road.rig->key(KeyboardTap::Input::typing(key));
    EXPECT_EQ(road.press(48, "\t"), KeyVerdict::swallow);
    ASSERT_TRUE(road.waitFor([&] { return road.setter->written().size() >= 2; }));
    EXPECT_EQ(road.selection(), (UTF16Range{25, 0}));
    // Shift-Tab back to the first stop, which now holds "Ann".
    EXPECT_EQ(road.press(48, "\t", KeyFlag::shift), KeyVerdict::swallow);
    ASSERT_TRUE(road.waitFor([&] { return road.setter->written().size() >= 3; }));
    EXPECT_EQ(road.selection(), (UTF16Range{9, 3}));
    // Tab twice: the second stop, then the template's mark, which ends the walk.
    road.press(48, "\t");
    ASSERT_TRUE(road.waitFor([&] { return road.setter->written().size() >= 4; }));
    road.press(48, "\t");
    ASSERT_TRUE(road.waitFor([&] { return road.setter->written().size() >= 5; }));
    EXPECT_EQ(road.selection(), (UTF16Range{26, 0}));
    EXPECT_EQ(road.press(48, "\t"), KeyVerdict::next);  // Tab is the application's again
}

// On a busy machine the host applies the posted keys a while after they went out: the walk's
// first two reads find the field as it was before them, or with the trigger deleted and the text
// still to come, alike. The walk waits for the typed text and selects the stops by range.
TEST(TemplateStopsRoad, KeysTheHostAppliesLateAreWaitedForBeforeTheFirstStop) {
    for (bool deletedFirst : {false, true}) {
        SCOPED_TRACE(deletedFirst ? "the trigger deleted, the text late" : "every key late");
        StopsRoad road;
        auto& rig = *road.rig;
        std::optional<std::string> landing;
        int readsBefore = 0;
        rig.forwarding->typeInstead = [&](const std::string& text, int64_t deleting) {
            auto laid = QString::fromStdU16String(rig.access->fields["field"].text);
            laid.chop(int(deleting));
            if (deletedFirst) rig.show(laid.toStdString());
            landing = laid.toStdString() + text;
            readsBefore = rig.forwarding->reads;
        };
        rig.typeAndAccept("Re: ;stops");
        // The keys land once two reads made since have been answered.
        auto selected = [&] {
            if (landing && rig.forwarding->reads >= readsBefore + 2 && rig.forwarding->pending == 0) {
                rig.show(*landing);
                landing.reset();
            }
            return !road.setter->written().empty();
        };
        ASSERT_TRUE(road.waitFor(selected)) << "no stop selected; the field shows \"" << rig.shown() << "\"";
        EXPECT_EQ(rig.shown(), "Re: dear , see you on . Bye");
        EXPECT_EQ(road.selection(), (UTF16Range{9, 0}));
    }
}

// On a busy machine the keys typed into a stop wait on the main thread's queue while the Tab
// after them, held by its claim, comes up: the walk steps from the stop as those keys left it.
TEST(TemplateStopsRoad, ATabRightBehindTheKeysTypedIntoAStopStepsFromWhatTheyTyped) {
    StopsRoad road;
    road.rig->typeAndAccept("Re: ;stops");
    ASSERT_TRUE(road.waitFor([&] { return !road.setter->written().empty(); })) << road.rig->shown();
    ASSERT_EQ(road.selection(), (UTF16Range{9, 0}));
    auto& backend = *road.rig->fakes.backend;
    ASSERT_TRUE(backend.lastClaims().covers(KeyCode::tab, 0));
    road.rig->access->fields["field"].text = u"Re: dear Ann, see you on . Bye";
    road.rig->access->fields["field"].caret = 12;
    // Delivered as the window system does, nothing of the main queue run in between: the letters
    // have gone on to the field, the Tab waits for its decision.
    for (const char* letter : {"A", "n", "n"}) {
        KeyEvent typed;
        typed.keyCode = KeyCode::a;
        typed.text = typed.charactersIgnoringModifiers = letter;
        typed.passedOn = true;
        EXPECT_TRUE(backend.callbacks.onKey(typed));
    }
    KeyEvent tab;
    tab.keyCode = KeyCode::tab;
    tab.text = tab.charactersIgnoringModifiers = "\t";
    tab.grabbed = true;
    EXPECT_FALSE(backend.callbacks.onKey(tab)) << "the walk takes the Tab";
    ASSERT_TRUE(road.waitFor([&] { return road.setter->written().size() >= 2; }));
    EXPECT_EQ(road.selection(), (UTF16Range{25, 0}));
    // The walk goes on, the first stop holding what was typed.
    EXPECT_EQ(road.press(KeyCode::tab, "\t", KeyFlag::shift), KeyVerdict::swallow);
    ASSERT_TRUE(road.waitFor([&] { return road.setter->written().size() >= 3; }));
    EXPECT_EQ(road.selection(), (UTF16Range{9, 3}));
}

// Focus notices come over the accessibility bus, after the keys: a notice while the walk's
// application is still in front is no move away and leaves the walk on; one while another
// application is in front ends it.
TEST(TemplateStopsRoad, ALateFocusNoticeFromTheSameApplicationKeepsTheWalk) {
    StopsRoad road;
    road.rig->typeAndAccept("Re: ;stops");
    ASSERT_TRUE(road.waitFor([&] { return !road.setter->written().empty(); })) << road.rig->shown();

    road.rig->model->pipeline().ports().focus->tell(FocusStep::endTemplateWalk);
    EXPECT_EQ(road.press(48, "\t"), KeyVerdict::swallow);
    ASSERT_TRUE(road.waitFor([&] { return road.setter->written().size() >= 2; }));
    EXPECT_EQ(road.selection(), (UTF16Range{22, 0}));
    // The first notice a program just started hears comes before it knows the application in front.
    road.rig->fakes.front = std::nullopt;
    road.rig->model->pipeline().ports().focus->tell(FocusStep::endTemplateWalk);
    road.rig->fakes.front = road.rig->app.pid;
    EXPECT_EQ(road.press(48, "\t", KeyFlag::shift), KeyVerdict::swallow);
    ASSERT_TRUE(road.waitFor([&] { return road.setter->written().size() >= 3; }));
    EXPECT_EQ(road.selection(), (UTF16Range{9, 0}));

    road.rig->fakes.front = road.rig->app.pid + 1;
    road.rig->model->pipeline().ports().focus->tell(FocusStep::endTemplateWalk);
    road.rig->fakes.front = road.rig->app.pid;
    EXPECT_EQ(road.press(48, "\t"), KeyVerdict::next);
}

// The same through the focus observer: the walk's own application named again by a late notice
// (known to the program, or heard of for the first time) leaves the walk on.
TEST(TemplateStopsRoad, ALateFocusNoticeThroughTheObserverKeepsTheWalk) {
    for (bool heardOfFront : {true, false}) {
        SCOPED_TRACE(heardOfFront ? "the application was known" : "the program's first notice of it");
        StopsRoad road(heardOfFront);
        road.rig->typeAndAccept("Re: ;stops");
        ASSERT_TRUE(road.waitFor([&] { return !road.setter->written().empty(); })) << road.rig->shown();
        road.rig->fakes.focus->deliver(FocusObserver::Event{FocusObserver::Event::Kind::focused, road.rig->app.pid});
        road.rig->fakes.queue->drain();
        EXPECT_EQ(road.press(48, "\t"), KeyVerdict::swallow);
        ASSERT_TRUE(road.waitFor([&] { return road.setter->written().size() >= 2; }));
        EXPECT_EQ(road.selection(), (UTF16Range{22, 0}));
    }
}

// A Tab the window system did not hold for the walk (its claim came too late) has reached the
// application, which did with it what it does: the walk can no longer follow the field and ends.
TEST(TemplateStopsRoad, ATabTheApplicationAlreadyHasEndsTheWalk) {
    StopsRoad road;
    road.rig->typeAndAccept("Re: ;stops");
    ASSERT_TRUE(road.waitFor([&] { return !road.setter->written().empty(); })) << road.rig->shown();
    KeyEvent gone;
    gone.keyCode = 48;
    gone.text = "\t";
    gone.passedOn = true;
    EXPECT_EQ(road.press(48, "\t", 0, &gone), KeyVerdict::next);
    EXPECT_EQ(road.press(48, "\t"), KeyVerdict::next);
    EXPECT_EQ(road.setter->written().size(), 1u) << "no stop selected for it";
}

TEST(TemplateStopsRoad, WhatATemplateAsksDecidesBetweenCardAndWalk) {
    struct Case {
        const char* name;
        std::string text;
        std::optional<FillOrigin> origin;
        bool asks;
    };
    FillOrigin described;
    described.blanks[2] = Template::Blank{};
    FillOrigin askedField;
    askedField.fields[900] = Snippet::Asked{};
    const std::vector<Case> cases = {
        {"bare stops", "Dear $1, see you $2.$0", std::nullopt, false},
        {"a caret mark only", "Dear you$0.", std::nullopt, false},
        {"a blank with words", "Dear ${1:name}, see you $2.", std::nullopt, true},
        {"a choice", "See you $1 ${2|today,soon|}.", std::nullopt, true},
        {"a section's choices", "${1=a: A|b: B} $2", std::nullopt, true},
        {"a described stop", "Dear $1, see you $2.", described, true},
        {"a field asked for", "Dear $900", askedField, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FillRoad::asks(Snippet::parse(c.text, {}, test::sampleMoment()), c.origin), c.asks);
    }
}

TEST(TemplateStopsRoad, TheCardOpensForABlankWithWords) {
    StopsRoad road;
    road.rig->typeAndAccept("Re: ;worded");
    ASSERT_TRUE(road.waitFor([&] { return road.rig->model->blankFill().isOpen(); }));
    EXPECT_EQ(road.rig->shown(), "Re: ;worded");
}

TEST(TemplateStopsRoad, AOneLineTemplateLeavesTheCaretAtItsMark) {
    StopsRoad road;
    road.rig->typeAndAccept("Re: ;mark");
    ASSERT_TRUE(road.waitFor([&] { return road.rig->shown() == "Re: see you soon."; })) << road.rig->shown();
    ASSERT_TRUE(road.waitFor([&] { return !road.setter->written().empty(); }));
    EXPECT_EQ(road.setter->written(), (std::vector<UTF16Range>{{12, 0}}));
    EXPECT_EQ(road.press(48, "\t"), KeyVerdict::next);  // no stops to walk
}

}  // namespace
}  // namespace moxel

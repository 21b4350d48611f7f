// The walk through a typed template's stops: the field is read until it shows the typed keys and
// settles, then the first stop is selected; Tab moves on, typing is followed, and a field that
// shows other text, a failed selection or a key outside the stop ends the walk.
#include <gtest/gtest.h>

#include <deque>

#include "FillCard/SnippetWalk.h"
#include "Pipeline/SuggestionPipeline.h"
#include "Platform/TextAnalysis.h"
#include "accessibility/ReaderTestSupport.h"
#include "templates/TemplateTestSupport.h"

namespace moxel {
namespace {

// The field as each read finds it, in turn (the last one again once the script runs out).
class ScriptedField final : public FieldPort {
public:
    std::deque<FieldRead> reads;
    int count = 0;
    RoadCancel read(std::function<void(FieldRead)> done) override {
        ++count;
        FieldRead next = reads.front();
        if (reads.size() > 1) reads.pop_front();
        done(next);
        return [] {};
    }
    void insert(const std::string&, int64_t, const FieldSnapshot&, std::function<void()>,
                std::function<void(bool)>) override {}
    void giveBack(const AcceptKey&, pid_t) override {}
    RoadCancel select(int64_t, const MarkSource&, std::function<void(bool)>) override { return [] {}; }
    void replace(const RoadTemplate&, int64_t, const FieldSnapshot&, std::function<void(bool, bool)>) override {}
    std::optional<pid_t> frontPID() override { return 42; }
    bool composing() override { return false; }
    bool admits(const FieldSnapshot&, std::string_view) override { return true; }
    bool replaced() override { return false; }
    RoadCancel readNearby(const FieldSnapshot&, std::function<void(std::string)>) override { return [] {}; }
    RoadCancel readCaretLine(std::function<void(std::optional<MarkSource>)>) override { return [] {}; }
};

class Reactions final : public FeedbackPort {
public:
    std::vector<MoxelReaction> seen;
    void notice(const std::string&, const std::string&) override {}
    void modelNotice(const std::string&, const std::string&) override {}
    void react(MoxelReaction reaction) override { seen.push_back(reaction); }
    void actionNotice(const std::string&) override {}
    void accepted() override {}
};

struct Selected {
    SelectionMove move;
    UTF16Range from;
    std::optional<int64_t> base;
};

struct WalkRig {
    testing::FieldAccess access;
    ElementRef element = access.element("field");
    std::shared_ptr<ScriptedField> field = std::make_shared<ScriptedField>();
    std::shared_ptr<Reactions> reactions = std::make_shared<Reactions>();
    SuggestionPipeline::Ports road;
    std::vector<Selected> selections;
    bool selects = true;
    // The key tap's word that the walk's keys are claimed: at once, or held until run.
    bool claimsLate = false;
    std::vector<std::function<void()>> claimsAwaited;
    std::deque<std::function<void()>> waiting;
    int invalidated = 0;
    std::unique_ptr<SnippetWalk> walk;

    // "Dear name, see you." typed in place of ";dn" after "Hi ".
    Snippet snippet = Snippet::parse("Dear ${1:name}, see ${2:you}.$0", {}, test::sampleMoment());
    std::string typed = snippet.text();

    WalkRig() {
        road.field = field;
        road.feedback = reactions;
        walk = std::make_unique<SnippetWalk>(SnippetWalk::Dependencies{
            road,
            [this](const SelectionMove& move, UTF16Range from, std::optional<int64_t> base, ElementRef, pid_t,
                   std::function<void(bool)> done) {
                selections.push_back({move, from, base});
                done(selects);
            },
            [this](double, std::function<void()> work) { waiting.push_back(std::move(work)); },
            [this] { ++invalidated; }, nullptr,
            [this](std::function<void()> then) {
                if (claimsLate) claimsAwaited.push_back(std::move(then));
                else then();
            }});
    }
    // Nothing after the caret: the field's length is the text before it's, unless `length`.
    FieldSnapshot snapshot(const std::string& before, int64_t caret, int64_t selected = 0,
                           std::optional<int64_t> length = std::nullopt) const {
        FieldSnapshot f;
        f.element = element;
        f.pid = 42;
        f.context.prefix = before;
        f.selection = UTF16Range{caret, selected};
        f.documentLength = length.value_or(utf16Length(before));
        return f;
    }
    void begin() {
        RoadTemplate text;
        text.text = typed;
        text.snippet = std::make_shared<const Snippet>(snippet);
        walk->begin(text, 3, snapshot("Hi ;dn", 6));
    }
    // Runs the field checks waiting, one after the other.
    void settle() {
        while (!waiting.empty()) {
            auto work = std::move(waiting.front());
            waiting.pop_front();
            work();
        }
    }
};

TEST(SnippetWalk, TheFieldIsCheckedUntilItSettles) {
    WalkRig probe;
    const std::string after = "Hi " + probe.typed;
    const int64_t end = 3 + utf16Length(probe.typed);
    struct Case {
        const char* name;
        std::vector<FieldRead> reads;
        bool walks;
        std::optional<int64_t> base;
        int reads_made;
    };
    // A host that applies the posted keys late reads twice alike before they land: as before
    // the keys, or with the trigger deleted and the text still to come.
    const FieldRead untouched = FieldRead::ready(probe.snapshot("Hi ;dn", 6));
    const FieldRead deleted = FieldRead::ready(probe.snapshot("Hi ", 3));
    const std::vector<Case> cases = {
        {"in place twice", {FieldRead::ready(probe.snapshot(after, end))}, true, 3, 2},
        {"in place after a late key",
         {FieldRead::ready(probe.snapshot("Hi ;d", 5)), FieldRead::ready(probe.snapshot(after, end))}, true, 3, 3},
        {"in place once the keys land", {untouched, untouched, FieldRead::ready(probe.snapshot(after, end))}, true, 3, 4},
        {"in place once the text lands after the deletion", {deleted, deleted, FieldRead::ready(probe.snapshot(after, end))},
         true, 3, 4},
        {"caret elsewhere", {FieldRead::ready(probe.snapshot(after, end - 2))}, true, std::nullopt, 2},
        // Fields walked with arrow keys are decided as soon as the keys show, not at the last read.
        {"caret elsewhere once the keys land", {untouched, untouched, FieldRead::ready(probe.snapshot(after, end - 2))},
         true, std::nullopt, 4},
        {"longer by the text, the caret elsewhere, the text before it read otherwise",
         {deleted, deleted, FieldRead::ready(probe.snapshot("Hi Dear name, see yo", end - 1, 0, end))}, true, std::nullopt,
         4},
        {"other text before the caret", {FieldRead::ready(probe.snapshot("Hi Dear someone else", end))}, false,
         std::nullopt, 2},
        {"no field", {FieldRead::blocked("gone")}, true, std::nullopt, 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WalkRig rig;
        rig.field->reads.assign(c.reads.begin(), c.reads.end());
        rig.begin();
        rig.settle();
        EXPECT_EQ(rig.field->count, c.reads_made);
        EXPECT_EQ(rig.walk->walking(), c.walks);
        if (c.walks) {
            ASSERT_EQ(rig.selections.size(), 1u);
            EXPECT_EQ(rig.selections[0].base, c.base);
            EXPECT_EQ(rig.selections[0].move.location, 5);  // "name" after "Dear "
            EXPECT_EQ(rig.selections[0].move.length, 4);
        } else {
            EXPECT_TRUE(rig.selections.empty());
            EXPECT_EQ(rig.reactions->seen.back(), MoxelReaction::refused);
        }
    }
}

TEST(SnippetWalk, AFieldThatNeverSettlesIsWalkedByArrows) {
    WalkRig rig;
    for (int i = 0; i < 20; ++i) rig.field->reads.push_back(FieldRead::ready(rig.snapshot("Hi", i)));
    rig.begin();
    rig.settle();
    EXPECT_EQ(rig.field->count, 13);
    ASSERT_TRUE(rig.walk->walking());
    EXPECT_EQ(rig.selections.at(0).base, std::nullopt);
}

TEST(SnippetWalk, TabStepsThroughTheStopsAndTheLastEndsTheWalk) {
    WalkRig rig;
    rig.field->reads = {FieldRead::ready(rig.snapshot("Hi " + rig.typed, 3 + utf16Length(rig.typed)))};
    rig.begin();
    rig.settle();
    ASSERT_TRUE(rig.walk->walking());
    EXPECT_TRUE(rig.walk->active()->session.selected);
    rig.walk->typed("A");  // replaces "name"
    rig.walk->typed("n");
    rig.walk->step(true);
    ASSERT_EQ(rig.selections.size(), 2u);
    EXPECT_EQ(rig.selections[1].from, (UTF16Range{7, 0}));  // the caret after "Dear An"
    EXPECT_EQ(rig.selections[1].move.location, 13);         // "you" in "Dear An, see you."
    EXPECT_EQ(rig.selections[1].move.length, 3);
    EXPECT_TRUE(rig.walk->walking());
    rig.walk->step(true);  // the caret stop, last
    EXPECT_TRUE(rig.selections.back().move.finished);
    EXPECT_FALSE(rig.walk->walking());
}

// The first stop is selected once Tab is claimed, so the Tab pressed on seeing it steps the walk;
// a Tab taken before that word made the first step, and the word makes none.
TEST(SnippetWalk, TheFirstStopIsSelectedOnceTabIsClaimed) {
    for (bool tabFirst : {false, true}) {
        SCOPED_TRACE(tabFirst ? "Tab taken before the claims' word" : "the claims' word first");
        WalkRig rig;
        rig.claimsLate = true;
        rig.field->reads = {FieldRead::ready(rig.snapshot("Hi " + rig.typed, 3 + utf16Length(rig.typed)))};
        rig.begin();
        rig.settle();
        ASSERT_TRUE(rig.walk->walking()) << "the walk claims Tab from its start";
        EXPECT_TRUE(rig.selections.empty()) << "a stop was selected before Tab was claimed";
        ASSERT_EQ(rig.claimsAwaited.size(), 1u);
        if (tabFirst) rig.walk->step(true);
        for (auto& then : rig.claimsAwaited) then();
        ASSERT_EQ(rig.selections.size(), 1u);
        EXPECT_EQ(rig.selections[0].move.location, 5);  // "name" after "Dear "
        EXPECT_EQ(rig.selections[0].move.length, 4);
        EXPECT_TRUE(rig.walk->walking());
    }
}

TEST(SnippetWalk, WhatEndsAWalk) {
    struct Case {
        const char* name;
        std::function<void(WalkRig&)> act;
        bool refused;
    };
    const std::vector<Case> cases = {
        {"a deletion before the stop", [](WalkRig& r) {
             r.walk->typed("\b");  // the selected "name" goes
             r.walk->typed("\b");  // the space before it is not the stop's
         }, false},
        {"a failed selection", [](WalkRig& r) {
             r.selects = false;
             r.walk->step(true);
             r.settle();  // the field, read again, still shows the stop before
         }, true},
        {"leaving the field", [](WalkRig& r) { r.walk->end(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WalkRig rig;
        rig.field->reads = {FieldRead::ready(rig.snapshot("Hi " + rig.typed, 3 + utf16Length(rig.typed)))};
        rig.begin();
        rig.settle();
        ASSERT_TRUE(rig.walk->walking());
        rig.reactions->seen.clear();
        c.act(rig);
        EXPECT_FALSE(rig.walk->walking());
        EXPECT_EQ(!rig.reactions->seen.empty() && rig.reactions->seen.back() == MoxelReaction::refused, c.refused);
    }
}

// A slow host shows a move only after the keys typed into the new stop: the move was judged
// failed, yet the field, read again, shows the stop as the walk knows it, and the walk goes on.
TEST(SnippetWalk, AMoveJudgedFailedThatTheFieldShowsKeepsTheWalk) {
    WalkRig rig;
    const std::string full = "Hi " + rig.typed;
    rig.field->reads = {FieldRead::ready(rig.snapshot(full, 3 + utf16Length(rig.typed)))};
    rig.begin();
    rig.settle();
    ASSERT_TRUE(rig.walk->walking());
    rig.selects = false;
    // Read before the set lands, then with "y" typed over the selected "you" ("Dear name, see y.").
    rig.field->reads = {FieldRead::ready(rig.snapshot(full, 3 + 5, 4)), FieldRead::ready(rig.snapshot(full, 3 + 16))};
    rig.walk->step(true);
    rig.walk->typed("y");
    rig.reactions->seen.clear();
    rig.settle();
    EXPECT_TRUE(rig.walk->walking());
    EXPECT_TRUE(rig.reactions->seen.empty());
    rig.selects = true;
    rig.walk->step(true);  // on to the caret stop, after "Dear name, see y."
    EXPECT_EQ(rig.selections.back().from, (UTF16Range{16, 0}));
}

TEST(SnippetWalk, LineBreaksAreComparedInOneForm) {
    EXPECT_EQ(SnippetWalk::normalisedBreaks("a\r\nb\rc\vd\u2028e\u2029f\ng"), "a\nb\nc\nd\ne\nf\ng");
}

}  // namespace
}  // namespace moxel

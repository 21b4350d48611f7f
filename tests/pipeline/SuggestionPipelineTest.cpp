#include <algorithm>
#include <set>

#include "Completion/CompletionText.h"
#include "PipelineFixture.h"
#include "Pipeline/SuggestionPipeline.h"

namespace moxel::test {
namespace {

using Input = KeyboardTap::Input;
using Failure = SuggestionPipeline::ModelFailure;

class Pipeline : public PipelineFixture {};

TEST_F(Pipeline, TypedKeyReadsTheFieldAsksTheModelAndShowsTheReply) {
    field.prefix = "Dear Sam, thanks for the";
    type(" ");
    EXPECT_EQ(calls.size(), 0u) << "the read waits for its (zero) debounce on the clock";
    tick(0);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].request.prefix, "Dear Sam, thanks for the ");
    EXPECT_NEAR(calls[0].remaining, 2.0, 1e-9);
    ASSERT_TRUE(calls[0].target);
    EXPECT_NEAR(*calls[0].target, 0.5, 1e-9);
    answer("lovely dinner last night");

    EXPECT_FALSE(pipeline().visibleSuggestion().empty());
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back().text, pipeline().visibleSuggestion());
    EXPECT_TRUE(shown.back().hint);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].cause, "typed");
    EXPECT_EQ(records[0].outcome, "shown");
}

TEST_F(Pipeline, NothingStartsWhilePausedOrWithoutAccess) {
    struct Case {
        bool paused;
        bool mayRun;
    };
    for (Case c : {Case{true, true}, Case{false, false}}) {
        SetUp();
        settings.paused = c.paused;
        mayRun = c.mayRun;
        uint64_t before = pipeline().session().revision;
        type("a");
        key(Input::manual());
        tick(3);
        EXPECT_EQ(pipeline().session().revision, before);
        EXPECT_EQ(field.reads, 0);
        EXPECT_TRUE(records.empty());
        EXPECT_TRUE(notices.empty());
    }
}

TEST_F(Pipeline, DeadlineIsMeasuredFromTheKeyTime) {
    struct Case {
        double lag;         // how long before the request the key was pressed
        double quietUntil;  // after the request, still no miss
        double missBy;      // after the request, the miss is in
    };
    for (Case c : {Case{0, 1.999, 2.001}, Case{0.3, 1.699, 1.701}, Case{2.5, -1, 0}}) {
        SetUp();
        field.holdReads = true;
        pipeline().handleInput(Input::typing("a"), now() - c.lag);
        double elapsed = 0;
        if (c.quietUntil >= 0) {
            tick(c.quietUntil);
            elapsed = c.quietUntil;
            EXPECT_TRUE(records.empty()) << "lag " << c.lag;
        }
        tick(c.missBy - elapsed);
        ASSERT_EQ(outcomes(), std::vector<std::string>{"timeout"}) << "lag " << c.lag;
        EXPECT_EQ(pipeline().deadlineMisses(), 1);
        field.release();
        EXPECT_TRUE(calls.empty()) << "a read that comes after the deadline asks nothing";
    }
}

// A field read for a suggestion once the writer has paused tells that the field settled (its
// marks are read then); a read right behind the key does not.
TEST_F(Pipeline, AReadWellAfterTheKeyTellsTheFieldSettled) {
    struct Case {
        double lag;  // how long before the request the key was pressed
        int told;
    };
    for (Case c : {Case{0, 0}, Case{0.3, 0}, Case{0.4, 1}, Case{1.0, 1}}) {
        SetUp();
        int told = 0;
        pipeline().fieldSettled = [&told] { ++told; };
        field.prefix = "Dear Sam, thanks for the ";  // the field shows the key
        pipeline().handleInput(Input::typing(" "), now() - c.lag);
        tick(0);
        EXPECT_EQ(field.reads, 1) << "lag " << c.lag;
        EXPECT_EQ(told, c.told) << "lag " << c.lag;
    }
}

TEST_F(Pipeline, NoTimeLeftMeansTheModelIsNotAsked) {
    field.holdReads = true;
    field.prefix = "Hello";
    type("!");
    tick(0);
    // The read comes in exactly at the deadline, before the deadline timer ran.
    uptime->advance(duration(2.0));
    field.release();
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(outcomes(), std::vector<std::string>{"timeout"});
    EXPECT_TRUE(pipeline().modelAsked());
}

TEST_F(Pipeline, FieldBehindTheTypedKeysIsReadAgainOnTheContinuousClock) {
    field.prefix = "Hello";
    // The host never shows the typed "x".
    pipeline().handleInput(Input::typing("x"), now());
    for (int i = 0; i < 300; ++i) tick(0.001);
    ASSERT_FALSE(field.readTimes.empty());
    std::vector<double> offsets;
    for (double t : field.readTimes) offsets.push_back(std::round((t - field.readTimes[0]) * 1000));
    // The fifth answer is used anyway; a second read then checks the field before drawing.
    ASSERT_GE(offsets.size(), 5u);
    EXPECT_EQ(std::vector<double>(offsets.begin(), offsets.begin() + 5), (std::vector<double>{0, 20, 48, 84, 128}));
    EXPECT_EQ(calls.size(), 1u);
}

// A host that applies a key only after every reread (a terminal on a busy machine): the model
// is asked for the text it showed, and the check before drawing, finding the key applied now,
// asks again for the field as it stands instead of leaving the last key without a suggestion.
TEST_F(Pipeline, AKeyTheHostAppliesAfterTheRereadsIsAskedForAgainAtTheCheck) {
    field.prefix = "Thanks for t";
    type("h");
    tick(0);
    ASSERT_EQ(calls.size(), 1u);
    pipeline().handleInput(Input::typing("e"), now());  // not applied yet
    for (int i = 0; i < 300; ++i) tick(0.001);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].request.prefix, "Thanks for th");
    field.prefix += "e";
    answer("e meeting");
    for (int i = 0; i < 300; ++i) tick(0.001);
    ASSERT_EQ(calls.size(), 3u) << "asked again";
    EXPECT_EQ(calls[2].request.prefix, "Thanks for the");
    EXPECT_TRUE(pipeline().visibleSuggestion().empty()) << "the answer for the old text is not drawn";
    answer(" meeting");
    for (int i = 0; i < 300; ++i) tick(0.001);
    EXPECT_EQ(pipeline().visibleSuggestion(), " meeting");
    EXPECT_EQ(outcomes().back(), "shown");

    // A field changed some other way than by the missing key is still refused, and not asked again.
    SetUp();
    field.prefix = "Thanks for t";
    type("h");
    tick(0);
    pipeline().handleInput(Input::typing("e"), now());
    for (int i = 0; i < 300; ++i) tick(0.001);
    ASSERT_EQ(calls.size(), 2u);
    field.prefix = "Thanks for the call";
    answer("e meeting");
    for (int i = 0; i < 300; ++i) tick(0.001);
    EXPECT_EQ(calls.size(), 2u);
    EXPECT_EQ(outcomes().back(), "abandoned");
}

// The check before drawing a read that did not show every typed key finds another element: a
// field its host made anew (a cell editor) with the same text and caret takes the suggestion
// there; one with other text, or another process's, is refused.
TEST_F(Pipeline, AFieldMadeAnewWithTheSameTextAndCaretTakesTheSuggestionAtTheCheck) {
    struct Case {
        const char* name;
        bool sameText;
        pid_t pid;
        const char* outcome;
    };
    for (const Case& c : {Case{"remade", true, 42, "shown"}, Case{"other text", false, 42, "abandoned"},
                          Case{"other process", true, 43, "abandoned"}}) {
        SCOPED_TRACE(c.name);
        SetUp();
        field.element = std::make_shared<AccessElement>("editor 1");
        field.prefix = "Thanks for t";
        type("h");
        tick(0);
        ASSERT_EQ(calls.size(), 1u);
        pipeline().handleInput(Input::typing("e"), now());  // not applied yet
        for (int i = 0; i < 300; ++i) tick(0.001);
        ASSERT_EQ(calls.size(), 2u);
        field.element = std::make_shared<AccessElement>("editor 2");
        field.pid = c.pid;
        if (!c.sameText) field.prefix = "Thanks for the call";
        answer("e meeting");
        for (int i = 0; i < 300; ++i) tick(0.001);
        EXPECT_EQ(outcomes().back(), c.outcome);
        EXPECT_EQ(pipeline().visibleSuggestion(), c.sameText && c.pid == 42 ? "e meeting" : "");
    }
}

// A sheet makes a new cell editor as the first key is typed into a cell, with no focus notice
// of it (or only one of the sheet): the read after the last key finds that editor still behind
// the keys, which the base read in the last cell's editor cannot tell. The editor is read again
// until it shows the last key, and the suggestion for the whole text is drawn.
TEST_F(Pipeline, ANewFieldStillBehindTheKeysIsReadAgainUntilItShowsTheLastKey) {
    const std::string phrase = "Thanks for the";
    for (bool notice : {false, true}) {
        SCOPED_TRACE(notice ? "after a focus notice of the sheet" : "without a focus notice");
        SetUp();
        field.element = std::make_shared<AccessElement>("cell editor 1");
        showSuggestion(phrase, " lovely spring flowers.");
        ASSERT_EQ(outcomes().back(), "shown");
        key(Input::escape());
        tick(1);
        field.element = std::make_shared<AccessElement>("cell editor 2");
        if (notice) pipeline().focusShifted();
        field.prefix = "Thanks for";  // the host is four keys behind
        for (char c : phrase) pipeline().handleInput(Input::typing(std::string(1, c)), now());
        tick(0);
        const int readsBehind = field.reads;
        tick(0.010);
        field.prefix = phrase;
        for (int i = 0; i < 300; ++i) tick(0.001);
        EXPECT_GT(field.reads, readsBehind) << "read again";
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.back().request.prefix, phrase);
        answer(" lovely spring flowers.");
        for (int i = 0; i < 300; ++i) tick(0.001);
        EXPECT_FALSE(pipeline().visibleSuggestion().empty());
        EXPECT_EQ(outcomes().back(), "shown");
    }
}

// A page's editable block just emptied may still answer empty a moment after keys were typed
// into it: it is read again, as a field behind the keys is, and the suggestion is drawn once it
// shows them. Empty after a Backspace is what the keys made: refused at once.
TEST_F(Pipeline, AFieldStillEmptyAfterTypedKeysIsReadAgain) {
    const std::string phrase = "Thanks for the";
    field.scripted.push_back(FieldRead::blocked("Start typing to see a suggestion"));
    for (char c : phrase) pipeline().handleInput(Input::typing(std::string(1, c)), now());
    field.prefix = phrase;
    tick(0);
    EXPECT_EQ(field.reads, 1);
    for (int i = 0; i < 300; ++i) tick(0.001);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].request.prefix, phrase);
    answer(" lovely spring flowers.");
    EXPECT_FALSE(pipeline().visibleSuggestion().empty());
    EXPECT_EQ(outcomes().back(), "shown");

    SetUp();
    field.scripted.push_back(FieldRead::blocked("Start typing to see a suggestion"));
    type("a");
    pipeline().handleInput(Input::typing("\b"), now());
    for (int i = 0; i < 300; ++i) tick(0.001);
    EXPECT_EQ(field.reads, 1);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(outcomes().back(), "blocked");
}

// A browser's textarea on a busy machine may show the last typed key before its caret has moved
// past it: the read right after the key finds the caret short of the line's end. It is read
// again, as a field behind the keys is, and the suggestion is drawn once the caret is at the end.
// After a Backspace, or once the rereads are spent, the caret stands where it is: refused.
TEST_F(Pipeline, ACaretShortOfTheLineEndAfterTypedKeysIsReadAgain) {
    const std::string phrase = "Thanks for the";
    const char* lineEnd = "Move the cursor to the end of the line for a suggestion";
    struct Case {
        const char* name;
        bool backspace;  // the last key a Backspace
        int blocked;     // reads that find the caret short of the end
        int reads;
        bool asked;
    };
    for (const Case& c : {Case{"caret behind the key", false, 2, 3, true},
                          Case{"caret stays mid-line", false, 9, 5, false},
                          Case{"after a Backspace", true, 2, 1, false}}) {
        SCOPED_TRACE(c.name);
        SetUp();
        for (int i = 0; i < c.blocked; ++i) field.scripted.push_back(FieldRead::blocked(lineEnd));
        for (char ch : phrase) pipeline().handleInput(Input::typing(std::string(1, ch)), now());
        if (c.backspace) pipeline().handleInput(Input::typing("\b"), now());
        field.prefix = c.backspace ? phrase.substr(0, phrase.size() - 1) : phrase;
        tick(0);
        EXPECT_EQ(field.reads, 1);
        for (int i = 0; i < 300; ++i) tick(0.001);
        EXPECT_EQ(field.reads, c.reads);
        if (!c.asked) {
            EXPECT_TRUE(calls.empty());
            EXPECT_EQ(outcomes().back(), "blocked");
            continue;
        }
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].request.prefix, phrase);
        answer(" lovely spring flowers.");
        EXPECT_FALSE(pipeline().visibleSuggestion().empty());
        EXPECT_EQ(outcomes().back(), "shown");
    }
}

TEST_F(Pipeline, BusyHostIsReadTwiceMoreThenBlocked) {
    for (int busy : {1, 3}) {
        SetUp();
        field.prefix = "Hi ";
        for (int i = 0; i < busy; ++i) field.scripted.push_back(FieldRead::busy());
        pipeline().handleInput(Input::typing("a"), now());
        field.prefix += "a";
        tick(0);
        tick(0.12);
        tick(0.12);
        if (busy == 1) {
            EXPECT_EQ(field.reads, 2);
            EXPECT_EQ(calls.size(), 1u);
            EXPECT_NEAR(pipeline().lastReadSeconds(), 0.12, 1e-9);
        } else {
            EXPECT_EQ(field.reads, 3);
            EXPECT_TRUE(calls.empty());
            EXPECT_EQ(outcomes(), std::vector<std::string>{"blocked"});
        }
    }
}

TEST_F(Pipeline, FieldThatChangedAfterTheReadIsRefused) {
    for (bool changed : {false, true}) {
        SetUp();
        field.prefix = "See you ";
        type("t");
        tick(0);
        ASSERT_EQ(calls.size(), 1u);
        if (changed) field.prefix = "See you later, t";  // the user went on elsewhere
        answer("omorrow at noon");
        if (changed) {
            EXPECT_TRUE(pipeline().visibleSuggestion().empty());
            EXPECT_EQ(outcomes(), std::vector<std::string>{"abandoned"});
        } else {
            EXPECT_FALSE(pipeline().visibleSuggestion().empty());
            EXPECT_EQ(outcomes(), std::vector<std::string>{"shown"});
        }
    }
}

TEST_F(Pipeline, AnswersForOlderKeysAreDropped) {
    field.prefix = "Good";
    type(" ");
    tick(0);
    type("m");
    tick(0);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_TRUE(calls[0].cancelled);
    answer("night everyone", 0);
    EXPECT_TRUE(shown.empty());
    answer("orning everyone", 1);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(outcomes(), (std::vector<std::string>{"superseded", "shown"}));
    std::set<std::pair<bool, uint64_t>> revisions;
    for (const auto& r : records) revisions.insert({r.kept, r.revision});
    EXPECT_EQ(revisions.size(), records.size()) << "one outcome per request";
}

TEST_F(Pipeline, AcceptTypesTheNextWordOrTheWholeSuggestion) {
    for (bool whole : {false, true}) {
        SetUp();
        showSuggestion("I will call you", " tomorrow after lunch");
        std::string visible = pipeline().visibleSuggestion();
        ASSERT_FALSE(visible.empty());
        std::string word = CompletionText::nextSegment(visible, false);
        std::size_t shows = shown.size();
        double caretX = field.snapshot().caret.x;
        key(Input::accept(whole));
        queue->drain();
        std::string expected = whole ? visible : word;
        ASSERT_EQ(field.typed, std::vector<std::string>{expected});
        EXPECT_EQ(outcomes().back(), "took");
        EXPECT_TRUE(records.back().kept);
        EXPECT_EQ(acceptances, 1);
        EXPECT_FALSE(pipeline().acceptanceInFlight());
        EXPECT_TRUE(givenBack.empty());
        if (whole) {
            EXPECT_TRUE(pipeline().visibleSuggestion().empty());
            EXPECT_FALSE(pipeline().session().suggestion);
        } else {
            EXPECT_EQ(pipeline().visibleSuggestion(), CompletionText::visiblePrefix(visible.substr(word.size()), 48, false));
            // The rest slid right by the typed word at once, then was drawn at the confirmed caret.
            ASSERT_GE(shown.size(), shows + 2);
            EXPECT_DOUBLE_EQ(shown[shows].x, caretX + 10.0 * word.size());
        }
    }
}

// In a field read from the screen on a grid of cells the rest slides by the taken word's cells,
// as the host draws it, not by the grey face's width (10 points a byte).
TEST_F(Pipeline, TheRestSlidBehindATakenWordOnAGridOfCellsMovesByItsCells) {
    struct Case {
        std::optional<double> cell;
        double slide;  // for " tomorrow"
    };
    for (const Case& c : {Case{std::nullopt, 90}, Case{8.5, 9 * 8.5}}) {
        SetUp();
        field.canvas = true;
        field.cell = c.cell;
        showSuggestion("I will call you", " tomorrow after lunch");
        ASSERT_FALSE(pipeline().visibleSuggestion().empty());
        const std::size_t shows = shown.size();
        const double caretX = field.snapshot().caret.x;
        key(Input::accept(false));
        queue->drain();
        ASSERT_EQ(field.typed, std::vector<std::string>{" tomorrow"});
        ASSERT_GT(shown.size(), shows);
        EXPECT_DOUBLE_EQ(shown[shows].x, caretX + c.slide) << (c.cell ? "cells" : "no cells");
    }
}

// In a field read from the screen in a face whose letters differ in width, the grey face's width
// of a taken word need not be the host's (here the host draws 12 points a byte, the grey face 10):
// the rest waits, hidden, for the read that finds the caret after the word, and then stands
// there. Where the width is known (a field read over the accessibility bus, whose caret the read
// tells, or a grid of cells) the rest slides at once. Control+F then types the rest whole.
TEST_F(Pipeline, TheRestAfterATakenWordInAFaceOfUnknownWidthWaitsForTheNewCaret) {
    struct Case {
        const char* name;
        bool canvas;
        std::optional<double> cell;
        double pitch;
        bool shownBeforeTheRead;
    };
    for (const Case& c : {Case{"read from the screen, letters of varying width", true, std::nullopt, 12, false},
                          Case{"read from the screen, a grid of cells", true, 12.0, 12, true},
                          Case{"read over the accessibility bus", false, std::nullopt, 10, true}}) {
        SCOPED_TRACE(c.name);
        SetUp();
        field.canvas = c.canvas;
        field.cell = c.cell;
        field.pitch = c.pitch;
        showSuggestion("I will call you", " tomorrow after lunch");
        ASSERT_FALSE(pipeline().visibleSuggestion().empty());
        const std::size_t shows = shown.size();
        const int hidesBefore = hides;
        field.holdReads = true;
        key(Input::accept(false));
        queue->drain();
        ASSERT_EQ(field.typed, std::vector<std::string>{" tomorrow"});
        const double caretAfter = field.snapshot().caret.x;
        // Until the read after the word, the rest stands only where the host's width is known.
        EXPECT_EQ(shown.size() > shows, c.shownBeforeTheRead);
        if (shown.size() > shows) EXPECT_DOUBLE_EQ(shown[shows].x, caretAfter);
        else EXPECT_GT(hides, hidesBefore) << "the whole suggestion stayed over the word";
        field.holdReads = false;
        field.release();
        queue->drain();
        ASSERT_GT(shown.size(), shows);
        EXPECT_EQ(shown.back().text, " after lunch");
        EXPECT_DOUBLE_EQ(shown.back().x, caretAfter);
        key(Input::accept(true));
        queue->drain();
        EXPECT_EQ(field.typed, (std::vector<std::string>{" tomorrow", " after lunch"}));
    }
}

// A field's look measured once its grey text is on screen: the text shown is drawn again, as it
// stands; the rest hidden after a taken word (waiting for the read that places it) stays hidden.
TEST_F(Pipeline, ALookMeasuredLaterDrawsTheGreyTextOnScreenAgain) {
    field.canvas = true;
    showSuggestion("I will call you", " tomorrow after lunch");
    ASSERT_FALSE(pipeline().visibleSuggestion().empty());
    std::size_t shows = shown.size();
    pipeline().restyle();
    ASSERT_EQ(shown.size(), shows + 1);
    EXPECT_EQ(shown.back().text, pipeline().visibleSuggestion());

    field.holdReads = true;
    key(Input::accept(false));
    queue->drain();
    ASSERT_EQ(field.typed, std::vector<std::string>{" tomorrow"});
    shows = shown.size();
    pipeline().restyle();
    queue->drain();
    EXPECT_EQ(shown.size(), shows) << "the rest came back over the taken word before the read placed it";
    field.holdReads = false;
    field.release();
    queue->drain();
    ASSERT_GT(shown.size(), shows);
    EXPECT_EQ(shown.back().text, " after lunch");
}

// The rest slid behind a taken word keeps to whole words within the room left of the clip
// edge, beside the key cap (10 points a byte; the key cap needs 20 + 4 + 7.5 points).
TEST_F(Pipeline, TheRestSlidBehindATakenWordFitsTheRoomLeft) {
    struct Case {
        double room;
        std::string slid;  // drawn as soon as the word's keys are out
    };
    for (const Case& c : {Case{400, " beta gamma"}, Case{170, " beta"}}) {
        SetUp();
        clipRoom = c.room;
        showSuggestion("Say", " alpha beta gamma");
        ASSERT_FALSE(pipeline().visibleSuggestion().empty()) << c.room;
        const std::size_t shows = shown.size();
        key(Input::accept(false));
        queue->drain();
        ASSERT_EQ(field.typed, std::vector<std::string>{" alpha"}) << c.room;
        ASSERT_GT(shown.size(), shows) << c.room;
        EXPECT_EQ(shown[shows].text, c.slid) << c.room;
    }
}

TEST_F(Pipeline, AcceptKeyThatNothingTakesGoesBackToTheHost) {
    settings.wordAccept = AcceptKey(48, 0, "Tab");
    settings.allAccept = AcceptKey(124, 0, "Right");
    key(Input::accept(false));
    key(Input::accept(true));
    settings.paused = true;
    key(Input::accept(false));
    queue->drain();
    EXPECT_EQ(givenBack, (std::vector<std::pair<std::string, pid_t>>{{"Tab", 0}, {"Right", 0}, {"Tab", 0}}));
    EXPECT_TRUE(field.typed.empty());
}

TEST_F(Pipeline, FailedInsertionGivesTheKeyBackButMisplacedTextDoesNot) {
    struct Case {
        bool refuse;
        bool elsewhere;
        std::string outcome;
        bool givenBack;
    };
    for (const Case& c : {Case{true, false, "refused", true}, Case{false, true, "unconfirmed", false}}) {
        SetUp();
        showSuggestion("Thanks for the", " quick reply");
        field.refuseTyping = c.refuse;
        field.typeElsewhere = c.elsewhere;
        key(Input::accept(false));
        queue->drain();
        // Text that does not land is read again for a while first (a busy host applies keys late).
        for (int i = 0; i < 20; ++i) tick(0.1);
        EXPECT_EQ(outcomes().back(), c.outcome);
        EXPECT_EQ(givenBack.size(), c.givenBack ? 1u : 0u);
        if (c.givenBack) EXPECT_EQ(givenBack[0].second, 42);
        EXPECT_EQ(reactions, std::vector<MoxelReaction>{MoxelReaction::refused});
        EXPECT_TRUE(pipeline().visibleSuggestion().empty());
        EXPECT_FALSE(pipeline().acceptanceInFlight());
    }
}

TEST_F(Pipeline, WordsTheHostAppliesLateAreConfirmedAndTheRestStays) {
    // The keys go out, but the host shows them only from the third read on.
    int reads = 0;
    extend([&](Hooks& h) {
        h.readField = [&](std::function<void(FieldRead)> done) -> RoadCancel {
            if (!field.typed.empty() && ++reads == 3) field.prefix += field.typed.back();
            done(FieldRead::ready(field.snapshot()));
            return {};
        };
    });
    showSuggestion("Thanks for the", " lovely spring flowers");
    field.typeElsewhere = true;
    key(Input::accept(false));
    queue->drain();
    for (int i = 0; i < 10; ++i) tick(0.1);
    EXPECT_EQ(field.prefix, "Thanks for the lovely");
    auto all = outcomes();
    EXPECT_NE(std::find(all.begin(), all.end(), "took"), all.end());
    EXPECT_EQ(std::find(all.begin(), all.end(), "unconfirmed"), all.end());
    EXPECT_FALSE(pipeline().visibleSuggestion().empty()) << "the rest stays shown";
}

// The same in time: a loaded host shows the taken word a second or more after the keys went
// out, however quickly each read answers. Within the wait the word is confirmed and the rest
// stays; a word still missing after it counts as not typed.
TEST_F(Pipeline, WordsAHostAppliesLateInTimeAreAwaitedForAWhile) {
    struct Case {
        double appliedAfter;  // seconds after the first read-back
        const char* outcome;
    };
    for (const Case& c : {Case{0.2, "took"}, Case{0.9, "took"}, Case{1.4, "took"}, Case{1e9, "unconfirmed"}}) {
        SCOPED_TRACE(c.appliedAfter);
        SetUp();
        std::optional<double> firstRead;
        extend([&](Hooks& h) {
            h.readField = [&](std::function<void(FieldRead)> done) -> RoadCancel {
                if (!field.typed.empty()) {
                    double t = seconds(continuous->now());
                    if (!firstRead) firstRead = t;
                    if (t - *firstRead >= c.appliedAfter && !field.prefix.ends_with(field.typed.back()))
                        field.prefix += field.typed.back();
                }
                done(FieldRead::ready(field.snapshot()));
                return {};
            };
        });
        showSuggestion("Thanks for the", " lovely spring flowers");
        field.typeElsewhere = true;
        key(Input::accept(false));
        queue->drain();
        for (int i = 0; i < 40; ++i) tick(0.05);
        auto all = outcomes();
        EXPECT_EQ(std::count(all.begin(), all.end(), "took"), c.outcome == std::string("took") ? 1 : 0);
        EXPECT_EQ(std::count(all.begin(), all.end(), "unconfirmed"), c.outcome == std::string("took") ? 0 : 1);
        EXPECT_EQ(pipeline().visibleSuggestion().empty(), c.outcome != std::string("took"));
        EXPECT_FALSE(pipeline().acceptanceInFlight());
    }
}

// A field read from the screen: the words ahead of the typed ones are recognised once, a while
// after the first key, so a read-back may hold them where the read the suggestion came from did
// not. The taken word counts as typed and the rest stays. A field whose host reads out its own
// text and now shows other text ahead of the caret is not the one typed into.
TEST_F(Pipeline, TakenWordsReadFromTheScreenWithTheTextAheadFoundSinceAreConfirmed) {
    struct Case {
        const char* name;
        bool canvas;
        std::string ahead;  // what the read-backs show ahead of the field's text
        const char* outcome;
    };
    for (const Case& c : {Case{"from the screen, the text ahead found since", true, "Dear Sam,\n", "took"},
                          Case{"from the screen, nothing found ahead", true, "", "took"},
                          Case{"the host's own text, other text ahead", false, "Dear Sam,\n", "unconfirmed"}}) {
        SCOPED_TRACE(c.name);
        SetUp();
        field.canvas = c.canvas;
        extend([&](Hooks& h) {
            h.readField = [&](std::function<void(FieldRead)> done) -> RoadCancel {
                FieldSnapshot s = field.snapshot();
                if (!field.typed.empty()) {
                    s.context = TextContext(c.ahead + field.prefix, field.suffix, "", "");
                    s.selection = {utf16Length(s.context.prefix), 0};
                    s.documentLength = utf16Length(s.context.prefix) + utf16Length(field.suffix);
                }
                done(FieldRead::ready(s));
                return {};
            };
        });
        showSuggestion("Thanks for the", " lovely spring flowers");
        key(Input::accept(false));
        queue->drain();
        for (int i = 0; i < 40; ++i) tick(0.05);
        EXPECT_EQ(field.prefix, "Thanks for the lovely");
        const bool took = c.outcome == std::string("took");
        auto all = outcomes();
        EXPECT_EQ(std::count(all.begin(), all.end(), "took"), took ? 1 : 0);
        EXPECT_EQ(std::count(all.begin(), all.end(), "unconfirmed"), took ? 0 : 1);
        EXPECT_EQ(pipeline().visibleSuggestion().empty(), !took) << "the rest stays shown once the word is confirmed";
        EXPECT_FALSE(pipeline().acceptanceInFlight());
    }
}

// An editor may focus a transient object of its own for a moment after an edit: a read-back
// that reaches it reads again, and the word the field then shows is confirmed. One that keeps
// reaching another object counts as not typed after the usual wait.
TEST_F(Pipeline, ATakenWordIsReadAgainPastATransientObjectOfTheHost) {
    struct Case {
        const char* name;
        int elsewhere;  // read-backs that reach the other object
        const char* outcome;
    };
    for (const Case& c : {Case{"one read", 1, "took"}, Case{"two reads", 2, "took"},
                          Case{"every read", 1000, "unconfirmed"}}) {
        SCOPED_TRACE(c.name);
        SetUp();
        field.element = std::make_shared<AccessElement>("editor");
        auto transient = std::make_shared<AccessElement>("diagnostics popup");
        int readBacks = 0;
        extend([&](Hooks& h) {
            h.readField = [&](std::function<void(FieldRead)> done) -> RoadCancel {
                FieldSnapshot s = field.snapshot();
                if (!field.typed.empty() && readBacks++ < c.elsewhere) {
                    s.element = transient;
                    s.context = TextContext("", "", "", "");
                    s.selection = {0, 0};
                }
                done(FieldRead::ready(s));
                return {};
            };
        });
        showSuggestion("Thanks for the", " lovely spring flowers");
        key(Input::accept(false));
        queue->drain();
        for (int i = 0; i < 60; ++i) tick(0.05);
        const bool took = c.outcome == std::string("took");
        auto all = outcomes();
        EXPECT_EQ(std::count(all.begin(), all.end(), "took"), took ? 1 : 0);
        EXPECT_EQ(std::count(all.begin(), all.end(), "unconfirmed"), took ? 0 : 1);
        EXPECT_EQ(pipeline().visibleSuggestion().empty(), !took);
        EXPECT_FALSE(pipeline().acceptanceInFlight());
    }
}

TEST_F(Pipeline, AcceptKeysWhileTypingAreQueuedAndNeverLost) {
    showSuggestion("We should meet", " next week at the office");
    field.holdTyping = true;
    key(Input::accept(false));
    ASSERT_TRUE(pipeline().acceptanceInFlight());
    for (int i = 0; i < 33; ++i) key(Input::accept(false));
    queue->drain();
    EXPECT_EQ(pipeline().queuedAcceptances(), 32u);
    EXPECT_EQ(givenBack.size(), 1u) << "the key past a full queue goes back";
    // A caret move drops the suggestion: every waiting key goes back, and the insertion that
    // answers afterwards without typing gives its key back too.
    key(Input::move());
    queue->drain();
    EXPECT_EQ(givenBack.size(), 33u);
    field.heldTyping.front()(false);
    queue->drain();
    EXPECT_EQ(givenBack.size(), 34u);
    EXPECT_EQ(outcomes().back(), "cancelled");
}

TEST_F(Pipeline, QueuedAcceptKeyTakesTheNextWordAfterTheFirstLands) {
    showSuggestion("Let us", " go to the park today");
    field.holdTyping = true;
    key(Input::accept(false));
    key(Input::accept(false));
    EXPECT_EQ(pipeline().queuedAcceptances(), 1u);
    field.holdTyping = false;
    // Answer the held insertion as the host would.
    auto done = std::move(field.heldTyping.front());
    field.heldTyping.clear();
    std::string first = CompletionText::nextSegment(pipeline().visibleSuggestion(), false);
    field.typed.push_back(first);
    field.prefix += first;
    done(true);
    queue->drain();
    EXPECT_EQ(field.typed.size(), 2u);
    EXPECT_EQ(pipeline().queuedAcceptances(), 0u);
    EXPECT_TRUE(givenBack.empty());
}

TEST_F(Pipeline, TabHintShowsAfterItsDelayWhileTheSuggestionStays) {
    settings.tabHintDelay = 0.8;
    showSuggestion("Best", " regards from the team");
    tick(0.79);
    EXPECT_EQ(hintsRevealed, 0);
    tick(0.02);
    EXPECT_EQ(hintsRevealed, 1);

    showSuggestion("Kind", " regards from the team");
    tick(0.5);
    key(Input::escape());
    tick(1);
    EXPECT_EQ(hintsRevealed, 1) << "a dismissed suggestion shows no key cap";
}

TEST_F(Pipeline, TextIsCutToTheRoomLeftOfTheClipEdge) {
    // 10 points a byte; the key cap needs 20 + 4 + 7.5 points.
    // A field read from the screen has an edge that is only a guess: when not even the first word
    // fits, that word is drawn whole, unclipped.
    struct Case {
        double room;
        std::string expected;
        bool hint;
        bool canvas = false;
    };
    for (const Case& c : {Case{400, "alpha beta gamma", true}, Case{150, "alpha beta", false},
                          Case{140, " alpha", true}, Case{40, "", false}, Case{40, " alpha", false, true},
                          Case{140, " alpha", true, true}}) {
        SetUp();
        clipRoom = c.room;
        field.canvas = c.canvas;
        showSuggestion("Say", " alpha beta gamma");
        if (c.expected.empty()) {
            EXPECT_TRUE(pipeline().visibleSuggestion().empty());
            continue;
        }
        ASSERT_FALSE(shown.empty()) << c.room << (c.canvas ? " on a canvas" : "");
        // The reply's leading space stays with its first word.
        std::string got = shown.back().text;
        EXPECT_NE(got.find(c.expected.substr(c.expected.find_first_not_of(' '))), std::string::npos) << c.room;
        const bool unclipped = 10.0 * c.expected.size() > c.room;
        EXPECT_EQ(shown.back().clipped, !unclipped) << c.room << (c.canvas ? " on a canvas" : "");
        if (!unclipped) EXPECT_LE(10.0 * got.size(), c.room);
        EXPECT_EQ(pipeline().visibleSuggestion(), got) << c.room;
    }
}

TEST_F(Pipeline, SlowModelIsToldAfterFiveQuietMissesAndThenRestsForTenMinutes) {
    int offeringModels = 0;
    hooks.modelNotice = [&](const std::string&) { ++offeringModels; };
    auto miss = [&](bool manual) {
        key(Input::move());  // a fresh field each time
        field.prefix = "Hi";
        if (manual)
            key(Input::manual());
        else
            type("!");
        tick(0);
        ASSERT_FALSE(calls.empty());
        fail(Failure{.timedOut = true});
    };
    for (int i = 0; i < 5; ++i) miss(false);
    EXPECT_TRUE(notices.empty());
    miss(false);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].first, "No suggestion");
    EXPECT_EQ(notices[0].second, "The model didn\u2019t answer within 2 seconds. Choose a faster model.");
    EXPECT_EQ(offeringModels, 1) << "the notice opens the Model page";
    miss(false);
    EXPECT_EQ(notices.size(), 1u) << "quiet for 600 s";
    miss(true);
    EXPECT_EQ(notices.size(), 2u) << "a request by hand is always told";
    tick(601);
    miss(false);
    EXPECT_EQ(notices.size(), 3u);
}

TEST_F(Pipeline, ManualMissBeforeTheModelWasAskedOnlyReacts) {
    field.holdReads = true;
    key(Input::manual());
    tick(2.01);
    EXPECT_EQ(outcomes(), std::vector<std::string>{"timeout"});
    EXPECT_EQ(reactions, std::vector<MoxelReaction>{MoxelReaction::refused});
    EXPECT_TRUE(notices.empty());
}

TEST_F(Pipeline, RecordOfToldFailuresStaysBounded) {
    for (int i = 0; i < 300; ++i) {
        key(Input::move());
        field.prefix = "Hi";
        type("!");
        tick(0);
        fail(Failure{.message = "Failure number " + std::to_string(i) + "."});
    }
    EXPECT_EQ(notices.size(), 300u);
    EXPECT_EQ(pipeline().toldCount(), SuggestionPipeline::toldLimit);
}

TEST_F(Pipeline, AModelThatFailsOffersTheModelPageARefusedApplicationDoesNot) {
    std::vector<std::string> offering;
    hooks.modelNotice = [&](const std::string& message) { offering.push_back(message); };
    key(Input::move());
    field.prefix = "Hi";
    type("!");
    tick(0);
    fail(Failure{.message = "Could not connect to Ollama at http://127.0.0.1:11434."});
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(offering, std::vector<std::string>{"Could not connect to Ollama at http://127.0.0.1:11434."});

    refusal = Failure{.denied = true, .message = "Cloud suggestions are off in Editor."};
    key(Input::move());
    type("!");
    tick(0);
    EXPECT_EQ(notices.size(), 2u);
    EXPECT_EQ(offering.size(), 1u) << "the model is not what to change";
}

// A source that is not there is no failure worth telling, except a server the writer starts.
TEST_F(Pipeline, ASourceThatIsNotThereIsToldOnlyWhereTheWriterStartsIt) {
    const std::string start = "Start Ollama to use local AI suggestions.";
    struct Case {
        std::string source;
        Failure failure;
        bool told;
    };
    const Case cases[] = {
        {"builtIn", Failure{.unavailable = true, .message = start}, false},
        {"cloud", Failure{.unavailable = true, .message = start}, false},
        {"ollama", Failure{.unavailable = true, .message = start}, true},
        {"ollama", Failure{.noFailure = true, .message = "The model returned no text."}, false},
    };
    std::string source;
    for (const Case& c : cases) {
        SetUp();
        source = c.source;
        extend([&source](Hooks& h) { h.inferenceSource = [&source] { return source; }; });
        field.prefix = "Hi";
        type("!");
        tick(0);
        ASSERT_EQ(calls.size(), 1u) << c.source;
        fail(c.failure);
        ASSERT_EQ(notices.size(), c.told ? 1u : 0u) << c.source;
        if (c.told) EXPECT_EQ(notices[0].second, start);
        EXPECT_EQ(outcomes(), std::vector<std::string>{"failed"}) << c.source;
    }
}

TEST_F(Pipeline, RefusedApplicationIsToldOnceAndNotAskedAgain) {
    refusal = Failure{.denied = true, .message = "Cloud suggestions are off in Editor."};
    for (int i = 0; i < 3; ++i) {
        key(Input::move());
        field.prefix = "Hi";
        type("!");
        tick(0);
    }
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(notices.size(), 1u);
    EXPECT_EQ(outcomes(), (std::vector<std::string>{"failed", "failed", "failed"}));
}

TEST_F(Pipeline, ConcealedClipboardNeverReachesThePrompt) {
    struct Case {
        std::vector<std::pair<std::string, std::string>> types;
        bool used;
    };
    const std::vector<Case> cases = {
        {{{"text/plain", ""}}, true},
        {{{"text/plain", ""}, {"org.nspasteboard.ConcealedType", ""}}, false},
        {{{"text/plain", ""}, {"com.agilebits.onepassword", ""}}, false},
        {{{"text/plain", ""}, {"x-kde-passwordManagerHint", "secret"}}, false},
        {{{"text/plain", ""}, {"x-kde-passwordManagerHint", "secret\n"}}, false},
        {{{"text/plain", ""}, {"x-kde-passwordManagerHint", "public"}}, true},
        {{{"org.nspasteboard.TransientType", ""}}, false},
    };
    for (const auto& c : cases) {
        SetUp();
        settings.useClipboardContext = true;
        clipboard = ClipboardContents{"hunter2", c.types};
        field.prefix = "Password";
        type(":");
        tick(0);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].request.clipboard, c.used ? "hunter2" : "");
    }
    // The setting off: no clipboard at all.
    SetUp();
    clipboard = ClipboardContents{"hunter2", {}};
    type("x");
    tick(0);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].request.clipboard, "");
}

TEST_F(Pipeline, HeldKeyAsksOnceAfterTheRepeatsStop) {
    field.prefix = "aaaa";
    key(Input::repeated());
    tick(0.09);
    key(Input::repeated());  // measures 0.09 s between repeats: waits 0.144 s
    tick(0.143);
    EXPECT_EQ(field.reads, 0);
    tick(0.002);
    EXPECT_EQ(field.reads, 1);
    ASSERT_EQ(calls.size(), 1u);
    answer("aaa");
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back().cause, "held");
}

// They also end the keys a caret menu was collecting, of both menus.
TEST_F(Pipeline, CaretMoveAndEscapeDropTheSuggestion) {
    for (Input input : {Input::move(), Input::newline(), Input::escape()}) {
        SetUp();
        std::vector<std::pair<bool, bool>> forgotten;
        extend([&forgotten](Hooks& h) { h.forgetMenuKeys = [&forgotten](bool s, bool e) { forgotten.emplace_back(s, e); }; });
        showSuggestion("Hello", " there friend");
        ASSERT_FALSE(pipeline().visibleSuggestion().empty());
        int hidesBefore = hides;
        key(input);
        EXPECT_EQ(forgotten, (std::vector<std::pair<bool, bool>>{{true, true}}));
        EXPECT_TRUE(pipeline().visibleSuggestion().empty());
        EXPECT_GT(hides, hidesBefore);
        EXPECT_TRUE(pipeline().session().dismissed);
        tick(3);
        EXPECT_EQ(field.reads, 2) << "no new request";
    }
}

// A mark's fix changes the line in place (from its card or "Fix all"): the grey text drawn
// against the old line goes at once instead of covering the writer's letters until the next key,
// and the answer of a request made on the old line draws nothing.
TEST_F(Pipeline, AFixMadeInPlaceDropsTheSuggestionAtOnce) {
    struct Case {
        const char* name;
        bool answered;  // the suggestion is on screen (else its request is under way)
    };
    for (const Case& c : {Case{"shown", true}, Case{"asked", false}}) {
        SCOPED_TRACE(c.name);
        SetUp();
        field.prefix = "Teh cat sat on th";
        type("e");
        tick(0);
        ASSERT_EQ(calls.size(), 1u);
        if (c.answered) answer(" mat");
        ASSERT_EQ(pipeline().visibleSuggestion().empty(), !c.answered);
        const int hidesBefore = hides;
        const std::size_t shows = shown.size();
        field.prefix = "The cat sat on the";
        pipeline().fieldChangedInPlace();
        EXPECT_TRUE(pipeline().visibleSuggestion().empty());
        EXPECT_FALSE(pipeline().requestRunning());
        if (c.answered) EXPECT_GT(hides, hidesBefore);
        if (!c.answered) answer(" mat");
        tick(3);
        EXPECT_EQ(shown.size(), shows) << "nothing drawn against the old line";
        EXPECT_EQ(calls.size(), 1u) << "no new request before the next key";
    }
}

TEST_F(Pipeline, TypingTheShownLettersConsumesTheSuggestionAndConfirmsItLater) {
    // A whole sentence: no top-up asks the model for more.
    showSuggestion("I will call you", " tomorrow after lunch.");
    std::string visible = pipeline().visibleSuggestion();
    ASSERT_EQ(visible.substr(0, 2), " t");
    double caretX = field.snapshot().caret.x;
    type(" ");
    type("t");
    EXPECT_EQ(calls.size(), 1u) << "no new model request";
    EXPECT_EQ(pipeline().visibleSuggestion(), visible.substr(2));
    EXPECT_DOUBLE_EQ(shown.back().x, caretX + 20) << "drawn after the typed run";
    EXPECT_TRUE(pipeline().typingThrough());
    int reads = field.reads;
    tick(0.039);
    EXPECT_EQ(field.reads, reads) << "the read-back waits four times the last read, at least 40 ms";
    tick(0.002);
    EXPECT_EQ(field.reads, reads + 1);
    EXPECT_FALSE(pipeline().typingThrough());
    EXPECT_EQ(outcomes().back(), "kept");
    EXPECT_EQ(pipeline().visibleSuggestion(), visible.substr(2));
}

TEST_F(Pipeline, TypedThroughKeysTheHostDoesNotShowDropToAFreshRequest) {
    struct Case {
        bool frozen;          // the host stays behind
        std::string instead;  // the host shows other text
        int reads;            // read-backs made
    };
    for (const Case& c : {Case{true, "", 7}, Case{false, "I will call you Sam", 1}}) {
        SetUp();
        showSuggestion("I will call you", " tomorrow after lunch.");
        double keyTime = now();
        pipeline().handleInput(Input::typing(" "), keyTime);
        if (!c.frozen) field.prefix = c.instead;
        int before = field.reads;
        for (int i = 0; i < 600; ++i) tick(0.001);
        // The fresh request's own read comes after the read-backs.
        EXPECT_GE(field.reads - before, c.reads + 1);
        auto it = std::find_if(records.begin(), records.end(), [](const Record& r) { return r.outcome == "dropped"; });
        EXPECT_NE(it, records.end());
        EXPECT_EQ(calls.size(), 2u) << "a fresh request asked the model again";
        // Timed from the typed key, not from the drop.
        EXPECT_LE(calls.back().remaining, 2.0 - 0.04 + 1e-9);
        (void)keyTime;
    }
}

TEST_F(Pipeline, AcceptKeyAfterTypingThroughWaitsForTheConfirmation) {
    showSuggestion("I will call you", " tomorrow after lunch");
    type(" ");
    std::string visible = pipeline().visibleSuggestion();
    key(Input::accept(false));
    EXPECT_TRUE(field.typed.empty()) << "the typed-through key is read back first";
    tick(0);
    ASSERT_EQ(field.typed.size(), 1u);
    EXPECT_EQ(field.typed[0], CompletionText::nextSegment(visible, false));
    EXPECT_TRUE(givenBack.empty());
}

TEST_F(Pipeline, RequestExpectingAnotherFieldStateIsDropped) {
    for (bool same : {true, false}) {
        SetUp();
        field.prefix = "Hello there";
        FieldSnapshot expected = field.snapshot();
        if (!same) field.prefix = "Hello there!";
        pipeline().requestExternal(std::nullopt, 0.03, expected, "after-fix");
        tick(0.029);
        EXPECT_EQ(field.reads, 0) << "waits out its debounce";
        tick(0.002);
        EXPECT_EQ(field.reads, 1);
        EXPECT_EQ(calls.size(), same ? 1u : 0u);
        if (!same) EXPECT_EQ(outcomes(), std::vector<std::string>{"cancelled"});
    }
}

TEST_F(Pipeline, OwnerIsToldWhenTheNextWaitIsDue) {
    std::vector<std::optional<double>> wakes;
    extend([&](Hooks& h) {
        h.wake = [&](std::optional<double> in) { wakes.push_back(in); };
        h.readField = [](std::function<void(FieldRead)> done) -> RoadCancel {
            done(FieldRead::blocked("Start typing to see a suggestion"));
            return {};
        };
    });
    wakes.clear();
    pipeline().requestExternal(std::nullopt, 0.015, std::nullopt, "typed");
    ASSERT_FALSE(wakes.empty());
    ASSERT_TRUE(wakes.back());
    EXPECT_NEAR(*wakes.back(), 0.015, 1e-9) << "the deadline and the debounce wait; the sooner is asked for";
    continuous->advance(duration(0.015));
    pipeline().fireDue();
    EXPECT_FALSE(wakes.back()) << "the blocked read ended the request and its deadline";
}

TEST(PipelineTimers, RunsWorkInOrderOfItsClockAndCancels) {
    auto a = std::make_shared<ManualClock>();
    auto b = std::make_shared<ManualClock>(std::chrono::seconds(50));
    PipelineTimers timers;
    std::vector<int> ran;
    timers.after(a, 0.2, [&] { ran.push_back(1); });
    auto cancelled = timers.after(b, 0.1, [&] { ran.push_back(2); });
    timers.after(b, 0.3, [&] { ran.push_back(3); });
    timers.after(a, -1, [&] { ran.push_back(4); });
    timers.cancel(cancelled);
    EXPECT_EQ(timers.fireDue(), 1u);
    EXPECT_NEAR(*timers.nextDue(), 0.2, 1e-9);
    a->advance(duration(0.5));
    timers.fireDue();
    b->advance(duration(0.3));
    timers.fireDue();
    EXPECT_EQ(ran, (std::vector<int>{4, 1, 3}));
    EXPECT_FALSE(timers.nextDue());
}

// A key typed while the field is read stops that read (its answer would be thrown away) and
// reads again; the late answer of the stopped read changes nothing.
TEST_F(Pipeline, AKeyTypedDuringAReadStopsItAndReadsAgain) {
    struct Read {
        std::function<void(FieldRead)> done;
        bool stopped = false;
    };
    std::vector<std::shared_ptr<Read>> reads;
    extend([&](Hooks& h) {
        h.readField = [&](std::function<void(FieldRead)> done) -> RoadCancel {
            auto read = std::make_shared<Read>();
            read->done = std::move(done);
            reads.push_back(read);
            return [read] { read->stopped = true; };
        };
    });
    field.prefix = "Thanks for the";
    type(" ");
    tick(0.02);
    ASSERT_EQ(reads.size(), 1u);
    type("l");
    tick(0.02);
    ASSERT_EQ(reads.size(), 2u);
    EXPECT_TRUE(reads[0]->stopped);
    EXPECT_FALSE(reads[1]->stopped);
    std::size_t asked = calls.size();
    reads[0]->done(FieldRead::ready(field.snapshot()));
    queue->drain();
    EXPECT_EQ(calls.size(), asked) << "the stopped read's answer asks nothing";
    reads[1]->done(FieldRead::ready(field.snapshot()));
    queue->drain();
    tick(0.01);
    ASSERT_FALSE(calls.empty());
    EXPECT_TRUE(calls.back().request.prefix.ends_with("Thanks for the l")) << calls.back().request.prefix;
}

// Typed keys and manual requests are counted as inputs handled, a key the suggestion takes in
// typing through too; moves, line breaks, Escape, repeats and accepts are not.
TEST_F(Pipeline, TypedAndManualInputsAreCountedAsHandled) {
    field.prefix = "Dear Sam, thanks for the";
    type(" ");
    tick(0);
    answer("lovely dinner last night");
    ASSERT_EQ(pipeline().visibleSuggestion(), "lovely dinner last night");
    EXPECT_EQ(pipeline().externalInputEvents(), 1);
    field.prefix += " l";
    type("l");  // along the suggestion: typed through
    EXPECT_EQ(pipeline().visibleSuggestion(), "ovely dinner last night");
    EXPECT_EQ(pipeline().externalInputEvents(), 2);
    struct Case {
        const char* what;
        KeyboardTap::Input input;
        int counted;
    } cases[] = {
        {"accept", KeyboardTap::Input::accept(false), 0}, {"move", KeyboardTap::Input::move(), 0},
        {"newline", KeyboardTap::Input::newline(), 0},    {"escape", KeyboardTap::Input::escape(), 0},
        {"repeat", KeyboardTap::Input::repeated(), 0},    {"manual", KeyboardTap::Input::manual(), 1},
        {"typing", KeyboardTap::Input::typing("x"), 1},
    };
    for (const Case& c : cases) {
        const int before = pipeline().externalInputEvents();
        key(c.input);
        tick(0);
        EXPECT_EQ(pipeline().externalInputEvents() - before, c.counted) << c.what;
    }
}


}  // namespace
}  // namespace moxel::test

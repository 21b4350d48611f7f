/*
 * Drives the suggestion pipeline against an editor kept in memory, where text is read straight
 * from the editor and the guess is drawn in it instead of in the overlay. FakeEditor holds the
 * state, and its View lets the pipeline read that state and write text, guesses and key presses
 * back. The usual path is edit(), which changes the text, makes the request and runs the queue,
 * then answer(), which plays the model's reply, then checks on the pad, the calls and the records.
 * Tests that loop over cases run SetUp() and rebuild the pipeline before each one, but the pad
 * survives both, so they clear or overwrite it themselves.
 */
#include <string>
#include <vector>

#include "Latency/LatencyRecorder.h"
#include "PipelineFixture.h"
#include "Pipeline/SuggestionPipeline.h"
#include "Platform/TextAnalysis.h"

namespace moxel::test {
namespace {

using Editor = SuggestionPipeline::PracticeEditor;
using Reaction = MoxelReaction;

// An own editor holding ASCII text (a UTF-16 unit is a byte).
struct FakeEditor {
    std::string text;
    UTF16Range selection;
    bool focused = true;
    bool composing = false;
    std::string guess;
    bool window = true;
    int keyboardTaken = 0;
    // One entry per key press in the form characters#code#flags, so a Tab without modifiers is
    // "\t#48#0".
    std::vector<std::string> presses;

    // The editor as the road sees it, answering from the fake's fields.
    struct View final : Editor {
        explicit View(FakeEditor& e) : e(e) {}
        std::string text() override { return e.text; }
        UTF16Range selection() override { return e.selection; }
        bool composing() override { return e.composing; }
        bool focused() override { return e.focused; }
        void showGuess(const std::string& g) override { e.guess = g; }
        void insert(const std::string& t, UTF16Range range) override {
            // The range is used as byte offsets, which holds while the text up to its end is
            // ASCII. A location past the end makes replace() throw. Inserting " lovely" (7 bytes)
            // at {14, 0} leaves an empty selection at 21, just after the new text.
            e.text.replace(static_cast<std::size_t>(range.location), static_cast<std::size_t>(range.length), t);
            e.selection = {range.location + static_cast<int64_t>(t.size()), 0};
        }
        void select(UTF16Range range) override { e.selection = range; }
        bool hasWindow() override { return e.window; }
        // Counts the calls and leaves `focused` alone; a test that needs the editor to lose the
        // keyboard sets that flag itself.
        void takeKeyboard() override { ++e.keyboardTaken; }
        void keyDown(const std::string& characters, uint16_t code, KeyFlags flags) override {
            e.presses.push_back(characters + "#" + std::to_string(code) + "#" + std::to_string(flags));
        }
        FakeEditor& e;
    };
    // The view refers back to this object without owning it, so the pad has to outlive any use the
    // pipeline makes of the pointer.
    std::shared_ptr<Editor> editor = std::make_shared<View>(*this);

    FakeEditor() = default;
    FakeEditor(const FakeEditor&) = delete;  // its hooks point at it
    FakeEditor& operator=(const FakeEditor&) = delete;
    // Resets the state in place and keeps `editor`, so a pipeline that was handed the pointer goes
    // on seeing the same pad.
    void clear() {
        text.clear();
        selection = {};
        focused = true;
        composing = false;
        guess.clear();
        window = true;
        keyboardTaken = 0;
        presses.clear();
    }
    // Text typed or pasted at the end.
    void type(const std::string& more) {
        text += more;
        // The caret always lands at the end, so a test may assign `text` directly and then call
        // type() or edit() without setting the selection. One that calls requestPractice() without
        // typing has to place the caret itself.
        selection = {static_cast<int64_t>(text.size()), 0};
    }
};

class Practice : public PipelineFixture {
protected:
    // Hides the fixture's build(), which is not virtual, so code in the base class still runs its
    // own. The recorder and the counters start afresh here, while `walking` and `pad` keep their
    // values.
    void build() {
        recorder = std::make_shared<LatencyRecorder>(LatencyRecorder::uptimeOf(uptime));
        menus.clear();
        told.clear();
        warmedInstructions = 0;
        extend([this](Hooks& s) {
            s.latency = recorder;
            s.templateWalking = [this] { return walking; };
            // True only for text ending in "/d". The size is checked first because size() - 2
            // would wrap round on shorter text and substr() would throw.
            s.menuTyping = [](const std::string& prefix) { return prefix.size() >= 2 && prefix.substr(prefix.size() - 2) == "/d"; };
            s.presentMenu = [this](const std::string& prefix, const std::shared_ptr<Editor>&) { menus.push_back(prefix); };
            // Matches "/note" anywhere in the text; "/not" is not enough, so the command appears
            // with its last letter.
            s.slashCommand = [](const std::string& prefix) { return prefix.find("/note") != std::string::npos; };
            s.lineCommand = [](const std::string&, const std::string&, const std::optional<FieldSnapshot>&) {
                return std::optional<SuggestionPipeline::LineCommand>(SuggestionPipeline::LineCommand{5, "note", true, {}});
            };
            s.warmInstructionEngine = [this] { ++warmedInstructions; };
            s.actionNotice = [this](const std::string& text) { told.push_back(text); };
        });
    }
    // Makes the change and reports it as the editor would. tick(0) then runs the queued work
    // without moving the clocks, which is what sends the request out; a test that needs the moment
    // before that calls requestPractice() without the tick.
    void edit(const std::string& more, bool manual = false) {
        pad.type(more);
        pipeline().requestPractice(pad.editor, std::nullopt, 0, manual);
        tick(0);
    }

    FakeEditor pad;
    std::shared_ptr<LatencyRecorder> recorder;
    bool walking = false;
    std::vector<std::string> menus;
    std::vector<std::string> told;
    int warmedInstructions = 0;
};

TEST_F(Practice, TheEditorsTextIsAskedAboutAndTheGuessIsDrawnInIt) {
    build();
    pad.text = "Dear Sam, thanks for";
    edit(" the");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].request.prefix, "Dear Sam, thanks for the");
    EXPECT_EQ(calls[0].request.clipboard, "");
    answer(" lovely dinner");
    EXPECT_EQ(pad.guess, " lovely dinner");
    EXPECT_TRUE(shown.empty()) << "not the overlay";
    // Asserted, not just expected, because back() on an empty list would be undefined.
    ASSERT_FALSE(recorder->finished().empty());
    EXPECT_EQ(recorder->finished().back().app, "scratchpad");
    EXPECT_EQ(recorder->finished().back().outcome, "shown");
}

// The guess is compared with what was typed since it appeared. After "Thanks for the" the guess is
// " lovely dinner.": typing " " leaves "lovely dinner.", pasting " lovely" leaves " dinner.", and
// "x" does not match, so the guess goes and a second request is made.
TEST_F(Practice, TypingOrPastingTheGuessesLettersConsumesItWithoutAskingAgain) {
    struct Case {
        const char* name;
        std::string typed;
        bool kept;
        std::string guess;
    };
    // A whole sentence: no top-up asks the model for more.
    for (const Case& c : {Case{"one matching letter", " ", true, "lovely dinner."},
                          Case{"pasted start of the guess", " lovely", true, " dinner."},
                          Case{"a letter that leaves the guess", "x", false, ""}}) {
        // gtest has already run SetUp() once before the body. It runs again here because the
        // expected one or two calls are counted per case.
        SetUp();
        build();
        pad.text = "Thanks for th";
        edit("e");
        answer(" lovely dinner.");
        edit(c.typed);
        EXPECT_EQ(calls.size(), c.kept ? 1u : 2u) << c.name;
        EXPECT_EQ(pad.guess, c.guess) << c.name;
        ASSERT_FALSE(records.empty());
        // The record is searched for by its flag, since its place in the list is not fixed. It
        // exists in all three cases, and its outcome tells whether the typed text followed the
        // guess.
        auto keep = std::find_if(records.begin(), records.end(), [](const Record& r) { return r.kept; });
        ASSERT_NE(keep, records.end()) << c.name;
        EXPECT_EQ(keep->outcome, c.kept ? "kept" : "dropped") << c.name;
    }
}

// The own editor's keys go through the guess by the rule of another application's field, but
// keys a caret menu collects there do not matter: only an open menu holds them.
TEST_F(Practice, AnOpenCaretMenuKeepsTheKeysFromGoingThroughTheGuess) {
    struct Case {
        const char* name;
        bool showing, following;
        bool kept;
    };
    for (const Case& c : {Case{"nothing else", false, false, true}, Case{"a caret menu open", true, false, false},
                          Case{"keys collected for a menu", false, true, true}}) {
        SCOPED_TRACE(c.name);
        SetUp();
        build();
        // The hooks read these flags by reference. Both stay false until the guess is drawn, so
        // the menu state affects just the key typed afterwards.
        bool showing = false, following = false;
        extend([&](Hooks& h) {
            h.menuShowing = [&] { return showing; };
            h.menuFollowing = [&] { return following; };
        });
        pad.clear();
        pad.text = "Thanks for th";
        edit("e");
        answer(" lovely dinner");
        ASSERT_EQ(pad.guess, " lovely dinner");
        showing = c.showing, following = c.following;
        // The space is the guess's own first letter, so without an open menu it would be consumed.
        // With one open it counts as a new request.
        edit(" ");
        EXPECT_EQ(pad.guess, c.kept ? "lovely dinner" : "") << "a new request hides the guess";
    }
}

// A short guess typed through in the editor is topped up as another application's is: asked
// about the editor's text up to its caret, as though the guess were typed, and the answer
// grows the guess at its end. A guess that ends a sentence is not.
TEST_F(Practice, AShortGuessTypedThroughIsToppedUpFromTheEditorsText) {
    struct Case {
        std::string reply;
        bool asks;
    };
    for (const Case& c : {Case{" lovely dinner", true}, Case{" lovely dinner.", false}}) {
        SCOPED_TRACE(c.reply);
        SetUp();
        build();
        pad.clear();
        pad.text = "Thanks for th";
        edit("e");
        answer(c.reply);
        edit(" ");
        // Typing the space takes the first letter off the guess, hence substr(1).
        ASSERT_EQ(pad.guess, c.reply.substr(1));
        ASSERT_EQ(calls.size(), c.asks ? 2u : 1u);
        if (!c.asks) continue;
        // The top-up's text is what was typed, "Thanks for the ", then the rest of the guess,
        // "lovely dinner", then one space. The reply begins with a space too, yet the joined guess
        // has a single one before "and".
        EXPECT_EQ(calls.back().request.prefix, "Thanks for the lovely dinner ");
        // A top-up gets two seconds, against the ten of a request made with the Suggest button.
        EXPECT_DOUBLE_EQ(calls.back().remaining, 2.0);
        answer(" and the wine");
        EXPECT_EQ(pad.guess, "lovely dinner and the wine");
    }
}

TEST_F(Practice, NoGuessWhereItWouldNotBelong) {
    struct Case {
        const char* name;
        std::function<void(FakeEditor&)> place;
        bool manual;
        bool asks;
    };
    // What lies between the caret and the end of its line decides: white space alone, wide and
    // no-break kinds included, still allows a guess, and a word does not. A caret at the start is
    // refused even for a manual request. Offset 5 is the same in bytes and UTF-16 units because
    // "Hello" is ASCII and the wider characters come after it.
    const std::vector<Case> cases = {
        {"caret before a word", [](FakeEditor& e) { e.text = "Hello world"; e.selection = {5, 0}; }, false, false},
        {"caret before spaces only", [](FakeEditor& e) { e.text = "Hello  \t\nworld"; e.selection = {5, 0}; }, false,
         true},
        {"caret before a no-break and an ideographic space",
         [](FakeEditor& e) { e.text = "Hello\u00a0\u3000\nworld"; e.selection = {5, 0}; }, false, true},
        {"caret before spaces and a word", [](FakeEditor& e) { e.text = "Hello \u00a0x"; e.selection = {5, 0}; },
         false, false},
        {"caret at the start", [](FakeEditor& e) { e.text = "Hello"; e.selection = {0, 0}; }, true, false},
        {"a selection", [](FakeEditor& e) { e.text = "Hello"; e.selection = {0, 5}; }, false, false},
        {"composing", [](FakeEditor& e) { e.text = "Hello"; e.selection = {5, 0}; e.composing = true; }, false, false},
    };
    // Each case starts with a guess on show, so a refused request can be seen to remove it. That
    // first request is the one call counted even where nothing more is asked.
    for (const Case& c : cases) {
        SetUp();
        build();
        pad.clear();
        pad.text = "Thanks for th";
        edit("e");
        answer(" lovely dinner");
        ASSERT_FALSE(pad.guess.empty());
        c.place(pad);
        pipeline().requestPractice(pad.editor, std::nullopt, 0, c.manual);
        tick(0);
        EXPECT_EQ(calls.size(), c.asks ? 2u : 1u) << c.name;
        if (!c.asks) EXPECT_EQ(pad.guess, "") << c.name << ": the visible guess goes";
    }

    // A template walk: text changes neither drop the guess nor ask.
    SetUp();
    build();
    pad.clear();
    pad.text = "Thanks for th";
    edit("e");
    answer(" lovely dinner");
    // "zz" does not match the guess and would normally drop it and ask again; both stay as they
    // were because the walk is on. build() does not reset this flag, so it is switched off by hand
    // afterwards.
    walking = true;
    edit("zz");
    walking = false;
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_EQ(pad.guess, " lovely dinner");
}

// The editor's focus notice can come after a key typed into it. The request that key made goes
// with the notice, and the editor is asked about again while it keeps the keyboard: once, timed
// from the key. An editor that lost the keyboard is not asked about.
TEST_F(Practice, AFocusNoticeUnderATypedRequestAsksAgainAboutTheEditorWhileItKeepsTheFocus) {
    // Covers both kinds of notice, before and after the request went out, and with the keyboard
    // kept or lost.
    struct Case {
        const char* name;
        bool moved;       // a notice of the application coming to the front, else of an element in it
        bool modelAsked;  // the notice comes while the model thinks, else before the request went out
        bool keepsFocus;
    };
    const std::vector<Case> cases = {
        {"shifted while the model thinks", false, true, true},
        {"moved while the model thinks", true, true, true},
        {"shifted before the request went out", false, false, true},
        {"moved before the request went out", true, false, true},
        {"shifted, the editor lost the keyboard", false, true, false},
        {"moved, the editor lost the keyboard", true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        build();
        pad.clear();
        // Gives the field text unlike the editor's, so a request shows which of the two it was
        // made from.
        field.prefix = "Elsewhere: a field";
        pad.text = "Dear Sam, thanks for";
        // Uses type() and a bare request instead of edit(), whose tick would send the request
        // before the notice could come first.
        pad.type(" the");
        const double keyAt = now();
        pipeline().requestPractice(pad.editor, std::nullopt, 0, false);
        if (c.modelAsked) {
            tick(0);
            ASSERT_EQ(calls.size(), 1u);
            // Time passes between the key and the notice, so the start time checked below can only
            // match keyAt if the repeated request kept the key's time.
            tick(0.05);
        }
        const std::size_t callsBefore = calls.size();

        pad.focused = c.keepsFocus;
        c.moved ? pipeline().focusMoved() : pipeline().focusShifted();
        if (c.modelAsked) EXPECT_TRUE(calls[0].cancelled) << "the request in flight is dropped";
        tick(0);

        if (!c.keepsFocus) {
            EXPECT_EQ(field.reads, 1) << "the element now in focus is read instead";
            // Calls made after the notice may be about the field now in focus, but none may carry
            // the editor's text.
            for (std::size_t i = callsBefore; i < calls.size(); ++i)
                EXPECT_NE(calls[i].request.prefix, "Dear Sam, thanks for the");
            EXPECT_EQ(pad.guess, "");
            continue;
        }
        EXPECT_EQ(field.reads, 0) << "no field is read for the editor";
        ASSERT_EQ(calls.size(), callsBefore + 1) << "asked once more";
        EXPECT_EQ(calls.back().request.prefix, "Dear Sam, thanks for the");
        EXPECT_EQ(pipeline().session().startedAt, keyAt) << "timed from the key";
        answer(" lovely dinner");
        EXPECT_EQ(pad.guess, " lovely dinner");
        EXPECT_TRUE(shown.empty()) << "not the overlay";
        ASSERT_FALSE(records.empty());
        // The repeated request still counts as typed, though a focus notice set it off.
        EXPECT_EQ(records.back().cause, "typed");
        EXPECT_EQ(records.back().outcome, "shown");
        ASSERT_FALSE(recorder->finished().empty());
        EXPECT_EQ(recorder->finished().back().app, "scratchpad");
    }
}

TEST_F(Practice, MenusAndLineCommandsMakeNoModelRequest) {
    build();
    pad.text = "Today is /";
    edit("d");
    EXPECT_EQ(menus, std::vector<std::string>{"Today is /d"});
    // Replacing the text and typing "e" completes "/note", which warms the instruction engine once
    // and leaves the model unasked.
    pad.text = "Minutes /not";
    edit("e");
    EXPECT_EQ(warmedInstructions, 1);
    EXPECT_TRUE(calls.empty());
}

TEST_F(Practice, AcceptKeysTakeWordsAsUndoStepsAndLeaveOtherKeysToTheEditor) {
    build();
    pad.text = "Thanks for";
    // The return value tells the editor whether its key was used; false means it must handle the
    // key itself.
    EXPECT_FALSE(pipeline().acceptInPractice(false)) << "nothing shown: the editor handles its key";
    EXPECT_TRUE(givenBack.empty());
    edit(" the");
    answer(" lovely dinner last night");
    // false takes the next word with its leading space, so " lovely" goes in and " dinner last
    // night" stays. true takes all that is left.
    EXPECT_TRUE(pipeline().acceptInPractice(false));
    EXPECT_EQ(pad.text, "Thanks for the lovely");
    EXPECT_EQ(pad.guess, " dinner last night");
    EXPECT_TRUE(pipeline().acceptInPractice(true));
    EXPECT_EQ(pad.text, "Thanks for the lovely dinner last night");
    EXPECT_EQ(reactions, (std::vector<Reaction>{Reaction::tookWord, Reaction::tookAll}));
    EXPECT_TRUE(givenBack.empty());

    // The short rest of the guess was being topped up as the writer took it all: the continuation
    // waits for the top-up, which brings nothing, then asks for the editor's next words.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].request.prefix, "Thanks for the lovely dinner last night ");
    // Index 1 names the top-up, whose empty reply frees the waiting continuation. The next request
    // then carries the editor's real text, without the trailing space the top-up had.
    answer("", 1);
    tick(0.15);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[2].request.prefix, "Thanks for the lovely dinner last night");
}

TEST_F(Practice, TheSuggestButtonAsksWithTenSecondsAndMissesAreToldBesideTheCaret) {
    build();
    pad.text = "Thanks for the";
    // 14 is the length of the text, so the caret stands at its end.
    pad.selection = {14, 0};
    pipeline().requestPractice(pad.editor, std::nullopt, 0, true);
    tick(0);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_NEAR(calls[0].remaining, 10, 1e-9);
    EXPECT_FALSE(calls[0].target) << "a manual request sets no target";
    EXPECT_TRUE(pipeline().manualSuggestionPending());
    // Just past the ten seconds, with the call never answered: the wait ends and one message goes
    // to the hook for action notices, none to the general notices.
    tick(10.01);
    EXPECT_FALSE(pipeline().manualSuggestionPending());
    ASSERT_EQ(told.size(), 1u);
    EXPECT_TRUE(notices.empty());
}

// A trigger with stops to walk waits for the accept key: the button's wait for a suggestion ends.
TEST_F(Practice, ATemplateTriggerFoundForTheSuggestButtonEndsItsWait) {
    build();
    extend([](Hooks& s) {
        s.expansion = [](const std::string& prefix, bool) -> std::optional<SuggestionPipeline::Expansion> {
            // The length check comes first because size() - 4 would wrap round on shorter text and
            // compare() would throw.
            if (prefix.size() < 4 || prefix.compare(prefix.size() - 4, 4, ";sig") != 0) return std::nullopt;
            SuggestionPipeline::Expansion found;
            found.triggerUTF16 = 4;
            found.plain = false;
            found.expanded.text = "Best,\nSam";
            found.expanded.stops = 2;
            return found;
        };
    });
    pad.text = "Notes ;sig";
    pad.selection = {10, 0};
    pipeline().requestPractice(pad.editor, std::nullopt, 0, true);
    tick(0);
    // The snippet is held for the accept key, so no model call goes out and the manual wait is
    // over.
    ASSERT_TRUE(pipeline().pendingSnippet());
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(pipeline().manualSuggestionPending());
}

TEST_F(Practice, TheSuggestButtonDoesNothingWhileTheModelLoads) {
    build();
    pad.text = "Thanks for the";
    pad.selection = {14, 0};
    pipeline().suggestInPractice();
    EXPECT_EQ(pad.keyboardTaken, 0) << "no scratchpad yet";
    pipeline().setScratchpad(pad.editor);
    modelReady = false;
    pipeline().suggestInPractice();
    tick(0);
    EXPECT_TRUE(calls.empty());
    modelReady = true;
    pipeline().suggestInPractice();
    tick(0);
    // The press while the model was loading did not take the keyboard either; the count of one
    // belongs to the last press alone.
    EXPECT_EQ(pad.keyboardTaken, 1);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_NEAR(calls[0].remaining, 10, 1e-9);
}

TEST_F(Practice, TryingATemplateTypesItsTriggerIntoTheScratchpadThenTheAcceptKey) {
    struct Case {
        const char* name;
        std::string text;
        AcceptKey wordAccept;
        // The trigger arrives one character at a time with code 0, the template prefix first,
        // followed by the accept key with its own code. For the letter key the characters are
        // empty, giving "#0#0".
        std::vector<std::string> presses;
        std::string after;  // the text once the shortcut's line is begun
    };
    // The line break before the shortcut goes in as text: a Return would go to a menu open at the
    // end of the text (its trigger typed there before) and the shortcut would run into the line.
    const std::vector<Case> cases = {
        {"after text", "Notes", AcceptKey{48, 0, "Tab"}, {";#0#0", "s#0#0", "i#0#0", "g#0#0", "\t#48#0"}, "Notes\n"},
        {"after its own trigger", "Notes ;sig", AcceptKey{48, 0, "Tab"}, {";#0#0", "s#0#0", "i#0#0", "g#0#0", "\t#48#0"},
         "Notes ;sig\n"},
        {"after a line break", "Notes\n", AcceptKey{49, 0, "Space"}, {";#0#0", "s#0#0", "i#0#0", "g#0#0", " #49#0"},
         "Notes\n"},
        {"empty, letter key", "", AcceptKey{0, 0, "A"}, {";#0#0", "s#0#0", "i#0#0", "g#0#0", "#0#0"}, ""},
    };
    for (const Case& c : cases) {
        SetUp();
        // The prefix is a setting, so tryTemplate() is given "sig" and the presses begin with ";".
        settings.templatePrefix = ";";
        settings.wordAccept = c.wordAccept;
        int shows = 0;
        extend([&shows](Hooks& s) { s.showWrite = [&shows] { ++shows; }; });
        pad.clear();
        pad.text = c.text;
        pipeline().setScratchpad(pad.editor);
        pipeline().tryTemplate("sig");
        EXPECT_EQ(shows, 1) << c.name;
        EXPECT_EQ(pad.keyboardTaken, 1) << c.name;
        // A line break is added only to text that is not empty and does not already end in one.
        // The trigger never shows up here because the fake records key presses without applying
        // them.
        EXPECT_EQ(pad.text, c.after) << c.name;
        EXPECT_EQ(pad.selection, (UTF16Range{static_cast<int64_t>(c.after.size()), 0})) << c.name;
        EXPECT_EQ(pad.presses, c.presses) << c.name;
        EXPECT_FALSE(pipeline().tryingShortcut()) << c.name;
    }

    // Without a window the shortcut waits for the editor to be shown.
    SetUp();
    pad.clear();
    // The shortcut is remembered and no key is pressed, and the empty trigger that follows does
    // not replace it.
    pad.window = false;
    pipeline().setScratchpad(pad.editor);
    pipeline().tryTemplate("sig");
    EXPECT_TRUE(pad.presses.empty());
    EXPECT_EQ(pipeline().tryingShortcut(), std::optional<std::string>("sig"));
    pipeline().tryTemplate("");
    EXPECT_EQ(pipeline().tryingShortcut(), std::optional<std::string>("sig")) << "an empty trigger is ignored";
}

}  // namespace
}  // namespace moxel::test

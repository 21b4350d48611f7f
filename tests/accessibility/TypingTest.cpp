// Typing into another application's field: the plan of presses, the checks before anything is
// posted, the pacing, and the count that tells our posted keys from the user's.
#include <gtest/gtest.h>

#include "Accessibility/FieldTyping.h"
#include "Linux/PostedKeys.h"
#include "support/FakeKeyboard.h"

namespace moxel {
namespace {

using testing::FakeKeyboard;
using testing::SteppingClock;

std::vector<std::string> chunkTexts(const std::vector<KeyPress>& presses) {
    std::vector<std::string> texts;
    for (const auto& p : presses) texts.push_back(p.key == KeyPress::Key::text ? p.text : "<key " + std::to_string(p.virtualKeyCode()) + ">");
    return texts;
}

TEST(TypingPlan, TextIsCutIntoChunksOfWholeCharacters) {
    const std::string a19(19, 'a'), a15(15, 'a'), a20(20, 'a');
    const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466";  // 11 units, one character
    std::string longCharacter = "e";
    for (int i = 0; i < 25; ++i) longCharacter += "\u0301";  // 26 units, one character
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> chunks;
    } cases[] = {
        {"short", "hello", {"hello"}},
        {"45 units", std::string(45, 'x'), {std::string(20, 'x'), std::string(20, 'x'), std::string(5, 'x')}},
        {"exactly 20", a20, {a20}},
        {"surrogate pair at the cut", a19 + "\U0001F44B" + "b", {a19, "\U0001F44Bb"}},
        {"combining mark at the cut", a19 + "e\u0301" + "z", {a19, "e\u0301z"}},
        {"emoji joined by ZWJ", a15 + family, {a15, family}},
        {"a character longer than a chunk travels alone", "ab" + longCharacter + "cd", {"ab", longCharacter, "cd"}},
        {"flags are pairs of pairs", a19 + "\U0001F1E9\U0001F1EA", {a19, "\U0001F1E9\U0001F1EA"}},
        {"empty", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto presses = FieldTyping::textPresses(c.text);
        EXPECT_EQ(chunkTexts(presses), c.chunks);
        std::string joined;
        for (const auto& p : presses) {
            EXPECT_EQ(p.key, KeyPress::Key::text);
            EXPECT_EQ(p.virtualKeyCode(), 0);
            EXPECT_EQ(p.tag, ownKeyPressTag);
            EXPECT_EQ(p.flags, 0u);
            joined += p.text;
        }
        EXPECT_EQ(joined, c.text);
    }
}

TEST(TypingPlan, OneBatchPerLineWithReturnsAndDeletions) {
    auto shiftReturn = KeyPress::returnKey(ModifierFlag::shift);
    struct Case {
        const char* name;
        std::string text;
        int64_t deleting;
        std::string bundle;
        TypingPlan plan;
    } cases[] = {
        {"word after deletions", "hello", 2, "org.example",
         {{KeyPress::backspace(), KeyPress::backspace(), KeyPress::typed("hello")}}},
        {"two lines", "a\nb", 0, "org.example", {{KeyPress::typed("a")}, {shiftReturn, KeyPress::typed("b")}}},
        {"CRLF is one line break", "a\r\nb", 0, "org.example", {{KeyPress::typed("a")}, {shiftReturn, KeyPress::typed("b")}}},
        {"a lone CR is a line break", "a\rb", 0, "org.example", {{KeyPress::typed("a")}, {shiftReturn, KeyPress::typed("b")}}},
        {"empty line", "a\n\nb", 0, "org.example",
         {{KeyPress::typed("a")}, {shiftReturn}, {shiftReturn, KeyPress::typed("b")}}},
        {"only deletions", "", 3, "org.example", {{KeyPress::backspace(), KeyPress::backspace(), KeyPress::backspace()}}},
        {"leading line break", "\nx", 0, "org.example", {{}, {shiftReturn, KeyPress::typed("x")}}},
        {"spreadsheet line break", "a\nb", 0, "com.microsoft.Excel",
         {{KeyPress::typed("a")},
          {KeyPress::returnKey(ModifierFlag::control | ModifierFlag::option), KeyPress::typed("b")}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FieldTyping::typingBatches(c.text, c.deleting, c.bundle), c.plan);
    }
    EXPECT_EQ(KeyPress::returnKey(0).virtualKeyCode(), 36);
    EXPECT_EQ(KeyPress::backspace().virtualKeyCode(), 51);
}

struct TypingBed {
    TypingBed() {
        clock = std::make_shared<SteppingClock>();
        keyboard = std::make_shared<FakeKeyboard>(clock);
        typing = std::make_unique<FieldTyping>(keyboard, clock);
        expected.element = std::make_shared<AccessElement>("field");
        expected.pid = 42;
        expected.bundleID = "org.example.editor";
        expected.selection = {5, 0};
        expected.documentLength = 5;
        expected.context.prefix = "Hello";
        expected.editable = true;
        fresh = expected;
    }

    TypingOutcome insert(const std::string& text, int64_t deleting = 0, bool lineBreaks = false,
                         std::function<bool()> proceed = nullptr) {
        FieldTyping::Insert request{text, deleting, lineBreaks, expected, inputMethodFlag, true};
        return typing->insert(
            request,
            [this] {
                ++rereads;
                return reread ? reread() : FieldRead::ready(fresh);
            },
            [this] { return inputMethodNow; }, proceed, [this] { didPostAt.push_back(clock->elapsed()); });
    }

    std::shared_ptr<SteppingClock> clock;
    std::shared_ptr<FakeKeyboard> keyboard;
    std::unique_ptr<FieldTyping> typing;
    FieldSnapshot expected, fresh;
    std::function<moxel::FieldRead()> reread;
    bool inputMethodFlag = false;
    bool inputMethodNow = false;
    int rereads = 0;
    std::vector<double> didPostAt;
};

class Typing : public ::testing::Test, public TypingBed {};

// The field as it reads once the posted Backspaces have taken `gone` characters of "Hello".
FieldRead afterDeletions(const TypingBed& t, int gone) {
    FieldSnapshot now = t.fresh;
    if (!t.keyboard->posts.empty()) {
        now.selection = {5 - gone, 0};
        now.documentLength = 5 - gone;
        now.context.prefix = std::string("Hello").substr(0, std::size_t(5 - gone));
    }
    return FieldRead::ready(now);
}

TEST_F(Typing, AWordIsTypedIntoAnUnchangedFieldOnceItsDeletionsShow) {
    reread = [this] { return afterDeletions(*this, 2); };
    EXPECT_EQ(insert("world", 2), TypingOutcome::posted);
    EXPECT_EQ(rereads, 2) << "once before anything is posted, once for the deletions";
    ASSERT_EQ(keyboard->posts.size(), 2u);
    EXPECT_EQ(keyboard->posts[0].pid, 42);
    EXPECT_EQ(keyboard->posts[0].presses, (std::vector<KeyPress>{KeyPress::backspace(), KeyPress::backspace()}));
    EXPECT_EQ(keyboard->posts[1].presses, std::vector<KeyPress>{KeyPress::typed("world")});
    ASSERT_EQ(didPostAt.size(), 1u);
    // Nothing held: one modifier check and no pause; the last batch is followed by 0.06 s
    // before the insert answers.
    EXPECT_EQ(keyboard->modifierChecks, 1);
    EXPECT_EQ(clock->pauses, (std::vector<double>{FieldTyping::finalPause}));
}

// A host that handles Backspace after characters posted right behind it would keep the old
// text and lose the end of the new: the text waits until the field shows the deletions, and
// goes out anyway after the wait's bound. The field is read at once, then after 5, 10 and
// every 20 ms. Without a reread (a canvas) they go together.
TEST_F(Typing, TheTextWaitsForItsDeletionsToShowUpToABound) {
    struct Case {
        int shownAfter;  // reads after the deletions that do not show them yet
        double textAt;
    } cases[] = {{0, 0}, {1, 0.005}, {2, 0.015}, {3, 0.035}, {5, 0.075}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shownAfter);
        TypingBed t;
        t.reread = [&] { return t.rereads > 1 + c.shownAfter ? afterDeletions(t, 1) : FieldRead::ready(t.fresh); };
        EXPECT_EQ(t.insert("p!", 1), TypingOutcome::posted);
        ASSERT_EQ(t.keyboard->posts.size(), 2u);
        EXPECT_NEAR(t.keyboard->posts[1].at, c.textAt, 1e-9);
        EXPECT_EQ(t.rereads, 2 + c.shownAfter);
    }

    TypingBed never;
    EXPECT_EQ(never.insert("p!", 1), TypingOutcome::posted);
    ASSERT_EQ(never.keyboard->posts.size(), 2u);
    EXPECT_NEAR(never.keyboard->posts[1].at, 0.5, 1e-9);

    TypingBed canvas;
    canvas.expected.canvas = true;
    EXPECT_EQ(canvas.insert("p!", 1), TypingOutcome::posted);
    ASSERT_EQ(canvas.keyboard->posts.size(), 1u);
    EXPECT_EQ(canvas.keyboard->posts[0].presses, (std::vector<KeyPress>{KeyPress::backspace(), KeyPress::typed("p!")}));
}

TEST_F(Typing, LinesArePacedByThePressesOfTheBatchBefore) {
    reread = [this] { return afterDeletions(*this, 1); };
    EXPECT_EQ(insert("ab\ncd\ne", 1, true), TypingOutcome::posted);
    ASSERT_EQ(keyboard->posts.size(), 4u);
    EXPECT_EQ(keyboard->posts[0].presses, std::vector<KeyPress>{KeyPress::backspace()});
    EXPECT_DOUBLE_EQ(keyboard->posts[1].at, 0);
    EXPECT_NEAR(keyboard->posts[2].at, 0.03 + 0.01 * 1, 1e-9);            // "ab"
    EXPECT_NEAR(keyboard->posts[3].at, keyboard->posts[2].at + 0.05, 1e-9);  // Return and "cd"
    EXPECT_EQ(keyboard->posts[3].presses, (std::vector<KeyPress>{KeyPress::returnKey(ModifierFlag::shift), KeyPress::typed("e")}));
    ASSERT_EQ(didPostAt.size(), 1u);
    EXPECT_DOUBLE_EQ(didPostAt[0], keyboard->posts[3].at);
    EXPECT_NEAR(clock->elapsed(), keyboard->posts[3].at + 0.06, 1e-9);
}

TEST_F(Typing, HeldModifiersDelayButNeverRefuse) {
    int checks = 0;
    keyboard->modifierScript = [&] { return ++checks <= 5 ? ModifierFlag::shift : 0; };
    EXPECT_EQ(insert("x"), TypingOutcome::posted);
    EXPECT_EQ(checks, 6) << "the wait ends at the first check that finds nothing held";
    EXPECT_EQ(std::count(clock->pauses.begin(), clock->pauses.end(), FieldTyping::modifierPause), 5);
    EXPECT_NEAR(keyboard->posts[0].at, 5 * FieldTyping::modifierPause, 1e-9);

    // Held all the time: 60 pauses, then the insert goes on.
    clock->pauses.clear();
    keyboard->modifierScript = [] { return ModifierFlag::command; };
    EXPECT_EQ(insert("y"), TypingOutcome::posted);
    EXPECT_EQ(std::count(clock->pauses.begin(), clock->pauses.end(), FieldTyping::modifierPause), 60);
    EXPECT_EQ(keyboard->posts.size(), 2u);
}

// Where held modifiers join posted presses, the text waits on for their release and is never
// typed under them.
TEST_F(Typing, WhereHeldModifiersJoinThePressesTheTextWaitsAndIsNeverTypedUnderThem) {
    keyboard->modifiersJoin = true;
    int checks = 0;
    keyboard->modifierScript = [&] { return ++checks <= 100 ? ModifierFlag::control : 0; };
    EXPECT_EQ(insert("quit"), TypingOutcome::posted);
    ASSERT_EQ(keyboard->posts.size(), 1u);
    EXPECT_EQ(std::count(clock->pauses.begin(), clock->pauses.end(), FieldTyping::modifierPause), 100);

    // Held past the limit: refused, nothing posted, by either writer.
    clock->pauses.clear();
    keyboard->modifierScript = [] { return ModifierFlag::control; };
    EXPECT_EQ(insert("save"), TypingOutcome::modifiersHeld);
    auto waits = std::count(clock->pauses.begin(), clock->pauses.end(), FieldTyping::modifierPause);
    EXPECT_NEAR(double(waits) * FieldTyping::modifierPause,
                FieldTyping::modifierChecks * FieldTyping::modifierPause + FieldTyping::heldModifierLimit, 0.02);
    EXPECT_FALSE(typing->typeNow("save", 0, 42, false));
    EXPECT_EQ(keyboard->posts.size(), 1u);
    EXPECT_EQ(didPostAt.size(), 1u);
}

TEST_F(Typing, AnAcceptKeyStillDownDelaysTheTextLikeAModifier) {
    // Control+F with Control let go first: "f" is still down while the text would go out, and
    // posting an "f" then would press a key that is already down.
    int checks = 0;
    keyboard->keysHeldScript = [&] { return ++checks <= 4; };
    EXPECT_EQ(insert("flowers"), TypingOutcome::posted);
    EXPECT_EQ(std::count(clock->pauses.begin(), clock->pauses.end(), FieldTyping::modifierPause), 4);
    ASSERT_EQ(keyboard->posts.size(), 1u);
    EXPECT_NEAR(keyboard->posts[0].at, 4 * FieldTyping::modifierPause, 1e-9) << "posted once the key was let go";
    EXPECT_EQ(keyboard->posts[0].presses, (std::vector<KeyPress>{KeyPress::typed("flowers")}));

    // A key held all the time delays but never refuses.
    clock->pauses.clear();
    keyboard->keysHeldScript = [] { return true; };
    EXPECT_EQ(insert("y"), TypingOutcome::posted);
    EXPECT_EQ(std::count(clock->pauses.begin(), clock->pauses.end(), FieldTyping::modifierPause), 60);
    EXPECT_EQ(keyboard->posts.size(), 2u);
}

TEST_F(Typing, RefusalsPostNothing) {
    const std::string limit(4000, 'a');
    struct Case {
        const char* name;
        std::function<void(TypingBed&)> arrange;
        std::string text;
        int64_t deleting;
        bool lineBreaks;
        TypingOutcome outcome;
    } cases[] = {
        {"caret moved", [](TypingBed& t) { t.fresh.selection = {3, 0}; }, "x", 0, false, TypingOutcome::fieldChanged},
        {"text changed", [](TypingBed& t) { t.fresh.context.prefix = "Help!"; }, "x", 0, false, TypingOutcome::fieldChanged},
        {"other field", [](TypingBed& t) { t.fresh.element = std::make_shared<AccessElement>("other"); }, "x", 0, false,
         TypingOutcome::fieldChanged},
        {"re-read blocked", [](TypingBed& t) { t.reread = [] { return FieldRead::blocked("Secure input — suggestions off"); }; },
         "x", 0, false, TypingOutcome::fieldChanged},
        {"secure input", [](TypingBed& t) { t.keyboard->secure = true; }, "x", 0, false, TypingOutcome::secureInput},
        {"input method when asked", [](TypingBed& t) { t.inputMethodFlag = true; }, "x", 0, false, TypingOutcome::inputMethod},
        {"input method before posting", [](TypingBed& t) { t.inputMethodNow = true; }, "x", 0, false, TypingOutcome::inputMethod},
        {"nobody in front", [](TypingBed& t) { t.keyboard->front = std::nullopt; }, "x", 0, false,
         TypingOutcome::otherProcessInFront},
        {"another process in front", [](TypingBed& t) { t.keyboard->front = 7; }, "x", 0, false,
         TypingOutcome::otherProcessInFront},
        {"front changes before posting",
         [](TypingBed& t) { t.keyboard->frontScript = [k = t.keyboard.get()]() -> std::optional<pid_t> { return k->frontAsked > 1 ? 7 : 42; }; },
         "x", 0, false, TypingOutcome::otherProcessInFront},
        {"4001 units", nullptr, limit + "a", 0, false, TypingOutcome::tooLong},
        {"2001 deletions", nullptr, "x", 2001, false, TypingOutcome::tooManyDeletions},
        {"negative deletions", nullptr, "x", -1, false, TypingOutcome::tooManyDeletions},
        {"nothing at all", nullptr, "", 0, false, TypingOutcome::nothingToDo},
        {"line feed not allowed", nullptr, "a\nb", 0, false, TypingOutcome::lineBreak},
        {"carriage return not allowed", nullptr, "a\rb", 0, false, TypingOutcome::lineBreak},
        {"a press that cannot be made", [](TypingBed& t) { t.keyboard->unpostable = {"\u00FC"}; }, "gr\u00FC\u00DFe", 0, false,
         TypingOutcome::cannotMakeEvents},
        {"the caller changed its mind", nullptr, "x", 0, false, TypingOutcome::cancelled},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TypingBed t;
        if (c.arrange) c.arrange(t);
        std::function<bool()> proceed;
        if (std::string(c.name) == "the caller changed its mind") proceed = [] { return false; };
        EXPECT_EQ(t.insert(c.text, c.deleting, c.lineBreaks, proceed), c.outcome);
        EXPECT_TRUE(t.keyboard->posts.empty());
        EXPECT_TRUE(t.didPostAt.empty());
    }
}

TEST_F(Typing, LimitsAreInclusive) {
    EXPECT_EQ(insert(std::string(4000, 'a')), TypingOutcome::posted);
    EXPECT_EQ(insert("", 2000), TypingOutcome::posted);
    EXPECT_EQ(insert("", 3), TypingOutcome::posted);
    EXPECT_EQ(keyboard->posts.back().presses, std::vector<KeyPress>(3, KeyPress::backspace()));
    // 4000 units of a character made of a surrogate pair: 2000 characters.
    std::string waves;
    for (int i = 0; i < 2000; ++i) waves += "\U0001F44B";
    EXPECT_EQ(insert(waves), TypingOutcome::posted);
    EXPECT_EQ(insert(waves + "a"), TypingOutcome::tooLong);
}

TEST_F(Typing, ACanvasFieldIsNotReadAgain) {
    expected.canvas = true;
    EXPECT_EQ(insert("x"), TypingOutcome::posted);
    EXPECT_EQ(rereads, 0);
    keyboard->secure = true;
    EXPECT_EQ(insert("x"), TypingOutcome::secureInput);
    keyboard->secure = false;
    keyboard->front = 9;
    EXPECT_EQ(insert("x"), TypingOutcome::otherProcessInFront);
}

TEST_F(Typing, PostingThatFailsPartWayIsNotReportedAsPosted) {
    int batches = 0;
    keyboard->onPost = [&](const std::vector<KeyPress>&) {
        if (++batches == 1) keyboard->failPost = true;
    };
    EXPECT_EQ(insert("a\nb", 0, true), TypingOutcome::interrupted);
    EXPECT_EQ(keyboard->posts.size(), 1u);
    EXPECT_TRUE(didPostAt.empty());
}

TEST_F(Typing, TypeNowPostsEverythingAtOnceOrNothing) {
    // The deletions a moment ahead of the text; no modifier wait.
    EXPECT_TRUE(typing->typeNow("fix", 2, 42, false));
    ASSERT_EQ(keyboard->posts.size(), 2u);
    EXPECT_EQ(keyboard->posts[0].presses, (std::vector<KeyPress>{KeyPress::backspace(), KeyPress::backspace()}));
    EXPECT_EQ(keyboard->posts[1].presses, std::vector<KeyPress>{KeyPress::typed("fix")});
    EXPECT_EQ(clock->pauses, std::vector<double>{0.02});
    EXPECT_EQ(keyboard->modifierChecks, 0);
    EXPECT_TRUE(typing->typeNow("more", 0, 42, false));
    EXPECT_EQ(keyboard->posts.size(), 3u);
    EXPECT_EQ(clock->pauses.size(), 1u);

    struct Case {
        const char* name;
        std::string text;
        int64_t deleting;
        pid_t pid;
        bool inputMethod;
    } refused[] = {
        {"line separator", "a\u2028b", 0, 42, false},
        {"next line", "\u0085", 1, 42, false},
        {"CRLF", "a\r\n", 0, 42, false},
        {"other process", "x", 0, 7, false},
        {"input method", "x", 0, 42, true},
        {"too many deletions", "x", 2001, 42, false},
        {"negative deletions", "x", -1, 42, false},
        {"nothing", "", 0, 42, false},
        {"too long", std::string(4001, 'a'), 0, 42, false},
        {"cannot be made", "\u00DF", 0, 42, false},
    };
    keyboard->unpostable = {"\u00DF"};
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(typing->mayTypeNow(c.text, c.deleting, c.pid, c.inputMethod));
        EXPECT_FALSE(typing->typeNow(c.text, c.deleting, c.pid, c.inputMethod));
    }
    EXPECT_TRUE(typing->mayTypeNow("fix", 2, 42, false));
    keyboard->secure = true;
    EXPECT_FALSE(typing->mayTypeNow("x", 0, 42, false));
    EXPECT_FALSE(typing->typeNow("x", 0, 42, false));
    EXPECT_EQ(keyboard->posts.size(), 3u);
}

// With the field read (on the reader's queue), the text waits until a read shows its deletions,
// as an insert's does; a read that cannot tell (no field, a selection, fewer characters before
// the caret, another process) leaves the moment's pause.
TEST(TypeNowWithAReadOfTheField, TheTextWaitsForItsDeletionsToShow) {
    struct Case {
        const char* name;
        std::function<moxel::FieldRead(const TypingBed&)> read;  // before the deletions
        double textAt;
        int reads;
    };
    auto with = [](auto change) {
        return [change](const TypingBed& t) {
            FieldSnapshot s = t.fresh;
            change(s);
            return FieldRead::ready(s);
        };
    };
    const Case cases[] = {
        {"shown after three looks", [](const TypingBed& t) { return FieldRead::ready(t.fresh); }, 0.035, 5},
        {"never shown: the bound", [](const TypingBed& t) { return FieldRead::ready(t.fresh); }, 0.5, 29},
        {"no field", [](const TypingBed&) { return FieldRead::blocked("No field"); }, 0.02, 1},
        {"a selection", with([](FieldSnapshot& s) { s.selection = {3, 2}; }), 0.02, 1},
        {"too few characters", with([](FieldSnapshot& s) { s.context.prefix = "H"; }), 0.02, 1},
        {"another process", with([](FieldSnapshot& s) { s.pid = 7; }), 0.02, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TypingBed t;
        const bool shows = std::string(c.name).starts_with("shown");
        int reads = 0;
        FieldReread reread = [&]() -> FieldRead {
            ++reads;
            if (t.keyboard->posts.empty()) return c.read(t);
            return shows && reads > 4 ? afterDeletions(t, 2) : FieldRead::ready(t.fresh);
        };
        EXPECT_TRUE(t.typing->typeNow("p!", 2, 42, false, reread));
        ASSERT_EQ(t.keyboard->posts.size(), 2u);
        EXPECT_EQ(t.keyboard->posts[0].presses, (std::vector<KeyPress>{KeyPress::backspace(), KeyPress::backspace()}));
        EXPECT_EQ(t.keyboard->posts[1].presses, std::vector<KeyPress>{KeyPress::typed("p!")});
        EXPECT_NEAR(t.keyboard->posts[1].at, c.textAt, 1e-9);
        EXPECT_EQ(reads, c.reads);
    }

    // The caller's last word, asked after the read (a key of the user's came meanwhile): nothing.
    TypingBed t;
    int asked = 0;
    EXPECT_FALSE(t.typing->typeNow(
        "p!", 2, 42, false, [&] { return FieldRead::ready(t.fresh); }, [&] { return ++asked, false; }));
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(t.keyboard->posts.empty());
}

TEST(TypingPostedKeys, TheTapClaimsExactlyTheEventsAnnounced) {
    PostedKeys::reset();
    EXPECT_FALSE(PostedKeys::claim());  // nothing announced: the user's key
    PostedKeys::announce(4);
    EXPECT_EQ(PostedKeys::pending(), 4);
    EXPECT_TRUE(PostedKeys::claim());
    PostedKeys::withdraw(2);  // two could not be posted
    EXPECT_TRUE(PostedKeys::claim());
    EXPECT_FALSE(PostedKeys::claim());
    PostedKeys::withdraw(5);
    EXPECT_EQ(PostedKeys::pending(), 0);
    PostedKeys::announce(0);
    PostedKeys::announce(-3);
    EXPECT_EQ(PostedKeys::pending(), 0);
}

}  // namespace
}  // namespace moxel

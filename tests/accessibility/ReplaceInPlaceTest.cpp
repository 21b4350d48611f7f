// Replacing a word in another application's field without moving the user's caret: written
// through accessibility or typed over the selected word, confirmed by reading it back, and the
// caret put back where it was whenever the exchange does not go as planned.
#include <gtest/gtest.h>

#include "Accessibility/InPlaceReplace.h"
#include "support/FakeKeyboard.h"

namespace moxel {
namespace {

using testing::FakeEditing;
using testing::FakeKeyboard;
using testing::SteppingClock;

// Joins a fake field, a fake keyboard and the replacer on one stepping clock, so the time that
// calls to the field take counts against the exchange. The source keeps the text as it was when
// the bed was built; a test that changes the field afterwards leaves it out of date, as a real
// edit would.
struct ReplaceBed {
    ReplaceBed(std::string text, int64_t caret) {
        clock = std::make_shared<SteppingClock>();
        keyboard = std::make_shared<FakeKeyboard>(clock);
        field = std::make_unique<FakeEditing>(text, UTF16Range{caret, 0}, clock);
        // Feeds posted keys into the field, so that typing can be read back. The flag is looked at
        // on each post, which lets a test turn it off after construction. The hook holds this
        // bed's address, so the bed must stay where it was built.
        keyboard->onPost = [this](const std::vector<KeyPress>& presses) {
            if (fieldTakesTyping) field->press(presses);
        };
        replacer = std::make_unique<InPlaceReplace>(keyboard, clock);
        source.element = field->element();
        source.pid = 42;
        source.bundleID = "org.example.editor";
        // Moved only here, because the fake field above needs the same text first.
        source.text = std::move(text);
    }
    ReplaceOutcome replace(UTF16Range range, const std::string& text) {
        return replacer->replace(range, source, text, *field, false);
    }
    std::shared_ptr<SteppingClock> clock;
    std::shared_ptr<FakeKeyboard> keyboard;
    std::unique_ptr<FakeEditing> field;
    std::unique_ptr<InPlaceReplace> replacer;
    MarkSource source;
    bool fieldTakesTyping = true;
};

// "wrld" covers 6 to 10 and "world" is one unit longer. A caret at or after the old end shifts by
// the difference, 11 + 5 - 4 = 12. One inside the word goes to the new end, 6 + 5 = 11, and one
// before the word stays at 2.
TEST(ReplaceInPlace, TheCaretEndsWhereTheUsersTypingContinues) {
    struct Case {
        const char* name;
        int64_t caret;
        bool settable;
        int64_t back;
    } cases[] = {
        {"caret after the word and a space", 11, true, 12},
        {"caret right at the word's end", 10, true, 11},
        {"caret inside the word", 8, true, 11},
        {"caret before the word", 2, true, 2},
        {"typed when the text cannot be set", 11, false, 12},
        {"typed, caret inside", 7, false, 11},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReplaceBed bed("Hello wrld ", c.caret);
        bed.field->settable = c.settable;
        EXPECT_EQ(bed.replace({6, 4}, "world"), ReplaceOutcome::written);
        EXPECT_EQ(bed.field->value(), "Hello world ");
        EXPECT_EQ(bed.field->currentSelection(), (UTF16Range{c.back, 0}));
        // A field that accepts the text gets no keys, and one that does not is typed into. The
        // caret must end in the same place by both routes.
        EXPECT_EQ(bed.keyboard->posts.empty(), c.settable);
        if (!c.settable) {
            // Typing replaces the selected word: no Backspace.
            ASSERT_EQ(bed.keyboard->posts.size(), 1u);
            EXPECT_EQ(bed.keyboard->posts[0].presses, std::vector<KeyPress>{KeyPress::typed("world")});
        }
        // Whatever timeout the exchange works with, the last one left on the field has to be 0.3.
        EXPECT_EQ(bed.field->timeouts.back(), 0.3);
    }
    // A shorter text pulls the caret back: 20 + 2 - 4 = 18.
    EXPECT_EQ(InPlaceReplace::caretAfter(20, {6, 4}, 2), 18);
}

// The set is tried once, the read back shows the old word, and the new one is typed once. One set
// and one post together still leave a single "world", with the caret at 11 + 1 = 12.
TEST(ReplaceInPlace, ASetWithoutEffectIsTypedOver) {
    ReplaceBed bed("Hello wrld ", 11);
    bed.field->setTextIgnored = true;
    EXPECT_EQ(bed.replace({6, 4}, "world"), ReplaceOutcome::written);
    EXPECT_EQ(bed.field->textSets, 1);
    EXPECT_EQ(bed.keyboard->posts.size(), 1u);
    EXPECT_EQ(bed.field->value(), "Hello world ");
    EXPECT_EQ(bed.field->currentSelection(), (UTF16Range{12, 0}));
}

TEST(ReplaceInPlace, ASlowApplicationGetsItsCaretBack) {
    ReplaceBed bed("Hello wrld ", 11);
    // Two calls take 0.12 s and a third passes the limit at 0.18 s. Even with its time used up,
    // the exchange has to leave the caret at 11 and the old word in place.
    bed.field->latency = 0.06;  // each call; the exchange has 0.15 s
    EXPECT_EQ(bed.replace({6, 4}, "world"), ReplaceOutcome::refused);
    EXPECT_EQ(bed.field->value(), "Hello wrld ");
    EXPECT_EQ(bed.field->currentSelection(), (UTF16Range{11, 0}));
    EXPECT_TRUE(bed.keyboard->posts.empty());
}

// These refusals come before the field's selection is touched, which the zero set counts show, so
// there is no caret to put back. The last check outside the loop sets the length limit: 200 units
// are written, 201 are refused.
TEST(ReplaceInPlace, RefusedBeforeAnythingIsSelected) {
    struct Case {
        const char* name;
        std::string text;
        std::function<void(ReplaceBed&)> arrange;
    } cases[] = {
        {"a selection, not a caret", "world", [](ReplaceBed& b) { b.field->setValue("Hello wrld ", {0, 5}); }},
        {"the word changed since it was read", "world", [](ReplaceBed& b) { b.field->setValue("Hello wold ", {11, 0}); }},
        {"a line break in the new text", "wor\nld", nullptr},
        {"a line separator in the new text", "wor\u2028ld", nullptr},
        {"an empty new text", "", nullptr},
        {"201 units", std::string(201, 'w'), nullptr},
        {"secure input", "world", [](ReplaceBed& b) { b.keyboard->secure = true; }},
        {"another application in front", "world", [](ReplaceBed& b) { b.keyboard->front = 5; }},
        {"no mapping to the field", "world",
         [](ReplaceBed& b) { b.source.realigned = true; }},  // and no field caret
        {"selection unreadable", "world", [](ReplaceBed& b) { b.field->unreadable = true; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReplaceBed bed("Hello wrld ", 11);
        // Cases that differ only in the new text give nullptr, which makes an empty function;
        // calling it would throw.
        if (c.arrange) c.arrange(bed);
        // Taken after arrange, because some cases change the text or the selection themselves.
        auto before = bed.field->value();
        auto selection = bed.field->currentSelection();
        EXPECT_EQ(bed.replace({6, 4}, c.text), ReplaceOutcome::refused);
        EXPECT_EQ(bed.field->sets, 0);
        EXPECT_EQ(bed.field->textSets, 0);
        EXPECT_TRUE(bed.keyboard->posts.empty());
        EXPECT_EQ(bed.field->value(), before);
        EXPECT_EQ(bed.field->currentSelection(), selection);
    }
    ReplaceBed bed("Hello wrld ", 11);
    EXPECT_EQ(bed.replace({6, 4}, std::string(200, 'w')), ReplaceOutcome::written);
}

TEST(ReplaceInPlace, TypingThatDoesNotReadBackIsNotConfirmed) {
    ReplaceBed bed("Hello wrld ", 11);
    bed.field->settable = false;
    bed.fieldTakesTyping = false;  // the keys go somewhere, the field never shows them
    // The keys have already left, so the result cannot be called refused. The outcome says that
    // the word may or may not have been replaced, and the single post shows that the typing is not
    // repeated.
    EXPECT_EQ(bed.replace({6, 4}, "world"), ReplaceOutcome::notConfirmed);
    EXPECT_EQ(bed.keyboard->posts.size(), 1u);
    // The caret is not moved to where the new word would end.
    EXPECT_EQ(bed.field->currentSelection(), (UTF16Range{6, 4}));
}

// Typing needs the old word selected first. Each of these obstacles has to be noticed before the
// keys go out, and the selection turned back into the caret at 11, or the user's next key would
// wipe out the word.
TEST(ReplaceInPlace, TheOldWordIsNeverTypedOverWhenTheNewOneCannotBeTyped) {
    struct Case {
        const char* name;
        std::function<void(ReplaceBed&)> arrange;
    } cases[] = {
        {"a character the keyboard cannot make", [](ReplaceBed& b) { b.keyboard->unpostable = {"\u00F6"}; }},
        {"another application came to the front",
         [](ReplaceBed& b) {
             // Answers 42 until frontAsked passes 3 and 9 from then on, so the early checks pass
             // and the change comes in the middle of the exchange. The script holds a plain
             // pointer, since a shared one kept inside the keyboard would keep the keyboard alive
             // for good.
             b.keyboard->frontScript = [k = b.keyboard.get()]() -> std::optional<pid_t> { return k->frontAsked > 3 ? 9 : 42; };
         }},
        {"secure input came on",
         [](ReplaceBed& b) {
             b.keyboard->frontScript = [k = b.keyboard.get()]() -> std::optional<pid_t> {
                 // The front application stays 42 here, so only the secure input check can stop
                 // the typing.
                 if (k->frontAsked > 3) k->secure = true;
                 return 42;
             };
         }},
        {"a held Control would join the presses",
         [](ReplaceBed& b) {
             b.keyboard->modifiersJoin = true;
             b.keyboard->modifiers = ModifierFlag::control;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReplaceBed bed("Hello wrld ", 11);
        // Rules out setting the text, so the exchange has to reach the typing step where these
        // checks matter.
        bed.field->settable = false;
        // Small enough that the 0.15 s limit is not what causes the refusal.
        bed.field->latency = 0.001;
        c.arrange(bed);
        EXPECT_EQ(bed.replace({6, 4}, "w\u00F6rld"), ReplaceOutcome::refused);
        EXPECT_TRUE(bed.keyboard->posts.empty());
        EXPECT_EQ(bed.field->value(), "Hello wrld ");
        EXPECT_EQ(bed.field->currentSelection(), (UTF16Range{11, 0}));
    }
}

// prepare() only reads and exchange() does the writing, with time between them in which the field
// can change. The plan must therefore be compared with the field again before the first set.
TEST(ReplaceInPlace, TheExchangeChecksTheFieldAgainBeforeTheFirstChange) {
    ReplaceBed bed("Hello wrld ", 11);
    auto plan = bed.replacer->prepare({6, 4}, bed.source, "world", *bed.field);
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->range, (UTF16Range{6, 4}));
    EXPECT_EQ(plan->caret, (UTF16Range{11, 0}));
    // The caret's place afterwards, 11 + 5 - 4 = 12, and below it the new word's own range: start
    // 6, length 5.
    EXPECT_EQ(plan->back, 12);
    EXPECT_EQ(plan->fixed, (UTF16Range{6, 5}));
    EXPECT_TRUE(plan->settable);

    // The user typed on while the plan crossed threads.
    bed.field->setValue("Hello wrld x", {12, 0});
    EXPECT_EQ(bed.replacer->exchange(*plan, 42, *bed.field), ReplaceOutcome::refused);
    EXPECT_EQ(bed.field->sets, 0);
    EXPECT_EQ(bed.field->value(), "Hello wrld x");

    // With the field as it was planned, the same plan is good again; a refusal does not use it up.
    bed.field->setValue("Hello wrld ", {11, 0});
    // The last argument is a final say from the caller. When it answers false nothing is set, and
    // when it is left out, as in the next call, the exchange goes ahead.
    EXPECT_EQ(bed.replacer->exchange(*plan, 42, *bed.field, [] { return false; }), ReplaceOutcome::refused);
    EXPECT_EQ(bed.field->sets, 0);
    EXPECT_EQ(bed.replacer->exchange(*plan, 42, *bed.field), ReplaceOutcome::written);
    EXPECT_EQ(bed.field->value(), "Hello world ");
}

}  // namespace
}  // namespace moxel

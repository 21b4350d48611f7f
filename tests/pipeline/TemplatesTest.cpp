/*
 * Drives the suggestion pipeline with scripted keys and checks what it does when a template, not
 * the model, supplies the text. The fixture hooks answer to two fixed trigger endings: one gives
 * an expansion that replaces the trigger, the other an offer whose preview is shown first and
 * whose full text is fetched on acceptance. The hooks log what they are handed, so a test sets its
 * knobs, calls build(), types up to a trigger, presses a key and compares the logs. Tests that run
 * several cases call SetUp() again by hand, and build() must follow it to install the hooks and
 * empty the logs.
 */
#include <string>
#include <vector>

#include "PipelineFixture.h"
#include "Pipeline/SuggestionPipeline.h"

namespace moxel::test {
namespace {

using Input = KeyboardTap::Input;
using PipelineTemplate = SuggestionPipeline::Template;

// The hooks capture this and read the knobs when they are called, not when build() runs. The knobs
// belong to this class, so calling SetUp() again leaves them as the previous case set them.
class Templates : public PipelineFixture {
protected:
    // Empties the logs but not the knobs, so a knob set before this call keeps its value. A test
    // that needs another hook calls extend() after it.
    void build() {
        puts.clear();
        fills.clear();
        began.clear();
        saved.clear();
        uses = 0;
        extend([this](Hooks& s) {
            s.expansion = [this](const std::string& prefix, bool) -> std::optional<SuggestionPipeline::Expansion> {
                // The size check has to come first: on a prefix shorter than three characters
                // size() - 3 would wrap round and compare() would throw. "See you, brb" has 12
                // characters, so the comparison starts at 9 and finds the trigger.
                if (prefix.size() < 3 || prefix.compare(prefix.size() - 3, 3, "brb") != 0) return std::nullopt;
                // The 3 is the length of the trigger to replace. The flag is true below two stops,
                // where the text can be shown as a plain suggestion; from two stops on it is false
                // and the expansion waits for the accept key.
                return SuggestionPipeline::Expansion{3, expansionStops < 2, expansionTemplate()};
            };
            s.templateOffer = [this](const std::string& prefix) -> std::optional<SuggestionPipeline::TemplateOffer> {
                if (prefix.size() < 3 || prefix.compare(prefix.size() - 3, 3, "adr") != 0) return std::nullopt;
                // Carries the trigger length and a preview only. The text that gets typed comes
                // from expandOffer, and the two differ on purpose so that a test can tell which
                // one it sees.
                return SuggestionPipeline::TemplateOffer{3, " 12 Long Street", {}};
            };
            s.expandOffer = [this](const SuggestionPipeline::TemplateOffer&, const std::optional<FieldSnapshot>&) {
                PipelineTemplate t;
                // Forty characters make the sums easy to follow: with two or more stops, 5 of them
                // count as stop text, which leaves 35 as saved. The origin is set here and not in
                // expansionTemplate(), and that decides whether time saved is recorded.
                t.text = std::string(40, 'a');
                t.stops = offerStops;
                t.stopCharacters = offerStops >= 2 ? 5 : 0;
                t.origin = TemplateOrigin{"address", "pack"};
                return std::optional<PipelineTemplate>(t);
            };
            s.presentFill = [this](const PipelineTemplate& t, const FieldSnapshot&, int64_t deleting, const std::string& note,
                                   int keys) {
                fills.push_back(t.text + "|" + std::to_string(deleting) + "|" + note + "|" + std::to_string(keys));
                // True hands the template to the fill card, and putTemplate is then not called;
                // false lets the pipeline go on to type it.
                return hasBlanks;
            };
            s.putTemplate = [this](const PipelineTemplate& t, int64_t deleting, const FieldSnapshot&,
                                   std::function<void(bool, bool)> done) {
                puts.push_back(t.text + "|" + std::to_string(deleting));
                // Reports the result before returning, so the pipeline has to cope with an answer
                // that arrives inside its own call. With putWorks false this is a refused typing.
                done(putWorks, false);
            };
            s.recordTimeSaved = [this](int64_t characters, int64_t keys, int64_t replaced) {
                saved.push_back({characters, keys, replaced});
            };
            s.countTemplateUse = [this](const PipelineTemplate&) { ++uses; };
            s.beginSnippet = [this](const PipelineTemplate& t, int64_t deleting, const FieldSnapshot&) {
                began.push_back(t.text + "|" + std::to_string(deleting));
            };
        });
    }
    PipelineTemplate expansionTemplate() const {
        PipelineTemplate t;
        t.text = "be right back";
        t.stops = expansionStops;
        return t;
    }
    // Puts all but the last character straight into the field and types only the last one, so the
    // pipeline sees a single key that completes the trigger. The text must not be empty, because
    // size() - 1 would wrap round.
    void typeLast(const std::string& text) {
        field.prefix = text.substr(0, text.size() - 1);
        type(text.substr(text.size() - 1));
        tick(0);
    }

    // Two is the threshold: below it the expansion is shown as grey text, from it on the expansion
    // is held back until the accept key.
    int expansionStops = 0;
    int offerStops = 0;
    bool hasBlanks = false;
    bool putWorks = true;
    std::vector<std::string> puts, fills, began;
    // One row for each recorded saving, in the order characters, keys, replaced.
    std::vector<std::vector<int64_t>> saved;
    int uses = 0;
};

TEST_F(Templates, APlainTypedExpansionIsOfferedAsGreyTextAndReplacesItsTriggerWhole) {
    build();
    typeLast("See you, brb");
    EXPECT_TRUE(calls.empty()) << "the model is not asked";
    ASSERT_FALSE(pipeline().visibleSuggestion().empty());
    EXPECT_EQ(pipeline().expansionReplaceUTF16(), 3);
    EXPECT_FALSE(pipeline().topUpOpen()) << "a fixed text is never topped up";
    key(Input::accept(false));  // even the word key takes it whole
    queue->drain();
    // A single entry shows that the whole text went in at once, although the word key was pressed
    // and the text has three words.
    ASSERT_EQ(field.typed.size(), 1u);
    // The trigger is gone from the prefix: the inserted text follows directly on the nine
    // characters before it.
    EXPECT_EQ(field.prefix, "See you, " + field.typed[0]);
    EXPECT_EQ(outcomes().back(), "took");
    EXPECT_EQ(reactions, std::vector<MoxelReaction>{MoxelReaction::expanded});
    EXPECT_TRUE(calls.empty());
}

// A key typed into a stop of a template walked in the field is the walk's: nothing is asked for
// it. A walk in one of the program's own editors takes no key typed elsewhere.
TEST_F(Templates, KeysTypedIntoAWalkedTemplateAskForNothing) {
    struct Case {
        const char* name;
        bool walking;
        // Expected field reads and, at the same time, expected model calls: an ordinary key causes
        // one of each, a key inside a walk causes neither.
        int reads;
    };
    for (const Case& c : {Case{"no walk", false, 1}, Case{"a walk in the field", true, 0}}) {
        SetUp();
        build();
        extend([&c](Hooks& s) { s.templateWalking = [&c] { return c.walking; }; });
        field.prefix = "Dear Sa";
        type("m");
        tick(1);
        EXPECT_EQ(field.reads, c.reads) << c.name;
        EXPECT_EQ(calls.size(), static_cast<std::size_t>(c.reads)) << c.name;
        if (c.walking) EXPECT_EQ(pipeline().tracker().lastKey(), std::optional<std::string>("m")) << "still tracked";
    }
}

// The figures of the text read count every shown suggestion, whoever wrote its words.
TEST_F(Templates, TheTextBeforeAnOfferedTemplateCountsAsTheTextRead) {
    // The first text ends in the expansion trigger, the second in the offer trigger, so both
    // sources go through the same counting.
    for (const std::string text : {"See you, brb", "Send it to my adr"}) {
        SetUp();
        build();
        field.suffix = " ok";
        typeLast(text);
        ASSERT_FALSE(pipeline().visibleSuggestion().empty()) << text;
        EXPECT_TRUE(calls.empty()) << text;
        // The trigger counts as text read although acceptance would replace it: 12 characters for
        // the first text, 17 for the second. The 3 following characters are the suffix " ok".
        EXPECT_EQ(pipeline().stats().lastContextCharacters, static_cast<int>(text.size())) << text;
        EXPECT_EQ(pipeline().stats().lastFollowingCharacters, 3) << text;
        EXPECT_EQ(pipeline().stats().displayed, 1) << text;
    }
}

TEST_F(Templates, AnExpansionWithStopsWaitsForTheKeyAndIsTypedAsATemplate) {
    expansionStops = 2;
    build();
    typeLast("See you, brb");
    // Nothing is drawn for an expansion with stops, yet the pipeline must still claim the accept
    // key, or the key would go to the application.
    EXPECT_TRUE(shown.empty());
    EXPECT_TRUE(pipeline().pendingSnippet());
    EXPECT_TRUE(pipeline().handlesAcceptance());
    tick(3);
    EXPECT_TRUE(records.empty()) << "the deadline was cancelled";
    key(Input::accept(false));
    queue->drain();
    // The third part is the text in front of the trigger, without the trigger itself. The card is
    // asked first even when there are no blanks to fill; its refusal leads to the typing logged in
    // puts.
    EXPECT_EQ(fills, std::vector<std::string>{"be right back|3|See you, |4"});
    EXPECT_EQ(puts, std::vector<std::string>{"be right back|3"});
    EXPECT_EQ(began, std::vector<std::string>{"be right back|3"});
    EXPECT_TRUE(saved.empty()) << "a typed expansion has no origin: no time saved here";
    EXPECT_EQ(uses, 0);
    EXPECT_FALSE(pipeline().acceptanceInFlight());
    EXPECT_FALSE(pipeline().pendingSnippet());
    EXPECT_TRUE(givenBack.empty());
}

TEST_F(Templates, AnAcceptedOfferRecordsTheTimeItSaved) {
    struct Case {
        int stops;
        std::vector<int64_t> saved;  // characters, keys, replaced
    };
    // Without stops all 40 characters count as saved. With three stops the 5 stop characters are
    // taken off, giving 35, and the key count rises from 4 to 6; the 3 replaced trigger characters
    // stay the same.
    for (const Case& c : {Case{0, {40, 4, 3}}, Case{3, {35, 6, 3}}}) {
        SetUp();
        offerStops = c.stops;
        build();
        typeLast("Send it to my adr");
        ASSERT_EQ(pipeline().visibleSuggestion(), " 12 Long Street") << "the preview is shown";
        EXPECT_TRUE(calls.empty());
        key(Input::accept(true));
        queue->drain();
        // The forty characters of the full template are typed, not the preview that was on screen.
        EXPECT_EQ(puts, std::vector<std::string>{std::string(40, 'a') + "|3"});
        ASSERT_EQ(saved.size(), 1u);
        EXPECT_EQ(saved[0], c.saved);
        EXPECT_EQ(uses, 1);
        EXPECT_TRUE(pipeline().visibleSuggestion().empty());
    }
}

TEST_F(Templates, BlanksGoToTheFillCardAndARefusedTypingGivesTheKeyBack) {
    hasBlanks = true;
    build();
    typeLast("Send it to my adr");
    key(Input::accept(true));
    queue->drain();
    // With hasBlanks set, the accept ends at the card: the pipeline types nothing and records no
    // saving.
    EXPECT_EQ(fills.size(), 1u);
    EXPECT_TRUE(puts.empty()) << "the fill card types it when the writer is done";
    EXPECT_TRUE(saved.empty());

    SetUp();
    hasBlanks = false;
    putWorks = false;
    build();
    typeLast("Send it to my adr");
    key(Input::accept(true));
    queue->drain();
    EXPECT_EQ(puts.size(), 1u);
    // The walk through the stops and the record of time saved both depend on done(true), so a
    // refusal must leave neither behind.
    EXPECT_TRUE(began.empty());
    EXPECT_TRUE(saved.empty());
    ASSERT_EQ(givenBack.size(), 1u);
    EXPECT_EQ(givenBack[0].second, 42);
    EXPECT_EQ(reactions, std::vector<MoxelReaction>{MoxelReaction::refused});
    // A refusal also has to end the acceptance; a flag left standing would show the pipeline as
    // still busy with it.
    EXPECT_FALSE(pipeline().acceptanceInFlight());
}

// A key typed along the grey text is taken off its front only while nothing else holds the
// keys: a typed expansion waiting to replace its trigger, a template offered or being walked, a
// caret menu open or collecting keys. Otherwise the key starts a new request.
TEST_F(Templates, AKeyTypedAlongTheGreyTextGoesThroughOnlyWhileNothingElseHoldsTheKeys) {
    struct Case {
        const char* name;
        std::string typed;  // shows the grey text
        std::string reply;  // the model's ("": an expansion or an offer shows instead)
        bool walking = false, menuShowing = false, menuFollowing = false;
        bool through;
        // Members are initialised in the order they are declared, so through must stay above this
        // one. A case that does not name asks gets the opposite of through; the walk names it
        // because its key neither goes through nor starts a request.
        bool asks = !through;  // the key starts a request of its own
    };
    const std::vector<Case> cases = {
        {.name = "nothing else", .typed = "I will call you", .reply = " tomorrow after lunch", .through = true},
        {.name = "a typed expansion", .typed = "See you, brb", .reply = "", .through = false},
        {.name = "a template offered", .typed = "Send it to my adr", .reply = "", .through = false},
        // The walk takes the key into its stop: nothing is asked for it.
        {.name = "a template being walked", .typed = "I will call you", .reply = " tomorrow", .walking = true, .through = false,
         .asks = false},
        {.name = "a caret menu open", .typed = "I will call you", .reply = " tomorrow", .menuShowing = true, .through = false},
        {.name = "a caret menu collecting keys", .typed = "I will call you", .reply = " tomorrow", .menuFollowing = true,
         .through = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        build();
        // All three stay false until the grey text is up. A walk that was on from the start would
        // keep the model from being asked, and there would be nothing to type along.
        bool walking = false, showing = false, following = false;
        extend([&](Hooks& h) {
            h.templateWalking = [&] { return walking; };
            h.menuShowing = [&] { return showing; };
            h.menuFollowing = [&] { return following; };
        });
        if (c.reply.empty()) {
            typeLast(c.typed);
        } else {
            showSuggestion(c.typed, c.reply);
        }
        const std::string shown = pipeline().visibleSuggestion();
        ASSERT_FALSE(shown.empty());
        walking = c.walking, showing = c.menuShowing, following = c.menuFollowing;
        // Taken after the suggestion is shown, so that only reads caused by the next key count.
        const int reads = field.reads;
        // The key matches the front of the shown text, so a mismatch cannot be why it is held
        // back. substr() counts bytes, so the shown text has to begin with a single-byte
        // character.
        type(shown.substr(0, 1));
        tick(0.02);  // keys a menu collects wait a moment for the next one
        EXPECT_EQ(pipeline().typingThrough(), c.through);
        EXPECT_EQ(field.reads > reads, c.asks) << "a new request reads the field";
    }
}

// The fault the rule mends: ";sig" shown as "Best regards", "B" typed, then the accept key. The
// key went through, and the accept took the trigger's length off before the new caret, leaving
// ";est regards".
TEST_F(Templates, AnExpansionIsNotTypedThroughSoItsTriggerIsNeverCutShort) {
    build();
    // Replaces the expansion hook from build(), so it has to come after it. The 4 is the length of
    // ";sig".
    extend([](Hooks& h) {
        h.expansion = [](const std::string& prefix, bool) -> std::optional<SuggestionPipeline::Expansion> {
            if (!prefix.ends_with(";sig")) return std::nullopt;
            PipelineTemplate t;
            t.text = "Best regards";
            return SuggestionPipeline::Expansion{4, true, t};
        };
    });
    typeLast("Thanks, ;sig");
    ASSERT_EQ(pipeline().visibleSuggestion(), "Best regards");
    // The prefix now ends in ";sigB", which the hook no longer matches, so the accept key that
    // follows finds no expansion to insert and the field keeps what was typed.
    type("B");
    tick(0);
    key(Input::accept(true));
    tick(0);
    EXPECT_EQ(field.prefix, "Thanks, ;sigB");
    EXPECT_TRUE(field.typed.empty());
}

// Escape on a shown offer tells the source that made it, with the field it was shown in, and
// then drops everything as Escape always does; Escape with nothing offered tells no one.
TEST_F(Templates, EscapeOnAShownOfferTellsItsSourceWithTheField) {
    struct Case {
        const char* name;
        std::string typed;
        int told;
    };
    for (const Case& c : {Case{"a shown offer", "Send it to my adr", 1}, Case{"no offer", "Send it to my", 0}}) {
        SCOPED_TRACE(c.name);
        SetUp();
        // Declared inside the loop and before the hooks that refer to them, so each case starts
        // with empty logs.
        std::vector<std::optional<FieldSnapshot>> asked, told;
        std::vector<std::string> previews;
        build();
        extend([&](Hooks& s) {
            s.offerAsked = [&](const std::optional<FieldSnapshot>& f) { asked.push_back(f); };
            s.offerDismissed = [&](const SuggestionPipeline::TemplateOffer& offer, const std::optional<FieldSnapshot>& f) {
                previews.push_back(offer.preview);
                told.push_back(f);
            };
        });
        typeLast(c.typed);
        // The pipeline asks for an offer in both cases; the second text merely gets none, as it
        // lacks the trigger.
        ASSERT_FALSE(asked.empty());
        ASSERT_TRUE(asked.back().has_value()) << "an offer is asked for the field that was read";
        EXPECT_EQ(asked.back()->pid, 42);
        key(Input::escape());
        queue->drain();
        ASSERT_EQ(int(told.size()), c.told);
        // With no offer told is empty, so its first element may be read only in the other case.
        if (c.told) {
            EXPECT_EQ(previews[0], " 12 Long Street");
            ASSERT_TRUE(told[0].has_value());
            EXPECT_EQ(told[0]->pid, 42);
        }
        EXPECT_FALSE(pipeline().pendingOffer());
        EXPECT_TRUE(pipeline().visibleSuggestion().empty());
    }
}

}  // namespace
}  // namespace moxel::test

#include <algorithm>
#include <string>
#include <vector>

#include "PipelineFixture.h"
#include "Pipeline/SuggestionPipeline.h"

namespace moxel::test {
namespace {

using Input = KeyboardTap::Input;

class Continuation : public PipelineFixture {
protected:
    // Shows a whole sentence (nothing to top up) and takes all of it.
    void takeWholeSentence() {
        showSuggestion("See you", " at the station.");
        ASSERT_FALSE(pipeline().visibleSuggestion().empty());
        key(Input::accept(true));
        queue->drain();
        ASSERT_EQ(outcomes().back(), "took");
        ASSERT_FALSE(pipeline().session().suggestion);
    }
    int requestsFor(const std::string& cause) const {
        return static_cast<int>(std::count_if(records.begin(), records.end(),
                                              [&](const Record& r) { return !r.kept && r.cause == cause; }));
    }
    // Whether a request with the cause is open now (its read ran and the model was asked).
    bool asked(std::size_t before) const { return calls.size() > before; }
};

TEST_F(Continuation, WholeSuggestionTakenAsksForTheNextOneAfterTheShortPause) {
    takeWholeSentence();
    double taken = now();
    ASSERT_TRUE(pipeline().continuationWaiting());
    EXPECT_TRUE(pipeline().handlesAcceptance());
    std::size_t before = calls.size();
    tick(0.149);
    EXPECT_FALSE(asked(before));
    tick(0.002);
    ASSERT_TRUE(asked(before));
    EXPECT_FALSE(pipeline().continuationWaiting());
    EXPECT_EQ(calls.back().request.prefix, "See you at the station.");
    // Timed from the acceptance's key: 0.151 s of the 2 s deadline are gone.
    EXPECT_NEAR(calls.back().remaining, 2.0 - (now() - taken), 1e-6);
    answer(" Bring the tickets");
    EXPECT_EQ(records.back().cause, "after-accept");
    EXPECT_EQ(records.back().outcome, "shown");
}

TEST_F(Continuation, EachFurtherAcceptKeyPushesThePauseBack) {
    takeWholeSentence();
    std::size_t before = calls.size();
    std::size_t typed = field.typed.size();
    tick(0.1);
    key(Input::accept(false));
    queue->drain();
    EXPECT_EQ(field.typed.size(), typed) << "nothing is typed while the next suggestion is awaited";
    EXPECT_TRUE(givenBack.empty()) << "the key is spent on the wait";
    tick(0.149);
    EXPECT_FALSE(asked(before)) << "0.15 s from the later press, not from the acceptance";
    tick(0.002);
    ASSERT_TRUE(asked(before));
    EXPECT_NEAR(calls.back().remaining, 2.0 - 0.151, 1e-6);
}

TEST_F(Continuation, NoContinuationWhenTheWriterMovedOn) {
    enum class Step { typed, escape, moved, paused };
    struct Case {
        const char* name;
        Step step;
    };
    for (const Case& c : {Case{"typed", Step::typed}, Case{"escape", Step::escape}, Case{"caret moved", Step::moved},
                          Case{"paused", Step::paused}}) {
        SetUp();
        takeWholeSentence();
        std::size_t before = calls.size();
        tick(0.05);
        switch (c.step) {
        case Step::typed: type(" "); break;
        case Step::escape: key(Input::escape()); break;
        case Step::moved: key(Input::move()); break;
        case Step::paused: settings.paused = true; break;
        }
        tick(0.5);
        EXPECT_EQ(requestsFor("after-accept"), 0) << c.name;
        EXPECT_EQ(calls.size(), before + (c.step == Step::typed ? 1 : 0)) << c.name << ": only the typed key asks";
        EXPECT_FALSE(pipeline().continuationWaiting()) << c.name;
    }
}

TEST_F(Continuation, LateConfirmationStartsTheNextRequestAtOnce) {
    showSuggestion("See you", " at the station.");
    field.holdTyping = true;
    key(Input::accept(true));
    std::string text = pipeline().visibleSuggestion();
    tick(0.3);
    auto done = std::move(field.heldTyping.front());
    field.heldTyping.clear();
    field.holdTyping = false;
    field.typed.push_back(text);
    field.prefix += text;
    std::size_t before = calls.size();
    done(true);
    queue->drain();
    EXPECT_TRUE(pipeline().continuationWaiting());
    tick(0);
    EXPECT_TRUE(asked(before)) << "the pause was over before the confirmation";
}

TEST_F(Continuation, QueuedPressesAreSpentAndTimeTheNextRequest) {
    showSuggestion("See you", " at the station.");
    field.holdTyping = true;
    key(Input::accept(true));
    std::string text = pipeline().visibleSuggestion();
    tick(0.05);
    key(Input::accept(false));
    tick(0.05);
    key(Input::accept(false));  // the last press, 0.1 s after the first
    EXPECT_EQ(pipeline().queuedAcceptances(), 2u);
    auto done = std::move(field.heldTyping.front());
    field.heldTyping.clear();
    field.holdTyping = false;
    field.typed.push_back(text);
    field.prefix += text;
    done(true);
    queue->drain();
    EXPECT_EQ(pipeline().queuedAcceptances(), 0u);
    EXPECT_TRUE(givenBack.empty());
    EXPECT_EQ(field.typed.size(), 1u);
    std::size_t before = calls.size();
    tick(0.149);
    EXPECT_FALSE(asked(before));
    tick(0.002);
    EXPECT_TRUE(asked(before));
}

// ---- Top-up

class TopUp : public Continuation {
protected:
    // Shows `reply` after "Dear Sam," and takes its first word with the accept key.
    void acceptFirstWord(const std::string& reply) {
        showSuggestion("Dear Sam,", reply);
        ASSERT_FALSE(pipeline().visibleSuggestion().empty());
        key(Input::accept(false));
        queue->drain();
        ASSERT_EQ(outcomes().back(), "took");
    }
};

TEST_F(TopUp, OnlyAShortSuggestionThatEndsNoSentenceIsToppedUp) {
    struct Case {
        int phrase;
        std::string reply;  // the first word is accepted, the rest is what is left
        bool asks;
    };
    for (const Case& c : {
             Case{4, " I two three four five six seven", true},         // 6 words left
             Case{4, " I two three four five six seven eight", false},  // 7 left
             Case{0, " I two three four five six seven", true},         // a paragraph: 6
             Case{0, " I two three four five six seven eight", false},
             Case{4, " I will be there.", false},
             Case{4, " I will be there?\u201d", false},
             Case{4, " I will be there\u3002 ", false},
         }) {
        SetUp();
        settings.phraseWords = c.phrase;
        acceptFirstWord(c.reply);
        EXPECT_EQ(calls.size(), c.asks ? 2u : 1u) << c.reply;
        EXPECT_EQ(pipeline().toppingUp(), c.asks) << c.reply;
        if (!c.asks) continue;
        const ModelCall& call = calls.back();
        std::string left = *pipeline().session().suggestion;
        EXPECT_EQ(call.request.prefix, field.prefix + left + " ") << "asked as though the suggestion were typed";
        EXPECT_FALSE(call.target);
        EXPECT_DOUBLE_EQ(call.remaining, 2.0);
        EXPECT_EQ(pipeline().stats().modelRequests, 1) << "counted, shown at the next suggestion";
        EXPECT_EQ(pipeline().counting().modelRequests, 2);
    }
}

TEST_F(TopUp, AnswerIsAppendedWithTheRightSeparator) {
    struct Case {
        std::string reply;
        std::string answer;
        std::string appended;
    };
    for (const Case& c : {Case{" I will call", " you later", " you later"},
                          Case{" I will call", "you later", " you later"},
                          Case{" I will call", "\t you later", " you later"}}) {
        SetUp();
        acceptFirstWord(c.reply);
        ASSERT_EQ(calls.size(), 2u) << c.reply;
        std::string left = *pipeline().session().suggestion;
        std::size_t shows = shown.size();
        answer(c.answer);
        EXPECT_EQ(pipeline().session().suggestion, left + c.appended) << c.reply;
        EXPECT_GT(shown.size(), shows) << "the drawn words grew";
        EXPECT_TRUE(pipeline().topUpOpen());
        EXPECT_FALSE(pipeline().toppingUp());
    }
}

TEST_F(TopUp, ExtensionBeyondTheDrawnWordsDrawsNothing) {
    settings.phraseWords = 3;
    acceptFirstWord(" I will call you");
    ASSERT_EQ(calls.size(), 2u);
    std::size_t shows = shown.size();
    answer(" later today");
    EXPECT_EQ(pipeline().session().suggestion, " will call you later today");
    EXPECT_EQ(shown.size(), shows);
}

TEST_F(TopUp, TypingThroughMeanwhileKeepsTheAnswerAndAsksNoMore) {
    acceptFirstWord(" I will call");
    ASSERT_EQ(calls.size(), 2u);
    type(" ");
    type("w");
    EXPECT_EQ(calls.size(), 2u) << "one top-up at a time";
    answer(" you later", 1);
    EXPECT_EQ(pipeline().session().suggestion, "ill call you later");
}

TEST_F(TopUp, NewRequestOrChangedSuggestionDropsTheAnswer) {
    // A new request while the model answers: the top-up goes with the old suggestion.
    acceptFirstWord(" I will call");
    ASSERT_EQ(calls.size(), 2u);
    type("x");
    EXPECT_TRUE(calls[1].cancelled);
    EXPECT_FALSE(pipeline().toppingUp());
    std::size_t shows = shown.size();
    answer(" you later", 1);
    EXPECT_EQ(shown.size(), shows);
    EXPECT_FALSE(pipeline().session().suggestion);
}

TEST_F(TopUp, NothingUsableClosesTheTopUpForThisSuggestion) {
    for (const std::string& reply : {std::string(""), std::string("   "), std::string(" at noon")}) {
        SetUp();
        field.suffix = " at noon";  // the last answer only repeats the text after the caret
        acceptFirstWord(" I will call you soon");
        ASSERT_EQ(calls.size(), 2u);
        answer(reply);
        EXPECT_FALSE(pipeline().topUpOpen()) << "'" << reply << "'";
        EXPECT_EQ(pipeline().session().suggestion, " will call you soon");
        key(Input::accept(false));
        queue->drain();
        EXPECT_EQ(calls.size(), 2u) << "asked once per suggestion";
    }
}

TEST_F(TopUp, WholeSuggestionTakenWhileToppingUp) {
    // The answer goes on from the empty suggestion and the next request is not wanted.
    acceptFirstWord(" I will call");
    ASSERT_EQ(calls.size(), 2u);
    key(Input::accept(true));
    queue->drain();
    EXPECT_FALSE(pipeline().session().suggestion);
    EXPECT_FALSE(pipeline().continuationWaiting()) << "the top-up decides";
    EXPECT_TRUE(pipeline().handlesAcceptance());
    key(Input::accept(false));
    queue->drain();
    EXPECT_TRUE(givenBack.empty()) << "swallowed while the top-up may still bring words";
    answer(" you later", 1);
    EXPECT_EQ(pipeline().session().suggestion, " you later");
    EXPECT_FALSE(pipeline().continuationWaiting());

    // A top-up that brings nothing schedules the next request instead.
    SetUp();
    acceptFirstWord(" I will call");
    key(Input::accept(true));
    queue->drain();
    answer("", 1);
    EXPECT_TRUE(pipeline().continuationWaiting());
    tick(0.2);
    EXPECT_EQ(calls.size(), 3u) << "the next request asked the model";
    EXPECT_EQ(calls.back().request.prefix, field.prefix);
}

}  // namespace
}  // namespace moxel::test

namespace moxel::test {
namespace {

class TopUpInFlight : public PipelineFixture {};

TEST_F(TopUpInFlight, ExtensionDuringAnAcceptanceIsDrawnWhenItLands) {
    showSuggestion("Dear Sam,", " I will call");
    key(KeyboardTap::Input::accept(false));
    queue->drain();
    ASSERT_EQ(calls.size(), 2u) << "the short rest is topped up";
    field.holdTyping = true;
    key(KeyboardTap::Input::accept(false));
    ASSERT_TRUE(pipeline().acceptanceInFlight());
    std::size_t shows = shown.size();
    answer(" you later", 1);
    EXPECT_EQ(pipeline().session().suggestion, " will call you later");
    EXPECT_EQ(shown.size(), shows) << "the acceptance draws when it finishes";
    auto done = std::move(field.heldTyping.front());
    field.heldTyping.clear();
    field.holdTyping = false;
    field.typed.push_back(" will");
    field.prefix += " will";
    done(true);
    queue->drain();
    EXPECT_EQ(pipeline().session().suggestion, " call you later");
    ASSERT_GT(shown.size(), shows);
    EXPECT_EQ(shown.back().text, " call you later");
}

}  // namespace
}  // namespace moxel::test

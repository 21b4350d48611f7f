#include <string>
#include <vector>

#include "PipelineFixture.h"
#include "Pipeline/SuggestionPipeline.h"

namespace moxel::test {
namespace {

using Input = KeyboardTap::Input;

class FirstWords : public PipelineFixture {
protected:
    // Types the last two characters of "Thanks for the" with a streaming model; the second read
    // shows every typed key (verified), and its request waits for the reply.
    void startStreamed() {
        streaming = true;
        field.prefix = "Thanks for t";
        type("h");
        tick(0);
        type("e");
        tick(0);
        ASSERT_EQ(calls.size(), 2u);
    }
};

TEST_F(FirstWords, PartialRepliesShowBeforeTheWholeReplyAndTheReplyExtendsThem) {
    startStreamed();
    stream(" lov");
    ASSERT_EQ(shown.size(), 1u) << "a word has begun: drawn early";
    EXPECT_EQ(pipeline().session().suggestion, " lov");
    ASSERT_TRUE(pipeline().draft());
    EXPECT_EQ(pipeline().draft()->drawn, " lov");
    ASSERT_TRUE(pipeline().draft()->first->time());
    EXPECT_EQ(outcomes(), (std::vector<std::string>{"superseded", "shown"}));
    EXPECT_EQ(pipeline().stats().displayed, 1);

    stream(" lovely dinner");
    EXPECT_EQ(shown.size(), 1u) << "once drawn, later partials wait for the whole reply";

    answer(" lovely dinner last night");
    EXPECT_EQ(pipeline().session().suggestion, " lovely dinner last night");
    EXPECT_EQ(shown.back().text, pipeline().visibleSuggestion());
    EXPECT_EQ(outcomes(), (std::vector<std::string>{"superseded", "shown"})) << "one record per request";
    EXPECT_EQ(pipeline().stats().displayed, 1) << "the reply extends the shown words; it is not a second show";
}

TEST_F(FirstWords, TheWholeReplyGoesOnFromWhatIsLeftOfTheFirstWords) {
    struct Case {
        const char* name;
        std::string typedThrough;  // keys typed through the first words before the reply ends
        std::string reply;
        std::string left;  // the suggestion afterwards
    };
    const Case cases[] = {
        {"nothing typed through", "", " lovely dinner", " lovely dinner"},
        {"two keys typed through", " l", " lovely dinner", "ovely dinner"},
        {"a reply that does not go on from the words", " l", " great dinner", "ov"},
        {"a reply that is not usable", "", "", " lov"},
        {"an unusable reply after keys typed through", " l", "", "ov"},
    };
    for (const Case& c : cases) {
        SetUp();
        startStreamed();
        stream(" lov");
        ASSERT_EQ(shown.size(), 1u) << c.name;
        for (char typed : c.typedThrough) type(std::string(1, typed));
        ASSERT_TRUE(pipeline().typingThrough() || c.typedThrough.empty()) << c.name;
        answer(c.reply, 1);
        EXPECT_EQ(pipeline().session().suggestion, c.left) << c.name;
        EXPECT_EQ(pipeline().visibleSuggestion(), c.left) << c.name;
        EXPECT_EQ(shown.back().text, c.left) << c.name;
    }
}

TEST_F(FirstWords, PartialsWithoutANewWordAreNotDrawnAndTheNextOneIsTried) {
    startStreamed();
    for (const char* partial : {"", "   "}) {
        stream(partial);
        EXPECT_TRUE(shown.empty()) << "partial '" << partial << "'";
    }
    stream(" dinner");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(pipeline().session().suggestion, " dinner");
}

TEST_F(FirstWords, NoEarlyDrawWhereTheWordsWouldNotLandRight) {
    struct Case {
        const char* name;
        std::string suffix;
        bool style;
    };
    for (const Case& c : {Case{"caret before more text on its line", " tomorrow", true},
                          Case{"style not measured", "", false}}) {
        SetUp();
        field.suffix = c.suffix;
        startStreamed();
        hasStyle = c.style;
        stream(" lovely");
        EXPECT_TRUE(shown.empty()) << c.name;
        EXPECT_FALSE(pipeline().session().suggestion) << c.name;
        EXPECT_EQ(pipeline().stats().displayed, 0) << c.name;
    }
}

TEST_F(FirstWords, AnUnverifiedReadWaitsForTheWholeReply) {
    streaming = true;
    field.prefix = "Thanks for th";
    type("e");
    tick(0);
    // The field shows other text than the typed key: the read is not verified.
    field.prefix += " and";
    pipeline().handleInput(Input::typing("x"), now());
    tick(0);
    ASSERT_EQ(calls.size(), 2u);
    stream(" lovely");
    EXPECT_TRUE(shown.empty());
    ASSERT_TRUE(pipeline().draft());
    EXPECT_FALSE(pipeline().draft()->open);
}

TEST_F(FirstWords, TypingHoldDelaysFirstWordsAtMostTheLongestHold) {
    struct Case {
        double hold;        // seconds after the key before drawing
        double drawsAfter;  // since the first partial; 0: at once
    };
    for (Case c : {Case{0.5, 0.13}, Case{0.05, 0.05}, Case{0.001, 0}}) {
        SetUp();
        displayHold = c.hold;
        startStreamed();
        stream(" lo");
        if (c.drawsAfter == 0) {
            EXPECT_EQ(shown.size(), 1u) << "hold " << c.hold;
            continue;
        }
        EXPECT_TRUE(shown.empty()) << "hold " << c.hold;
        // More partials during the hold replace the text; the hold stays one.
        stream(" lovel");
        std::size_t waiting = pipeline().timers().waiting();
        stream(" lovely din");
        EXPECT_EQ(pipeline().timers().waiting(), waiting) << "one hold per draft";
        tick(c.drawsAfter - 0.005);
        EXPECT_TRUE(shown.empty()) << "hold " << c.hold;
        tick(0.006);
        ASSERT_EQ(shown.size(), 1u) << "hold " << c.hold;
        EXPECT_EQ(pipeline().session().suggestion, " lovely din") << "the newest partial is drawn";
        EXPECT_TRUE(pipeline().draft()->holdElapsed);
    }
}

// A read that could not be verified is read again while the typing pause runs: the host's round
// trip is not added after the pause. A field that changed meanwhile is refused at once.
TEST_F(FirstWords, AnUnverifiedReadIsCheckedDuringTheTypingPause) {
    displayHold = 0.1;
    field.prefix = "Thanks for th";
    type("e");  // no earlier read to judge it by: not verified
    tick(0);
    ASSERT_EQ(calls.size(), 1u);
    field.holdReads = true;
    answer(" lovely dinner");
    ASSERT_EQ(field.held.size(), 1u) << "the check starts with the reply, not after the pause";
    field.release();
    EXPECT_TRUE(shown.empty()) << "the pause still holds";
    tick(0.095);
    EXPECT_TRUE(shown.empty());
    tick(0.01);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(pipeline().visibleSuggestion(), " lovely dinner");
    EXPECT_EQ(outcomes(), std::vector<std::string>{"shown"});

    SetUp();
    displayHold = 0.1;
    field.prefix = "Thanks for th";
    type("e");
    tick(0);
    ASSERT_EQ(calls.size(), 1u);
    field.prefix += " and";
    answer(" lovely dinner");
    EXPECT_EQ(outcomes(), std::vector<std::string>{"abandoned"}) << "refused without waiting out the pause";
    tick(0.2);
    EXPECT_TRUE(shown.empty());
}

TEST_F(FirstWords, WholeReplyWaitsForTheTypingPauseAndANewKeyDropsIt) {
    // Held, then drawn.
    displayHold = 0.3;
    field.prefix = "Thanks for th";
    type("e");
    tick(0);
    answer(" lovely dinner");
    EXPECT_TRUE(shown.empty()) << "the user may still be typing";
    tick(0.125);
    EXPECT_TRUE(shown.empty());
    tick(0.01);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(outcomes(), std::vector<std::string>{"shown"});

    // A key during the pause: the held reply never draws.
    SetUp();
    displayHold = 0.3;
    field.prefix = "Thanks for th";
    type("e");
    tick(0);
    answer(" lovely dinner");
    tick(0.05);
    type(" ");
    tick(0.2);
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(outcomes().front(), "superseded");

    // Without a hold the reply draws at once.
    SetUp();
    showSuggestion("Thanks for the", " lovely dinner");
    EXPECT_EQ(shown.size(), 1u);
}

TEST_F(FirstWords, ShownSuggestionsAreCountedWithTheirLatency) {
    struct Case {
        double after;  // seconds from the key to the reply
        int latency;
        int misses;
    };
    for (Case c : {Case{0.2, 200, 0}, Case{0.5009, 500, 0}, Case{0.5015, 501, 1}}) {
        SetUp();
        field.prefix = "Thanks for the";
        type(" ");
        tick(0);
        ASSERT_EQ(calls.size(), 1u);
        tick(c.after);
        answer("lovely dinner");
        ASSERT_EQ(shown.size(), 1u) << c.after;
        const auto& stats = pipeline().stats();
        EXPECT_EQ(stats.displayed, 1);
        EXPECT_EQ(stats.lastLatency, c.latency) << c.after;
        EXPECT_EQ(stats.deadlineMisses, c.misses) << c.after;
        EXPECT_EQ(stats.modelRequests, 1);
        ASSERT_EQ(worked.size(), 1u);
        EXPECT_EQ(worked[0].first, "org.example.editor");
        EXPECT_FALSE(worked[0].second);
        EXPECT_EQ(pipeline().slowMisses(), 0);
    }
}

}  // namespace
}  // namespace moxel::test

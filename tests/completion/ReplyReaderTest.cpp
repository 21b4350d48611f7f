/*
 * Feeds a ReplyReader pieces of a streamed reply and checks when it asks for more, gives an answer
 * or finds the reply unusable. The fixture builds readers around a passage and shares one manual
 * clock and one StreamProgress with them, so tests move time by hand and see the candidate held so
 * far. A reader drops the part of the reply that repeats the passage, then stops by phrase size,
 * script, numbers, time or length. The last test covers StreamProgress alone.
 */
#include <gtest/gtest.h>

#include <memory>

#include "Completion/ReplyReader.h"
#include "CompletionTestSupport.h"
#include "Platform/Clock.h"
#include "Completion/InferenceTiming.h"
#include "Completion/ModelErrors.h"

namespace moxel {
namespace {

using Phrase = SuggestionSize::Phrase;
using Context = SuggestionSize::Context;
using Outcome = ReplyReader::Outcome;
using test::repeated;

class ReplyReaderTest : public ::testing::Test {
protected:
    // Reads phrase and target when it is called, so a test has to set them before it makes the
    // reader; later changes don't reach a reader that exists.
    ReplyReader reader(const std::string& prefix, bool numbers = true, double seconds = 2,
                       std::string prefilled = "") {
        return ReplyReader(CompletionPrompt(TextContext(prefix, "", "", ""), SuggestionSize(phrase, Context::page)),
                           std::move(prefilled), numbers, seconds, target, InferenceTiming::stopwatch(clock), progress);
    }
    // Feeds events in turn and answers the outcome of each.
    static std::vector<Outcome> feed(ReplyReader& r, const std::vector<std::string>& events) {
        std::vector<Outcome> outcomes;
        for (const auto& e : events) outcomes.push_back(r.take(e, false));
        return outcomes;
    }
    // Readers made inside `f` are for requests of that phrase size.
    template <class F>
    void withPhrase(Phrase size, F f) {
        // Set back to four, not to the value before the call, so calls can't be nested.
        phrase = size;
        f();
        phrase = Phrase::four;
    }

    test::UnicodeTextScope text_;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<StreamProgress> progress = std::make_shared<StreamProgress>();
    Phrase phrase = Phrase::four;      // the requests' suggestion size
    // Empty means that the request has no time target.
    std::optional<double> target;      // the requests' time target
};

TEST_F(ReplyReaderTest, ReadsUntilThePhraseHasItsWords) {
    withPhrase(Phrase::three, [&] {
        ReplyReader r = reader("I will send the");
        // A word counts only once the next one begins. After " you" the reader can't know whether
        // "your" will follow, so it asks for more; " today" proves the third word whole, and the
        // answer keeps the space after it.
        auto outcomes = feed(r, {"I will send the", " report", " to", " you", " today"});
        EXPECT_EQ(outcomes, (std::vector<Outcome>{Outcome::more(), Outcome::more(), Outcome::more(), Outcome::more(),
                                                  Outcome::answer(" report to you ")}));
        EXPECT_EQ(progress->latest(), " report to you ");
    });
    // At the standard size, four words.
    ReplyReader r = reader("I will send the");
    // The words are "report to you today"; " now" is needed only to show that "today" has ended.
    auto outcomes = feed(r, {"I will send the report to you", " today", " now"});
    EXPECT_EQ(outcomes.back(), Outcome::answer(" report to you today "));
}

TEST_F(ReplyReaderTest, SentenceEndNeedsTheSpaceAfterIt) {
    withPhrase(Phrase::six, [&] {
        ReplyReader r = reader("Done.\n");
        // The full stop could still be part of something longer, so one word of six doesn't end
        // the reply yet. The candidate is already published, without the space.
        EXPECT_EQ(r.take("Thanks.", false), Outcome::more());
        EXPECT_EQ(progress->latest(), "Thanks.");
        EXPECT_EQ(r.take(" ", false), Outcome::answer("Thanks. "));
    });
}

TEST_F(ReplyReaderTest, ParagraphReadsUntilTheReplyEnds) {
    withPhrase(Phrase::paragraph, [&] {
        ReplyReader r = reader("I will send the");
        auto outcomes = feed(r, {"I will send the report. ", "It has many words in it, ", "more than six words. "});
        // Neither the full stops nor the number of words end a paragraph; only the end flag in the
        // next call does.
        for (const auto& o : outcomes) EXPECT_EQ(o, Outcome::more());
        EXPECT_EQ(r.take("", true), Outcome::answer(" report. It has many words in it, more than six words. "));
    });
}

TEST_F(ReplyReaderTest, StrayScriptStopsTheReplyAtOnce) {
    ReplyReader cut = reader("I will send the");
    // The passage is English, so Cyrillic isn't offered. Nothing after the stray letters is worth
    // waiting for, and " report " is answered although it is one word of four.
    EXPECT_EQ(cut.take("I will send the report \xD0\xBE\xD1\x82", false), Outcome::answer(" report "));
    ReplyReader nothing = reader("I will send the");
    EXPECT_EQ(nothing.take("I will send the \xD0\xBE\xD1\x82", false), Outcome::unusable());
    ReplyReader finished = reader("I will send the");
    // The reply ends without ever taking up the words of the passage, so no part of it can be read
    // as a continuation.
    EXPECT_EQ(finished.take("something else entirely", true), Outcome::unusable());
}

TEST_F(ReplyReaderTest, NumbersWhenNotAllowed) {
    ReplyReader before = reader("Note:\n", false);
    EXPECT_EQ(before.take("on 12 May", false), Outcome::answer("on "));
    ReplyReader leading = reader("Note:\n", false);
    // With the number in first place nothing is left before the cut, so the reader throws instead
    // of giving an empty answer.
    EXPECT_THROW(leading.take("12 May", false), InferenceError);
    ReplyReader allowed = reader("Note:\n", true);
    EXPECT_EQ(allowed.take("on 12 May", true), Outcome::answer("on 12 May"));
}

TEST_F(ReplyReaderTest, TimeRuleTakesThreeWordsNearTheTarget) {
    withPhrase(Phrase::six, [&] {
        target = 0.3;
        ReplyReader r = reader("I will send the", true, 2);
        EXPECT_EQ(r.take("I will send the report to you soon", false), Outcome::more());
        // Time is judged on each take, even with an empty piece. At 0.21 s of a 0.3 s target the
        // reader still waits for six words; at 0.22 s it settles for three. "soon" is left out
        // because it may be unfinished.
        clock->advance(std::chrono::milliseconds(210));
        EXPECT_EQ(r.take("", false), Outcome::more());
        clock->advance(std::chrono::milliseconds(10));
        EXPECT_EQ(r.take("", false), Outcome::answer(" report to you "));
        target.reset();
        ReplyReader twoWords = reader("I will send the", true, 2);
        clock->advance(duration(5));
        // Time alone isn't enough: only "report" and "to" are known to be whole, so the reader
        // goes on.
        EXPECT_EQ(twoWords.take("I will send the report to you", false), Outcome::more());
    });
}

TEST_F(ReplyReaderTest, SizeGuardEndsWithTheLatestCandidate) {
    withPhrase(Phrase::paragraph, [&] {
        ReplyReader r = reader("I will send the");
        EXPECT_EQ(r.take("I will send the report to", false), Outcome::more());
        // These 220 repeats add 1100 characters and pass the size guard. The answer is the
        // candidate from before, " report ", without "to", which wasn't yet known to be whole.
        EXPECT_EQ(r.take(repeated(" more", 220), false), Outcome::answer(" report "));
    });
    // A progress of its own keeps the candidate of the first reader out of this case, where there
    // must be none to fall back on.
    auto empty = std::make_shared<StreamProgress>();
    ReplyReader none(CompletionPrompt(TextContext("I will send the", "", "", "")), "", true, 2, std::nullopt,
                     InferenceTiming::stopwatch(clock), empty);
    EXPECT_THROW(none.take(repeated("x", 1100), false), ProviderError);
}

TEST_F(ReplyReaderTest, PrefilledTextStartsTheReply) {
    // The prefilled words count as the start of the reply. Together with " the" they cover the
    // passage, so the answer begins after it. A model that repeats the prefilled words gets the
    // same result.
    ReplyReader r = reader("I will send the", true, 2, "I will send");
    EXPECT_EQ(r.take(" the report today.", true), Outcome::answer(" report today."));
    ReplyReader repeatedPrefill = reader("I will send the", true, 2, "I will send");
    EXPECT_EQ(repeatedPrefill.take("I will send the report today.", true), Outcome::answer(" report today."));
}

TEST(StreamProgressTest, EveryCandidateGoesToThePartialSink) {
    std::vector<std::string> seen;
    StreamProgress progress([&](const std::string& text) { seen.push_back(text); });
    progress.setCandidate("Thank");
    progress.setCandidate("Thank");
    // Clearing the candidate empties latest but isn't sent to the sink, while an equal candidate
    // is sent again.
    progress.setCandidate(std::nullopt);
    EXPECT_EQ(seen, (std::vector<std::string>{"Thank", "Thank"}));
    EXPECT_EQ(progress.latest(), std::nullopt);
    StreamProgress unheard;  // no sink: candidates are only kept
    unheard.setCandidate("later");
    EXPECT_EQ(unheard.latest(), "later");
    EXPECT_EQ(seen.size(), 2u);
}

}  // namespace
}  // namespace moxel

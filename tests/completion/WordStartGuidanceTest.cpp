/*
 * Checks two ways of choosing the next piece of text, using made-up replies and no server. For a
 * half-typed word, wordStart turns a request body into a one-token probe, wordStartProbabilities
 * turns that into a listing of alternatives, and wordStartPick takes the first that fits. For
 * guided choice, readings writes the passage with and without fields, guidedStep and guidedPair
 * ask for likely tokens, candidates parses a reply, and choose weighs the two lists.
 * WordStartMemory is one shared object, so what a test stores there outlasts it.
 */
#include <gtest/gtest.h>

#include <thread>

#include "BuiltInTestSupport.h"
#include "Completion/BuiltInRequestBodies.h"
#include "Completion/BuiltInRequestLeadIns.h"
#include "Completion/BuiltInRequestProbes.h"
#include "Completion/FieldGuidance.h"

namespace moxel::test {
namespace {

using nlohmann::json;
namespace BR = BuiltInRequest;
using BR::Candidate;
using BR::Junction;

class WordStartProbes : public BuiltInRequestTest {};
class GuidedWordChoice : public BuiltInRequestTest {};

TEST_F(WordStartProbes, GreedyProbeBody) {
    const auto p = prompt("Lovely, see you at the sto");
    const json continuation = BR::continuation(p, true, "", std::nullopt);
    // Each beginning shorter than the typed " sto" is banned, but not " sto" itself, so the one
    // token asked for cannot be a mere part of the letters already there.
    const auto probe = BR::wordStart(continuation, " sto");
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->at("logit_bias"), json::parse(R"([[" ",false],[" s",false],[" st",false]])"));
    EXPECT_EQ(probe->at("n_predict"), 1);
    EXPECT_FALSE(probe->contains("max_tokens"));
    EXPECT_EQ(probe->at("stream"), false);
    EXPECT_EQ(probe->at("grammar"), continuation.at("grammar"));
    EXPECT_EQ(probe->at("prompt"), continuation.at("prompt"));

    const auto chat = BR::wordStart(BR::body(p, true, true, ""), " sto");
    ASSERT_TRUE(chat);
    EXPECT_EQ(chat->at("max_tokens"), 1);
    EXPECT_FALSE(chat->contains("n_predict"));

    // Characters, not bytes: each ban is a whole beginning.
    EXPECT_EQ(BR::wordStart(json::object(), "été")->at("logit_bias"), json::parse(R"([["é",false],["ét",false]])"));
    EXPECT_TRUE(BR::wordStart(json::object(), " 12"));
    // No probe comes back where there is no shorter beginning of a word to ban: "a" is a single
    // letter, and the others hold no letter or digit. The " 12" above shows that digits do count.
    for (const char* tail : {"", "a", " ", "  ", "\t ", " ,.", "--"})
        EXPECT_EQ(BR::wordStart(continuation, tail), std::nullopt) << "'" << tail << "'";
}

TEST_F(WordStartProbes, AlternativesProbeBody) {
    const auto p = prompt("Lovely, see you at the sto");
    const json greedy = *BR::wordStart(BR::continuation(p, true, "", std::nullopt), " sto");
    // Made from the finished greedy probe, whose prompt it keeps. The grammar, bans and stops go,
    // so unfitting alternatives can be listed too and wordStartPick has to sort them out.
    const json probe = BR::wordStartProbabilities(greedy, 500);
    for (const char* absent : {"grammar", "logit_bias", "stop"}) EXPECT_FALSE(probe.contains(absent)) << absent;
    EXPECT_EQ(probe.at("n_probs"), 500);
    EXPECT_EQ(probe.at("n_predict"), 1);
    EXPECT_EQ(probe.at("stream"), false);
    EXPECT_EQ(probe.at("prompt"), greedy.at("prompt"));

    const json bare = BR::wordStartProbabilities(json{{"max_tokens", 1}, {"stream", false}}, 3);
    EXPECT_EQ(bare, json({{"max_tokens", 1}, {"stream", false}, {"n_probs", 3}}));
}

// Every text gets the same log probability, so order alone can decide a pick, and equal lists of
// texts give equal candidates.
std::vector<Candidate> pieces(const std::vector<std::string>& texts) {
    std::vector<Candidate> out;
    int64_t id = 1;
    for (const auto& text : texts) out.push_back({id++, text, -1.0});
    return out;
}

TEST_F(WordStartProbes, PickTheFirstFittingAlternative) {
    struct Case {
        std::vector<std::string> alternatives;
        std::string rest;
        Junction from;
        std::optional<std::string> pick;
    };
    // "st" is too short for "sto" and " stone" starts with a space, so "stone" is picked. "sto("
    // is refused for what follows the word, while a hyphen may follow. "stop\nNext" is cut at the
    // line break, and "\nx" leaves nothing before it. "-x" fails because no word stands before the
    // hyphen. An exact " sto" is enough, so the longer " store" is not preferred.
    const std::vector<Case> cases = {
        {{"st", " stone", "stone"}, "sto", Junction::word, "stone"},
        {{"sto(", "sto-"}, "sto", Junction::word, "sto-"},
        {{"sto(", "sto*"}, "sto", Junction::word, std::nullopt},
        {{"stop\nNext"}, "sto", Junction::word, "stop"},
        {{"", "\nx", "ok"}, "", Junction::other, "ok"},
        {{"-x", "x"}, "", Junction::other, "x"},
        {{" sto", " store"}, " sto", Junction::word, " sto"},
        {{"x"}, "sto", Junction::word, std::nullopt},
        {{}, "", Junction::word, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BR::wordStartPick(pieces(c.alternatives), c.rest, c.from), c.pick) << c.rest;
}

TEST_F(WordStartProbes, MemoryKeepsTheLastFourKeys) {
    auto& memory = BR::WordStartMemory::shared();
    // Four distinct keys fill the memory, which pushes out whatever was left in the shared object
    // before.
    for (int i = 1; i <= 4; ++i) memory.remember(pieces({"k" + std::to_string(i)}), "key" + std::to_string(i));
    // Reading does not renew a key: key1 is looked up here and is still the one that key5 drops.
    EXPECT_EQ(memory.candidates("key1"), pieces({"k1"}));
    memory.remember(pieces({"k5"}), "key5");  // drops the oldest
    EXPECT_EQ(memory.candidates("key1"), std::nullopt);
    EXPECT_EQ(memory.candidates("key2"), pieces({"k2"}));

    memory.remember(pieces({"again"}), "key2");  // moves to the newest place
    // The order is now key3, key4, key5, key2, so key6 pushes out key3 and the rewritten key2
    // stays.
    memory.remember({}, "key6");
    EXPECT_EQ(memory.candidates("key2"), pieces({"again"}));
    EXPECT_EQ(memory.candidates("key3"), std::nullopt);
    EXPECT_EQ(memory.candidates("key6"), std::vector<Candidate>{});  // an empty list is remembered
    EXPECT_EQ(memory.candidates("KEY6"), std::nullopt);

    // Concurrent use keeps the bound.
    std::vector<std::jthread> threads;
    // Each thread writes its own range, such as 2000 to 2199, so all 800 keys differ and none is
    // renewed.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t, &memory] {
            for (int i = 0; i < 200; ++i) {
                memory.remember(pieces({"x"}), std::to_string(t * 1000 + i));
                memory.candidates(std::to_string(t * 1000 + i - 1));
            }
        });
    // Destroying a jthread joins it, so the count below starts after the last write.
    threads.clear();
    int kept = 0;
    for (int t = 0; t < 4; ++t)
        for (int i = 0; i < 200; ++i) kept += memory.candidates(std::to_string(t * 1000 + i)).has_value();
    EXPECT_EQ(kept, 4);
}

TEST_F(GuidedWordChoice, ReadingCandidates) {
    auto reply = [](json top) {
        return json{{"completion_probabilities", json::array({json{{"top_logprobs", std::move(top)}}})}};
    };
    // Usable bytes win over the token: id 5 has no token, and 353 modulo 256 is 97, so its bytes
    // spell "ab". Id 2 is dropped because 195 alone is an unfinished UTF-8 character, although its
    // token reads "ok". Ids 3, 4 and 9 have no usable bytes and fall back to the token. Entries
    // 6.5, 7 and 8 lack a whole id, a log probability and a usable text.
    const json entries = json::parse(R"([
        {"id": 1, "token": " the", "bytes": [32, 116, 104, 101], "logprob": -0.5},
        {"id": 2, "token": "ok", "bytes": [195], "logprob": -1},
        {"id": 3, "token": "tok", "logprob": -2},
        {"id": 4, "token": "tok4", "bytes": "abc", "logprob": -3},
        {"id": 5, "bytes": [353, 98], "logprob": -4.5},
        {"id": 6.5, "token": "x", "logprob": -1},
        {"id": 7, "token": "x"},
        {"id": 8, "token": 8, "logprob": -1},
        {"id": 9, "token": "x", "bytes": [1.5], "logprob": -1}
    ])");
    EXPECT_EQ(BR::candidates(reply(entries)), (std::vector<Candidate>{
                                                  {1, " the", -0.5},
                                                  {3, "tok", -2},
                                                  {4, "tok4", -3},
                                                  {5, "ab", -4.5},
                                                  {9, "x", -1},
                                              }));
    const std::vector<json> empty = {
        json::object(),
        json{{"completion_probabilities", json::array()}},
        json{{"completion_probabilities", json::array({1})}},
        json{{"completion_probabilities", json::array({json::object()})}},
        reply(json::array({1, 2})),
        json::array(),
    };
    for (const auto& e : empty) EXPECT_TRUE(BR::candidates(e).empty()) << e.dump();
}

TEST_F(GuidedWordChoice, GuidesWithStrengthAndFields) {
    const auto plain = prompt("See you");
    const auto withFields = prompt("See you", "", "", "", fieldsDirective());
    // Guidance needs both a strength strictly above 1 and a directive that holds fields; an empty
    // PromptDirective counts as none.
    EXPECT_FALSE(BR::guides(withFields, 1.0));
    EXPECT_TRUE(BR::guides(withFields, 1.01));
    EXPECT_FALSE(BR::guides(plain, 2.0));
    EXPECT_FALSE(BR::plainReadingWarm(withFields, 1.0));
    EXPECT_FALSE(BR::plainReadingWarm(plain, 2.0));
    EXPECT_FALSE(BR::guides(prompt("See you", "", "", "", PromptDirective{}), 2.0));
    const auto warm = BR::plainReadingWarm(withFields, 2.0);
    ASSERT_TRUE(warm);
    // The warming request has to equal the plain reading's first step, slot included, since a
    // prompt cache serves only a matching beginning.
    EXPECT_EQ(*warm, BR::guidedStep(BR::readings(withFields, "").without, {}, BR::Slot::plainReading));
}

TEST_F(GuidedWordChoice, ReadingsAndStepBodies) {
    const auto p = prompt("Lovely, see you at the sto", "\nBest", "", "", fieldsDirective());
    // Both texts end in the " st" passed here, not in the " sto" of the prompt, and the "Best"
    // that follows the passage is put before it.
    const auto r = BR::readings(p, " st");
    const std::string body = "Best\n\nLovely, see you at the st";
    EXPECT_EQ(r.without, BR::leadIn(p.prefix, {}, std::nullopt) + body);
    EXPECT_EQ(r.withFields, BR::leadIn(p.prefix, fieldsDirective().fields, std::nullopt) + body);

    // Tokens already chosen follow the text as ids, so they are not split anew into other tokens.
    EXPECT_EQ(BR::guidedStep("text", {5, 9}, BR::Slot::plainReading), json({
                                                                          {"prompt", json::array({"text", 5, 9})},
                                                                          {"n_predict", 1},
                                                                          {"n_probs", 20},
                                                                          {"temperature", 0.0},
                                                                          {"cache_prompt", true},
                                                                          {"repeat_penalty", 1.0},
                                                                          {"stream", false},
                                                                          {"speculative.n_max", 0},
                                                                          {"id_slot", 1},
                                                                      }));
    const BR::Readings two{"with", "without"};
    // With no tokens chosen the prompts are two plain strings; once there are some, each becomes
    // an array with the same ids appended. The reading with fields comes first.
    json pair = BR::guidedPair(two, {});
    EXPECT_EQ(pair.at("prompt"), json::array({"with", "without"}));
    EXPECT_FALSE(pair.contains("id_slot"));
    pair = BR::guidedPair(two, {3});
    EXPECT_EQ(pair.at("prompt"), json::parse(R"([["with", 3], ["without", 3]])"));
    EXPECT_EQ(pair.at("n_probs"), 20);
}

TEST_F(GuidedWordChoice, FitToTheTypedWord) {
    // Five letters typed after a word boundary, nothing begun: they must be spelt first
    // (the junction is the one after the passage, which ends in those letters).
    struct Case {
        std::string piece;
        std::string written;
        bool fits;
    };
    const std::vector<Case> cases = {
        {" con", "", false},       // a space before the typed letters
        {"con", "", true},         // three of the five letters
        {"consider", "", true},    // all of them and more
        {"co\nx", "", false},      // the line ends before the letters are spelt
        {"consi", "", true},
        {"", "", false},           // ending now leaves letters unspelt
        {"", "consi", true},
        {"der", "consi", true},
        {"x", "consi", true},
        {"(", "consi", false},     // blocked
        {"-", "consi", true},      // a hyphen after a word may follow
        {"\n", "consi-", false},   // cannot end right after a hyphen
        {"ted", "conse", false},   // differs from what was typed
    };
    for (const auto& c : cases) {
        // With a single candidate and an empty plain list there is nothing to outscore it, so a
        // result means exactly that the piece fits.
        const auto chosen =
            BR::choose({{1, c.piece, -0.1}}, {}, c.written, "consi", Junction::word, 2.0);
        EXPECT_EQ(chosen.has_value(), c.fits) << "'" << c.piece << "' after '" << c.written << "'";
    }
}

TEST_F(GuidedWordChoice, ScoreAndShortlist) {
    struct Case {
        const char* name;
        std::vector<Candidate> field;
        std::vector<Candidate> plain;
        std::optional<int64_t> chosen;
    };
    // Strength 3 rewards what the fields add: in "guided", " triage" gains 4 over its plain value
    // while " the" loses 0.3. The shortlist cut is ln 10, about 2.303: a gap of 2.31 is out,
    // although -50 in the plain list would win by far, and 2.30 is in. For "repeated id", counting
    // -9 would give id 1 a gain of 8 and the win; counting -1 gives it 0 against 2 for id 2.
    const std::vector<Case> cases = {
        // The field reading favours " triage" far more than the plain one does.
        {"guided", {{1, " the", -0.5}, {2, " triage", -1.0}}, {{1, " the", -0.2}, {2, " triage", -5.0}}, 2},
        // Without guidance the likelier field candidate wins.
        {"plain floor", {{1, " the", -0.5}, {2, " triage", -1.0}}, {}, 1},
        // Not in the plain list: scored against the lowest plain value.
        {"floor", {{1, " a", -1.0}, {2, " b", -1.0}}, {{1, " a", -0.5}, {9, " z", -3.0}}, 2},
        // Equal scores: the earlier candidate.
        {"tie", {{1, " a", -1.0}, {2, " b", -1.0}}, {{1, " a", -2.0}, {2, " b", -2.0}}, 1},
        // More than ten times less likely than the best fitting one: never chosen.
        {"shortlist", {{1, " a", -0.1}, {2, " b", -2.41}}, {{1, " a", -0.1}, {2, " b", -50.0}}, 1},
        {"just inside", {{1, " a", -0.1}, {2, " b", -2.4}}, {{1, " a", -0.1}, {2, " b", -50.0}}, 2},
        // The highest plain value of a repeated id counts.
        {"repeated id", {{1, " a", -1.0}, {2, " b", -1.0}}, {{1, " a", -9.0}, {1, " a", -1.0}, {2, " b", -3.0}}, 2},
        {"none fits", {{1, "(", -0.1}}, {}, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto chosen = BR::choose(c.field, c.plain, "", "", Junction::other, 3.0);
        EXPECT_EQ(chosen ? std::optional<int64_t>(chosen->id) : std::nullopt, c.chosen) << c.name;
    }
}

}  // namespace
}  // namespace moxel::test

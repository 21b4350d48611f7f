/*
 * Drives HunspellSpellChecking through proofread, isSpelled and resolve, mostly against in-memory
 * dictionaries handed over by a factory, so the results depend on tables filled in by the test
 * itself. The Checker fixture keeps a share of the same FakeDictionary the checker uses, which
 * lets a test fill the tables after construction and read the call counters afterwards. Time
 * limits run on a ManualClock that moves only when a test advances it. The final test uses the
 * dictionaries installed on the system and skips itself when they are absent.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "Linux/HunspellSpellChecking.h"
#include "Platform/Clock.h"

using namespace moxel;
using namespace std::chrono_literals;

namespace {

// A dictionary of known words. Like the desktop checkers, it lets words in capitals pass,
// which leaves them to the checker's own capital-word pass.
struct FakeDictionary : SpellingDictionary {
    std::set<std::string> known;
    std::map<std::string, std::vector<std::string>> guesses;
    std::map<std::string, std::string> corrections;
    // Atomic because look-ups may come from a thread other than the test's own. It counts spell,
    // suggest and correction together, so zero means that the dictionary was not touched.
    std::atomic<int> calls = 0;
    // Counted apart from the total, so a test can show that no correction was asked for even
    // though spell and suggest were called.
    std::atomic<int> correctionCalls = 0;

    bool spell(const std::string& word) override {
        ++calls;
        // Two or more bytes, all A to Z: "QXZW" passes without being known, while "I" has to be
        // listed in known.
        bool capitals = word.size() > 1 &&
                        std::all_of(word.begin(), word.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
        return capitals || known.count(word) > 0;
    }
    std::vector<std::string> suggest(const std::string& word) override {
        ++calls;
        auto it = guesses.find(word);
        return it == guesses.end() ? std::vector<std::string>{} : it->second;
    }
    std::optional<std::string> correction(const std::string& word) override {
        ++calls;
        ++correctionCalls;
        auto it = corrections.find(word);
        if (it == corrections.end()) return std::nullopt;
        return it->second;
    }
};

// Holds every look-up until opened, as a checker that takes too long.
struct StuckDictionary : SpellingDictionary {
    std::mutex mutex;
    std::condition_variable changed;
    // Nothing sets this back to false, so look-ups made after release return at once.
    bool open = false;

    void release() {
        std::lock_guard g(mutex);
        open = true;
        changed.notify_all();
    }
    bool spell(const std::string&) override {
        std::unique_lock g(mutex);
        // The condition is tested under the mutex before and after each wait, so a release that
        // comes before the wait is not missed and a spurious wake-up does not let a look-up
        // through.
        changed.wait(g, [&] { return open; });
        return true;
    }
    std::vector<std::string> suggest(const std::string&) override { return {}; }
    std::optional<std::string> correction(const std::string&) override { return std::nullopt; }
};

// Members are initialised in the order they are declared, and the checker's initialiser copies
// both pointers, so dictionary and clock have to stay above it.
struct Checker {
    std::shared_ptr<FakeDictionary> dictionary = std::make_shared<FakeDictionary>();
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    // The factory ignores the language it is given and returns the same dictionary each time, so
    // what a test puts into c.dictionary is what the checker sees.
    HunspellSpellChecking checker{{"en_US"},
                                  [d = dictionary](const std::string&) { return d; },
                                  "en_US",
                                  clock};
};

// Both are needed: the system test expects the two languages to be listed and looks up "colour" in
// each.
bool haveDictionaries() {
    return std::filesystem::exists("/usr/share/hunspell/en_US.dic") &&
           std::filesystem::exists("/usr/share/hunspell/en_GB.dic");
}

}  // namespace

TEST(SpellChecking, EmptyTextIsCleanWithoutAskingTheChecker) {
    Checker c;
    auto findings = c.checker.proofread("");
    // An empty optional means that the checker gave no answer, an empty list that it found nothing
    // wrong. The two must stay apart.
    ASSERT_TRUE(findings.has_value());
    EXPECT_TRUE(findings->empty());
    EXPECT_EQ(c.dictionary->calls, 0);
}

TEST(SpellChecking, CleanTextGivesAnEmptyListNotNothing) {
    Checker c;
    c.dictionary->known = {"All", "good", "here", "times"};
    // The number, the link and the mail address are not in known, so spell would reject them. If
    // proofread took one of them for a word, the list would not be empty.
    auto findings = c.checker.proofread("All good here, 42 times: https://exmple.org/zzq mail@nowhre.test");
    ASSERT_TRUE(findings.has_value());
    EXPECT_TRUE(findings->empty());
}

TEST(SpellChecking, FindingCountsUtf16UnitsAndKeepsFiveGuesses) {
    Checker c;
    c.dictionary->known = {"a", "is", "word"};
    c.dictionary->guesses["wrod"] = {"word", "rod", "wood", "wried", "wrong", "wordy", "wrath"};
    // The emoji before the word is one character but two UTF-16 units; é is one unit.
    auto findings = c.checker.proofread("\U0001F600 é is a wrod");
    ASSERT_TRUE(findings.has_value());
    ASSERT_EQ(findings->size(), 2u);
    EXPECT_EQ((*findings)[0].text, "é");
    EXPECT_EQ((*findings)[0].start, 3);
    EXPECT_EQ((*findings)[0].end, 4);
    const auto& f = (*findings)[1];
    // Positions run: emoji 0 to 2, é at 3, "is" at 5, "a" at 8, "wrod" at 10. Counting UTF-8 bytes
    // would give 13 and counting characters 9. Seven guesses go in and the first five come out in
    // the dictionary's order; with no entry in corrections, the last field stays empty.
    EXPECT_EQ(f, (TextSpan{"wrod", 10, 14, 0, "spelling", "\u2018wrod\u2019 isn\u2019t in your dictionary.",
                           {"word", "rod", "wood", "wried", "wrong"}, ""}));
}

TEST(SpellChecking, CorrectionIsTakenOnlyWhenItIsTheFirstGuessAndMoreThanACaseChange) {
    struct Case {
        std::vector<std::string> guesses;
        std::optional<std::string> proposed;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {{"the", "then"}, "the", "the"},     // first guess, real change
        {{"then", "the"}, "the", ""},        // not the first guess
        {{"Teh", "the"}, "Teh", ""},         // only the letter case differs
        {{"the"}, std::nullopt, ""},         // the checker proposes nothing
    };
    // A new Checker for each case keeps the guesses and corrections of one case out of the next.
    // "teh" is never added to known, so it is reported each time and only the correction varies.
    for (const auto& k : cases) {
        Checker c;
        c.dictionary->guesses["teh"] = k.guesses;
        // Without an entry, correction() returns nothing, which is how the last case plays a
        // checker with no proposal.
        if (k.proposed) c.dictionary->corrections["teh"] = *k.proposed;
        auto findings = c.checker.proofread("teh");
        ASSERT_TRUE(findings.has_value());
        ASSERT_EQ(findings->size(), 1u);
        EXPECT_EQ(findings->front().correction, k.expected) << k.guesses.front();
    }
    // Without guesses the checker is not asked for a correction at all.
    Checker c;
    c.dictionary->corrections["teh"] = "the";
    auto findings = c.checker.proofread("teh");
    ASSERT_TRUE(findings.has_value());
    EXPECT_EQ(findings->front().correction, "");
    EXPECT_EQ(c.dictionary->correctionCalls, 0);
}

TEST(SpellChecking, CapitalWordsAreReportedOnlyWhenNoFormIsKnown) {
    Checker c;
    // The fake's spell accepts any word in capitals, so a report can only come from the checker's
    // own pass. JOHN is excused by "John" and NASA by "nasa"; QXZW has no known form in any case
    // and is the one finding.
    c.dictionary->known = {"John", "said", "nasa", "is", "here"};
    c.dictionary->guesses["QXZW"] = {"QUIZ"};
    auto findings = c.checker.proofread("JOHN said QXZW NASA is here");
    ASSERT_TRUE(findings.has_value());
    ASSERT_EQ(findings->size(), 1u);
    EXPECT_EQ(findings->front().text, "QXZW");
    EXPECT_EQ(findings->front().start, 10);
    EXPECT_EQ(findings->front().end, 14);
    EXPECT_EQ(findings->front().guesses, std::vector<std::string>{"QUIZ"});
    EXPECT_EQ(findings->front().kind, "spelling");
}

TEST(SpellChecking, FindingsAreSortedByStartAcrossBothPasses) {
    Checker c;
    c.dictionary->known = {"and"};
    // ABCD at 0 and QQQ at 13 come from the capital-word pass, zzq at 5 from the ordinary one.
    // Joining the passes without sorting would give 5, 0, 13 or 0, 13, 5.
    auto findings = c.checker.proofread("ABCD zzq and QQQ");
    ASSERT_TRUE(findings.has_value());
    std::vector<std::int64_t> starts;
    for (const auto& f : *findings) starts.push_back(f.start);
    EXPECT_EQ(starts, (std::vector<std::int64_t>{0, 5, 13}));
}

TEST(SpellChecking, LateCheckerGivesNothingAndTheNextProofreadingStillWorks) {
    auto stuck = std::make_shared<StuckDictionary>();
    auto clock = std::make_shared<ManualClock>();
    HunspellSpellChecking checker({"en_US"}, [stuck](const std::string&) { return stuck; }, "en_US", clock);

    // Starts out holding a list, so that finding it empty at the end proves proofread returned
    // nothing, not that the assignment never happened.
    std::optional<std::vector<TextSpan>> late = std::vector<TextSpan>{};
    std::jthread caller([&] { late = checker.proofread("hello there"); });
    // The clock may move only once proofread is waiting on it. Advanced earlier, the time could
    // pass before the limit is set, and the join below would never return.
    clock->waitForSleepers(1);
    clock->advance(999ms);
    EXPECT_EQ(clock->sleepers(), 1);  // still waiting before the limit
    // 999 ms and 1 ms make exactly one second, the point at which proofread gives up although its
    // look-up is still blocked.
    clock->advance(1ms);
    // The other thread writes to late, so it has to end before the value is read.
    caller.join();
    EXPECT_FALSE(late.has_value());

    // Lets the look-up left over from the first proofreading finish. From here on spell accepts
    // every word and the clock stands still, so the second call can neither run out of time nor
    // find anything.
    stuck->release();
    auto next = checker.proofread("hello there");
    ASSERT_TRUE(next.has_value());
    EXPECT_TRUE(next->empty());
}

TEST(SpellChecking, WordChecksAnswerAlikeOnEveryThread) {
    Checker c;
    c.dictionary->known = {"colour", "well"};
    // "en", "en_US" and "en-US" all lead to the single en_US dictionary. An empty word counts as
    // spelled, though it is not in known.
    EXPECT_TRUE(c.checker.isSpelled("colour", "en"));
    EXPECT_FALSE(c.checker.isSpelled("colur", "en_US"));
    EXPECT_TRUE(c.checker.isSpelled("", "en"));
    EXPECT_FALSE(c.checker.isSpelled("colour", "fr"));  // no French dictionary: nothing is confirmed
    bool background = false;
    // The join comes before background is read, so a plain bool is enough.
    std::thread([&] { background = c.checker.isSpelled("well", "en-US"); }).join();
    EXPECT_TRUE(background);
}

TEST(SpellChecking, LanguagesResolveToTheClosestDictionary) {
    const std::vector<std::string> available = {"de_AT", "de_DE", "en_GB", "en_US", "pt_BR"};
    struct Case {
        std::string requested, preferred;
        std::optional<std::string> expected;
    };
    // Case, hyphens and an encoding suffix do not matter. A missing region falls back to the
    // preferred dictionary if it is of the same language, otherwise to a main one: en_AU gives
    // en_US although en_GB stands earlier in the list, and de gives de_DE, not de_AT. A preference
    // for another language is ignored, and an unknown language gets no substitute.
    const std::vector<Case> cases = {
        {"en_GB", "", "en_GB"},      {"en-gb", "", "en_GB"},         {"en_GB.UTF-8", "", "en_GB"},
        {"en", "", "en_US"},         {"en", "en_GB", "en_GB"},       {"en_AU", "en_GB", "en_GB"},
        {"en_AU", "", "en_US"},      {"de", "", "de_DE"},            {"de_CH", "", "de_DE"},
        {"pt", "", "pt_BR"},         {"fr", "", std::nullopt},       {"", "", std::nullopt},
        {"de", "en_GB", "de_DE"},
    };
    for (const auto& k : cases)
        EXPECT_EQ(HunspellSpellChecking::resolve(k.requested, available, k.preferred), k.expected)
            << k.requested << " / " << k.preferred;
}

TEST(SpellChecking, SystemDictionariesFindMisspellings) {
    if (!haveDictionaries()) GTEST_SKIP() << "hunspell dictionaries are not installed";
    HunspellSpellChecking::Options options;
    options.language = "en_US";
    HunspellSpellChecking checker(options);
    EXPECT_EQ(checker.language(), "en_US");
    EXPECT_EQ(checker.languages(), (std::vector<std::string>{"en_GB", "en_US"}));

    // The first proofreading loads the dictionary and may miss its second on a busy machine: the
    // text is asked again until the checker answers.
    std::optional<std::vector<TextSpan>> findings;
    for (auto until = std::chrono::steady_clock::now() + 20s; !findings && std::chrono::steady_clock::now() < until;)
        findings = checker.proofread("I beleive it isn\u2019t the 2nd time, see www.example.com");
    ASSERT_TRUE(findings.has_value()) << "the spell checker never answered";
    // One finding means that "isn’t" with its curly apostrophe, "2nd" and the web address were all
    // passed over.
    ASSERT_EQ(findings->size(), 1u);
    const auto& f = findings->front();
    EXPECT_EQ(f.text, "beleive");
    EXPECT_EQ(f.start, 2);
    EXPECT_EQ(f.end, 9);
    // How many guesses come back depends on the installed dictionary, so only the upper limit and
    // the first guess are fixed. The correction equals that first guess, as the rule for
    // corrections demands.
    EXPECT_LE(f.guesses.size(), 5u);
    ASSERT_FALSE(f.guesses.empty());
    EXPECT_EQ(f.guesses.front(), "believe");
    EXPECT_EQ(f.correction, "believe");

    // Abbreviations of single letters and full stops are no misspellings (their closest words,
    // "PS" and "eg", are not what was meant); a dotted word of longer parts still is checked.
    findings.reset();
    for (auto until = std::chrono::steady_clock::now() + 20s; !findings && std::chrono::steady_clock::now() < until;)
        findings = checker.proofread("P.S. I wrote, e.g. the letter, i.e. this one, in the U.S.A. at 9 a.m. to teh.pier");
    ASSERT_TRUE(findings.has_value()) << "the spell checker never answered";
    std::vector<std::string> words;
    for (const auto& finding : *findings) words.push_back(finding.text);
    EXPECT_EQ(words, std::vector<std::string>{"teh.pier"});

    // The language passed in decides, not the one the checker was set up with: the same word is
    // right in en_GB and wrong in en_US. Plain "en" accepts "color", and "sv", which has no
    // dictionary, confirms nothing.
    EXPECT_TRUE(checker.isSpelled("colour", "en_GB"));
    EXPECT_FALSE(checker.isSpelled("colour", "en_US"));
    EXPECT_TRUE(checker.isSpelled("color", "en"));
    EXPECT_FALSE(checker.isSpelled("colour", "sv"));
}

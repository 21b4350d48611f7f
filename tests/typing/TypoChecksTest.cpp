// Typo fixing as the writer types: the check after a read, the wait for the host to settle,
// the retype and its records, the read-back, the rest check, fixing in place, and the held chord.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <atomic>
#include <chrono>
#include <deque>
#include <future>
#include <map>

#include "Linux/HunspellSpellChecking.h"
#include "Platform/Clock.h"
#include "Platform/Graphemes.h"
#include "Platform/MemoryPreferences.h"
#include "Platform/Platform.h"
#include "Platform/SpellChecking.h"
#include "Scheduling/DelayedWork.h"
#include "Typing/TypoChecks.h"
#include "support/FakeTypoNeeds.h"
#include "support/FakeTypoWriter.h"
#include "QtTypingApp.h"

namespace moxel {
namespace {

using namespace std::chrono_literals;

// Finds the dictionary's misspellings among the ASCII words of a text.
std::vector<TypoFinding> findMisspellings(const std::string& text, const std::map<std::string, std::string>& fixes) {
    std::vector<TypoFinding> out;
    std::size_t i = 0;
    while (i < text.size()) {
        // The cast is needed because isalpha is undefined for negative values, which a plain char
        // can hold for bytes outside ASCII. Such bytes are normally skipped here, so they split
        // words.
        if (!std::isalpha(static_cast<unsigned char>(text[i]))) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < text.size() && std::isalpha(static_cast<unsigned char>(text[j]))) ++j;
        std::string word = text.substr(i, j - i);
        // The lookup is by the lowercased word, so "Teh" finds the entry for "teh". The capital is
        // put back below, giving "The".
        if (auto it = fixes.find(graphemes::lowercased(word)); it != fixes.end()) {
            std::string to = it->second;
            if (std::isupper(static_cast<unsigned char>(word[0]))) to[0] = char(std::toupper(to[0]));
            // The range is a start and a length in bytes. These equal UTF-16 units only while the
            // text before the word is ASCII, as it is in these tests.
            out.push_back({{int64_t(i), int64_t(j - i)}, {to}, true, "spelling"});
        }
        i = j;
    }
    return out;
}

// Drives the typo memory and the checks by hand: time moves only through advance(), keys come from
// type(), and field reads and inserts wait in queues until a test answers them. Members are
// initialised in declaration order, so the clock, timers and needs must stay above the members
// built from them, and checks must stay last.
struct Fixture {
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(Clock::Instant(100s));
    std::shared_ptr<ClockDelayedWork> timers = std::make_shared<ClockDelayedWork>(clock);
    std::shared_ptr<MemoryPreferences> preferences = std::make_shared<MemoryPreferences>();
    int64_t inputCount = 0;
    // The memory gets callbacks for the front process and the input count instead of values, so a
    // test can change either field at any moment and the next call sees it.
    TypoFixes typos{FakeTypoWriter::make([this] { return front; }), timers, clock, [this] { return inputCount; }};

    // The world the checks see.
    std::map<std::string, std::string> dictionary{{"recieve", "receive"}, {"teh", "the"}, {"wrod", "word"}};
    // Passed on with the findings. False plays a checker that did not get through the whole text.
    bool complete = true;
    // False makes the checker give no answer at all, which differs from an answer without
    // findings.
    bool hasChecker = true;
    std::vector<std::string> checked;  // texts given to the checker
    std::optional<pid_t> front = 42;
    bool secure = false, composing = false;
    std::shared_ptr<test::FakeTypoNeeds> needs = std::make_shared<test::FakeTypoNeeds>();

    // One insert as it was handed over. The three callbacks are kept uncalled, so a test can press
    // a key or move the session between the handover and the posting, and then see whether proceed
    // still agrees.
    struct Insert {
        std::string text;
        int64_t deleting;
        std::string expectedPrefix;
        std::function<bool()> proceed;
        std::function<void()> didPost;
        std::function<void(bool)> done;
    };
    std::vector<Insert> inserts;
    // Unanswered reads, oldest first. The checks get no field until answerRead() takes one from
    // here.
    std::deque<std::function<void(FieldRead)>> reads;
    int readsAsked = 0;
    struct Replace {
        UTF16Range range;
        std::string expected, text;
        // The manual clock's time of the attempt in seconds, from which the pause between retries
        // is measured.
        double at;
        bool operator==(const Replace&) const = default;
    };
    std::vector<Replace> replaces;
    // Decides whether the field accepts a replacement. Tests override it to make one word fail
    // while the others succeed.
    std::function<bool(const Replace&)> replaceAnswer = [](const Replace&) { return true; };
    // The field over the fixture's reads, inserts and replaces.
    struct Field final : TypoField {
        // Holds a reference to the fixture, so it must not be used after the fixture is gone.
        explicit Field(Fixture& f) : f(f) {}
        Fixture& f;
        void read(std::function<void(FieldRead)> done) override {
            ++f.readsAsked;
            f.reads.push_back(std::move(done));
        }
        void insert(const std::string& text, int64_t deleting, const FieldSnapshot& expected,
                    std::function<bool()> proceed, std::function<void()> didPost,
                    std::function<void(bool)> done) override {
            f.inserts.push_back({text, deleting, expected.context.prefix, proceed, didPost, done});
        }
        // Allows fixing in place; without a true answer here the tests of far words would have
        // nothing to observe.
        bool replacesInPlace() override { return true; }
        void replace(UTF16Range range, const MarkSource&, const std::string& expected, const std::string& text,
                     std::function<bool()> quiet, std::function<void(bool)> done) override {
            // The attempt is recorded before quiet() is asked, so one that quiet() refuses still
            // counts in replaces. The answer is given inside the call, which lets a run go on to
            // its next word before replace() returns.
            Replace r{range, expected, text, seconds(f.clock->now())};
            f.replaces.push_back(r);
            done(quiet() && f.replaceAnswer(r));
        }
        std::optional<pid_t> frontPID() override { return f.front; }
        bool secureInput() override { return f.secure; }
        bool inputMethodActive() override { return f.composing; }
    };

    // Built with needed(), which fills in the shared fake before the checks receive it. The
    // preferences are passed as well, so that what firstFix() remembers can be read back.
    TypoChecks checks{typos, std::make_shared<Field>(*this), needed(), timers, preferences};

    Fixture() {
        // Connects the pause in typing to the check at rest. Tests that advance 0.3 s after a key
        // rely on this to see a read asked for.
        typos.onRest = [this] { checks.restTypoCheck(); };
    }

    // The fake needs, seen through the dictionary: the other applications' code editor and
    // self-marking application, the session at revision 1.
    TypoChecks::Needs needed() {
        // Runs while the fixture is still being constructed, so it may only touch members declared
        // above checks. The checker's lambda reads the dictionary and the flags when it is called,
        // so changes made later by a test take effect.
        needs->codeApps = {"org.example.code"};
        needs->ownSpelling = {"org.example.marks"};
        needs->currentRevision = 1;
        needs->checker = [this](const std::string& text) -> std::optional<TypoChecks::Findings> {
            // Returns before the text is recorded, so a test without a checker sees an empty
            // checked list.
            if (!hasChecker) return std::nullopt;
            checked.push_back(text);
            return TypoChecks::Findings{findMisspellings(text, dictionary), complete};
        };
        // One fake fills all four roles, so what the checks do through any of them is recorded in
        // one place.
        return {needs, needs, needs, needs};
    }

    void advance(double s) {
        // The clock moves before the timers run, so work that comes due already sees the new time.
        // Tests with several waits in a row advance in steps, one for each wait, instead of one
        // long jump.
        clock->advance(duration(s));
        timers->runDue();
    }
    void type(std::string_view text) {
        for (auto character : graphemes::split(text)) {
            // The count rises before typed() is called, so the memory sees the new number while it
            // handles the key. No time passes between characters; the whole text is typed at one
            // instant.
            ++inputCount;
            typos.typed(character);
        }
    }
    FieldSnapshot snapshot(std::string prefix, std::string bundle = "org.example.mail") {
        FieldSnapshot s;
        s.pid = 42;
        s.bundleID = std::move(bundle);
        s.appName = "Mail";
        // The caret is taken from the prefix before the next statement moves the string away;
        // swapped, the length could be lost. It counts bytes, which match UTF-16 units for the
        // ASCII texts used here.
        s.selection = {int64_t(prefix.size()), 0};
        s.context.prefix = std::move(prefix);
        return s;
    }
    // Posts the oldest insert as the reader would: asks proceed, then posts.
    bool post(std::size_t i = 0) {
        auto& in = inserts.at(i);
        // proceed() is asked at the last moment before posting, so a key or a session change since
        // the handover can still stop the insert. didPost runs only on a yes and before done,
        // while done hears the outcome either way.
        bool go = in.proceed();
        if (go && in.didPost) in.didPost();
        in.done(go);
        return go;
    }
    void answerRead(FieldRead answer) {
        ASSERT_FALSE(reads.empty());
        // The callback is taken off the queue before it is called, because the answer may lead to
        // another read that is pushed onto the same queue.
        auto done = std::move(reads.front());
        reads.pop_front();
        done(std::move(answer));
    }
};

TEST(TypoChecksRetype, FixIsTypedOnceTheHostSettlesAndRecorded) {
    Fixture f;
    f.type("I recieve ");
    // True means that a fix was found and is on its way, even though nothing has been inserted
    // yet.
    EXPECT_TRUE(f.checks.fixTypos(f.snapshot("I recieve "), 1));
    EXPECT_EQ(f.checked, std::vector<std::string>{"I recieve "});
    EXPECT_TRUE(f.inserts.empty());  // the host has 0.12 s after the last key
    f.advance(0.11);
    EXPECT_TRUE(f.inserts.empty());
    f.advance(0.01);
    ASSERT_EQ(f.inserts.size(), 1u);
    EXPECT_EQ(f.inserts[0].text, "receive ");
    // "recieve " is eight units with the space after it. The caret stands behind that space, so it
    // has to be deleted and typed again along with the word.
    EXPECT_EQ(f.inserts[0].deleting, 8);
    EXPECT_EQ(f.inserts[0].expectedPrefix, "I recieve ");

    ASSERT_TRUE(f.post());
    ASSERT_TRUE(f.typos.last);
    // The record keeps the retyped stretch with its space, while the note further down holds the
    // bare word and the text before it.
    EXPECT_EQ(f.typos.last->fix.original, "recieve ");
    EXPECT_EQ(f.typos.last->fix.fixed, "receive ");
    // The burst follows the fix, so the next check compares the field with what now stands there
    // instead of with the keys that were pressed.
    EXPECT_EQ(f.typos.burst.text(), "I receive ");
    EXPECT_EQ(f.needs->saved, (std::vector<std::array<int64_t, 4>>{{7, 0, 8, 1}}));
    EXPECT_EQ(f.needs->notes, (std::vector<std::tuple<std::string, std::string, std::string>>{{"recieve", "receive", "I "}}));
    EXPECT_EQ(f.needs->trackerForgot, 1);
    EXPECT_EQ(f.needs->afterFix, 1);
    EXPECT_TRUE(f.checks.confirming());
}

// Given no checkers, the checks ask the desktop's spell checker, as the running program does, on a
// thread of their own: the key's read ends while the checker still works, and its fix is typed
// on the main thread once it answers.
TEST(TypoChecksRetype, WithoutCheckersTheDesktopsSpellCheckerFindsOffTheMainThread) {
    // Blocks in proofread() until the test releases it. If the check ran on the calling thread,
    // fixTypos() would sit in that wait, and the test could not reach the line that releases it.
    struct Spelling final : SpellChecking {
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        // Atomic because the checker's thread sets it while the test's thread reads it.
        std::atomic<bool> asked{false};
        std::optional<std::vector<TextSpan>> proofread(const std::string& text) override {
            asked = true;
            released.wait_for(5s);  // bounded: a checker run on the main thread fails the test, not hangs it
            std::vector<TextSpan> spans;
            if (auto at = text.find("recieve"); at != std::string::npos) {
                TextSpan span;
                // The span gives a start and an end, not a length: the word is seven units long,
                // so the end is the start plus 7.
                span.start = int64_t(at);
                span.end = int64_t(at) + 7;
                span.kind = "spelling";
                span.correction = "receive";
                spans.push_back(span);
            }
            return spans;
        }
        bool isSpelled(const std::string& word, const std::string&) override { return word != "recieve"; }
    };
    // The answer comes back through Qt's event loop, so an application object has to exist before
    // events are processed below.
    moxel::testing::typingQtApp();
    auto previous = Platform::spelling();
    auto spelling = std::make_shared<Spelling>();
    // The spell checker is process-wide. It is set before the checks that will look for it are
    // made, and the previous one is put back at the end so that later tests do not inherit this
    // one.
    Platform::setSpelling(spelling);
    {
        Fixture f;
        // A second set of checks over the same typing memory, with null in place of the checkers,
        // which makes it turn to the desktop's spell checker.
        TypoChecks plain(f.typos, std::make_shared<Fixture::Field>(f),
                         TypoChecks::Needs{f.needs, f.needs, f.needs, nullptr}, f.timers);
        f.type("I recieve ");
        f.advance(0.2);
        EXPECT_FALSE(plain.fixTypos(f.snapshot("I recieve "), 1)) << "the read does not wait for the checker";
        EXPECT_TRUE(f.inserts.empty());
        spelling->release.set_value();
        // The deadline is in real time because the checker runs on a real thread; the manual clock
        // does not move while waiting.
        auto deadline = std::chrono::steady_clock::now() + 10s;
        while (f.inserts.empty() && std::chrono::steady_clock::now() < deadline) {
            // Both halves of the loop are needed: processing events lets the worker's answer
            // arrive on this thread, and runDue() runs work that the answer may have put on the
            // timers.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            f.timers->runDue();
        }
        EXPECT_TRUE(spelling->asked);
        ASSERT_EQ(f.inserts.size(), 1u);
        EXPECT_EQ(f.inserts[0].text, "receive ");
    }
    Platform::setSpelling(previous);
}

// An answer that comes later is typed when the session and the typing are still those it was
// asked for, and dropped when the writer typed on or the session moved meanwhile.
TEST(TypoChecksRetype, CheckersAnsweringLaterAreTypedOnlyForTheTypingTheyChecked) {
    struct Case {
        const char* name;
        // Runs after the check was asked for and before its answer is delivered.
        std::function<void(Fixture&)> meanwhile;
        bool typed;
    };
    const Case cases[] = {
        {"nothing happened", [](Fixture&) {}, true},
        {"the writer typed on", [](Fixture& f) { f.type("a"); }, false},
        {"the session moved", [](Fixture& f) { f.needs->currentRevision = 2; }, false},
    };
    for (const auto& c : cases) {
        Fixture f;
        // The fake now stores each answer in checksWaiting, and the test delivers it by calling
        // the stored function.
        f.needs->holdChecks = true;
        f.type("I recieve ");
        f.advance(0.2);
        // False because nothing has been found yet when the call returns, although a fix may still
        // follow.
        EXPECT_FALSE(f.checks.fixTypos(f.snapshot("I recieve "), 1)) << c.name;
        ASSERT_EQ(f.needs->checksWaiting.size(), 1u) << c.name;
        EXPECT_TRUE(f.inserts.empty()) << c.name;
        c.meanwhile(f);
        f.needs->checksWaiting[0]();
        // Gives a fix that would still have to wait for the host time to go out, so that an empty
        // list really means the answer was dropped.
        f.advance(0.2);
        ASSERT_EQ(f.inserts.size(), c.typed ? 1u : 0u) << c.name;
        if (c.typed) EXPECT_EQ(f.inserts[0].text, "receive ") << c.name;
    }
    // Nor does an answer reach checks that are gone.
    Fixture f;
    f.needs->holdChecks = true;
    f.type("I recieve ");
    f.advance(0.2);
    {
        // Destroyed at the end of this block while its answer is still held by the fake.
        // Delivering the answer afterwards must neither reach the destroyed object nor insert
        // anything.
        TypoChecks gone(f.typos, std::make_shared<Fixture::Field>(f), TypoChecks::Needs{f.needs, f.needs, f.needs, f.needs},
                        f.timers);
        gone.fixTypos(f.snapshot("I recieve "), 1);
    }
    ASSERT_EQ(f.needs->checksWaiting.size(), 1u);
    f.needs->checksWaiting[0]();
    EXPECT_TRUE(f.inserts.empty());
}

TEST(TypoChecksRetype, SettledHostIsTypedAtOnceWithNotesForEveryWord) {
    Fixture f;
    f.type("Dear Sam, Teh wrod ");
    // 0.2 s is past the 0.12 s the host is given, so the insert appears during fixTypos() itself.
    f.advance(0.2);
    EXPECT_TRUE(f.checks.fixTypos(f.snapshot("Dear Sam, Teh wrod "), 1));
    ASSERT_EQ(f.inserts.size(), 1u);
    EXPECT_EQ(f.inserts[0].text, "The word ");
    // One retype covers both words: it deletes from the first wrong word to the caret, and "Teh
    // wrod " is 4 + 5 = 9 units.
    EXPECT_EQ(f.inserts[0].deleting, 9);
    f.post();
    // The second note's text before the word already reads "The", so each note shows the text as
    // it stands once the earlier words are fixed.
    EXPECT_EQ(f.needs->notes, (std::vector<std::tuple<std::string, std::string, std::string>>{
                           {"Teh", "The", "Dear Sam, "}, {"wrod", "word", "Dear Sam, The "}}));
    EXPECT_EQ(f.needs->saved, (std::vector<std::array<int64_t, 4>>{{7, 0, 9, 2}}));
}

TEST(TypoChecksRetype, NothingIsCheckedOrFixedWhereItMustNotBe) {
    struct Case {
        const char* name;
        std::function<void(Fixture&, FieldSnapshot&)> setUp;
        bool checks;  // whether the checker is asked at all
    };
    const Case cases[] = {
        {"word still being typed", [](Fixture& f, FieldSnapshot& s) { f.type("I recieve"); s = f.snapshot("I recieve"); }, false},
        {"code editor", [](Fixture& f, FieldSnapshot& s) { s.bundleID = "org.example.code"; }, false},
        {"application marks its own spelling", [](Fixture& f, FieldSnapshot& s) { s.bundleID = "org.example.marks"; }, false},
        {"canvas", [](Fixture&, FieldSnapshot& s) { s.canvas = true; }, false},
        {"standing back", [](Fixture& f, FieldSnapshot&) { f.typos.standingBack.insert("org.example.mail"); }, false},
        {"field does not end with the run", [](Fixture& f, FieldSnapshot& s) { s = f.snapshot("I receive "); }, false},
        {"in-place fixing holds the field", [](Fixture& f, FieldSnapshot&) { f.typos.isClaimed = true; }, false},
        {"no checker", [](Fixture& f, FieldSnapshot&) { f.hasChecker = false; }, false},
        {"session moved on", [](Fixture& f, FieldSnapshot&) { f.needs->currentRevision = 2; }, true},
        {"word declined before", [](Fixture& f, FieldSnapshot&) { f.typos.declined.insert("recieve"); }, true},
        {"finding inside a slash command", [](Fixture& f, FieldSnapshot&) { f.needs->commands = {{0, 9}}; }, true},
        {"command elsewhere", [](Fixture& f, FieldSnapshot&) { f.needs->commands = {{0, 1}, {9, 0}}; }, true},
    };
    for (const auto& c : cases) {
        Fixture f;
        FieldSnapshot s = f.snapshot("I recieve ");
        // The first case types its own unfinished word in setUp. The others start from the same
        // finished run, which setUp then spoils in one respect.
        if (std::string(c.name) != "word still being typed") f.type("I recieve ");
        c.setUp(f, s);
        f.advance(0.2);
        bool answer = f.checks.fixTypos(s, 1);
        // Leaves time for a delayed insert to show itself. A check at rest may ask for a read
        // meanwhile, but no read is answered here, so it cannot add to the checked texts.
        f.advance(1);
        EXPECT_EQ(f.checked.size(), c.checks ? 1u : 0u) << c.name;
        if (std::string(c.name) == "command elsewhere") {
            EXPECT_TRUE(answer) << c.name;  // an empty range or one before the word overlaps nothing
            EXPECT_EQ(f.inserts.size(), 1u) << c.name;
            continue;
        }
        EXPECT_FALSE(answer) << c.name;
        EXPECT_TRUE(f.inserts.empty()) << c.name;
    }
}

TEST(TypoChecksRetype, OnlyTheCurrentLineIsCheckedWhileTyping) {
    Fixture f;
    f.type("teh\nI recieve ");
    f.advance(0.2);
    // The line above holds "teh", which the dictionary knows. It is neither sent to the checker
    // nor fixed, as the snapshot's text is cut at the line break first.
    EXPECT_TRUE(f.checks.fixTypos(f.snapshot("teh\nI recieve "), 1));
    EXPECT_EQ(f.checked, std::vector<std::string>{"I recieve "});
    ASSERT_EQ(f.inserts.size(), 1u);
    EXPECT_EQ(f.inserts[0].text, "receive ");
    // The run spans lines, so the check did not examine all of it.
    EXPECT_FALSE(f.typos.checkedText);
}

TEST(TypoChecksRetype, StaleWorkWritesNothing) {
    // A key during the settling wait: nothing is inserted and the examined run is forgotten.
    {
        Fixture f;
        f.type("I recieve ");
        // No time has passed since the last key, so the fix is found but waits for the host to
        // settle.
        ASSERT_TRUE(f.checks.fixTypos(f.snapshot("I recieve "), 1));
        // The run is a single line, so it counts as examined in full. The key typed next changes
        // the run.
        EXPECT_EQ(f.typos.checkedText, "I recieve ");
        f.type("a");
        f.advance(0.2);
        EXPECT_TRUE(f.inserts.empty());
        EXPECT_FALSE(f.checks.retypeWaiting());
    }
    // The session passes its deadline during the wait.
    {
        Fixture f;
        f.type("I recieve ");
        ASSERT_TRUE(f.checks.fixTypos(f.snapshot("I recieve "), 1));
        // The snapshot was checked for revision 1. Moving the session to 2 during the wait makes
        // the fix stale although no key was pressed.
        f.needs->currentRevision = 2;
        f.advance(0.2);
        EXPECT_TRUE(f.inserts.empty());
    }
    // A key after the insert was handed to the reader but before its first key went out.
    {
        Fixture f;
        f.type("I recieve ");
        f.advance(0.2);
        ASSERT_TRUE(f.checks.fixTypos(f.snapshot("I recieve "), 1));
        ASSERT_EQ(f.inserts.size(), 1u);
        f.type("x");
        // proceed() notices the new key and refuses, so didPost is never called. The records hang
        // on the posting, not on the handover, and therefore stay empty.
        EXPECT_FALSE(f.post());
        EXPECT_FALSE(f.typos.last);
        EXPECT_TRUE(f.needs->notes.empty());
        EXPECT_EQ(f.needs->afterFix, 0);  // the new key brings its own suggestion
        EXPECT_FALSE(f.checks.confirming());
    }
    // A refused insert with the pass still current asks for a suggestion, records nothing.
    {
        Fixture f;
        f.type("I recieve ");
        f.advance(0.2);
        ASSERT_TRUE(f.checks.fixTypos(f.snapshot("I recieve "), 1));
        // Reports failure without asking proceed(), as when the field refuses the text. No new key
        // is there to bring a suggestion, so the checks ask for one themselves.
        f.inserts[0].done(false);
        EXPECT_EQ(f.needs->afterFix, 1);
        EXPECT_FALSE(f.typos.last);
    }
}

TEST(TypoChecksRetype, AfterAFixTheOldReadCannotWriteAgain) {
    Fixture f;
    f.type("I recieve ");
    f.advance(0.2);
    FieldSnapshot old = f.snapshot("I recieve ");
    ASSERT_TRUE(f.checks.fixTypos(old, 1));
    // Both inserts are handed over because neither has been posted yet. Had the second been posted
    // too, it would have deleted eight units from text that was already fixed.
    ASSERT_TRUE(f.checks.fixTypos(old, 1));  // a second read of the same state
    ASSERT_EQ(f.inserts.size(), 2u);
    EXPECT_TRUE(f.post(0));
    EXPECT_FALSE(f.post(1));  // the first fix moved the epoch on
    // While the fix is arriving the run's start is unknown: no check.
    EXPECT_FALSE(f.checks.fixTypos(f.snapshot("I receive "), 1));
}

TEST(TypoChecksConfirm, ReadsBackUntilTheFixShows) {
    // Shown at the first read: exactly one read.
    {
        Fixture f;
        f.type("I recieve ");
        f.advance(0.2);
        f.checks.fixTypos(f.snapshot("I recieve "), 1);
        f.post();
        // Stops one millisecond short of the first read, to show that it comes at 40 ms and not
        // earlier.
        f.advance(0.039);
        EXPECT_EQ(f.readsAsked, 0);
        f.advance(0.001);
        ASSERT_EQ(f.readsAsked, 1);
        // The field now ends with the corrected text, which confirms the fix and cancels the reads
        // that would have followed.
        f.answerRead(FieldRead::ready(f.snapshot("I receive ")));
        EXPECT_TRUE(f.typos.last->confirmed);
        f.advance(2);
        EXPECT_EQ(f.readsAsked, 1);
        EXPECT_FALSE(f.checks.confirming());
    }
    // Never shown (reads that give no field): four reads, 40, 160, 420 and 820 ms after posting.
    {
        Fixture f;
        f.type("I recieve ");
        f.advance(0.2);
        f.checks.fixTypos(f.snapshot("I recieve "), 1);
        f.post();
        std::vector<int> expected{1, 2, 3, 4};
        // Each step is the wait since the read before it. Added up they give 0.04, 0.16, 0.42 and
        // 0.82 s after the posting.
        std::vector<double> steps{0.04, 0.12, 0.26, 0.40};
        for (std::size_t i = 0; i < steps.size(); ++i) {
            // Each wait is split just before its end, so the loop catches a read that comes too
            // early as well as one that is missing.
            f.advance(steps[i] - 0.001);
            EXPECT_EQ(f.readsAsked, expected[i] - 1) << i;
            f.advance(0.001);
            EXPECT_EQ(f.readsAsked, expected[i]) << i;
            f.answerRead(FieldRead::blocked("No text field has the focus."));
        }
        f.advance(5);
        EXPECT_EQ(f.readsAsked, 4);
        EXPECT_FALSE(f.typos.last->confirmed);
    }
}

TEST(TypoChecksConfirm, ANewFixCancelsTheRunningConfirmation) {
    Fixture f;
    f.type("I recieve ");
    f.advance(0.2);
    f.checks.fixTypos(f.snapshot("I recieve "), 1);
    f.post();
    f.advance(0.04);
    ASSERT_EQ(f.readsAsked, 1);
    f.answerRead(FieldRead::blocked("busy"));
    f.advance(0.06);  // 100 ms after the first fix, a second one
    // Starts the confirmation directly, without typing a second fix. Its reads are due 40, 160 and
    // 420 ms from here, that is 140, 260 and 520 ms after the first posting.
    f.checks.confirmFix();
    f.advance(0.04);
    EXPECT_EQ(f.readsAsked, 2);  // the second confirmation's first read; the first made no more
    f.answerRead(FieldRead::blocked("busy"));
    f.advance(0.12);
    // The cancelled confirmation would have read at 160 ms. Had it lived on, the count at 260 ms
    // would be 4 instead of 3.
    EXPECT_EQ(f.readsAsked, 3);
    f.answerRead(FieldRead::blocked("busy"));
    // A late answer of the cancelled confirmation changes nothing.
    f.advance(0.26);
    EXPECT_EQ(f.readsAsked, 4);
}

TEST(TypoChecksRest, RunsOnlyWhenTheRunHoldsAnUnexaminedWordEnd) {
    Fixture f;
    f.type("hello ");
    // Marks the first word as examined by hand, without going through a check. "wrold" adds no
    // word end after it, so resting there asks for nothing; the space in " and" does.
    f.typos.checkedText = "hello ";
    f.type("wrold");
    f.advance(0.3);
    EXPECT_EQ(f.readsAsked, 0);
    f.type(" and");
    f.advance(0.3);
    EXPECT_EQ(f.readsAsked, 1);

    // Conditions that keep it from reading.
    struct Case {
        const char* name;
        std::function<void(Fixture&)> setUp;
    };
    const Case cases[] = {
        {"paused", [](Fixture& f) { f.needs->isPaused = true; }},
        {"no access", [](Fixture& f) { f.needs->running = false; }},
        {"own window in front", [](Fixture& f) { f.needs->ownInFront = true; }},
        {"three incomplete checks", [](Fixture& f) { f.typos.attempts = 3; }},
    };
    for (const auto& c : cases) {
        Fixture g;
        c.setUp(g);
        g.type("I wrote ");
        g.advance(0.3);
        EXPECT_EQ(g.readsAsked, 0) << c.name;
    }
}

TEST(TypoChecksRest, IncompleteChecksStopAfterThreeInARow) {
    Fixture f;
    f.complete = false;
    f.type("all good ");
    // Five rounds are offered, more than the limit, and the loop ends early once no read is asked
    // for. The count of three below therefore comes from the checks and not from the loop.
    for (int i = 0; i < 5; ++i) {
        f.advance(0.3);
        if (f.reads.empty()) break;
        f.answerRead(FieldRead::ready(f.snapshot("all good ")));
        // Nothing found: the check counts an attempt and, while the host settles, goes again.
        f.typos.lastKey = seconds(f.clock->now());
    }
    EXPECT_EQ(f.checked.size(), 3u);
    EXPECT_EQ(f.typos.attempts, 3);

    // A complete check at rest examines the whole run.
    Fixture g;
    g.type("all good ");
    g.advance(0.3);
    g.answerRead(FieldRead::ready(g.snapshot("all good ")));
    // With a complete answer the run is remembered as examined, and the further second of rest
    // brings no second read.
    EXPECT_EQ(g.typos.checkedText, "all good ");
    g.advance(1);
    EXPECT_EQ(g.readsAsked, 1);
}

TEST(TypoChecksRest, NearWordIsRetypedFarWordsAreFixedInPlace) {
    // Near the caret: retyped at rest.
    {
        Fixture f;
        f.type("I recieve ");
        f.advance(0.3);
        f.answerRead(FieldRead::ready(f.snapshot("I recieve ")));
        // The read at rest leads to the same retype as a read after a key, since the word is close
        // to the caret on its own line.
        ASSERT_EQ(f.inserts.size(), 1u);
        EXPECT_EQ(f.inserts[0].text, "receive ");
        EXPECT_TRUE(f.replaces.empty());
    }
    // On the line before the caret: replaced where it stands, caret untouched.
    {
        Fixture f;
        f.type("I recieve\nit ");
        f.advance(0.3);
        FieldSnapshot s = f.snapshot("I recieve\nit ");
        s.context.suffix = " and more";
        f.answerRead(FieldRead::ready(s));
        EXPECT_TRUE(f.inserts.empty());
        // At rest the whole run is checked, line break included, while a check during typing sees
        // just the caret's line.
        EXPECT_EQ(f.checked, std::vector<std::string>{"I recieve\nit "});
        ASSERT_EQ(f.replaces.size(), 1u);
        // The range counts from the start of the field's text: "I " is two units and the word
        // seven. The text after the caret does not shift it.
        EXPECT_EQ(f.replaces[0].range, (UTF16Range{2, 7}));
        EXPECT_EQ(f.replaces[0].expected, "recieve");
        EXPECT_EQ(f.replaces[0].text, "receive");
        // The burst takes the replacement too, though the caret never moved. Otherwise it would no
        // longer match the end of the field at the next check.
        EXPECT_EQ(f.typos.burst.text(), "I receive\nit ");
        EXPECT_FALSE(f.typos.isClaimed);
        EXPECT_EQ(f.needs->notes, (std::vector<std::tuple<std::string, std::string, std::string>>{{"recieve", "receive", "I "}}));
        EXPECT_EQ(f.needs->saved, (std::vector<std::array<int64_t, 4>>{{7, 0, 7, 0}}));
        EXPECT_EQ(f.needs->afterFix, 1);
        EXPECT_EQ(f.needs->trackerForgot, 1);
    }
    // 70 units back on the same line: not retyped while typing, replaced in place at rest.
    {
        Fixture f;
        // The run is 4 + 66 + 1 = 71 units. Retyping from "teh" would mean deleting and typing
        // again everything up to the caret to change one short word.
        std::string text = "teh " + std::string(66, 'x') + " ";
        f.type(text);
        EXPECT_FALSE(f.checks.fixTypos(f.snapshot(text), 1));
        EXPECT_TRUE(f.inserts.empty());
        f.advance(0.3);
        f.answerRead(FieldRead::ready(f.snapshot(text)));
        ASSERT_EQ(f.replaces.size(), 1u);
        EXPECT_EQ(f.replaces[0].range, (UTF16Range{0, 3}));
    }
}

TEST(TypoChecksInPlace, LastWordFirstAndAFailedWordEndsTheRun) {
    Fixture f;
    std::string line = "teh one wrod two recieve three\n";
    f.type(line + "ok ");
    // Refuses one word in the middle, so that the words on either side of it show where the run
    // stops.
    f.replaceAnswer = [](const auto& r) { return r.expected != "wrod"; };
    f.advance(0.3);
    f.answerRead(FieldRead::ready(f.snapshot(line + "ok ")));
    // recieve, then wrod three times 0.12 s apart; teh is never tried.
    ASSERT_EQ(f.replaces.size(), 2u);
    EXPECT_EQ(f.replaces[0].expected, "recieve");
    EXPECT_EQ(f.replaces[1].expected, "wrod");
    // The claim is held through the pause between attempts, which keeps a check of newly typed
    // text from writing into the field meanwhile.
    EXPECT_TRUE(f.typos.isClaimed);
    // Two pauses, one for each retry: with the first attempt made at once, "wrod" is tried three
    // times before the run gives up and drops its claim.
    f.advance(0.12);
    f.advance(0.12);
    ASSERT_EQ(f.replaces.size(), 4u);
    EXPECT_EQ(f.replaces[3].expected, "wrod");
    EXPECT_NEAR(f.replaces[3].at - f.replaces[2].at, 0.12, 1e-9);
    EXPECT_FALSE(f.typos.isClaimed);
    EXPECT_EQ(f.needs->notes.size(), 1u);
    EXPECT_EQ(f.needs->saved.size(), 1u);
    EXPECT_EQ(std::get<0>(f.needs->notes[0]), "recieve");
    // The text before the noted word still has "teh" and "wrod", because neither was replaced. A
    // note shows what stands in the field, not what the checker proposed.
    EXPECT_EQ(std::get<2>(f.needs->notes[0]), "teh one wrod two ");
}

TEST(TypoChecksInPlace, NotesInTextOrderWithTheCorrectedTextBefore) {
    Fixture f;
    std::string line = "so teh cat will recieve it\n";
    f.type(line + "x ");
    f.advance(0.3);
    f.answerRead(FieldRead::ready(f.snapshot(line + "x ")));
    ASSERT_EQ(f.replaces.size(), 2u);
    // Working from the end keeps the ranges of earlier words valid, even when a correction is
    // longer or shorter than the word it replaces. The notes below are nevertheless given in
    // reading order.
    EXPECT_EQ(f.replaces[0].text, "receive");
    EXPECT_EQ(f.replaces[1].text, "the");
    EXPECT_EQ(f.needs->notes, (std::vector<std::tuple<std::string, std::string, std::string>>{
                           {"teh", "the", "so "}, {"recieve", "receive", "so the cat will "}}));
}

TEST(TypoChecksInPlace, KeyDuringThePauseEndsTheRunAndKeepsWhatWasDone) {
    Fixture f;
    std::string line = "teh one recieve\n";
    f.type(line + "ok ");
    f.replaceAnswer = [](const auto& r) { return r.expected != "teh"; };
    f.advance(0.3);
    f.answerRead(FieldRead::ready(f.snapshot(line + "ok ")));
    ASSERT_EQ(f.replaces.size(), 2u);  // recieve replaced, teh's first attempt failed
    // The key arrives while the second attempt at "teh" is still waiting. When the pause ends, no
    // further replace call is made, but the note for the word already replaced stays.
    f.type("z");
    f.advance(0.12);
    EXPECT_EQ(f.replaces.size(), 2u);
    EXPECT_FALSE(f.typos.isClaimed);
    EXPECT_EQ(f.needs->notes.size(), 1u);
}

TEST(TypoChecksInPlace, RefusedAtOnceWhenNothingMayBeWritten) {
    struct Case {
        const char* name;
        std::function<void(Fixture&)> setUp;
        int tries;  // replace calls made
    };
    // In most cases the refusal comes before the field is touched, so no replace call is recorded.
    // Only a field that itself says no is tried again, up to three times.
    const Case cases[] = {
        {"secure input", [](Fixture& f) { f.secure = true; }, 0},
        {"input method composing", [](Fixture& f) { f.composing = true; }, 0},
        {"another process in front", [](Fixture& f) { f.front = 7; }, 0},
        {"empty correction", [](Fixture& f) { f.dictionary["recieve"] = ""; }, 0},
        {"correction with a line break", [](Fixture& f) { f.dictionary["recieve"] = "re\nceive"; }, 0},
        {"correction over 200 units", [](Fixture& f) { f.dictionary["recieve"] = std::string(201, 'r'); }, 0},
        {"field refuses every time", [](Fixture& f) { f.replaceAnswer = [](const auto&) { return false; }; }, 3},
    };
    for (const auto& c : cases) {
        Fixture f;
        // Runs before the typing, so a changed dictionary or front process applies from the first
        // key on.
        c.setUp(f);
        f.type("I recieve\nok ");
        f.advance(0.3);
        f.answerRead(FieldRead::ready(f.snapshot("I recieve\nok ")));
        // Five pauses are more than the two that three attempts need, so a fourth attempt would
        // show up in the count.
        for (int i = 0; i < 5; ++i) f.advance(0.12);
        EXPECT_EQ(int(f.replaces.size()), c.tries) << c.name;
        EXPECT_TRUE(f.needs->notes.empty()) << c.name;
        EXPECT_FALSE(f.typos.isClaimed) << c.name;
        EXPECT_EQ(f.needs->afterFix, 0) << c.name;
    }
}

TEST(TypoChecksSmallDuties, FirstFixPerApplicationAcrossLaunches) {
    Fixture f;
    EXPECT_TRUE(f.checks.firstFix("org.example.mail"));
    EXPECT_FALSE(f.checks.firstFix("org.example.mail"));
    EXPECT_TRUE(f.checks.firstFix("org.example.notes"));
    // Shares nothing with the first checks about this but the preferences, as a later launch
    // would. The field is null and the last two needs are left out, because firstFix() is the only
    // call made on it.
    TypoChecks again(f.typos, nullptr, TypoChecks::Needs{f.needs, f.needs}, f.timers, f.preferences);
    EXPECT_FALSE(again.firstFix("org.example.mail"));
    // Asking twice about the same application leaves one entry, so the list holds two and not
    // three.
    EXPECT_EQ(f.preferences->stringArray("showKeyTold")->size(), 2u);
}

TEST(TypoChecksSmallDuties, HeldChordIsGivenBackThenACaretMoveHandled) {
    Fixture f;
    // The chord's last value is the process it was taken from. It equals the fixture's front
    // process, 42, which is why it is given back.
    HoldWatcher::HeldChord chord{0, 0x100000, std::nullopt, 42};
    f.checks.giveBack(chord);
    EXPECT_EQ(f.needs->chords, std::vector<HoldWatcher::HeldChord>{chord});
    EXPECT_EQ(f.needs->moves, 0);  // handled later on the main thread
    // Advancing by zero runs work that is already due without moving the clock.
    f.advance(0);
    EXPECT_EQ(f.needs->moves, 1);
}

// A chord goes back only into the application it was typed into: with another one in front,
// nobody in front, or the typing application unknown, it is dropped and nothing moved.
TEST(TypoChecksSmallDuties, HeldChordGoesOnlyToTheApplicationItCameFrom) {
    struct Case {
        const char* name;
        std::optional<int> takenFrom;
        std::optional<pid_t> front;
    };
    // The last case matters because two empty optionals compare equal. A bare comparison of the
    // two processes would let that chord through.
    const Case cases[] = {
        {"another application in front", 42, 43},
        {"nothing in front", 42, std::nullopt},
        {"taken from an unknown application", std::nullopt, 42},
        {"both unknown", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        Fixture f;
        f.front = c.front;
        f.checks.giveBack(HoldWatcher::HeldChord{0, 0x100000, std::nullopt, c.takenFrom});
        // Runs work that is already due, so a caret move put off until later would be counted too.
        f.advance(0);
        EXPECT_TRUE(f.needs->chords.empty()) << c.name;
        EXPECT_EQ(f.needs->moves, 0) << c.name;
    }
}

// A spell checker that answers fixed spans.
class ScriptedSpelling final : public SpellChecking {
public:
    std::optional<std::vector<TextSpan>> answer;
    std::optional<std::vector<TextSpan>> proofread(const std::string&) override { return answer; }
    bool isSpelled(const std::string&, const std::string&) override { return true; }
};

TEST(TypoChecksSpelling, FindingsFromTheSpellChecker) {
    auto spelling = std::make_shared<ScriptedSpelling>();
    // The result is a plain function from text to findings. It keeps using the same spelling
    // object, so changing the answer below changes what the next call returns.
    auto check = TypoChecks::spellingCheck(spelling);
    // Spans carry a start and an end, while findings carry a start and a length: 2 to 9 becomes
    // {2, 7}, and 10 to 13 becomes {10, 3}.
    TextSpan sure{"recieve", 2, 9, 1, "spelling", "", {"receive", "relieve"}, "receive"};
    TextSpan unsure{"xqz", 10, 13, 1, "spelling", "", {"xyz"}, ""};
    TextSpan grammar{"a apple", 14, 21, 0, "grammar", "", {"an apple"}, "an apple"};
    spelling->answer = std::vector<TextSpan>{sure, unsure, grammar};
    auto found = check("I recieve xqz a apple ");
    ASSERT_TRUE(found);
    EXPECT_TRUE(found->complete);
    // The grammar span is left out although it has a correction; just the two spelling spans come
    // through.
    ASSERT_EQ(found->findings.size(), 2u);
    EXPECT_EQ(found->findings[0], (TypoFinding{{2, 7}, {"receive", "relieve"}, true, "spelling"}));
    // The span has a suggestion but an empty correction, so the finding keeps "xyz" and is marked
    // as not sure.
    EXPECT_EQ(found->findings[1], (TypoFinding{{10, 3}, {"xyz"}, false, "spelling"}));

    spelling->answer.reset();  // no answer in time
    found = check("text");
    // A missing answer still gives a result, with no findings and marked incomplete. That keeps it
    // apart from a text that was examined and found to be without mistakes.
    ASSERT_TRUE(found);
    EXPECT_FALSE(found->complete);
    EXPECT_TRUE(found->findings.empty());

    // Without a spell checker the returned function is itself empty, so a caller has to test it
    // before calling.
    EXPECT_FALSE(TypoChecks::spellingCheck(nullptr));
}

TEST(TypoChecksSpelling, DebianDictionaryFixesCommonSlips) {
    auto languages = HunspellSpellChecking::installedLanguages({"/usr/share/hunspell"});
    // The dictionary belongs to the system and may be absent, in which case the test is skipped
    // instead of failing.
    if (std::find(languages.begin(), languages.end(), "en_US") == languages.end())
        GTEST_SKIP() << "no en_US dictionary installed";
    HunspellSpellChecking::Options options;
    options.language = "en_US";
    options.clock = std::make_shared<ManualClock>();
    Fixture f;
    auto check = TypoChecks::spellingCheck(std::make_shared<HunspellSpellChecking>(options));
    struct Case {
        std::string typed, fixed;
    };
    // The expected text runs from the wrong word to the end of what was typed, so "Recieve it "
    // gives "Receive it " with the capital kept, while "it is teh " gives just "the ".
    const Case cases[] = {{"I recieve ", "receive "}, {"Recieve it ", "Receive it "}, {"it is teh ", "the "}};
    for (const auto& c : cases) {
        auto found = check(c.typed);
        ASSERT_TRUE(found) << c.typed;
        auto plan = TypoFix::plan(c.typed, 0, found->findings, {});
        ASSERT_TRUE(plan) << c.typed;
        EXPECT_EQ(plan->fixed, c.fixed) << c.typed;
    }
    auto clean = check("all is well ");
    ASSERT_TRUE(clean);
    // Without a misspelling there is no plan at all, as opposed to a plan that changes nothing.
    EXPECT_FALSE(TypoFix::plan("all is well ", 0, clean->findings, {}));
}

}  // namespace
}  // namespace moxel

// When the field's marks are read: after the asked pause, only for the latest request, never
// while paused or in front, after a typo fix that can still be put back has settled (3.3 s at
// most), and never for code editors.
#include <gtest/gtest.h>

#include "MarkCanvas/FieldMarksReader.h"
#include "Platform/Clock.h"
#include "kit/KitScene.h"

using namespace moxel;
using namespace std::chrono_literals;

namespace {

// One Fakes object answers all three interfaces and refers back to this rig, so it writes its
// records into the rig's vectors and reads its flags live: a test can change `takingFix` between
// two rounds. The rig has to stay where it was built, because the fakes keep a plain reference to
// it.
struct ReaderRig {
    // The marks record what they are given; the reading follows the rig's conditions and keeps
    // each read waiting for its answer.
    struct Fakes final : MarkKnowledge, MarkFieldAccess, MarkReading {
        explicit Fakes(ReaderRig& rig) : r(rig) {}
        ReaderRig& r;
        // Answers at once with no findings. An entry in `updated` therefore means that a read's
        // answer got as far as the marks.
        void findings(const std::string& text, std::function<void(std::vector<InlineFinding>)> done) override {
            r.updated.push_back(text);
            done({});
        }
        std::vector<FieldNotes::Located> locateNotes(const MarkSource&) override { return {}; }
        void seen(const std::string&, const std::vector<std::optional<bool>>&) override {}
        bool leaves(const std::string&) override { return false; }
        std::string typedSinceMove() override { return {}; }
        void boxes(std::vector<UTF16Range>, const MarkSource&, std::function<void(std::vector<std::vector<Rect>>)>) override {}
        void misspelled(std::vector<UTF16Range> ranges, const MarkSource&,
                        std::function<void(std::vector<std::optional<bool>>)> done) override {
            // One empty answer per range, so the result keeps the length of the question and
            // claims nothing about any word.
            done(std::vector<std::optional<bool>>(ranges.size()));
        }
        void replace(UTF16Range, const MarkSource&, const std::string&, std::function<bool()>,
                     std::function<void(bool)> done) override {
            done(false);
        }
        // The same process as `field()` gives, so the fields read here belong to the application
        // in front.
        std::optional<pid_t> frontPID() override { return 42; }
        int64_t inputs() override { return 0; }
        bool paused() override { return r.paused; }
        bool ownAppInFront() override { return r.ownInFront; }
        bool isCodeApp(const std::string& bundle) override { return bundle == "code"; }
        bool takingFix() override { return r.takingFix; }
        void confirmFix(pid_t pid, const std::string& prefix) override {
            r.confirmed.push_back(std::to_string(pid) + ":" + prefix);
        }
        // The answer is held back rather than given, which lets a test slip a newer request
        // between a read and its answer.
        void read(std::function<void(std::optional<MarkSource>)> done) override {
            ++r.reads;
            r.reading.push_back(std::move(done));
        }
    };

    ReaderRig() {
        kittest::kitApp();
        auto fakes = std::make_shared<Fakes>(*this);
        // The reader and its marks share the same fakes and run on the rig's timers, so no test
        // has to sleep.
        reader = std::make_unique<FieldMarksReader>(
            fakes, std::make_shared<ExternalMarks>(ExternalMarks::Needs{fakes, fakes, nullptr}), timers);
    }
    void advance(double s) {
        // The clock moves first and the due work runs after it; the other way round, work that
        // falls due within this step would wait for the next call.
        clock->advance(duration(s));
        timers->runDue();
    }
    static MarkSource field(std::string bundle = "org.example.mail") {
        MarkSource s;
        s.pid = 42;
        s.bundleID = std::move(bundle);
        s.text = "some text";
        return s;
    }

    // The order of the members counts: `timers` is built from `clock`, and `reader`, declared
    // last, is destroyed first, while the vectors that the fakes write to still exist.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(Clock::Instant(100s));
    std::shared_ptr<ClockDelayedWork> timers = std::make_shared<ClockDelayedWork>(clock);
    bool paused = false, ownInFront = false, takingFix = false;
    int reads = 0;
    std::vector<std::function<void(std::optional<MarkSource>)>> reading;
    std::vector<std::string> updated;
    std::vector<std::string> confirmed;  // "pid:text before the caret"
    std::unique_ptr<FieldMarksReader> reader;
};

}  // namespace

TEST(FieldMarksReader, OnlyTheLatestRequestReadsAfterItsPause) {
    ReaderRig rig;
    rig.reader->schedule(0.25, false, false);
    rig.advance(0.1);
    rig.reader->schedule(0.25, false, false);
    // Now at 0.3 s: the first request would have been due at 0.25 s, the second is due at 0.1 +
    // 0.25 = 0.35 s. No read yet shows that the second replaced the first.
    rig.advance(0.2);
    EXPECT_EQ(rig.reads, 0);
    rig.advance(0.05);
    EXPECT_EQ(rig.reads, 1);

    // An answer that comes after a newer request is dropped.
    rig.reader->schedule(1, false, false);
    rig.reading[0](ReaderRig::field());
    EXPECT_TRUE(rig.updated.empty());
    // Dropping the late answer must leave the newer request alone: its read still comes after its
    // own pause of 1 s, and its answer is the one that reaches the marks.
    rig.advance(1);
    ASSERT_EQ(rig.reads, 2);
    rig.reading[1](ReaderRig::field());
    EXPECT_EQ(rig.updated, std::vector<std::string>{"some text"});
}

TEST(FieldMarksReader, NoReadWhilePausedOrInFrontAndNoMarksForCodeEditors) {
    // `reads` and `marked` are separate because a code editor is read once and still gets no
    // marks: here the bundle arrives with the read's answer, after the read was made.
    struct Case {
        const char* name;
        std::function<void(ReaderRig&)> setUp;
        int reads;
        bool marked;
        std::string bundle = "org.example.mail";
    };
    const Case cases[] = {
        {"a field of a mail program", [](ReaderRig&) {}, 1, true},
        {"paused", [](ReaderRig& r) { r.paused = true; }, 0, false},
        {"this application in front", [](ReaderRig& r) { r.ownInFront = true; }, 0, false},
        {"a code editor", [](ReaderRig&) {}, 1, false, "code"},
    };
    for (const auto& c : cases) {
        ReaderRig rig;
        c.setUp(rig);
        // Taken after `setUp`, so the check below sees this one request, which counts even when
        // the conditions then forbid the read.
        uint64_t before = rig.reader->asked();
        rig.reader->schedule(0, false, false);
        EXPECT_EQ(rig.reader->asked(), before + 1) << c.name << ": every request counts";
        // Moves no time but runs the work that is already due, which a pause of 0 makes of this
        // request.
        rig.advance(0);
        EXPECT_EQ(rig.reads, c.reads) << c.name;
        // The paused and in-front cases leave `reading` empty, so there is no answer to call.
        if (!rig.reading.empty()) rig.reading[0](ReaderRig::field(c.bundle));
        EXPECT_EQ(!rig.updated.empty(), c.marked) << c.name;
    }
}

TEST(FieldMarksReader, WaitsForAFixToSettleAtMostFiftyFiveRounds) {
    ReaderRig rig;
    rig.takingFix = true;
    rig.reader->schedule(0, false, false);
    rig.advance(0);
    // 54 rounds of 0.06 s make 3.24 s, all of them with the fix still open. The next step is the
    // 55th and reaches 3.3 s, where the read happens although `takingFix` is still true.
    for (int i = 0; i < 54; ++i) rig.advance(0.06);
    EXPECT_EQ(rig.reads, 0);
    rig.advance(0.06);
    EXPECT_EQ(rig.reads, 1) << "3.3 s at most";

    ReaderRig settled;
    settled.takingFix = true;
    settled.reader->schedule(0, false, false);
    settled.advance(0);
    settled.advance(0.06);
    // The fix settles between two rounds, so the read comes at the next round, 0.12 s after the
    // start, and does not use up the whole wait.
    settled.takingFix = false;
    settled.advance(0.06);
    EXPECT_EQ(settled.reads, 1) << "read once the fix can no longer be put back";
}

TEST(FieldMarksReader, AFieldReadForMarksConfirmsTheLastFix) {
    struct Case {
        const char* name;
        std::string bundle;
        std::string text;
        // Counted in UTF-16 units: the emoji takes 2, the space 1 and "receive" 7, so caret 10
        // stands right after the word. Caret 40 in a text of 9 units is cut to the text's end.
        int64_t caret;
        std::vector<std::string> confirmed;
    };
    const Case cases[] = {
        {"caret inside the text", "org.example.mail", "I receive it", 9, {"42:I receive"}},
        {"caret after an emoji", "org.example.mail", "\U0001F600 receive ", 10, {"42:\U0001F600 receive"}},
        {"caret past the end", "org.example.mail", "I receive", 40, {"42:I receive"}},
        {"a code editor gets no marks", "code", "I receive it", 10, {}},
    };
    for (const auto& c : cases) {
        ReaderRig rig;
        rig.reader->schedule(0, false, false);
        rig.advance(0);
        ASSERT_EQ(rig.reads, 1) << c.name;
        MarkSource source = ReaderRig::field(c.bundle);
        source.text = c.text;
        source.caret = c.caret;
        // The answer carries the caret, and the text before it goes to `confirmFix` together with
        // the process. For the code editor neither marks nor a confirmation follow.
        rig.reading[0](source);
        EXPECT_EQ(rig.confirmed, c.confirmed) << c.name;
    }
}

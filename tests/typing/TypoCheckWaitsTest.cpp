// Typo checks that wait for their checkers' answer: every check that was started ends with
// exactly one answer, however its wait overlaps with other checks'.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <optional>
#include <thread>
#include <vector>

#include "Platform/Clock.h"
#include "Platform/MainQueue.h"
#include "Platform/Graphemes.h"
#include "Scheduling/DelayedWork.h"
#include "Typing/CheckWorker.h"
#include "Typing/TypoChecks.h"
#include "support/FakeTypoNeeds.h"
#include "support/FakeTypoWriter.h"

namespace moxel {
namespace {

using namespace std::chrono_literals;

// The typo-fix memory over a manual clock, and a field held in memory that counts retypes.
struct WaitsRig {
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(Clock::Instant(100s));
    std::shared_ptr<ClockDelayedWork> timers = std::make_shared<ClockDelayedWork>(clock);
    int64_t inputCount = 0;
    TypoFixes typos{FakeTypoWriter::make([] { return std::optional<pid_t>(42); }), timers, clock,
                    [this] { return inputCount; }};
    std::shared_ptr<test::FakeTypoNeeds> needs = std::make_shared<test::FakeTypoNeeds>();
    int inserts = 0;

    struct Field final : TypoField {
        explicit Field(WaitsRig& rig) : rig(rig) {}
        WaitsRig& rig;
        void read(std::function<void(FieldRead)>) override {}
        void insert(const std::string&, int64_t, const FieldSnapshot&, std::function<bool()>, std::function<void()>,
                    std::function<void(bool)>) override {
            ++rig.inserts;
        }
        std::optional<pid_t> frontPID() override { return 42; }
    };

    void type(std::string_view text) {
        for (auto character : graphemes::split(text)) {
            ++inputCount;
            typos.typed(character);
        }
    }
    void advance(double s) {
        clock->advance(duration(s));
        timers->runDue();
    }
    FieldSnapshot snapshot(std::string prefix) const {
        FieldSnapshot s;
        s.pid = 42;
        s.bundleID = "org.example.mail";
        s.appName = "Mail";
        s.selection = {int64_t(prefix.size()), 0};
        s.context.prefix = std::move(prefix);
        return s;
    }
};

// Checkers on a worker of their own, as the application's are: a check asked while another still
// waits to start takes its place there and is never run. The first check blocks until released.
struct WorkerCheckers final : TypoCheckers {
    std::shared_ptr<ManualMainQueue> main = std::make_shared<ManualMainQueue>();
    CheckWorker worker{main, "typo check test"};
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> ran{0};
    void check(const std::string& text, std::function<void(std::optional<TypoFindings>)> done) override {
        worker.ask<std::optional<TypoFindings>>(
            [this, text]() -> std::optional<TypoFindings> {
                if (ran++ == 0) released.wait_for(10s);  // bounded: a lost release fails the test
                TypoFindings found;
                if (auto at = text.find("recieve"); at != std::string::npos)
                    found.findings.push_back({{int64_t(at), 7}, {"receive"}, true, "spelling"});
                return found;
            },
            std::move(done));
    }
};

// Reads for three keys in a row while the checkers are still busy with the first: the worker
// drops the middle check, yet every check ends with one answer, and only the newest types a fix.
TEST(TypoCheckWaits, EveryCheckEndsEvenWhenTheCheckersDropIt) {
    WaitsRig rig;
    auto checkers = std::make_shared<WorkerCheckers>();
    TypoChecks checks(rig.typos, std::make_shared<WaitsRig::Field>(rig),
                      TypoChecks::Needs{rig.needs, rig.needs, rig.needs, checkers}, rig.timers);
    rig.type("I recieve ");
    rig.advance(0.2);
    const FieldSnapshot read = rig.snapshot("I recieve ");
    std::vector<std::vector<bool>> answers(3);
    for (std::size_t i = 0; i < answers.size(); ++i) {
        checks.check(read, 1, false, [&answers, i](bool fixed) { answers[i].push_back(fixed); });
        if (i == 0) {
            auto deadline = std::chrono::steady_clock::now() + 10s;
            while (checkers->ran == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
        }
    }
    EXPECT_EQ(answers[0], std::vector<bool>{false}) << "superseded while its checkers worked";
    EXPECT_EQ(answers[1], std::vector<bool>{false}) << "superseded while waiting to start";
    EXPECT_TRUE(answers[2].empty());
    checkers->release.set_value();
    auto deadline = std::chrono::steady_clock::now() + 10s;
    while (checkers->worker.waiting() > 0 && std::chrono::steady_clock::now() < deadline) {
        if (checkers->main->pending() == 0) std::this_thread::yield();
        else checkers->main->runNext();
    }
    EXPECT_EQ(answers[0], std::vector<bool>{false});
    EXPECT_EQ(answers[1], std::vector<bool>{false});
    EXPECT_EQ(answers[2], std::vector<bool>{true});
    EXPECT_EQ(rig.inserts, 1) << "one retype, for the newest check";
}

}  // namespace
}  // namespace moxel

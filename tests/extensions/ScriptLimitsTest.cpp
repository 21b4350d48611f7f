// Runaway scripts end within their limits with their sentence, and the script (and the
// program) stay usable. Time is moved by hand on a clock bound for the caller.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <ctime>
#include <ostream>

#include "Linux/JavaScriptCoreEngine.h"
#include "Platform/SpellChecking.h"
#include "ScriptSupport.h"

using namespace moxel;
using namespace moxel::testing;
using namespace std::chrono_literals;

namespace {

// Runs `work` on its own thread with `clock` bound as the caller's clock.
template <class F>
auto onClock(std::shared_ptr<ManualClock> clock, F work) {
    return std::async(std::launch::async, [clock, work = std::move(work)]() mutable {
        return ExtensionScript::callerClock.withValue(clock, work);
    });
}

// A checker whose every answer takes the given time on the clock.
class SlowChecker final : public SpellChecking {
public:
    SlowChecker(std::shared_ptr<ManualClock> clock, Clock::Duration takes, bool answers)
        : clock_(std::move(clock)), takes_(takes), answers_(answers) {}
    std::optional<std::vector<TextSpan>> proofread(const std::string&) override {
        clock_->advance(takes_);
        if (!answers_) return std::nullopt;
        return std::vector<TextSpan>{};
    }
    bool isSpelled(const std::string&, const std::string&) override { return true; }

private:
    std::shared_ptr<ManualClock> clock_;
    Clock::Duration takes_;
    bool answers_;
};

}  // namespace

TEST(ScriptLimits, AScriptThatLoopsForEverIsStoppedAtItsLimit) {
    auto clock = std::make_shared<ManualClock>();
    std::promise<void> looping;
    auto script = ExtensionScript::load(scriptFile(define(
        "commands: { spin: { title: 'Spin', run: function () { moxel.loading(true); while (true) {} } },"
        "            ok: { title: 'OK', run: function () { return 'fine'; } } }")));
    std::vector<bool> loading;
    script->setOnLoading([&](bool on) {
        loading.push_back(on);
        looping.set_value();
    });
    auto call = onClock(clock, [&] { return sentenceOf([&] { script->run("spin", {}, {}, "en"); }); });
    looping.get_future().wait();
    clock->advance(5s);
    EXPECT_EQ(call.get(), "Tester did not answer in time.");
    EXPECT_EQ(loading, std::vector<bool>{true});
    // The worker is free again: the next command runs at once.
    auto next = onClock(clock, [&] { return script->run("ok", {}, {}, "en").text; });
    EXPECT_EQ(next.get(), "fine");
}

// Letting a script go while its command loops (its caller gone, its limit not yet passed)
// never waits on the loop longer than the script's close allows, stopped or not.
TEST(ScriptLimits, LettingAScriptGoNeverWaitsOnALoop) {
    auto clock = std::make_shared<ManualClock>();
    auto script = ExtensionScript::load(scriptFile(define(
        "commands: { spin: { title: 'Spin', run: function () { moxel.loading(true); while (true) {} } } }")));
    std::promise<void> looping;
    script->setOnLoading([&](bool) { looping.set_value(); });
    std::stop_source stop;
    auto call = onClock(clock, [&] {
        try {
            script->run("spin", {}, {}, "en", stop.get_token());
        } catch (...) {
        }
    });
    looping.get_future().wait();
    stop.request_stop();
    call.get();
    auto closing = std::async(std::launch::async, [&] { script.reset(); });
    EXPECT_EQ(closing.wait_for(20s), std::future_status::ready) << "letting the script go waited on its loop";
}

// Endless extension code of every shape the engine runs: loops with natives inside, natives whose
// arguments loop, a catch or a finally that goes on after the stop, chains of promises that would
// run after the function returned, a WebAssembly loop. Each is stopped at its limit (a chain of
// promise jobs never starts, and WebAssembly is not offered), its worker answers the next
// command, and nothing of it keeps running (the process is all but idle afterwards).
namespace {

struct EndlessShape {
    const char* name;
    bool analyzer;     // run as the script's analyzer (a check) instead of a command
    const char* code;  // the endless part of the function's body
    // What the command or the check answers: at its limit, unless the function returns.
    const char* answer = "Tester did not answer in time.";
    bool returns = false;
};

std::ostream& operator<<(std::ostream& out, const EndlessShape& shape) { return out << shape.name; }

class EndlessShapes : public ::testing::TestWithParam<EndlessShape> {};

// A checker that tells when the analyzer first asks it (the analyzer has begun).
class TellingChecker final : public SpellChecking {
public:
    explicit TellingChecker(std::function<void()> asked) : asked_(std::move(asked)) {}
    std::optional<std::vector<TextSpan>> proofread(const std::string&) override {
        asked_();
        return std::vector<TextSpan>{};
    }
    bool isSpelled(const std::string&, const std::string&) override { return true; }

private:
    std::function<void()> asked_;
};

// The processor time the whole process used over the next `window` of wall time: what code left
// running in the background still burns.
double processorSecondsOver(std::chrono::milliseconds window) {
    auto spent = [] {
        timespec now{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
    };
    double start = spent();
    std::this_thread::sleep_for(window);
    return spent() - start;
}

}  // namespace

TEST_P(EndlessShapes, AreStoppedAndLeaveTheWorkerFreeAndIdle) {
    const EndlessShape& shape = GetParam();
    auto clock = std::make_shared<ManualClock>();
    std::promise<void> began;
    std::once_flag once;
    auto begin = [&] { std::call_once(once, [&] { began.set_value(); }); };
    std::string members = "commands: { ok: { title: 'OK', run: function () { return 'fine'; } }";
    if (shape.analyzer) {
        members += " }, analyze: function (line) { moxel.proofread(line); " + std::string(shape.code) + " }";
    } else {
        members += ", endless: { title: 'Endless', run: function () { moxel.loading(true); " + std::string(shape.code) +
                   " } } }";
    }
    auto script = ExtensionScript::load(scriptFile(define(members)), std::nullopt,
                                        std::make_shared<TellingChecker>(begin));
    script->setOnLoading([&](bool on) {
        if (on) begin();
    });
    auto call = onClock(clock, [&] {
        if (shape.analyzer) return std::string(script->check("a line", {}).complete ? "complete" : "incomplete");
        try {
            return script->run("endless", {}, {}, "en").text;
        } catch (const std::exception& e) {
            return std::string(e.what());
        }
    });
    ASSERT_EQ(began.get_future().wait_for(30s), std::future_status::ready) << "the code never began";
    if (!shape.returns) clock->advance(5s);
    if (call.wait_for(30s) != std::future_status::ready) {
        ADD_FAILURE() << "the call did not end";
        clock->advance(5s);
    }
    EXPECT_EQ(call.get(), shape.answer);

    auto next = onClock(clock, [&] {
        try {
            return script->run("ok", {}, {}, "en").text;
        } catch (const std::exception& e) {
            return std::string(e.what());
        }
    });
    if (next.wait_for(30s) != std::future_status::ready) {
        ADD_FAILURE() << "the stopped code kept the script's worker";
        clock->advance(5s);  // lets the waiting command end by its own limit
    }
    EXPECT_EQ(next.get(), "fine");
    EXPECT_LT(processorSecondsOver(2000ms), 0.5) << "code of the stopped script still runs";
}

INSTANTIATE_TEST_SUITE_P(
    ScriptLimits, EndlessShapes,
    ::testing::Values(
        EndlessShape{"PlainLoop", false, "while (true) {}"},
        EndlessShape{"AllocatingLoop", false,
                     "var all = []; for (;;) { all.push({ n: all.length }); if (all.length > 100000) all = []; }"},
        EndlessShape{"LoopCallingANative", false, "for (;;) moxel.words('one two');"},
        EndlessShape{"NativeWhoseArgumentLoops", false, "for (;;) moxel.words({ toString: function () { for (;;) {} } });"},
        EndlessShape{"CatchThatSwallowsTheStop", false,
                     "for (;;) { try { for (;;) moxel.words('one two'); } catch (e) {} }"},
        EndlessShape{"FinallyThatLoops", false,
                     "try { for (;;) moxel.words('one'); } finally { for (;;) { try { moxel.words('two'); } catch (e) {} } }"},
        EndlessShape{"PromiseChain", false, "(function next() { return Promise.resolve().then(next); })(); return 'begun';",
                     "begun", true},
        EndlessShape{"AsyncLoop", false, "(async function () { for (;;) await null; })(); return 'begun';", "begun",
                     true},
        EndlessShape{"WebAssemblyLoop", false,
                     "new WebAssembly.Instance(new WebAssembly.Module(new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0, 1, 4, 1,"
                     " 96, 0, 0, 3, 2, 1, 0, 7, 5, 1, 1, 102, 0, 0, 10, 9, 1, 7, 0, 3, 64, 12, 0, 11, 11]))).exports.f();",
                     "/endless: Can't find variable: WebAssembly", true},
        EndlessShape{"AnalyzerCallingANative", true, "for (;;) moxel.words(line);", "incomplete"},
        EndlessShape{"AnalyzerPromiseChain", true, "(function next() { return Promise.resolve().then(next); })();",
                     "complete", true}),
    [](const ::testing::TestParamInfo<EndlessShape>& info) { return std::string(info.param.name); });

TEST(ScriptLimits, TopLevelCodeThatNeverEndsFailsTheLoad) {
    auto clock = std::make_shared<ManualClock>();
    auto load = onClock(clock, [] {
        return sentenceOf([] { ExtensionScript::load(scriptFile("while (true) {}")); });
    });
    while (load.wait_for(20ms) != std::future_status::ready) clock->advance(1s);
    EXPECT_EQ(load.get(), "Tester did not answer in time.");
}

TEST(ScriptLimits, AScriptThatAllocatesWithoutEndIsStopped) {
    auto script = ExtensionScript::load(scriptFile(define(
        "commands: { hoard: { title: 'Hoard', run: function () {"
        "  var all = []; while (true) { all.push(new Array(1 << 20).fill(all.length + 0.5)); } } },"
        "            ok: { title: 'OK', run: function () { return 'fine'; } } }")));
    auto clock = std::make_shared<ManualClock>();
    auto call = onClock(clock, [&] { return sentenceOf([&] { script->run("hoard", {}, {}, "en"); }); });
    EXPECT_EQ(call.get(), "Tester used too much memory.");
    EXPECT_EQ(onClock(clock, [&] { return script->run("ok", {}, {}, "en").text; }).get(), "fine");
}

TEST(ScriptLimits, ACallerThatStopsWaitingGetsCancellationAtOnce) {
    auto clock = std::make_shared<ManualClock>();
    std::promise<void> looping;
    auto script = ExtensionScript::load(scriptFile(define(
        "commands: { spin: { title: 'Spin', run: function () { moxel.loading(true); while (true) {} } } }")));
    script->setOnLoading([&](bool) { looping.set_value(); });
    std::stop_source stop;
    auto call = onClock(clock, [&] {
        try {
            script->run("spin", {}, {}, "en", stop.get_token());
            return std::string("answered");
        } catch (const CancellationError&) {
            return std::string("cancelled");
        }
    });
    looping.get_future().wait();
    stop.request_stop();
    EXPECT_EQ(call.get(), "cancelled");
    clock->advance(5s);  // the body still ends at its limit
}

// However often its context was stopped before, and whatever the engine made of the looping code
// meanwhile (hot loops move to its compiled tiers), a looping command is stopped at its limit and
// the next command runs.
TEST(ScriptLimits, EveryLoopingCommandIsStoppedAndTheScriptStaysUsable) {
    auto clock = std::make_shared<ManualClock>();
    auto script = ExtensionScript::load(scriptFile(define(
        "commands: {"
        " spin: { title: 'Spin', run: function () { moxel.loading(true); while (true) {} } },"
        " count: { title: 'Count', run: function () { moxel.loading(true); var n = 0; for (;;) { n++; } } },"
        " deeper: { title: 'Deeper', run: function () { moxel.loading(true); (function inner(k) {"
        "   while (true) { k = (k * 31 + 7) % 1000003; } })(1); } },"
        " ok: { title: 'OK', run: function (ctx) { return 'fine ' + ctx.args; } } }")));
    std::mutex lock;
    std::condition_variable changed;
    int started = 0;
    script->setOnLoading([&](bool on) {
        if (!on) return;
        std::lock_guard guard(lock);
        ++started;
        changed.notify_all();
    });
    const char* loops[] = {"spin", "count", "deeper"};
    for (int run = 0; run < 200; ++run) {
        auto call = onClock(clock, [&] { return sentenceOf([&] { script->run(loops[run % 3], {}, {}, "en"); }); });
        bool began;
        {
            std::unique_lock guard(lock);
            began = changed.wait_for(guard, 30s, [&] { return started > run; });
        }
        clock->advance(5s);
        if (!began) FAIL() << "run " << run << " never began";
        EXPECT_EQ(call.get(), "Tester did not answer in time.") << "run " << run;
        CommandInput input;
        input.args = std::to_string(run);
        auto next = onClock(clock, [&] { return script->run("ok", input, {}, "en").text; });
        if (next.wait_for(30s) != std::future_status::ready) {
            clock->advance(5s);  // lets the waiting call end with its limit
            FAIL() << "the loop of run " << run << " (" << loops[run % 3] << ") kept the script's worker";
        }
        ASSERT_EQ(next.get(), "fine " + std::to_string(run));
    }
}

TEST(ScriptChecks, LinesCacheOffsetsAndTrust) {
    auto clock = std::make_shared<ManualClock>();
    auto script = ExtensionScript::load(
        scriptFile(define("actions: [{ id: 'fix', title: 'Fix', instruction: 'Fix it.' }],"
                          "analyze: function (line, settings) {"
                          "  globalThis.calls = (globalThis.calls || 0) + 1;"
                          "  if (line.indexOf('slow') >= 0) moxel.proofread(line);"
                          "  if (line.indexOf('boom') >= 0) throw new Error('no');"
                          "  var at = line.indexOf('bad');"
                          "  if (at >= 0) moxel.mark({ start: at, end: at + 3 }, 'Bad word.', { replacement: ['good', "
                          "    'fine'], action: 'fix', kind: 'cliche' });"
                          "  moxel.mark({ start: 0, end: 99 }, 'Too far.');"
                          "  moxel.mark({ start: 0, end: 1 }, 'Hidden.', { underline: false });"
                          "}")),
        std::nullopt, std::make_shared<SlowChecker>(clock, 300ms, true));
    auto check = [&](const std::string& text, ExtensionPackage::Values values = {}) {
        return onClock(clock, [&] { return script->check(text, values); }).get();
    };
    ExtensionScript::Check first = check("a bad\n\n  \nbad and bad");
    EXPECT_TRUE(first.complete);
    ASSERT_EQ(first.marks.size(), 2u);
    EXPECT_EQ(first.marks[0].lower, 2);
    EXPECT_EQ(first.marks[0].upper, 5);
    EXPECT_EQ(first.marks[1].lower, 10);
    EXPECT_EQ(first.marks[0].fixes, (std::vector<std::string>{"good", "fine"}));
    EXPECT_EQ(first.marks[0].actionID, "test.script.fix");
    EXPECT_EQ(first.marks[0].kind, InlineFinding::Kind::cliche);
    EXPECT_EQ(first.marks[0].source, "test.script");

    ExtensionScript::Check again = check("bad and bad\na bad");
    EXPECT_EQ(again.marks.size(), 2u);
    ExtensionScript::Check slow = check("slow line\nbad");
    EXPECT_FALSE(slow.complete);
    EXPECT_EQ(slow.marks.size(), 1u);
    ExtensionScript::Check thrown = check("boom");
    EXPECT_TRUE(thrown.complete);
    EXPECT_TRUE(thrown.marks.empty());
    EXPECT_TRUE(check(std::string(50'001, 'a')).complete);
}

TEST(JavaScriptCoreInterrupt, EndsRunningCodeAndMeasuresMemory) {
    JavaScriptCoreEngine engine;
    auto context = engine.makeContext();
    std::atomic<int> polls{0};
    context->setInterrupt([&] { return ++polls > 3; });
    auto value = context->evaluateScript("try { while (true) {} } catch (e) { 'caught' }");
    EXPECT_TRUE(value->isUndefined());
    ASSERT_TRUE(context->exception());
    EXPECT_EQ(context->exception()->toString(), "JavaScript execution terminated.");
    context->setException(nullptr);
    context->setInterrupt({});
    EXPECT_EQ(context->evaluateScript("1 + 1")->toString(), "2");
    std::size_t before = context->memoryInUse();
    context->evaluateScript("var kept = []; for (var i = 0; i < 200; i++) kept.push(new ArrayBuffer(1 << 20));");
    EXPECT_GT(context->memoryInUse(), before + (100u << 20));
}

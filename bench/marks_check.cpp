// The main thread while the marks of a hostile field are checked: 100 long ungrammatical
// sentences (about 16.8 KB) with spelling and grammar on, the desktop's own checkers (hunspell
// and link-grammar), read again after each pause in typing for eight seconds. Reported: the main
// thread's longest stall (the widest gap between two ticks of a 2 ms timer), the stalls over
// 0.5 s and the reads answered; once with the checkers asked on the calling thread as a
// reference, once on the marks' worker as the program asks them.
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "MarkCanvas/ExternalMarks.h"
#include "OffscreenQuick.h"
#include "Platform/Platform.h"
#include "Platform/SpellChecking.h"
#include "Typing/CheckWorker.h"
#include "Typing/WritingChoice.h"

using namespace moxel;

namespace {

// Sentences of about 168 bytes each, every one a little different so no answer is remembered.
std::string hostileField() {
    std::string text;
    for (int i = 0; i < 100; ++i) {
        text += "Him and me goes to the market yesterday because they was wanting " + std::to_string(i) +
                " apples which is cheap and the childs is runs quickly to the big house where we lives now, says they. ";
    }
    return text;
}

WritingChoice spellingAndGrammar() {
    WritingChoice choice;
    choice.spelling = true;
    choice.grammar = true;
    return choice;
}

// The findings asked where the marks ask them: on the calling thread, or on a worker.
struct MarksCheckKnowledge final : MarkKnowledge, MarkFieldAccess {
    explicit MarksCheckKnowledge(bool onWorker) : worker(onWorker ? std::make_unique<CheckWorker>(nullptr, "marks check") : nullptr) {}
    std::unique_ptr<CheckWorker> worker;
    int answered = 0;

    void findings(const std::string& text, std::function<void(std::vector<InlineFinding>)> done) override {
        auto count = [this, done = std::move(done)](std::vector<InlineFinding> found) {
            ++answered;
            done(std::move(found));
        };
        if (!worker) return count(spellingAndGrammar().findings(text));
        worker->ask<std::vector<InlineFinding>>([text] { return spellingAndGrammar().findings(text); }, std::move(count));
    }
    std::vector<FieldNotes::Located> locateNotes(const MarkSource&) override { return {}; }
    void seen(const std::string&, const std::vector<std::optional<bool>>&) override {}
    bool leaves(const std::string&) override { return false; }
    std::string typedSinceMove() override { return {}; }
    // Nothing is placed on screen: only the checks are timed.
    void boxes(std::vector<UTF16Range> ranges, const MarkSource&,
               std::function<void(std::vector<std::vector<Rect>>)> done) override {
        done(std::vector<std::vector<Rect>>(ranges.size()));
    }
    void misspelled(std::vector<UTF16Range> ranges, const MarkSource&,
                    std::function<void(std::vector<std::optional<bool>>)> done) override {
        done(std::vector<std::optional<bool>>(ranges.size()));
    }
    void replace(UTF16Range, const MarkSource&, const std::string&, std::function<bool()>,
                 std::function<void(bool)> done) override {
        done(false);
    }
    std::optional<pid_t> frontPID() override { return 42; }
    int64_t inputs() override { return 0; }
};

void typeInHostileField(benchmark::State& state, bool onWorker) {
    bench::offscreenQuickApp({false, true});
    if (!Platform::spelling()) {
        state.SkipWithError("no hunspell dictionary");
        return;
    }
    for (auto _ : state) {
        auto knowledge = std::make_shared<MarksCheckKnowledge>(onWorker);
        ExternalMarks marks(ExternalMarks::Needs{knowledge, knowledge, nullptr, nullptr});
        MarkSource source;
        source.pid = 42;
        source.bundleID = "org.example.editor";
        source.text = hostileField();
        source.frame = Rect{0, 0, 800, 600};

        QElapsedTimer clock;
        clock.start();
        qint64 last = 0, longest = 0;
        int over = 0;
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        tick.setInterval(2);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            qint64 now = clock.elapsed();
            longest = std::max(longest, now - last);
            if (now - last > 500) ++over;
            last = now;
        });
        // A few letters typed, then a pause long enough for the marks to be read (0.6 s after
        // the last key, as the reader waits).
        QTimer typing;
        typing.setInterval(700);
        int word = 0;
        QObject::connect(&typing, &QTimer::timeout, [&] {
            source.text += "goed" + std::to_string(word++) + " ";
            source.caret = int64_t(source.text.size());
            marks.update(source);
        });
        QEventLoop loop;
        QTimer::singleShot(8000, &loop, &QEventLoop::quit);
        tick.start();
        typing.start();
        marks.update(source);
        loop.exec();
        tick.stop();
        typing.stop();
        state.counters["longest_stall_ms"] = double(longest);
        state.counters["stalls_over_500ms"] = over;
        state.counters["reads_answered"] = knowledge->answered;
        state.counters["field_kb"] = double(hostileField().size()) / 1000.0;
    }
}

void MarksCheckOnCallingThread(benchmark::State& state) { typeInHostileField(state, false); }
void MarksCheckOnWorker(benchmark::State& state) { typeInHostileField(state, true); }

}  // namespace

BENCHMARK(MarksCheckOnCallingThread)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(MarksCheckOnWorker)->Iterations(1)->Unit(benchmark::kSecond);

// The built-in source on the real llama-server with the tiny test model: "load" to the first
// completion, and per inline request the built-in route's own time (all of the call outside its
// requests; of it, from the call to its first request sent and from its last reply to the text
// handed back) beside the time its requests spent outside the server's own timings (the wire,
// the server's queue, tokenizer and grammar) and the server's own timings from its replies; a
// stream left once its suggestion was whole has no timings, and its time is counted apart.
//
// Needs llama-server beside the model host and the tiny model of the real-server tests: run
// `scripts/test.sh -L realserver` once first.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <vector>

#include "Completion/BuiltInRequestProbes.h"
#include "realserver/LocalFile.h"
#include "Completion/ModelErrors.h"
#include "Completion/StreamingCompletionClient.h"
#include "Runtime/BuiltInRuntime.h"

using namespace moxel;
namespace fs = std::filesystem;
using Steady = std::chrono::steady_clock;

namespace {

const bool privateHub = ::setenv("MOXEL_UNDER_TESTS", "1", 0) == 0;

fs::path build() { return fs::read_symlink("/proc/self/exe").parent_path().parent_path(); }
fs::path host() { return build() / "model-host" / "moxel-model-host"; }
fs::path tiny() { return build() / "tests" / "realserver-data" / "tiny.gguf"; }

std::optional<std::string> missing() {
    if (!fs::exists(host().parent_path() / "llama-server")) return "no llama-server beside the model host";
    if (!fs::exists(tiny())) return "no tiny model: run scripts/test.sh -L realserver first";
    return std::nullopt;
}

// The default writing model's server options on the tiny model.
BuiltInModel writer() {
    for (const BuiltInModel& row : BuiltInModel::catalog())
        if (row.id == BuiltInModel::defaultWritingID) return test::realserver::onLocalFile(row, tiny());
    return {};
}

std::unique_ptr<BuiltInRuntime> makeRuntime() {
    static const fs::path stamps = [] {
        std::string pattern = (fs::temp_directory_path() / "moxel-bench-real-XXXXXX").string();
        return fs::path(mkdtemp(pattern.data()));
    }();
    auto runtime = std::make_unique<BuiltInRuntime>(stamps, [] { return std::optional<fs::path>(host()); });
    runtime->answersInline(true);
    return runtime;
}

// Each request of a call: when it ended and what it took.
struct Timed {
    Steady::time_point ended;
    RequestTrace trace;
};

class Requests {
public:
    Requests() {
        StreamingCompletionClient::setTrace([this](const RequestTrace& trace) {
            std::lock_guard guard(lock_);
            timed_.push_back({Steady::now(), trace});
        });
    }
    ~Requests() { StreamingCompletionClient::setTrace(nullptr); }
    std::vector<Timed> take() {
        std::lock_guard guard(lock_);
        return std::exchange(timed_, {});
    }

private:
    std::mutex lock_;
    std::vector<Timed> timed_;
};

double seconds(Steady::duration d) { return std::chrono::duration<double>(d).count(); }

double serverSeconds(const RequestTrace& trace) {
    auto figure = [&](const char* name) {
        const auto it = trace.engine.find(name);
        return it == trace.engine.end() ? 0.0 : it->second;
    };
    return (figure("prompt_ms") + figure("predicted_ms")) / 1000;
}

std::string completion(BuiltInRuntime& runtime, const TextContext& context) {
    try {
        return runtime.completion(CompletionRequest{.context = context, .remaining = 30});
    } catch (const InferenceError&) {
        return {};
    }
}

void LoadToFirstCompletion(benchmark::State& state) {
    if (auto problem = missing()) return state.SkipWithError(problem->c_str());
    const BuiltInModel model = writer();
    double loads = 0;
    for (auto _ : state) {
        auto runtime = makeRuntime();
        const auto started = Steady::now();
        runtime->start(model);
        const auto loaded = Steady::now();
        benchmark::DoNotOptimize(completion(*runtime, TextContext("Thanks for the", "", "", "")));
        state.SetIterationTime(seconds(Steady::now() - started));
        loads += seconds(loaded - started);
        runtime->stop();
    }
    state.counters["start_ms"] = benchmark::Counter(loads * 1000 / double(state.iterations()));
}
BENCHMARK(LoadToFirstCompletion)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void InlineRequest(benchmark::State& state) {
    if (auto problem = missing()) return state.SkipWithError(problem->c_str());
    auto runtime = makeRuntime();
    runtime->start(writer());
    // Typed words, each one letter on from the last, as the pipeline asks while the user types.
    const std::string typed = "Thanks so much for the lovely flowers you sent last week";
    Requests requests;
    requests.take();
    double before = 0, after = 0, own = 0, wire = 0, server = 0, unreported = 0, count = 0;
    std::size_t length = 8;
    for (auto _ : state) {
        if (++length > typed.size()) length = 9;
        const TextContext context(typed.substr(0, length), "", "", "");
        const auto called = Steady::now();
        benchmark::DoNotOptimize(completion(*runtime, context));
        const auto answered = Steady::now();
        state.SetIterationTime(seconds(answered - called));
        const auto timed = requests.take();
        if (timed.empty()) continue;
        const auto firstSent = timed.front().ended - std::chrono::duration_cast<Steady::duration>(
                                                         std::chrono::duration<double>(timed.front().trace.totalSeconds));
        before += seconds(firstSent - called);
        after += seconds(answered - timed.back().ended);
        own += seconds(answered - called);
        for (const Timed& t : timed) {
            own -= t.trace.totalSeconds;
            count += 1;
            // A stream read only until the suggestion was whole ends before the server reports
            // its timings: its whole time is the server's and the wire's together.
            if (serverSeconds(t.trace) == 0) {
                unreported += t.trace.totalSeconds;
                continue;
            }
            wire += t.trace.totalSeconds - serverSeconds(t.trace);
            server += serverSeconds(t.trace);
        }
    }
    const double n = double(state.iterations());
    state.counters["own_ms"] = benchmark::Counter(own * 1000 / n);
    state.counters["own_to_first_request_ms"] = benchmark::Counter(before * 1000 / n);
    state.counters["own_after_last_reply_ms"] = benchmark::Counter(after * 1000 / n);
    state.counters["wire_ms"] = benchmark::Counter(wire * 1000 / n);
    state.counters["server_ms"] = benchmark::Counter(server * 1000 / n);
    state.counters["unreported_ms"] = benchmark::Counter(unreported * 1000 / n);
    state.counters["requests"] = benchmark::Counter(count / n);
    runtime->stop();
}
BENCHMARK(InlineRequest)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(60);

}  // namespace

// The pipeline's own time on the main road, measured through the real program: 200 suggestions
// typed into the Qt host and accepted whole (each round waits for the acceptance's record), with
// an Ollama stand-in on loopback that answers at once. The program appends a latency record per
// finished request and acceptance to the file named by MOXEL_LATENCY_LOG; the counters are read
// from those records (milliseconds, median and 95th percentile):
//   key_to_read     key press -> field read finished
//   read_to_ask     field read -> model asked
//   key_to_ask      key press -> model asked (the pipeline's part before the model)
//   model           model asked -> first token (the stand-in's time, for comparison)
//   reply_to_shown  first token -> grey text on screen (its first words, or the whole reply)
//   reply_to_drawn  first token -> whole suggestion drawn
//   ask_to_drawn    model asked -> suggestion drawn (model and drawing together)
//   accept_to_posted     accept key -> its text's key events posted
//   accept_to_confirmed  accept key -> the accepted text confirmed in the field
//   typed_to_confirmed   a key typed through the suggestion -> confirmed in the field
// Beside them, the floor no program can go under on this desktop:
//   floor_atspi_read     one raw AT-SPI read of the host's field (its whole text, one call)
//   floor_frame          one frame of the screen (from its refresh rate)
// Needs an X display with the accessibility bus; without DISPLAY it runs itself through
// tests/accessibility/run-desktop.sh. The program and host are found beside this benchmark in
// the build folder, or at MOXEL_APP_PROGRAM and MOXEL_QT_HOST. Not run in CI.
// GLib's headers before Qt's (Qt's keywords clash with GLib's member names).
#include <atspi/atspi.h>

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QScreen>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <thread>
#include <vector>

#include "Latency/LatencyLog.h"
#include "support/AppUnderTest.h"
#include "support/OllamaStandIn.h"
#include "support/ScreenProbe.h"
#include "support/SpawnedProgram.h"
#include "support/SourceTree.h"

namespace fs = std::filesystem;
using namespace moxel;
using namespace moxel::test;

namespace {

const std::string typed = "Thanks for the";
const std::string reply = " lovely spring flowers.";

fs::path buildFolder() {
    std::error_code error;
    fs::path self = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::path() : self.parent_path().parent_path();
}

fs::path located(const char* variable, const fs::path& fallback) {
    const char* value = std::getenv(variable);
    return value && *value ? fs::path(value) : fallback;
}

template <typename Check>
bool eventually(Check check, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (check()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    std::size_t at = std::size_t(p * double(values.size() - 1) + 0.5);
    return values[std::min(at, values.size() - 1)];
}

std::optional<double> between(const LatencyRecord& r, LatencyStage from, LatencyStage to) {
    auto a = r.stages.find(from), b = r.stages.find(to);
    if (a == r.stages.end() || b == r.stages.end()) return std::nullopt;
    return b->second - a->second;
}

// The focused object with a text interface below `object`, or null; the result holds a reference.
AtspiAccessible* focusedText(AtspiAccessible* object, int depth = 0) {
    if (!object || depth > 30) return nullptr;
    if (AtspiStateSet* states = atspi_accessible_get_state_set(object)) {
        bool focused = atspi_state_set_contains(states, ATSPI_STATE_FOCUSED);
        g_object_unref(states);
        if (AtspiText* text = focused ? atspi_accessible_get_text_iface(object) : nullptr) {
            g_object_unref(text);
            return static_cast<AtspiAccessible*>(g_object_ref(object));
        }
    }
    const gint children = atspi_accessible_get_child_count(object, nullptr);
    for (gint i = 0; i < children; ++i) {
        AtspiAccessible* child = atspi_accessible_get_child_at_index(object, i, nullptr);
        AtspiAccessible* found = focusedText(child, depth + 1);
        if (child) g_object_unref(child);
        if (found) return found;
    }
    return nullptr;
}

// Milliseconds of single AT-SPI reads of the whole text of the focused field of process `pid`.
std::vector<double> rawReads(pid_t pid, int count) {
    std::vector<double> times;
    if (atspi_init() < 0) return times;
    AtspiAccessible* desktop = atspi_get_desktop(0);
    AtspiAccessible* field = nullptr;
    const gint apps = desktop ? atspi_accessible_get_child_count(desktop, nullptr) : 0;
    for (gint i = 0; i < apps && !field; ++i) {
        AtspiAccessible* app = atspi_accessible_get_child_at_index(desktop, i, nullptr);
        if (app && pid_t(atspi_accessible_get_process_id(app, nullptr)) == pid) field = focusedText(app);
        if (app) g_object_unref(app);
    }
    if (desktop) g_object_unref(desktop);
    if (!field) return times;
    AtspiText* text = atspi_accessible_get_text_iface(field);
    for (int i = 0; text && i < count; ++i) {
        auto start = std::chrono::steady_clock::now();
        GError* error = nullptr;
        gchar* value = atspi_text_get_text(text, 0, -1, &error);
        auto end = std::chrono::steady_clock::now();
        if (error) {
            g_error_free(error);
            break;
        }
        g_free(value);
        times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    if (text) g_object_unref(text);
    g_object_unref(field);
    return times;
}

// One frame of the primary screen in milliseconds (0 when the screen reports no rate).
double oneFrame() {
    int argc = 1;
    char name[] = "bench_mainroad";
    char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen && screen->refreshRate() > 0 ? 1000.0 / screen->refreshRate() : 0;
}

class Road {
public:
    bool open(benchmark::State& state) {
        const fs::path build = buildFolder();
        ollama.on(OllamaStandIn::tags, OllamaStandIn::models({OllamaStandIn::local("moxel-writer:1b", 1'000'000'000)}));
        ollama.on(OllamaStandIn::chat, continuingChat({" lovely", " spring", " flowers."}));
        SpawnedProgram::Launch launch;
        launch.program = located("MOXEL_QT_HOST", build / "tests" / "moxel_qt_host").string();
        host = std::make_unique<SpawnedProgram>(launch);
        if (!host->waitForLine("ready", std::chrono::seconds(30))) return fail(state, "the Qt host did not start");

        AppUnderTestSetup setup;
        setup.program = located("MOXEL_APP_PROGRAM", build / "AmberMoxel" / "ambermoxel");
        setup.source = AppUnderTestSetup::Source::ollama;
        setup.ollamaAddress = ollama.base();
        setup.ollamaModel = "moxel-writer:1b";
        log = fs::temp_directory_path() / ("moxel-mainroad-latency-" + std::to_string(::getpid()) + ".jsonl");
        std::error_code error;
        fs::remove(log, error);
        setup.environment[LatencyLog::environmentVariable] = log.string();
        app = std::make_unique<AppUnderTest>(setup);
        return true;
    }

    ~Road() {
        std::error_code error;
        if (!log.empty() && !std::getenv("MOXEL_KEEP_APP_FOLDERS")) fs::remove(log, error);
    }

    bool fail(benchmark::State& state, const std::string& why) {
        state.SkipWithError(why.c_str());
        return false;
    }

    std::string text() {
        auto report = host->sendJSON("report single");
        return report.is_object() ? report.value("text", std::string()) : std::string();
    }

    bool shown() {
        auto j = host->sendJSON("caretrect single");
        if (!j.is_object()) return false;
        ScreenRect caret{j.value("x", 0), j.value("y", 0), j.value("width", 0), j.value("height", 0)};
        return screen.greyPixels({caret.x + std::max(caret.width, 1) + 2, caret.y, 200, std::max(caret.height, 8)}) > 20;
    }

    // Acceptance records finished so far.
    std::size_t acceptances() {
        try {
            std::size_t n = 0;
            for (const auto& r : LatencyLog::read(log).records) n += r.kind == LatencyRecord::Kind::took;
            return n;
        } catch (const LatencyLogError&) {
            return 0;
        }
    }

    // One suggestion: an empty field, the words typed, the grey text awaited, taken whole, and
    // the acceptance's read-back awaited (as a writer pauses after taking a suggestion), so that
    // the next round's keys do not overtake it.
    bool round(std::chrono::milliseconds wait) {
        xdotool("key Escape");
        // Emptied with keys, as a user would: the program follows the field through its keys.
        if (!text().empty()) xdotool("key ctrl+a BackSpace");
        if (!eventually([&] { return text().empty(); }, wait)) return false;
        if (!xdotool("type --delay 25 " + shellWord(typed))) return false;
        if (!eventually([&] { return shown(); }, wait)) return false;
        const std::size_t before = acceptances();
        if (!xdotool("key ctrl+f")) return false;
        if (!eventually([&] { return text() == typed + reply; }, wait)) return false;
        eventually([&] { return acceptances() > before; }, std::chrono::seconds(3));
        return true;
    }

    std::unique_ptr<SpawnedProgram> host;
    std::unique_ptr<AppUnderTest> app;
    OllamaStandIn ollama;
    ScreenProbe screen;
    fs::path log;
};

void MainRoadSuggestions(benchmark::State& state) {
    const int rounds = int(state.range(0));
    Road road;
    if (!road.open(state)) return;
    if (auto problem = road.app->start()) {
        state.SkipWithError(("the program did not start: " + *problem).c_str());
        return;
    }
    if (road.host->send("focus single") != std::optional<std::string>("ok")) {
        state.SkipWithError("the host's field did not take the focus");
        return;
    }
    // The program is ready once a first suggestion shows (its tap, focus watch and model start
    // after launch).
    bool ready = eventually([&] { return road.round(std::chrono::seconds(8)); }, std::chrono::seconds(90));
    if (!ready) {
        state.SkipWithError(("the program never showed a suggestion:\n" + road.app->errorTail()).c_str());
        return;
    }
    std::size_t warmRecords = 0;
    try {
        warmRecords = LatencyLog::read(road.log).records.size();
    } catch (const LatencyLogError&) {
    }

    int done = 0, missed = 0;
    for (auto _ : state) {
        for (int i = 0; i < rounds; ++i) (road.round(std::chrono::seconds(10)) ? done : missed)++;
    }
    road.app->stop();
    // The floor, read once the program is gone (the host's field still has the focus).
    std::vector<double> reads = rawReads(road.host->pid(), 50);
    state.counters["floor_atspi_read_p50_ms"] = percentile(reads, 0.5);
    state.counters["floor_atspi_read_p95_ms"] = percentile(reads, 0.95);
    state.counters["floor_atspi_read_n"] = double(reads.size());
    state.counters["floor_frame_ms"] = oneFrame();

    LatencyLog::Reading reading;
    try {
        reading = LatencyLog::read(road.log);
    } catch (const LatencyLogError& error) {
        state.SkipWithError(error.what());
        return;
    }
    std::map<std::string, std::vector<double>> samples;
    for (std::size_t i = warmRecords; i < reading.records.size(); ++i) {
        const LatencyRecord& r = reading.records[i];
        auto add = [&](const char* name, std::optional<double> value) {
            if (value) samples[name].push_back(*value);
        };
        if (r.kind == LatencyRecord::Kind::asked && r.outcome == "shown") {
            add("key_to_read", between(r, LatencyStage::handled, LatencyStage::read));
            add("read_to_ask", between(r, LatencyStage::read, LatencyStage::ask));
            add("key_to_ask", between(r, LatencyStage::handled, LatencyStage::ask));
            add("model", between(r, LatencyStage::ask, LatencyStage::token));
            // The overlay first showed the reply's first words, or the whole reply when it
            // came in one piece.
            add("reply_to_shown", r.stages.count(LatencyStage::first)
                                      ? between(r, LatencyStage::token, LatencyStage::first)
                                      : between(r, LatencyStage::token, LatencyStage::drawn));
            add("reply_to_drawn", between(r, LatencyStage::token, LatencyStage::drawn));
            // Model and drawing together, for records without a first-token mark.
            add("ask_to_drawn", between(r, LatencyStage::ask, LatencyStage::drawn));
            add("key_to_drawn", between(r, LatencyStage::handled, LatencyStage::drawn));
        } else if (r.kind == LatencyRecord::Kind::took) {
            add("accept_to_posted", between(r, LatencyStage::handled, LatencyStage::posted));
            add("accept_to_confirmed", between(r, LatencyStage::handled, LatencyStage::confirmed));
        } else if (r.kind == LatencyRecord::Kind::kept) {
            add("typed_to_confirmed", between(r, LatencyStage::handled, LatencyStage::confirmed));
        }
    }
    for (const auto& [name, values] : samples) {
        state.counters[name + "_p50_ms"] = percentile(values, 0.5);
        state.counters[name + "_p95_ms"] = percentile(values, 0.95);
        state.counters[name + "_n"] = double(values.size());
    }
    for (std::size_t i = warmRecords; i < reading.records.size(); ++i) {
        const LatencyRecord& r = reading.records[i];
        state.counters[std::string(latencyKindName(r.kind)) + "_" + r.outcome] += 1;
    }
    state.counters["suggestions"] = done;
    state.counters["missed"] = missed;
}

BENCHMARK(MainRoadSuggestions)->Arg(200)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // Without a display, run again on a desktop of our own.
    const char* display = std::getenv("DISPLAY");
    if ((!display || !*display) && !std::getenv("MOXEL_DESKTOP_INNER")) {
        std::string wrapper = moxel::test::sourceDir() + "/tests/accessibility/run-desktop.sh";
        std::error_code error;
        std::string self = fs::read_symlink("/proc/self/exe", error).string();
        std::vector<char*> args{wrapper.data(), self.data()};
        for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
        args.push_back(nullptr);
        ::execv(wrapper.c_str(), args.data());
        std::perror("run-desktop.sh");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

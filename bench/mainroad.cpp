// The pipeline's own time on the main road, measured through the real program: 200 suggestions
// typed into the Qt host and accepted whole (each round waits for the acceptance's record), with
// an Ollama stand-in on loopback that answers at once. The program appends a latency record per
// finished request and acceptance to the file named by MOXEL_LATENCY_LOG; the counters are read
// from those records (milliseconds, median and 95th percentile). Stages count from the key press.
// The road's waits, one by one:
//   key_to_request   key press -> the field read starts (tap, main thread, debounce)
//   read             the field read, re-reads of a host that is behind included
//   key_to_read      key press -> field read finished
//   read_to_ask      field read -> model asked (requests whose model was asked after the read)
//   speculated       requests whose model was asked before the read finished (counted)
//   model            model asked -> first token (the stand-in's time, for comparison)
//   hold             key press -> the typing hold ended (only requests that were held)
//   after_inputs     the last of read, first token and hold -> grey text on screen: the road's
//                    own time once it had all it waits for (a re-read of a field whose read did
//                    not show every typed key falls here)
//   key_to_shown     key press -> grey text on screen (its first words, or the whole reply)
//   own              key_to_shown less the read, the model and the hold where they lay on the
//                    way (the road's own time, per request)
//   reply_to_shown   first token -> grey text on screen
//   reply_to_drawn   first token -> whole suggestion drawn
//   ask_to_drawn     model asked -> suggestion drawn (model and drawing together)
//   accept_to_posted     accept key -> its text's key events posted
//   accept_to_confirmed  accept key -> the accepted text confirmed in the field
//   typed_to_confirmed   a key typed through the suggestion -> confirmed in the field
//   accept_to_next_shown accept key -> the next suggestion shown (the continuation)
// The counters of a request are those of typed keys; the continuation has its own line.
// Beside them, the floor no program can go under on this desktop, and the machine's load:
//   floor_atspi_read     one raw AT-SPI read of the host's field (its whole text, one call)
//   floor_frame          one frame of the screen (from its refresh rate)
//   load_start, load_end the one-minute load average when the rounds began and ended
// ProgramAtRest: the program's resident memory and threads 20 s after a new user's start in the
// background (rest_*) and with the first-run window (window_*), and 20 s after a suggestion from
// the Ollama stand-in (model_*); each thread's name and count go to the standard error.
// MainRoadSuggestions runs with the settings a new user has; MainRoadWithoutTypingHold with the
// typing hold ("typingDisplayHold") off, so that key -> grey text is the read, the model and the
// road alone.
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
#include <cstdio>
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
    // `hold`: the typing hold as a new user has it (on); off, suggestions are drawn at once.
    bool open(benchmark::State& state, bool hold) {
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
        if (!hold) setup.preferences["typingDisplayHold"] = false;
        log = fs::temp_directory_path() /
              ("moxel-mainroad-latency-" + std::to_string(::getpid()) + (hold ? "" : "-nohold") + ".jsonl");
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

// The one-minute load average of the machine.
double loadAverage() {
    double load = 0;
    if (FILE* file = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(file, "%lf", &load) != 1) load = 0;
        std::fclose(file);
    }
    return load;
}

// The counters of one suggestion request that was shown (milliseconds; see the head of this file).
void addShown(const LatencyRecord& r, std::map<std::string, std::vector<double>>& samples) {
    auto add = [&](const char* name, std::optional<double> value) {
        if (value) samples[name].push_back(*value);
    };
    auto at = [&](LatencyStage stage) -> std::optional<double> {
        auto it = r.stages.find(stage);
        return it == r.stages.end() ? std::nullopt : std::optional<double>(it->second);
    };
    auto request = at(LatencyStage::request), read = at(LatencyStage::read), ask = at(LatencyStage::ask),
         token = at(LatencyStage::token), held = at(LatencyStage::held), drawn = at(LatencyStage::drawn);
    // The overlay first showed the reply's first words, or the whole reply when it came in one piece.
    auto shown = at(LatencyStage::first) ? at(LatencyStage::first) : drawn;
    add("key_to_request", request);
    add("key_to_read", between(r, LatencyStage::handled, LatencyStage::read));
    add("key_to_ask", between(r, LatencyStage::handled, LatencyStage::ask));
    add("read", between(r, LatencyStage::request, LatencyStage::read));
    add("model", between(r, LatencyStage::ask, LatencyStage::token));
    add("hold", held);
    add("key_to_shown", shown);
    add("key_to_drawn", between(r, LatencyStage::handled, LatencyStage::drawn));
    if (token && shown) add("reply_to_shown", *shown - *token);
    add("reply_to_drawn", between(r, LatencyStage::token, LatencyStage::drawn));
    add("ask_to_drawn", between(r, LatencyStage::ask, LatencyStage::drawn));
    if (!request || !read || !ask || !token || !shown) return;
    // A speculative request asks the model before the read is in; the read then runs beside it.
    const bool speculated = *ask < *read;
    if (speculated)
        samples["speculated"].push_back(1);
    else
        add("read_to_ask", *ask - *read);
    double inputs = std::max({*read, *token, held.value_or(0)});
    double after = *shown - inputs;
    add("after_inputs", after);
    add("own", *request + (*ask - (speculated ? *request : *read)) + after);
}

// Opens the program, runs the rounds and reports the counters.
void runRoad(benchmark::State& state, bool hold) {
    const int rounds = int(state.range(0));
    Road road;
    if (!road.open(state, hold)) return;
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
    state.counters["load_start"] = loadAverage();
    for (auto _ : state) {
        for (int i = 0; i < rounds; ++i) (road.round(std::chrono::seconds(10)) ? done : missed)++;
    }
    state.counters["load_end"] = loadAverage();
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
        if (r.kind == LatencyRecord::Kind::asked && r.outcome == "shown" && r.cause == "typed") {
            addShown(r, samples);
        } else if (r.kind == LatencyRecord::Kind::asked && r.outcome == "shown" && r.cause == "after-accept") {
            // The next suggestion after one taken whole, counted from the accept key.
            auto first = r.stages.find(LatencyStage::first), drawn = r.stages.find(LatencyStage::drawn);
            if (first != r.stages.end())
                samples["accept_to_next_shown"].push_back(first->second);
            else if (drawn != r.stages.end())
                samples["accept_to_next_shown"].push_back(drawn->second);
        } else if (r.kind == LatencyRecord::Kind::took) {
            if (auto v = between(r, LatencyStage::handled, LatencyStage::posted))
                samples["accept_to_posted"].push_back(*v);
            if (auto v = between(r, LatencyStage::handled, LatencyStage::confirmed))
                samples["accept_to_confirmed"].push_back(*v);
        } else if (r.kind == LatencyRecord::Kind::kept) {
            if (auto v = between(r, LatencyStage::handled, LatencyStage::confirmed))
                samples["typed_to_confirmed"].push_back(*v);
        }
    }
    for (const auto& [name, values] : samples) {
        if (name == "speculated") {
            state.counters[name] = double(values.size());
            continue;
        }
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

// Resident memory (MB) and threads of process `pid`, with the number of threads of each name.
struct ProcessFigures {
    double residentMB = 0;
    int threads = 0;
    std::map<std::string, int> names;
};

ProcessFigures processFigures(pid_t pid) {
    ProcessFigures figures;
    const fs::path proc = fs::path("/proc") / std::to_string(pid);
    if (FILE* file = std::fopen((proc / "status").c_str(), "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, file)) {
            long value = 0;
            if (std::sscanf(line, "VmRSS: %ld kB", &value) == 1) figures.residentMB = double(value) / 1024.0;
            if (std::sscanf(line, "Threads: %ld", &value) == 1) figures.threads = int(value);
        }
        std::fclose(file);
    }
    std::error_code error;
    for (const auto& task : fs::directory_iterator(proc / "task", error)) {
        std::string name;
        if (FILE* file = std::fopen((task.path() / "comm").c_str(), "r")) {
            char text[64] = {};
            if (std::fgets(text, sizeof text, file)) name = text;
            std::fclose(file);
        }
        while (!name.empty() && name.back() == '\n') name.pop_back();
        ++figures.names[name];
    }
    return figures;
}

// With MOXEL_AT_REST_MAPS naming a folder, the process's mappings as it was measured go there as
// <prefix>.smaps (a copy of /proc/<pid>/smaps), to tell which files and heaps hold the memory.
void keepMappings(pid_t pid, const std::string& prefix) {
    const char* folder = std::getenv("MOXEL_AT_REST_MAPS");
    if (!folder || !*folder) return;
    std::error_code error;
    fs::create_directories(folder, error);
    const fs::path from = fs::path("/proc") / std::to_string(pid) / "smaps";
    const fs::path to = fs::path(folder) / (prefix + ".smaps");
    FILE* in = std::fopen(from.c_str(), "r");
    FILE* out = in ? std::fopen(to.c_str(), "w") : nullptr;
    if (in && out) {
        char block[65536];
        std::size_t n;
        while ((n = std::fread(block, 1, sizeof block, in)) > 0) std::fwrite(block, 1, n, out);
    } else {
        std::fprintf(stderr, "the mappings could not be kept in %s\n", to.c_str());
    }
    if (out) std::fclose(out);
    if (in) std::fclose(in);
}

void report(benchmark::State& state, const std::string& prefix, const ProcessFigures& figures) {
    state.counters[prefix + "_resident_mb"] = figures.residentMB;
    state.counters[prefix + "_threads"] = figures.threads;
    std::fprintf(stderr, "%s: %.1f MB resident, %d threads\n", prefix.c_str(), figures.residentMB, figures.threads);
    for (const auto& [name, count] : figures.names) std::fprintf(stderr, "  %3d  %s\n", count, name.c_str());
}

void ProgramAtRest(benchmark::State& state) {
    const auto settle = std::chrono::seconds(20);
    for (auto _ : state) {
        // A new user's start, in the background and with the first-run window: no settings, no
        // model chosen.
        for (bool window : {false, true}) {
            AppUnderTestSetup setup;
            setup.program = located("MOXEL_APP_PROGRAM", buildFolder() / "AmberMoxel" / "ambermoxel");
            setup.source = AppUnderTestSetup::Source::ollama;  // nothing to place beside the program
            setup.firstRun = true;
            if (window) setup.arguments.clear();
            AppUnderTest app(setup);
            if (auto problem = app.start()) {
                state.SkipWithError(("the program did not start: " + *problem).c_str());
                return;
            }
            std::this_thread::sleep_for(settle);
            report(state, window ? "window" : "rest", processFigures(app.pid()));
            keepMappings(app.pid(), window ? "window" : "rest");
            app.stop();
        }
        // The Ollama stand-in chosen and one suggestion made and taken, then left alone.
        Road road;
        if (!road.open(state, true)) return;
        if (auto problem = road.app->start()) {
            state.SkipWithError(("the program did not start: " + *problem).c_str());
            return;
        }
        if (road.host->send("focus single") != std::optional<std::string>("ok") ||
            !eventually([&] { return road.round(std::chrono::seconds(8)); }, std::chrono::seconds(90))) {
            state.SkipWithError(("the program never showed a suggestion:\n" + road.app->errorTail()).c_str());
            return;
        }
        std::this_thread::sleep_for(settle);
        report(state, "model", processFigures(road.app->pid()));
        keepMappings(road.app->pid(), "model");
        road.app->stop();
    }
}

void MainRoadSuggestions(benchmark::State& state) { runRoad(state, true); }
void MainRoadWithoutTypingHold(benchmark::State& state) { runRoad(state, false); }

BENCHMARK(ProgramAtRest)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(MainRoadSuggestions)->Arg(200)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(MainRoadWithoutTypingHold)->Arg(200)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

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

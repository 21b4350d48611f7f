// The caret menus over a catalogue of 2,000 templates and 200 commands: from "/" typed (the read
// field handed to the menu) to the list on screen, and from a key typed in the open menu to its
// rows refiltered and drawn. Runs on the X display in DISPLAY (under Xvfb: run through
// tests/accessibility/run-desktop.sh), else offscreen. Reports the median and 95th percentile.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include <QGuiApplication>
#include <QQuickWindow>

#include "CaretMenu/ListMenuPanel.h"
#include "CaretMenu/ListMenus.h"
#include "Kit/KitRegistration.h"
#include "Overlay/SuggestionPanel.h"
#include "Pipeline/FieldPort.h"
#include "Platform/Clock.h"
#include "Templates/SlashEntry.h"

namespace {

using namespace moxel;

QGuiApplication& app() {
    static int argc = 1;
    static char name[] = "bench_caret_menus";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* a = [] {
        qputenv("QT_QUICK_BACKEND", "software");
        if (qgetenv("DISPLAY").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
        auto* made = new QGuiApplication(argc, argv);
        Kit::registerTypes();
        return made;
    }();
    return *a;
}

template <typename Check>
bool pump(Check check) {
    for (int i = 0; i < 20000; ++i) {
        if (check()) return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return check();
}

// Field reads are not timed here: the menu is handed the read as the road does.
struct NoField final : FieldPort {
    RoadCancel read(std::function<void(FieldRead)>) override { return {}; }
    void insert(const std::string&, int64_t, const FieldSnapshot&, std::function<void()>, std::function<void(bool)>) override {}
    void giveBack(const AcceptKey&, pid_t) override {}
    RoadCancel select(int64_t, const MarkSource&, std::function<void(bool)>) override { return {}; }
    void replace(const RoadTemplate&, int64_t, const FieldSnapshot&, std::function<void(bool, bool)>) override {}
    std::optional<pid_t> frontPID() override { return std::nullopt; }
    bool composing() override { return false; }
    bool admits(const FieldSnapshot&, std::string_view) override { return true; }
    bool replaced() override { return false; }
    RoadCancel readNearby(const FieldSnapshot&, std::function<void(std::string)>) override { return {}; }
    RoadCancel readCaretLine(std::function<void(std::optional<MarkSource>)>) override { return {}; }
};

const std::vector<std::string> words = {"meeting", "reply",  "thanks", "invoice", "address", "signature", "travel",
                                        "review",  "update", "agenda", "follow",  "welcome", "schedule",  "notes"};

std::vector<SlashEntry> catalogue() {
    std::vector<SlashEntry> rows;
    for (int i = 0; i < 200; ++i) {
        SlashEntry row;
        row.name = words[std::size_t(i) % words.size()] + "-" + std::to_string(i);
        row.title = "Command " + std::to_string(i);
        if (i % 3 == 0) row.usage = "<text>";
        rows.push_back(std::move(row));
    }
    for (int i = 0; i < 2000; ++i) {
        SlashEntry row;
        const std::string& word = words[std::size_t(i) % words.size()];
        row.name = "~" + word + std::to_string(i);
        row.title = "Template about " + word + " " + std::to_string(i);
        row.search = SlashMenu::searchable(row.title + " " + words[std::size_t(i * 5 + 3) % words.size()]);
        row.text = SlashMenu::searchable("Dear team, here is the " + word + " we spoke about, with the details below.");
        row.weight = double(i % 17);
        rows.push_back(std::move(row));
    }
    return rows;
}

FieldSnapshot field(const std::string& prefix) {
    FieldSnapshot f;
    f.pid = 1;
    f.bundleID = "org.example.Editor";
    f.context = TextContext(prefix, "", "", "");
    f.caret = Rect{200, 200, 2, 16};
    f.editable = true;
    return f;
}

// The default settings over the benchmark's catalogue.
struct Catalogue final : ListMenus::Source {
    std::vector<SlashEntry> rows = catalogue();
    ListMenus::Settings settings() override { return {}; }
    std::vector<SlashEntry> catalog() override { return rows; }
};

struct Menus {
    std::shared_ptr<ListMenus> menus;
    ListMenuPanel* panel = nullptr;
    int frames = 0;
    explicit Menus(bool prepared = true) {
        app();
        menus = std::make_shared<ListMenus>(ListMenus::Dependencies{
            std::make_shared<NoField>(), Clock::uptime(), nullptr,
            [this]() -> std::unique_ptr<ListPanel> {
                auto made = std::make_unique<ListMenuPanel>(Clock::uptime());
                panel = made.get();
                QObject::connect(made->window(), &QQuickWindow::frameSwapped, [this] { ++frames; });
                return made;
            },
            std::make_shared<Catalogue>()});
        if (prepared) menus->warm();
    }
};

void report(benchmark::State& state, std::vector<double>& samples) {
    if (samples.empty()) return;
    std::sort(samples.begin(), samples.end());
    state.counters["median_ms"] = samples[samples.size() / 2];
    state.counters["p95_ms"] = samples[std::min(samples.size() - 1, size_t(double(samples.size()) * 0.95))];
}

void SlashToListShown(benchmark::State& state) {
    Menus m;
    std::vector<double> samples;
    for (auto _ : state) {
        m.menus->close();
        pump([&] { return !m.panel->window()->isExposed(); });
        const int before = m.frames;
        auto start = std::chrono::steady_clock::now();
        m.menus->presentSlash("Hi /", nullptr, field("Hi /"));
        const bool shown = pump([&] { return m.panel->window()->isExposed() && m.frames > before; });
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!shown) {
            state.SkipWithError("the list never showed");
            break;
        }
        state.SetIterationTime(seconds);
        samples.push_back(seconds * 1000);
    }
    report(state, samples);
}
BENCHMARK(SlashToListShown)->UseManualTime()->Iterations(100)->Unit(benchmark::kMillisecond);

// The first "/" of the process, its panel made by that slash (0) or before it (1): the first
// QML engine and window of the process come with it. Run each alone (--benchmark_filter), since
// a panel made earlier in the process leaves its caches behind.
void FirstSlashToListShown(benchmark::State& state) {
    for (auto _ : state) {
        Menus m(state.range(0) != 0);
        auto start = std::chrono::steady_clock::now();
        m.menus->presentSlash("Hi /", nullptr, field("Hi /"));
        const bool shown = pump([&] { return m.panel && m.panel->window()->isExposed() && m.frames > 0; });
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!shown) {
            state.SkipWithError("the list never showed");
            break;
        }
        state.SetIterationTime(seconds);
        state.counters["first_ms"] = seconds * 1000;
    }
}
BENCHMARK(FirstSlashToListShown)->Arg(0)->Arg(1)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// A key in the open menu: the template search (the dearer one) narrows and widens by one letter,
// changing the rows shown each time.
void KeyToRowsRedrawn(benchmark::State& state) {
    Menus m;
    m.menus->presentSlash("Hi ;re", nullptr, field("Hi ;re"));
    if (!pump([&] { return m.panel->window()->isExposed(); })) {
        state.SkipWithError("the list never showed");
        return;
    }
    std::vector<double> samples;
    int round = 0;
    for (auto _ : state) {
        const int before = m.frames;
        auto start = std::chrono::steady_clock::now();
        m.menus->narrow(round++ % 2 ? "\b" : "v", 0);
        const bool drawn = pump([&] { return m.frames > before; });
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!drawn || !m.menus->command()) {
            state.SkipWithError(drawn ? "the menu closed" : "the rows were not redrawn");
            break;
        }
        state.SetIterationTime(seconds);
        samples.push_back(seconds * 1000);
    }
    report(state, samples);
}
BENCHMARK(KeyToRowsRedrawn)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);

}  // namespace

// Key to grey text in the applications of the reach suite, measured from outside through the
// real program: the phrase is typed into the application's field at once (xdotool, 1 ms
// between keys), and the time from the last key to grey text on screen next to the typed ink
// is taken, with an Ollama stand-in on loopback that answers at once. Per application
// (milliseconds): key_to_grey_median, key_to_grey_p95, and the rounds that showed nothing.
// The time counts from the moment xdotool has sent the last key to the end of the look that
// found the grey text; key_to_shot_median counts to the moment that look's pixels had come
// from the screen (the look's own search of them left out: under load it takes 5 to 15 ms). From the program's own
// latency records of the requests that showed: field_read_median and field_read_p95, the
// time from starting to read the field to having read it (re-reads of a host still behind
// the typed keys included), read_to_drawn_median, and key_to_drawn_median (from the key as
// the program saw it to the suggestion drawn), held_median (when the typing hold let it be drawn,
// after the key; 0 when nothing was held). load_1min is the machine's load average when
// the application's rounds began. The browsers are measured in their textarea and in their
// contenteditable. screen_reads counts the field reads the program sent to the
// screen-reading path because the host's answers were unusable; a terminal that offers no text
// over accessibility at all (xterm) is read from the screen every time without that note, and
// counts 0. The terminals read from the screen, xterm (a blinking bar cursor) and qterminal
// (a steady block), run `cat` on their line, as the reach tests set them up.
// KeyToGrey runs with a new user's settings: the typing hold ("typingDisplayHold") keeps a
// suggestion of a fast run of keys off screen until the typist's usual gap has passed (60 to
// 120 ms after the key). KeyToGreyWithoutTypingHold turns it off: the program's own time.
// A burst of keys 1 ms apart leaves some hosts behind for a while (bench_reach_read's
// burst_catch_up tells how long), so the .../rhythm runs type the phrase's head at once,
// let the host settle, and type its last three letters 80 ms apart as a fast typist does
// (the typing hold the program computes from such gaps is about 80 ms: held_median shows the
// hold it took, since the gaps reach its key times a little uneven); the program's records count
// from those letters only. A suggestion left from the letter before the last lies one letter to
// the left and is not counted.
// TypeAlong (editors, the word processor, the browsers' two fields) types the grey text's own
// next keys once it has settled and times the letter sent to the grey text moved on, counting
// the requests those keys started (none when each was typed through).
// While no window of the program is mapped, the screen is watched with one cheap question a
// millisecond, so that the watching takes little from the two cores the desktop runs on.
//
// Each application runs on a desktop of its own (Xvfb, D-Bus, accessibility bus, openbox):
// without DISPLAY the benchmark runs itself once per application through
// tests/accessibility/run-desktop.sh. MOXEL_REACH_APP names one application (mousepad, gedit,
// gnome-text-editor, featherpad, kwrite, kate, ghostwriter, geany, writer, calc (a cell of the sheet),
// firefox, chromium, xfce4-terminal, xfce4-terminal-block, xterm, qterminal, qterminal-blinking-bar,
// konsole, and read from the screen featherpad-screen and abiword); MOXEL_REACH_ROUNDS the rounds (20); MOXEL_REACH_LOG=1
// writes the program's standard error and its latency records after the rounds. Not run in CI.
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include "reach/ReachDesk.h"
#include "support/SourceTree.h"

#include "DesktopEach.h"

namespace fs = std::filesystem;
using namespace moxel::test;
using namespace moxel::test::reach;

namespace {

const std::vector<std::string> kApplications{
    "mousepad", "gedit", "gnome-text-editor", "featherpad", "kwrite", "kate", "ghostwriter", "geany", "writer", "calc",
    "firefox", "chromium", "xfce4-terminal", "xfce4-terminal-block", "xterm", "qterminal", "qterminal-blinking-bar",
    "konsole", "featherpad-screen", "abiword"};

double loadNow() {
    double load[1] = {0};
    return ::getloadavg(load, 1) == 1 ? load[0] : -1;
}

// The program's small top-level windows (the suggestion's), known once one has been shown: whether
// any of them is mapped now, one round trip to the X server each.
class OverlayWatch {
public:
    explicit OverlayWatch(pid_t pid) : display_(XOpenDisplay(nullptr)) {
        if (!display_) return;
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        Window root = DefaultRootWindow(display_), parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display_, root, &root, &parent, &children, &count)) return;
        Atom pidAtom = XInternAtom(display_, "_NET_WM_PID", False);
        for (unsigned int i = 0; i < count; ++i) {
            Atom type;
            int format;
            unsigned long n = 0, after = 0;
            unsigned char* data = nullptr;
            bool ours = XGetWindowProperty(display_, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &n,
                                           &after, &data) == Success &&
                        data && n == 1 && pid_t(*reinterpret_cast<unsigned long*>(data)) == pid;
            if (data) XFree(data);
            XWindowAttributes a;
            if (ours && XGetWindowAttributes(display_, children[i], &a) && a.override_redirect && a.height < 160)
                windows_.push_back(children[i]);
        }
        if (children) XFree(children);
    }
    ~OverlayWatch() {
        if (display_) XCloseDisplay(display_);
    }
    OverlayWatch(const OverlayWatch&) = delete;
    OverlayWatch& operator=(const OverlayWatch&) = delete;

    // Unknown windows count as mapped: the caller then looks at the whole screen.
    bool anyMapped() {
        if (windows_.empty()) return true;
        for (Window w : windows_) {
            XWindowAttributes a;
            if (XGetWindowAttributes(display_, w, &a) && a.map_state == IsViewable) return true;
        }
        return false;
    }

private:
    Display* display_;
    std::vector<Window> windows_;
};

// Letters pressed and released through the X server's test extension, each sent before tap returns.
class KeyTaps {
public:
    KeyTaps() : display_(XOpenDisplay(nullptr)) {}
    ~KeyTaps() {
        if (display_) XCloseDisplay(display_);
    }
    KeyTaps(const KeyTaps&) = delete;
    KeyTaps& operator=(const KeyTaps&) = delete;
    void tap(char letter) {
        if (!display_) return;
        const char name[2] = {letter, 0};
        KeyCode code = XKeysymToKeycode(display_, XStringToKeysym(letter == ' ' ? "space" : name));
        if (!code) return;
        XTestFakeKeyEvent(display_, code, True, CurrentTime);
        XTestFakeKeyEvent(display_, code, False, CurrentTime);
        XSync(display_, False);
    }

private:
    Display* display_;
};

double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    std::size_t at = std::min(values.size() - 1, std::size_t(p * double(values.size() - 1) + 0.5));
    return values[at];
}

// The desk for `app`, the program ready to suggest in `field`; nothing (the benchmark skipped,
// saying why) when it could not be set up.
std::unique_ptr<ReachDesk> readyDesk(benchmark::State& state, const Application& app, const std::string& field) {
    auto desk = std::make_unique<ReachDesk>(app);
    if (auto problem = desk->start()) {
        state.SkipWithError(problem->c_str());
        return nullptr;
    }
    if (!desk->awaitReady(field)) {
        state.SkipWithError("the program never showed a suggestion");
        return nullptr;
    }
    return desk;
}

// How many rounds a benchmark runs: MOXEL_REACH_ROUNDS, else 20.
int reachRounds() {
    const char* r = std::getenv("MOXEL_REACH_ROUNDS");
    return r ? std::max(1, std::atoi(r)) : 20;
}

constexpr int kRhythmLetters = 3;
constexpr auto kRhythmGap = std::chrono::milliseconds(80);

void KeyToGrey(benchmark::State& state, std::string name, std::string field, bool typingHold, bool rhythm) {
    auto app = application(name);
    if (!app) {
        state.SkipWithError("unknown application");
        return;
    }
    if (!typingHold) app->programPreferences["typingDisplayHold"] = false;
    auto ready = readyDesk(state, *app, field);
    if (!ready) return;
    ReachDesk& desk = *ready;
    const int rounds = reachRounds();
    std::vector<double> times, shotTimes;
    std::vector<std::size_t> rhythmFrom, rhythmTo;  // the records of each round's letters
    int missed = 0;
    state.counters["load_1min"] = loadNow();
    OverlayWatch watch(desk.program().pid());
    KeyTaps keys;
    for (auto _ : state) {
        for (int i = 0; i < rounds; ++i) {
            if (!desk.focusField(field)) {
                ++missed;
                continue;
            }
            desk.awaitNoSuggestion();
            std::chrono::steady_clock::time_point sent;
            if (!rhythm) {
                xdotool("type --delay 1 " + shellWord(typed));
                sent = std::chrono::steady_clock::now();
            } else {
                std::string head = typed.substr(0, typed.size() - kRhythmLetters);
                xdotool("type --delay 1 " + shellWord(head));
                // The head's suggestion put away, and a pause that ends the run (and outlasts a
                // shell's wait for a key after Escape, which would make Escape and a letter one).
                desk.awaitSuggestion(std::chrono::seconds(3));
                desk.key("Escape");
                desk.awaitNoSuggestion();
                std::this_thread::sleep_for(std::chrono::milliseconds(700));
                rhythmFrom.push_back(desk.records().size());
                auto next = std::chrono::steady_clock::now();
                // Sent from here, so that the gaps are the rhythm's (a process per key would add
                // its start to each).
                for (char letter : typed.substr(head.size())) {
                    std::this_thread::sleep_until(next);
                    keys.tap(letter);
                    sent = std::chrono::steady_clock::now();
                    next += kRhythmGap;
                }
            }
            // Every suggestion seen, with where its grey text begins; the last key's is the one at
            // the place where the suggestion settles.
            struct Sighting {
                std::chrono::steady_clock::time_point seen, shot;
                int x;
            };
            std::vector<Sighting> sightings;
            while (std::chrono::steady_clock::now() - sent < std::chrono::seconds(5)) {
                if (!watch.anyMapped()) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    continue;
                }
                if (auto p = desk.suggestion(); p && p->typedInk) {
                    sightings.push_back({std::chrono::steady_clock::now(), p->shot, p->grey.x});
                    if (!rhythm || sightings.back().seen - sightings.front().seen > std::chrono::milliseconds(300))
                        break;
                }
            }
            if (sightings.empty()) {
                ++missed;
                if (rhythm) rhythmTo.push_back(desk.records().size());
                continue;
            }
            int settled = sightings.back().x;
            auto seen = std::find_if(sightings.begin(), sightings.end(),
                                     [&](const auto& s) { return std::abs(s.x - settled) <= 2; });
            times.push_back(std::chrono::duration<double, std::milli>(seen->seen - sent).count());
            shotTimes.push_back(std::chrono::duration<double, std::milli>(seen->shot - sent).count());
            if (rhythm) {
                // Settled: the program's records of this round's letters are complete.
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                rhythmTo.push_back(desk.records().size());
            }
        }
    }
    std::vector<double> reads, drawn, keyToDrawn, holds;
    auto all = desk.records();
    for (std::size_t i = 0; i < all.size(); ++i) {
        const auto& record = all[i];
        if (rhythm) {
            bool inRound = false;
            for (std::size_t r = 0; r < rhythmTo.size(); ++r) inRound |= i >= rhythmFrom[r] && i < rhythmTo[r];
            if (!inRound) continue;
        }
        if (record.value("kind", "") != "asked" || record.value("outcome", "") != "shown") continue;
        const auto& stages = record.value("stages", nlohmann::json::object());
        // Stages are seconds after the key.
        auto at = [&](const char* stage) -> std::optional<double> {
            if (auto it = stages.find(stage); it != stages.end() && it->is_number()) return it->get<double>() * 1000;
            return std::nullopt;
        };
        auto request = at("request"), read = at("read"), shown = at("drawn");
        if (!request || !read) continue;
        reads.push_back(*read - *request);
        if (shown) drawn.push_back(*shown - *read);
        if (shown) keyToDrawn.push_back(*shown);
        if (auto held = at("held")) holds.push_back(*held);
    }
    // When the typing hold let the suggestion be drawn, after the key (none: nothing held).
    state.counters["held_median"] = percentile(holds, 0.5);
    state.counters["field_read_median"] = percentile(reads, 0.5);
    state.counters["field_read_p95"] = percentile(reads, 0.95);
    state.counters["read_to_drawn_median"] = percentile(drawn, 0.5);
    state.counters["key_to_drawn_median"] = percentile(keyToDrawn, 0.5);
    state.counters["key_to_grey_median"] = percentile(times, 0.5);
    state.counters["key_to_grey_p95"] = percentile(times, 0.95);
    state.counters["key_to_shot_median"] = percentile(shotTimes, 0.5);
    state.counters["missed"] = missed;
    // Reads that went to the screen because the host's own answers were not usable.
    const std::string log = desk.program().errorText(), mark = "to be read from the screen";
    int screen = 0;
    for (auto at = log.find(mark); at != std::string::npos; at = log.find(mark, at + 1)) ++screen;
    state.counters["screen_reads"] = screen;
    if (std::getenv("MOXEL_REACH_LOG")) {
        std::fprintf(stderr, "%s\n", log.c_str());
        for (const auto& record : all) std::fprintf(stderr, "record %s\n", record.dump().c_str());
    }
}

// Keys typed along the grey text: once the phrase's suggestion has settled, its first two
// characters (the space it begins with, then the first letter) are tapped 80 ms apart, and the
// time from the letter sent to the grey text standing at least 4 px further right is taken
// (the space moves no ink). Per application (milliseconds): along_key_to_moved_median and
// _p95, along_missed (rounds whose grey text did not move on within 2 s), and from the program's
// records of those keys: along_requests (requests the keys started, all rounds; 0 when every key
// was typed through) and along_kept (the keys' own records that kept the suggestion).
void TypeAlong(benchmark::State& state, std::string name, std::string field) {
    auto app = application(name);
    if (!app) {
        state.SkipWithError("unknown application");
        return;
    }
    auto ready = readyDesk(state, *app, field);
    if (!ready) return;
    ReachDesk& desk = *ready;
    const int rounds = reachRounds();
    std::vector<double> times;
    int missed = 0, requests = 0, kept = 0;
    state.counters["load_1min"] = loadNow();
    KeyTaps keys;
    for (auto _ : state) {
        for (int i = 0; i < rounds; ++i) {
            if (!desk.focusField(field)) {
                ++missed;
                continue;
            }
            desk.awaitNoSuggestion();
            xdotool("type --delay 1 " + shellWord(typed));
            // Settled: the same place twice, 300 ms apart, and the request's record written.
            std::optional<Placement> before = desk.awaitSuggestion(std::chrono::seconds(5));
            for (int look = 0; before && look < 20; ++look) {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                auto again = desk.suggestion();
                if (again && again->grey.x == before->grey.x) break;
                before = again;
            }
            if (!before) {
                ++missed;
                continue;
            }
            const std::size_t from = desk.records().size();
            keys.tap(' ');
            std::this_thread::sleep_for(kRhythmGap);
            auto spaced = desk.suggestion();
            const int at = spaced ? spaced->grey.x : before->grey.x;
            keys.tap(reply[1]);
            const auto sent = std::chrono::steady_clock::now();
            std::optional<std::chrono::steady_clock::time_point> moved;
            while (std::chrono::steady_clock::now() - sent < std::chrono::seconds(2)) {
                if (auto p = desk.suggestion(); p && p->grey.x >= at + 4) {
                    moved = std::chrono::steady_clock::now();
                    break;
                }
            }
            if (moved)
                times.push_back(std::chrono::duration<double, std::milli>(*moved - sent).count());
            else
                ++missed;
            // The keys' records end once the field is read back.
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            auto all = desk.records();
            for (std::size_t r = from; r < all.size(); ++r) {
                const std::string kind = all[r].value("kind", "");
                requests += kind == "asked";
                kept += kind == "kept" && all[r].value("outcome", "") != "superseded" &&
                        all[r].value("outcome", "") != "dropped";
            }
        }
    }
    state.counters["along_key_to_moved_median"] = percentile(times, 0.5);
    state.counters["along_key_to_moved_p95"] = percentile(times, 0.95);
    state.counters["along_missed"] = missed;
    state.counters["along_requests"] = requests;
    state.counters["along_kept"] = kept;
    if (std::getenv("MOXEL_REACH_LOG"))
        for (const auto& record : desk.records()) std::fprintf(stderr, "record %s\n", record.dump().c_str());
}

}  // namespace

int main(int argc, char** argv) {
    if (auto status = moxel::bench::onADesktopEach(argc, argv, kApplications)) return *status;
    const char* only = std::getenv("MOXEL_REACH_APP");
    for (const auto& name : kApplications) {
        if (only && name != only) continue;
        auto app = application(name);
        std::vector<std::pair<std::string, std::string>> fields{{"", ""}};
        if (app && app->kind == HostKind::browser) fields = {{"/textarea", "area"}, {"/contenteditable", "edit"}};
        for (bool rhythm : {false, true})
            for (bool hold : {true, false})
                for (const auto& [label, field] : fields)
                    benchmark::RegisterBenchmark(((hold ? "KeyToGrey/" : "KeyToGreyWithoutTypingHold/") + name + label +
                                                  (rhythm ? "/rhythm" : ""))
                                                     .c_str(),
                                                 KeyToGrey, name, field, hold, rhythm)
                        ->Iterations(1)
                        ->Unit(benchmark::kSecond)
                        ->UseRealTime();
        if (app && (app->kind == HostKind::editor || app->kind == HostKind::writer || app->kind == HostKind::browser))
            for (const auto& [label, field] : fields)
                benchmark::RegisterBenchmark(("TypeAlong/" + name + label).c_str(), TypeAlong, name, field)
                    ->Iterations(1)
                    ->Unit(benchmark::kSecond)
                    ->UseRealTime();
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

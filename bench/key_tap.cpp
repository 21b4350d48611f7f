// Key-event latency through the keyboard tap, from the event seen to the tap's decision:
// the decision alone (hooks answering at once), and on a live X display the way from the
// tap's thread through the main thread, for a watched key and for a claimed key that waits
// frozen until it is decided. Reports the median and the 95th percentile in microseconds.
#include <benchmark/benchmark.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "Keyboard/KeyboardTap.h"
#include "Linux/X11KeyTap.h"
#include "Platform/MainQueue.h"

using namespace moxel;

namespace {

using Steady = std::chrono::steady_clock;

void percentiles(benchmark::State& state, std::vector<double> us) {
    if (us.empty()) return;
    std::sort(us.begin(), us.end());
    state.counters["median_us"] = us[us.size() / 2];
    state.counters["p95_us"] = us[std::min(us.size() - 1, size_t(double(us.size()) * 0.95))];
    state.counters["samples"] = double(us.size());
}

// A backend that does nothing: the decision alone.
class NoBackend final : public KeyTapBackend {
public:
    bool install(Callbacks) override { return true; }
    bool enabled() const override { return true; }
    void disable() override {}
    void remove() override {}
    void claim(const KeyClaims&) override {}
    bool keyboardHeldElsewhere() const override { return false; }
};

// The owner of the app model's shape: Tab accepts while a suggestion shows; the decision may
// be watched (`decided`) and the claims are the standard ones.
struct NoEnd final : ProcessEnd {
    void end() override {}
};

struct BenchOwner final : KeyboardTap::Owner {
    std::atomic<bool>* suggestion = nullptr;
    bool takes = true;  // the accept key is taken when offered
    std::function<void()> decided;
    void input(const KeyboardTap::Input&, double) override {}
    bool suggestionsEnabled() override { return true; }
    bool hasSuggestion() override { return suggestion->load(); }
    std::optional<bool> acceptance(uint16_t code, KeyFlags mods) override {
        if (decided) decided();
        if (code == moxel::KeyCode::tab && mods == 0) return true;
        return std::nullopt;
    }
    bool canAccept() override { return takes && suggestion->load(); }
    KeyClaims claims() override {
        ClaimState s;
        s.canAccept = suggestion->load();
        s.acceptKeys = {AcceptKey(moxel::KeyCode::tab, 0, "\u21E5")};
        return standardClaims(s);
    }
    bool passwordFieldFocused() override { return false; }
    void revoked() override {}
};

// The features' handlers, none taking the key: the road's own cost of asking each in turn.
struct PassingHandler final : KeyHandler {
    KeyVerdict keyDown(const KeyDown&) override { return KeyVerdict::next; }
};

std::shared_ptr<BenchOwner> wireOwner(KeyboardTap& tap, std::atomic<bool>& suggestion) {
    auto owner = std::make_shared<BenchOwner>();
    owner->suggestion = &suggestion;
    tap.setOwner(owner);
    // One at each of the program's ten places, as many as it registers.
    for (int i = 0; i <= int(KeyPlace::undo); ++i)
        tap.handlers().add(KeyPlace(i), std::make_shared<PassingHandler>());
    return owner;
}

void BM_Decision(benchmark::State& state) {
    auto queue = std::make_shared<ManualMainQueue>();
    KeyboardTap tap(KeyboardTap::Dependencies{queue, std::make_shared<NoBackend>(), KeyTrust::granted(), nullptr,
                                             std::make_shared<NoEnd>()});
    std::atomic<bool> suggestion{state.range(0) == 1};
    wireOwner(tap, suggestion);
    KeyEvent e;
    e.keyCode = state.range(0) == 1 ? moxel::KeyCode::tab : 0;
    e.text = state.range(0) == 1 ? "\t" : "a";
    std::vector<double> us;
    us.reserve(1 << 16);
    for (auto _ : state) {
        auto start = Steady::now();
        benchmark::DoNotOptimize(tap.handle(e));
        us.push_back(std::chrono::duration<double, std::micro>(Steady::now() - start).count());
        if (queue->pending() > 256) queue->drain();
    }
    queue->drain();
    percentiles(state, std::move(us));
}
BENCHMARK(BM_Decision)->Arg(0)->Arg(1)->ArgName("accept");

// Through a live display: xtest presses go through the server, the tap's thread and the
// main thread (a thread running the queue) to the decision.
void BM_ThroughDisplay(benchmark::State& state) {
    Display* typist = XOpenDisplay(nullptr);
    if (!typist || !keyTapAvailable()) {
        if (typist) XCloseDisplay(typist);
        state.SkipWithError("no X display with XInput 2 and XTest");
        return;
    }
    const bool claimed = state.range(0) == 1;
    auto queue = std::make_shared<ManualMainQueue>();
    std::atomic<bool> done{false};
    std::thread main([&] {
        while (!done) queue->runNext();
    });
    auto backend = std::make_shared<X11KeyTap>(queue);
    std::mutex mutex;
    std::condition_variable decided;
    Steady::time_point seen{};
    std::vector<double> us;
    int pendingDecisions = 0;
    backend->setObserver([&](const KeyEvent& e) {
        if (e.type != KeyEvent::Type::keyDown) return;
        std::lock_guard l(mutex);
        seen = Steady::now();
    });
    auto tap = std::make_unique<KeyboardTap>(KeyboardTap::Dependencies{
        queue, backend, KeyTrust::granted(), nullptr, std::make_shared<NoEnd>()});
    std::atomic<bool> suggestion{claimed};
    // The suggestion is claimed, but not taken: the key is decided, then replayed.
    auto owner = wireOwner(*tap, suggestion);
    owner->takes = false;
    owner->decided = [&] {
        {
            std::lock_guard l(mutex);
            us.push_back(std::chrono::duration<double, std::micro>(Steady::now() - seen).count());
            --pendingDecisions;
        }
        decided.notify_all();
    };
    std::packaged_task<void()> start([&] { tap->start(); });
    auto started = start.get_future();
    queue->post([&] { start(); });
    started.wait();
    for (int i = 0; i < 200 && !(backend->enabled() && backend->grabCount() > 0); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Typed into whatever has the focus (nothing, under a bare Xvfb).
    ::KeyCode key = XKeysymToKeycode(typist, claimed ? XK_Tab : XK_a);
    for (auto _ : state) {
        {
            std::lock_guard l(mutex);
            ++pendingDecisions;
        }
        XTestFakeKeyEvent(typist, key, True, CurrentTime);
        XTestFakeKeyEvent(typist, key, False, CurrentTime);
        XFlush(typist);
        std::unique_lock l(mutex);
        if (!decided.wait_for(l, std::chrono::seconds(2), [&] { return pendingDecisions <= 0; })) {
            state.SkipWithError("a key never reached the tap");
            break;
        }
    }
    std::packaged_task<void()> stop([&] { tap.reset(); });
    auto stopped = stop.get_future();
    queue->post([&] { stop(); });
    stopped.wait();
    queue->post([&] { done = true; });
    main.join();
    XCloseDisplay(typist);
    std::lock_guard l(mutex);
    percentiles(state, us);
}
BENCHMARK(BM_ThroughDisplay)->Arg(0)->Arg(1)->ArgName("claimed")->Iterations(2000)->UseRealTime();

}  // namespace

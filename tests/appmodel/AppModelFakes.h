#pragma once
// Stand-ins for the desktop under the app model: a key tap window system, focus events, the
// session's sleep and lock events, a field reader that knows only the application in front,
// permission checks answered by hand and an inference center over its own store.
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "Accessibility/AccessibilityReader.h"
#include "App/AppModel.h"
#include "Keyboard/KeyboardTap.h"
#include "Linux/SessionEvents.h"
#include "Platform/Clock.h"
#include "Platform/MainQueue.h"
#include "Platform/MemoryPreferences.h"
#include "keyboard/FakeBackend.h"
#include "permissions/PermissionFakes.h"

namespace moxel::testing {

class FakeFocusSource final : public FocusObserver::Source {
public:
    void subscribe(std::function<void(FocusObserver::Event)> d) override {
        deliver = std::move(d);
        ++subscribes;
    }
    void unsubscribe() override {
        deliver = nullptr;
        ++unsubscribes;
    }
    std::optional<pid_t> frontPID() override { return front; }
    std::function<void(FocusObserver::Event)> deliver;
    std::optional<pid_t> front = 42;
    int subscribes = 0, unsubscribes = 0;
};

class FakeSessionEvents final : public SessionEvents {
public:
    void subscribe(std::function<void(Event)> d) override {
        deliver = std::move(d);
        ++subscribes;
    }
    void unsubscribe() override {
        deliver = nullptr;
        ++unsubscribes;
    }
    // Sends an event as the desktop would (from another thread's point of view: through the queue).
    bool send(Event e) {
        if (!deliver) return false;
        deliver(e);
        return true;
    }
    std::function<void(Event)> deliver;
    int subscribes = 0, unsubscribes = 0;
};

class FrontOnlyPlatform final : public ReaderPlatform {
public:
    std::optional<RunningApplication> front = RunningApplication{42, "org.example.Writer", "Writer"};
    std::optional<RunningApplication> frontApplication() override { return front; }
    bool secureInput() override { return false; }
    ElementRef applicationElement(const RunningApplication&) override { return nullptr; }
    bool windowContains(pid_t, Point) override { return false; }
    std::set<std::string> installedFamilies() override { return {}; }
    void focus(const ElementRef&) override {}
};

// Everything the model's seams need, recorded.
struct DesktopFakes {
    std::shared_ptr<ManualMainQueue> queue = std::make_shared<ManualMainQueue>();
    std::shared_ptr<ManualClock> uptime = std::make_shared<ManualClock>(Clock::Instant{std::chrono::seconds(1000)});
    std::shared_ptr<ManualClock> continuous = std::make_shared<ManualClock>(Clock::Instant{std::chrono::seconds(5000)});
    std::shared_ptr<FakeBackend> backend = std::make_shared<FakeBackend>();
    std::shared_ptr<FakeFocusSource> focus = std::make_shared<FakeFocusSource>();
    std::shared_ptr<FakeSessionEvents> session = std::make_shared<FakeSessionEvents>();
    std::shared_ptr<FrontOnlyPlatform> platform = std::make_shared<FrontOnlyPlatform>();
    std::shared_ptr<AccessibilityReader> reader;
    std::shared_ptr<FakeProbe> probe = std::make_shared<FakeProbe>();
    FakeDesktop desktop;
    std::shared_ptr<MemoryPreferences> inferenceStore = std::make_shared<MemoryPreferences>();
    std::optional<pid_t> front = 42;
    std::vector<SuggestionPipeline::Services*> pipelines;
    int inferenceReloads = 0;

    DesktopFakes() {
        qtApp();
        AccessibilityReader::Dependencies d;
        d.platform = platform;
        d.mainQueue = queue;
        d.clock = uptime;
        reader = std::make_shared<AccessibilityReader>(std::move(d));
    }

    // The seams of a model on these fakes; `extra` may replace pieces of the pipeline.
    void fill(AppModelOptions& options, std::function<void(SuggestionPipeline::Services&)> extra = {}) {
        options.mainQueue = queue;
        options.clock = uptime;
        options.continuousClock = continuous;
        auto& s = options.seams;
        s.keyTapBackend = backend;
        s.keysTrusted = [] { return true; };
        s.focusSource = focus;
        s.sessionEvents = session;
        s.reader = reader;
        s.frontPID = [this] { return front; };
        s.permissions = [this](KeyboardTap& tap, FocusObserver& observer) {
            Permissions::Services p;
            p.preferences = std::make_shared<MemoryPreferences>();
            p.keyboard = Permissions::Keyboard::of(tap);
            p.focus = Permissions::Focus::of(observer);
            p.sampler.captureAllowed = [this] { return desktop.capture; };
            p.sampler.awaitingReopen = [] { return false; };
            p.probe = probe;
            p.system = desktop.system();
            p.reset = desktop.reset();
            p.bundleID = "app.ambermoxel";
            p.mainQueue = queue;
            p.clock = continuous;
            p.notices.available = [] { return true; };
            p.notices.refresh = [] {};
            p.notices.request = [] {};
            p.notices.setOnChange = [](std::function<void(NoticeAccess)>) {};
            return p;
        };
        s.inference = center();
        s.storageRoot = std::filesystem::temp_directory_path() / "appmodel-test-storage";
        s.adjustPipeline = std::move(extra);
    }

    // An inference center on the fakes' queue and clock, over `builtIn` when given. The center
    // keeps its own settings apart from the model's store.
    std::shared_ptr<InferenceCenter> center(std::shared_ptr<LocalInferenceRuntime> builtIn = nullptr) {
        InferenceCenter::Dependencies c;
        c.preferences = inferenceStore;
        c.mainQueue = queue;
        c.clock = continuous;
        c.stamps = std::filesystem::temp_directory_path() / "appmodel-test-stamps";
        c.underTests = true;
        c.builtInRuntime = std::move(builtIn);
        return std::make_shared<InferenceCenter>(std::move(c));
    }

    // Answers the permission probe with Accessibility allowed (the tap then starts).
    void grant(AppModel& model) {
        model.permissions().refresh();
        queue->drain();
        while (probe->answer({true, AccessibilityEvidence::Probe::allowed, true})) queue->drain();
    }
};

}  // namespace moxel::testing

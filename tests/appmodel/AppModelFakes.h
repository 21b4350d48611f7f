/*
 * Replaces the app model's surroundings with objects that a test steps by hand and reads back.
 * DesktopFakes owns the shared queue, clocks, key backend and permission probe; fill puts them
 * into the options before the model is built, and grant or startWithTap then moves the model on by
 * running that queue. The forwarding types wrap the model's real ports and can be swapped in
 * through fill's second argument, passing calls on while they count or replace a few. Several
 * callbacks keep raw pointers to these objects, so the fakes must outlive the model and its
 * pending work.
 */
#pragma once
// Stand-ins for the desktop under the app model: a key tap window system, focus events, the
// session's sleep and lock events, a field reader that knows only the application in front,
// permission checks answered by hand and an inference center over its own store.
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "Accessibility/AccessibilityReader.h"
#include "App/AppDesktop.h"
#include "App/AppModel.h"
#include "Keyboard/KeyboardTap.h"
#include "App/SessionEvents.h"
#include "Permissions/Permissions.h"
#include "Pipeline/FeaturePorts.h"
#include "Pipeline/FieldPort.h"
#include "Pipeline/ModelPort.h"
#include "Pipeline/PipelineHost.h"
#include "Pipeline/RoadPorts.h"
#include "Platform/Clock.h"
#include "Platform/MainQueue.h"
#include "Platform/MemoryPreferences.h"
#include "keyboard/FakeBackend.h"
#include "permissions/PermissionFakes.h"
#include "App/AppModelOptions.h"

namespace moxel::testing {

// Holds one subscriber at a time. A test fires a focus event by calling `deliver` itself, which is
// empty before subscribe and after unsubscribe; calling an empty std::function throws
// std::bad_function_call.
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
    // The same pid as FrontOnlyPlatform's application and the `front` of DesktopFakes, but the
    // three are separate fields: a test that brings another application forward has to change each
    // one its code path reads.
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
        // False tells the test that nobody was subscribed, so the event went nowhere. Otherwise
        // the subscriber runs inside this call, on the calling thread; whatever it posts to the
        // fakes' queue still waits for that queue to be run.
        if (!deliver) return false;
        deliver(e);
        return true;
    }
    std::function<void(Event)> deliver;
    int subscribes = 0, unsubscribes = 0;
};

// Knows who is in front and nothing more: the application's element is null, no window contains a
// point and no family is installed. Set `front` to nullopt for a desktop with no application in
// front.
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

// The desktop under the model: each request noted in `calls`, the answers settable.
struct RecordingDesktop final : AppDesktop {
    // Entries stand in the order the requests came. This struct adds only monitor installs and
    // removals; beeps, typing activity and system writes have fields of their own. NotingFeatures
    // can be given the same list, which then shows the order across both.
    std::vector<std::string> calls;
    std::function<bool(const KeyEvent&)> monitor;
    int monitorsInstalled = 0, monitorsRemoved = 0;
    int beeps = 0;
    int pid = 7;
    std::vector<bool> activity;
    FnUsage usage = FnUsage::doNothing;
    bool loginStatus = false;
    std::optional<std::string> loginFailure;
    // A missing key means the system holds no value, which is not the same as false: reading it
    // gives nullopt.
    std::map<std::string, bool> systemTyping, systemSpelling;
    int typingWrites = 0, spellingWrites = 0;
    double wall = 1700000000.5;
    bool dark = false;  // the desktop's look
    std::optional<ClipboardContents> clipboard;

    int ownPID() override { return pid; }
    void beep() override { ++beeps; }
    void setTypingActivity(bool wanted) override { activity.push_back(wanted); }
    FnUsage fnUsage() override { return usage; }
    bool loginItemEnabled() override { return loginStatus; }
    // The wanted state is ignored and `loginStatus` stays as it was, so a test that expects the
    // login item to read as enabled sets that field itself.
    std::optional<std::string> registerLoginItem(bool) override { return loginFailure; }
    std::optional<bool> readSystemTyping(const std::string& key) override { return read(systemTyping, key); }
    void writeSystemTyping(const std::string& key, std::optional<bool> value) override {
        ++typingWrites;
        write(systemTyping, key, value);
    }
    std::optional<bool> readSystemSpelling(const std::string& key) override { return read(systemSpelling, key); }
    void writeSystemSpelling(const std::string& key, std::optional<bool> value) override {
        ++spellingWrites;
        write(systemSpelling, key, value);
    }
    int installKeyMonitor(std::function<bool(const KeyEvent&)> handler) override {
        // One handler is held, so a second install replaces the first. The number returned counts
        // up from 1, and removeKeyMonitor clears the held handler whatever number it is given.
        monitor = std::move(handler);
        calls.push_back("installMonitor");
        return ++monitorsInstalled;
    }
    void removeKeyMonitor(int) override {
        monitor = nullptr;
        ++monitorsRemoved;
        calls.push_back("removeMonitor");
    }
    double now() override { return wall; }
    bool systemIsDark() override { return dark; }
    std::optional<ClipboardContents> readClipboard() override { return clipboard; }

private:
    static std::optional<bool> read(const std::map<std::string, bool>& values, const std::string& key) {
        auto it = values.find(key);
        return it == values.end() ? std::nullopt : std::optional<bool>(it->second);
    }
    static void write(std::map<std::string, bool>& values, const std::string& key, std::optional<bool> value) {
        // Writing nullopt removes the key instead of storing false. After a write of true and then
        // of nullopt, the next read gives nullopt, as if the key had never been set.
        if (value) values[key] = *value;
        else values.erase(key);
    }
};

// The caret menus, the cards at the caret and the marks as the model reaches them, noting each
// close in `calls`.
struct NotingFeatures final : MenusPort, CardsPort, MarksPort {
    explicit NotingFeatures(std::vector<std::string>& calls) : calls(calls) {}
    // A reference to the caller's list, not a copy: the list must outlive this object, and entries
    // from other writers mix with these in true order.
    std::vector<std::string>& calls;
    bool commit() override { return false; }
    bool quiet() override { return true; }
    bool typing(const std::string&) override { return false; }
    void present(const std::string&, const std::shared_ptr<PracticeEditor>&) override {}
    void close(bool slash, bool emoji) override {
        // The two flags are independent: close(true, true) adds closeSlash and then closeEmoji,
        // while close(false, false) leaves the list untouched.
        if (slash) calls.push_back("closeSlash");
        if (emoji) calls.push_back("closeEmoji");
    }
    void forgetKeys(bool slash, bool emoji) override {
        if (slash) calls.push_back("clearSlashKeys");
        if (emoji) calls.push_back("clearEmojiKeys");
    }
    void closeSelectionMenu() override { calls.push_back("closeSelection"); }
    void closeFillCard() override { calls.push_back("closeFill"); }
    void hideMarks() override { calls.push_back("hideMarks"); }
    void markFix(const std::vector<UTF16Range>&, const FieldSnapshot&, const TypoFix&) override {}
};

// The model's own sides of the road, answering that the road may run, counting invalidations
// and noting wake-ups (forwarded only when `forwardWakes`).
struct ForwardingHost final : RoadGate, RoadTiming, PromptSources, RoadRecords, RoadApplication {
    explicit ForwardingHost(const RoadPorts& p)
        : gate(p.gate), timing(p.timing), prompt(p.prompt), records(p.records), app(p.app) {}
    // The real sides, copied from the ports at construction. The host shares ownership, so they
    // stay alive after standIn has overwritten the pointers in the ports.
    std::shared_ptr<RoadGate> gate;
    std::shared_ptr<RoadTiming> timing;
    std::shared_ptr<PromptSources> prompt;
    std::shared_ptr<RoadRecords> records;
    std::shared_ptr<RoadApplication> app;
    int invalidations = 0;
    std::vector<std::optional<double>> wakes;
    bool forwardWakes = true;

    // Stands in for the model's own sides in `p`.
    static void standIn(const std::shared_ptr<ForwardingHost>& host, RoadPorts& p) {
        // Create the host from these same ports before this call. Its constructor has to see the
        // real sides; made from ports already replaced, it would forward to the earlier host and
        // not to the model. All five ports end up sharing one object, so its counts cover them
        // together.
        p.gate = host;
        p.timing = host;
        p.prompt = host;
        p.records = host;
        p.app = host;
    }

    RoadSettings settings() override { return gate->settings(); }
    // The real gate is not asked, so its own reasons for holding the road back don't apply here.
    // Settings and the Accessibility answer still come from it.
    bool mayRun() override { return true; }
    bool accessibilityGranted() override { return gate->accessibilityGranted(); }
    void wake(std::optional<double> seconds) override {
        // Noted before the switch is looked at, so a wake-up held back by `forwardWakes` is still
        // seen, and a request without a time is kept as nullopt.
        wakes.push_back(seconds);
        if (forwardWakes) timing->wake(seconds);
    }
    std::optional<double> displayNotBefore(double started, const std::string& cause) override {
        return timing->displayNotBefore(started, cause);
    }
    void worked(const std::string& bundleID, bool onScreen) override { records->worked(bundleID, onScreen); }
    bool excluded(const std::string& bundleID) override { return records->excluded(bundleID); }
    std::optional<ClipboardContents> readClipboard() override { return prompt->readClipboard(); }
    std::optional<PromptDirective> directive(const TextContext& text, const std::optional<std::string>& bundleID) override {
        return prompt->directive(text, bundleID);
    }
    bool fixTypos(const FieldSnapshot& field, uint64_t revision) override { return app->fixTypos(field, revision); }
    void recordEnded(uint64_t n, bool kept, const std::string& cause, const std::string& outcome) override {
        records->recordEnded(n, kept, cause, outcome);
    }
    void invalidated(bool keep) override {
        ++invalidations;
        app->invalidated(keep);
    }
    void statsPublished() override { records->statsPublished(); }
    void practiceKey(double uptime) override { timing->practiceKey(uptime); }
    void noteWriting(const std::string& before, const std::string& after) override { prompt->noteWriting(before, after); }
    void showWrite() override { app->showWrite(); }
};

// The model's own field, its reads counted (and only counted, not made, with `countReads`).
struct ForwardingField final : FieldPort {
    explicit ForwardingField(std::shared_ptr<FieldPort> real) : real(std::move(real)) {}
    std::shared_ptr<FieldPort> real;
    bool countReads = false;
    int reads = 0;
    int pending = 0;  // reads asked and not answered yet
    int nearbyReads = 0;  // reads of the text on screen near the field
    // Types in place of the desktop (no keys are posted): the text goes in at once.
    std::function<void(const std::string& text, int64_t deleting)> typeInstead;

    RoadCancel read(std::function<void(FieldRead)> done) override {
        ++reads;
        // With `countReads` set, `done` is dropped without being called and the caller gets an
        // empty cancel, so whoever asked stays waiting. `pending` does not rise, as no answer is
        // due.
        if (!countReads) {
            ++pending;
            return real->read([this, done = std::move(done)](FieldRead read) {
                // Lowered before `done` runs, so a callback that looks at the count or starts
                // another read sees this one as finished. Cancelling goes straight to the real
                // field and does not change the count.
                --pending;
                done(std::move(read));
            });
        }
        return {};
    }
    RoadCancel awaitChange(const ElementRef& field, std::function<void()> changed) override {
        return real->awaitChange(field, std::move(changed));
    }
    void insert(const std::string& text, int64_t deleting, const FieldSnapshot& expected, std::function<void()> didPost,
                std::function<void(bool)> done) override {
        if (!typeInstead) return real->insert(text, deleting, expected, std::move(didPost), std::move(done));
        // On this path `expected` is not compared with anything, and both callbacks run before
        // insert returns, in the order didPost, then done(true). Code under test must therefore
        // cope with being called back inside its own call.
        typeInstead(text, deleting);
        if (didPost) didPost();
        if (done) done(true);
    }
    void giveBack(const AcceptKey& key, pid_t pid) override { real->giveBack(key, pid); }
    RoadCancel select(int64_t offset, const MarkSource& mark, std::function<void(bool)> done) override {
        return real->select(offset, mark, std::move(done));
    }
    void replace(const RoadTemplate& text, int64_t deleting, const FieldSnapshot& expected,
                 std::function<void(bool, bool)> done) override {
        if (!typeInstead) return real->replace(text, deleting, expected, std::move(done));
        // Only the template's `text` member is passed on. As with insert, the answer comes before
        // this call returns.
        typeInstead(text.text, deleting);
        if (done) done(true, false);
    }
    std::optional<pid_t> frontPID() override { return real->frontPID(); }
    bool composing() override { return real->composing(); }
    bool admits(const FieldSnapshot& field, std::string_view typed) override { return real->admits(field, typed); }
    bool replaced() override { return real->replaced(); }
    RoadCancel readNearby(const FieldSnapshot& field, std::function<void(std::string)> done) override {
        ++nearbyReads;
        return real->readNearby(field, std::move(done));
    }
    RoadCancel readCaretLine(std::function<void(std::optional<MarkSource>)> done) override {
        return real->readCaretLine(std::move(done));
    }
};

// The model's own model port, with reloads counted instead of done (unless `forwardReloads`)
// and the requests in flight counted.
struct CountingReloads final : ModelPort {
    explicit CountingReloads(std::shared_ptr<ModelPort> real) : real(std::move(real)) {}
    std::shared_ptr<ModelPort> real;
    int reloads = 0;
    bool forwardReloads = false;
    int pending = 0;  // requests neither answered nor cancelled
    bool ready() override { return real->ready(); }
    std::optional<ModelFailure> admit(const std::optional<std::string>& bundleID) override { return real->admit(bundleID); }
    RoadCancel complete(CompletionRequest request, ModelAnswer done) override {
        // Raised before the real port is called: if that port answers at once, the count goes from
        // 0 to 1 and back to 0 and never dips below zero.
        ++pending;
        // Shared by the answer and the cancel, so that whichever comes first lowers the count and
        // the other does nothing. With one request open, a cancel takes `pending` from 1 to 0, and
        // a late answer leaves it at 0 instead of making it -1.
        auto open = std::make_shared<bool>(true);
        auto close = [this, open] {
            if (*open) --pending;
            *open = false;
        };
        RoadCancel cancel = real->complete(std::move(request), [close, done = std::move(done)](std::optional<std::string> text,
                                                                                              std::optional<ModelFailure> failure) {
            // Closed first, so `done` can start a new request and find this one already gone from
            // the count. An answer that arrives after a cancel is still handed to `done`.
            close();
            if (done) done(std::move(text), std::move(failure));
        });
        return [close, cancel] {
            close();
            if (cancel) cancel();
        };
    }
    void warm(const CompletionRequest& request) override { real->warm(request); }
    void warmInstructions() override { real->warmInstructions(); }
    void reload() override {
        ++reloads;
        if (forwardReloads) real->reload();
    }
    std::string label() override { return real->label(); }
    std::string source() override { return real->source(); }
    bool remote() override { return real->remote(); }
    bool systemAnswers() override { return real->systemAnswers(); }
};

// Everything the model's seams need, recorded.
struct DesktopFakes {
    std::shared_ptr<ManualMainQueue> queue = std::make_shared<ManualMainQueue>();
    // The clocks start far apart, 1000 and 5000 seconds here, so a time taken from the wrong one
    // is off by 4000 seconds and shows up in a test. Each moves on its own.
    std::shared_ptr<ManualClock> uptime = std::make_shared<ManualClock>(Clock::Instant{std::chrono::seconds(1000)});
    std::shared_ptr<ManualClock> continuous = std::make_shared<ManualClock>(Clock::Instant{std::chrono::seconds(5000)});
    // Dates: 14 November 2023.
    std::shared_ptr<ManualClock> wall = std::make_shared<ManualClock>(Clock::Instant{std::chrono::seconds(1700000000)});
    std::shared_ptr<FakeBackend> backend = std::make_shared<FakeBackend>();
    std::shared_ptr<FakeFocusSource> focus = std::make_shared<FakeFocusSource>();
    std::shared_ptr<FakeSessionEvents> session = std::make_shared<FakeSessionEvents>();
    std::shared_ptr<FrontOnlyPlatform> platform = std::make_shared<FrontOnlyPlatform>();
    std::shared_ptr<AccessibilityReader> reader;
    std::shared_ptr<FakeProbe> probe = std::make_shared<FakeProbe>();
    FakeDesktop desktop;
    std::shared_ptr<MemoryPreferences> inferenceStore = std::make_shared<MemoryPreferences>();
    std::optional<pid_t> front = 42;
    int inferenceReloads = 0;

    DesktopFakes() {
        qtApp();
        AccessibilityReader::Dependencies d;
        d.platform = platform;
        d.mainQueue = queue;
        d.clock = uptime;
        reader = std::make_shared<AccessibilityReader>(std::move(d));
    }

    // The seams of a model on these fakes; `extra` may stand fakes in for the pipeline's ports.
    void fill(AppModelOptions& options, std::function<void(RoadPorts&)> extra = {}) {
        // Preferences and the desktop itself are not set here; the caller gives them.
        // `options.seams.inference` is overwritten below, so a test with a center of its own
        // assigns it after fill.
        options.mainQueue = queue;
        options.clock = uptime;
        options.continuousClock = continuous;
        options.wallClock = wall;
        auto& s = options.seams;
        s.keyTapBackend = backend;
        s.keyTrust = KeyTrust::granted();
        s.focusSource = focus;
        s.sessionEvents = session;
        s.reader = reader;
        // Reads the field at each call, so a test can change `front` while the model runs.
        s.frontPID = [this] { return front; };
        s.permissions = [this](KeyboardTap& tap, FocusObserver& observer) {
            Permissions::Services p;
            // A fresh store for each Permissions built, apart from both the model's preferences
            // and `inferenceStore`: what one model's permissions remember does not carry over to
            // the next.
            p.preferences = std::make_shared<MemoryPreferences>();
            p.keyboard = Permissions::Keyboard::of(tap);
            p.focus = Permissions::Focus::of(observer);
            p.sampler = desktop.sampler();
            p.probe = probe;
            p.system = desktop.system();
            p.reset = desktop.reset();
            p.bundleID = "app.ambermoxel";
            p.mainQueue = queue;
            p.clock = continuous;
            p.notices = std::make_shared<QuietNotices>();
            return p;
        };
        s.inference = center();
        s.storageRoot = std::filesystem::temp_directory_path() / "appmodel-test-storage";
        s.adjustPorts = std::move(extra);
    }

    // An inference center on the fakes' queue and clock, over `builtIn` when given. The center
    // keeps its own settings apart from the model's store.
    std::shared_ptr<InferenceCenter> center(std::shared_ptr<LocalInferenceRuntime> builtIn = nullptr) {
        InferenceCenter::Dependencies c;
        // Each call builds a new center, but over this same store, so settings saved through one
        // center are there for the next one made from these fakes.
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
        // The refresh asks the probe and the drain lets that request reach it. The loop then
        // answers until no question is left, draining after each answer because handling it may
        // raise another.
        model.permissions().refresh();
        queue->drain();
        while (probe->answer({true, AccessibilityEvidence::Probe::allowed, true})) queue->drain();
    }
    // Starts the model with Accessibility allowed and waits for its key tap to run (the tap asks
    // on a thread of its own whether keys may be watched, then installs).
    void startWithTap(AppModel& model) {
        // The order matters: the model has to be started before there is a tap to install, and the
        // first grant lets it begin. The queue is then run one task at a time until the backend
        // reports an install, and the second grant refreshes the permissions with the tap in
        // place. `installs` is never reset here, so the wait counts on fakes that have had no
        // install yet.
        model.start();
        grant(model);
        while (backend->installs == 0) queue->runNext();
        grant(model);
    }
};

}  // namespace moxel::testing

#pragma once
// The whole road through a real app model: a text field of another application laid out in
// memory and read through the accessibility reader, keys typed through the key tap's owner, and
// the built-in model source over a runtime the test gives (ready at once, serving the first
// model of the catalogue).
//
//   RoadRig rig({.builtIn = runtime});
//   rig.type("o");                       // the field shows the key, then the tap reports it
//   ASSERT_TRUE(rig.run([&] { return runtime->requests() == 1; }));
#include <atomic>
#include <chrono>
#include <thread>

#include "Accessibility/AccessibilityReader.h"
#include "App/AppModel.h"
#include "Models/BuiltInModel.h"
#include "Platform/MemoryPreferences.h"
#include "Shell/Composition/DesktopServices.h"
#include "accessibility/ReaderTestSupport.h"
#include "appmodel/AppModelFakes.h"

namespace moxel::testing {

// The desktop as the reader sees it: one application in front with its accessible element.
class RoadPlatform final : public ReaderPlatform {
public:
    std::optional<RunningApplication> front;
    ElementRef application;
    ElementRef hint;  // the element the last focus notice named
    std::optional<RunningApplication> frontApplication() override { return front; }
    ElementRef lastFocused(pid_t) override { return hint; }
    bool secureInput() override { return false; }
    ElementRef applicationElement(const RunningApplication& app) override {
        return front && app.pid == front->pid ? application : nullptr;
    }
    bool windowContains(pid_t, Point) override { return true; }
    std::set<std::string> installedFamilies() override { return {"DejaVu Sans"}; }
    void focus(const ElementRef&) override {}
    bool perform(const std::function<void()>& work) override {
        work();
        return true;
    }
};

// A built-in runtime serving one model that is running from the start; the test says how it
// completes. Requests in flight are counted so that the rig's time stands still meanwhile.
class ServingRuntime : public LocalInferenceRuntime {
public:
    explicit ServingRuntime(BuiltInModel model) : model_(std::move(model)) {}

    std::optional<BuiltInModel> loaded() const override { return model_; }
    std::optional<std::string> base() const override { return std::nullopt; }
    std::string key() const override { return {}; }
    bool runs(const BuiltInModel& model) const override { return model.id == model_.id; }
    void start(const BuiltInModel&, std::stop_token) override {}
    void replace(const BuiltInModel&, std::stop_token) override {}
    void stop() override {}
    std::string completion(const CompletionRequest& request, std::stop_token stop) final {
        ++inFlight_;
        struct Done {
            std::atomic<int>& flight;
            std::atomic<int>& count;
            ~Done() {
                ++count;
                --flight;
            }
        } done{inFlight_, requests_};
        return complete(request, stop);
    }
    std::string transform(std::string_view, std::string_view, const std::vector<BuiltInRequest::Shot>&, int, double,
                          std::stop_token) override {
        return {};
    }
    void warm(const CompletionRequest& request, std::stop_token) override {
        std::lock_guard lock(mutex_);
        warmed_.push_back(request);
    }

    int requests() const { return requests_; }
    bool busy() const { return inFlight_ > 0; }
    std::vector<CompletionRequest> warmed() const {
        std::lock_guard lock(mutex_);
        return warmed_;
    }
    const BuiltInModel& model() const { return model_; }

protected:
    virtual std::string complete(const CompletionRequest& request, std::stop_token stop) = 0;

private:
    BuiltInModel model_;
    std::atomic<int> inFlight_{0};
    std::atomic<int> requests_{0};
    mutable std::mutex mutex_;
    std::vector<CompletionRequest> warmed_;
};

// A serving runtime that never writes a word: for roads whose model must stay silent.
class NoModel final : public ServingRuntime {
public:
    NoModel() : ServingRuntime(BuiltInModel::catalog().front()) {}

protected:
    std::string complete(const CompletionRequest&, std::stop_token) override { return ""; }
};

// The road's uptime clock for the reader, counting the reader's threads that sleep on it.
struct SleepCountingClock final : Clock {
    explicit SleepCountingClock(std::shared_ptr<ManualClock> base) : base(std::move(base)) {}
    std::shared_ptr<ManualClock> base;
    std::atomic<int> sleepers{0};
    Instant now() const override { return base->now(); }
    bool sleepUntil(Instant deadline, std::stop_token stop) override {
        ++sleepers;
        bool reached = base->sleepUntil(deadline, stop);
        --sleepers;
        return reached;
    }
};

struct RoadRig {
    struct Options {
        PreferenceTable stored;
        std::shared_ptr<ServingRuntime> builtIn;
        std::shared_ptr<SystemNotifications> notifications;
        std::filesystem::path storageRoot;  // the fakes' shared folder when empty
        std::function<void(RoadPorts&)> adjustPorts;  // more stand-ins for the road
        std::function<void(AppModelSeams&)> adjustSeams;              // more stand-ins for the model's seams
        // An inference center of the test's, made on the rig's queue and clocks.
        std::function<std::shared_ptr<InferenceCenter>(DesktopFakes&)> inference;
    };

    DesktopFakes fakes;
    std::shared_ptr<SleepCountingClock> readerClock;  // the road's uptime, as the reader sees it
    std::shared_ptr<FieldAccess> access = std::make_shared<FieldAccess>();
    std::shared_ptr<RoadPlatform> platform = std::make_shared<RoadPlatform>();
    std::shared_ptr<MemoryPreferences> store;
    std::shared_ptr<ServingRuntime> runtime;
    std::shared_ptr<ForwardingField> forwarding;  // the model's own field port, typing in place
    std::shared_ptr<CountingReloads> models;      // the model's own model port, requests counted
    std::unique_ptr<AppModel> model;
    RunningApplication app{42, "org.example.Writer", "Writer"};
    ElementRef application = access->element("app");
    ElementRef window = access->element("window");
    ElementRef field;

    explicit RoadRig(Options o) : store(std::make_shared<MemoryPreferences>(std::move(o.stored))), runtime(o.builtIn) {
        platform->front = app;
        platform->application = application;
        access->tree.link(application, window);
        access->set(window, AX::role, std::string("AXWindow"));
        access->set(window, AX::frame, Rect{0, 0, 800, 600});
        access->set(application, "AXFocusedWindow", window);
        LaidOutField text;
        text.text = u"";
        field = access->field("field", text);
        access->tree.link(window, field);
        access->set(application, AX::focusedUIElement, field);

        AccessibilityReader::Dependencies d;
        d.access = access;
        d.watch = access->watch;
        d.platform = platform;
        d.mainQueue = fakes.queue;
        readerClock = std::make_shared<SleepCountingClock>(fakes.uptime);
        d.clock = readerClock;
        AppModelOptions options;
        options.preferences = store;
        options.runningUnderTests = true;
        options.desktop = std::make_shared<RecordingDesktop>();
        // Accepted text goes into the field at once (no keys are posted to a display).
        fakes.fill(options, [this, adjust = o.adjustPorts](RoadPorts& p) {
            forwarding = std::make_shared<ForwardingField>(p.field);
            forwarding->typeInstead = [this](const std::string& text, int64_t deleting) {
                auto laid = QString::fromStdU16String(access->fields["field"].text);
                laid.chop(int(std::min<int64_t>(deleting, laid.size())));
                show(laid.toStdString() + text);
            };
            p.field = forwarding;
            models = std::make_shared<CountingReloads>(p.model);
            models->forwardReloads = true;
            p.model = models;
            if (adjust) adjust(p);
        });
        options.seams.reader = std::make_shared<AccessibilityReader>(std::move(d));
        options.seams.notifications = std::move(o.notifications);
        if (!o.storageRoot.empty()) options.seams.storageRoot = o.storageRoot;
        if (runtime) {
            fakes.inferenceStore->set(PreferenceValue(runtime->model().id), "builtInModel");
            options.seams.inference = fakes.center(runtime);
        }
        if (o.inference) options.seams.inference = o.inference(fakes);
        if (o.adjustSeams) o.adjustSeams(options.seams);
        addDesktopServices(options);
        model = std::make_unique<AppModel>(std::move(options));
        fakes.startWithTap(*model);
    }
    ~RoadRig() {
        model->stop();
        fakes.queue->drain();
    }

    // The field's text with the caret at its end.
    void show(const std::string& text) {
        auto& laid = access->fields["field"];
        laid.text = QString::fromStdString(text).toStdU16String();
        laid.caret = int64_t(laid.text.size());
    }
    std::string shown() const { return QString::fromStdU16String(access->fields.at("field").text).toStdString(); }
    // The field shows the key at once; then the tap reports it.
    void type(const std::string& key) {
        show(shown() + key);
        model->keyboard().owner()->input(KeyboardTap::Input::typing(key), model->readClock());
    }
    void key(KeyboardTap::Input input) { model->keyboard().owner()->input(std::move(input), model->readClock()); }

    // Types the text's last character after the rest, lets the road read the field, then presses
    // the accept key.
    void typeAndAccept(const std::string& text) {
        show(text.substr(0, text.size() - 1));
        type(text.substr(text.size() - 1));
        run([] { return false; }, 1.0);
        key(KeyboardTap::Input::accept(false));
    }

    // Runs the road until `done`: the main queue's work, then the timers that are due; time moves
    // on in small steps while no field read and no model request is in flight (their answers
    // come from other threads). False when `done` never held.
    bool run(const std::function<bool()>& done, double seconds = 5) {
        for (int step = 0; step < 40000; ++step) {
            fakes.queue->drain();
            if (done()) return true;
            if ((runtime && runtime->busy()) || forwarding->pending > 0 || models->pending > 0 || readerWorking()) {
                std::this_thread::sleep_for(std::chrono::microseconds(500));
                continue;
            }
            if (seconds <= 0) return done();
            fakes.uptime->advance(duration(0.01));
            fakes.continuous->advance(duration(0.01));
            fakes.wall->advance(duration(0.01));
            seconds -= 0.01;
            model->fireDue();
        }
        return done();
    }

    // The reader's threads are at work and none of them waits on its clock: the limits of their
    // reads are read on the road's clock, which stands still meanwhile (a loaded machine's slow
    // read must not look like one that took seconds).
    bool readerWorking() const {
        auto& reader = *model->reader();
        if (reader.queue().idle() && reader.fixing().idle()) return false;
        return readerClock->sleepers == 0;
    }
};

}  // namespace moxel::testing

#pragma once
// The real app model's road with templates of its own, for the tests of what a template does
// in the field: the writer's application in front (no keys are posted, so a move the field does
// not take fails), time that passes only for whoever waits on it, and the reader's selection
// writer over the laid-out field "field", each selection written down.
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "Accessibility/AccessibilityReader.h"
#include "Templates/TemplatePack.h"
#include "appmodel/AppModelRoad.h"
#include "models/FeedKeys.h"
#include "templates/TemplateTestSupport.h"

namespace moxel::testing {

struct FrontApp final : KeyboardSystem {
    bool secureInput() override { return false; }
    std::optional<pid_t> frontPID() override { return 42; }
    uint64_t modifierFlags() override { return 0; }
    bool canPost(const KeyPress&) override { return false; }
    bool post(const std::vector<KeyPress>&, pid_t) override { return false; }
};

struct WaitersClock final : Clock {
    mutable std::mutex mutex;
    Instant at{0};
    Instant now() const override {
        std::lock_guard lock(mutex);
        return at;
    }
    bool sleepUntil(Instant deadline, std::stop_token) override {
        std::lock_guard lock(mutex);
        at = std::max(at, deadline);
        return true;
    }
};

struct FieldSelections final : SelectionSetter {
    std::function<void(UTF16Range)> set;
    std::mutex mutex;
    std::vector<UTF16Range> selections;

    bool setSelection(const ElementRef&, UTF16Range range) override {
        {
            std::lock_guard lock(mutex);
            selections.push_back(range);
        }
        if (set) set(range);
        return true;
    }
    bool selectedTextSettable(const ElementRef&) override { return false; }
    bool replaceText(const ElementRef&, UTF16Range, const std::string&) override { return false; }
    void setTimeout(const ElementRef&, double) override {}
    std::vector<UTF16Range> written() {
        std::lock_guard lock(mutex);
        return selections;
    }
};

struct TemplateRoad {
    test::TemporaryFolder storage;
    test::PinnedMoment pinned;
    std::shared_ptr<NoModel> runtime = std::make_shared<NoModel>();
    std::shared_ptr<FieldSelections> setter = std::make_shared<FieldSelections>();
    std::unique_ptr<RoadRig> rig;

    // `adjust` changes the rig's options before the rig is made.
    explicit TemplateRoad(const std::vector<Template>& templates,
                          const std::function<void(RoadRig::Options&)>& adjust = {}) {
        test::writeText(storage.path() / "MyTemplates.json", TemplatePack::mine(templates, std::nullopt).encoded());
        RoadRig::Options options{.builtIn = runtime, .storageRoot = storage.path()};
        if (adjust) adjust(options);
        rig = std::make_unique<RoadRig>(std::move(options));
        setter->set = [this](UTF16Range range) {
            auto& laid = rig->access->fields["field"];
            laid.caret = range.location;
            laid.selected = range.length;
        };
        AccessibilityReader::Writers writers;
        writers.moves = std::make_shared<SelectionMoves>(std::make_shared<FrontApp>(), std::make_shared<WaitersClock>());
        writers.setter = setter;
        rig->model->reader()->setWriters(std::move(writers));
    }
    // Works the main queue only (the road's clocks stand still) until `done` or 30 s have passed.
    bool drainUntil(const std::function<bool()>& done) {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < until) {
            rig->fakes.queue->drain();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }
    // Runs the road, its clocks moving on, until `done` or 30 s have passed.
    bool runUntil(const std::function<bool()>& done) {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < until) {
            if (rig->run(done, 0.05)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }
    KeyVerdict press(uint16_t code, const std::string& text, KeyFlags modifiers = 0, const KeyEvent* event = nullptr) {
        KeyDown key;
        key.code = code;
        key.text = text;
        key.modifiers = modifiers;
        key.event = event;
        return rig->model->keyboard().handlers().keyDown(key);
    }
    UTF16Range selection() const {
        const auto& laid = rig->access->fields.at("field");
        return UTF16Range{laid.caret, laid.selected};
    }
};

}  // namespace moxel::testing

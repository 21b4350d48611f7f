// The caret after a template filled through the fill card, through the real app model and its
// accessibility reader: it goes to the template's mark inside the typed text, and nothing is
// selected when the mark is at the end or there is none.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "Accessibility/AccessibilityReader.h"
#include "FillCard/BlankFill.h"
#include "Templates/TemplatePack.h"
#include "appmodel/AppModelRoad.h"
#include "models/FeedKeys.h"
#include "templates/TemplateTestSupport.h"

namespace moxel {
namespace {

using moxel::testing::NoModel;
using moxel::testing::RoadRig;

// The writer's application in front; no keys are posted (a move the field does not take fails).
struct FrontKeyboard final : KeyboardSystem {
    bool secureInput() override { return false; }
    std::optional<pid_t> frontPID() override { return 42; }
    uint64_t modifierFlags() override { return 0; }
    bool canPost(const KeyPress&) override { return false; }
    bool post(const std::vector<KeyPress>&, pid_t) override { return false; }
};

// Time that passes only for whoever waits on it.
struct WaitingClock final : Clock {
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

// Selections written into the laid-out field, and written down.
struct CaretSetter final : SelectionSetter {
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

struct CaretRoad {
    test::TemporaryFolder storage;
    test::PinnedMoment pinned;
    std::shared_ptr<NoModel> runtime = std::make_shared<NoModel>();
    std::shared_ptr<CaretSetter> setter = std::make_shared<CaretSetter>();
    std::unique_ptr<RoadRig> rig;

    CaretRoad() {
        test::writeText(storage.path() / "MyTemplates.json",
                        TemplatePack::mine({test::makeTemplate("mark", "Thanks ${1:there}, see you $0soon.",
                                                               "3a1c2b3d-4e5f-4a6b-8c7d-9e0f1a2b3c51"),
                                            test::makeTemplate("end", "Thanks ${1:there}.$0",
                                                               "3a1c2b3d-4e5f-4a6b-8c7d-9e0f1a2b3c52"),
                                            test::makeTemplate("none", "Thanks ${1:there}.",
                                                               "3a1c2b3d-4e5f-4a6b-8c7d-9e0f1a2b3c53")},
                                           std::nullopt)
                            .encoded());
        rig = std::make_unique<RoadRig>(RoadRig::Options{.builtIn = runtime, .storageRoot = storage.path()});
        // The reader's writers over the laid-out field, the writer's application in front.
        setter->set = [this](UTF16Range range) {
            auto& laid = rig->access->fields["field"];
            laid.caret = range.location;
            laid.selected = range.length;
        };
        AccessibilityReader::Writers writers;
        writers.moves = std::make_shared<SelectionMoves>(std::make_shared<FrontKeyboard>(),
                                                         std::make_shared<WaitingClock>());
        writers.setter = setter;
        rig->model->reader()->setWriters(std::move(writers));
        EXPECT_TRUE(waitFor([&] { return rig->model->templates().loaded(); }));
    }
    bool waitFor(const std::function<bool()>& done) {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < until) {
            rig->fakes.queue->drain();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }
    void press(uint16_t code, const std::string& text) {
        KeyDown key;
        key.code = code;
        key.text = text;
        rig->model->keyboard().handlers().keyDown(key);
    }
};

TEST(FillCaretRoad, TheCaretGoesToTheTemplatesMark) {
    struct Case {
        std::string trigger;
        std::string filled;
        std::optional<int64_t> caret;  // where the caret is moved to; none: not moved
    };
    const std::vector<Case> cases = {
        {"mark", "Re: thanks Ann, see you soon.", 24},
        {"end", "Re: thanks Ann.", std::nullopt},
        {"none", "Re: thanks Ann.", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trigger);
        CaretRoad road;
        road.rig->typeAndAccept("Re: ;" + c.trigger);
        ASSERT_TRUE(road.waitFor([&] { return road.rig->model->blankFill().isOpen(); }));
        for (char k : std::string("Ann")) road.press(0, std::string(1, k));
        road.press(36, "\r");
        ASSERT_TRUE(road.waitFor([&] { return road.rig->shown() == c.filled; })) << road.rig->shown();
        if (!c.caret) {
            road.rig->run([] { return false; }, 0.5);
            EXPECT_TRUE(road.setter->written().empty());
            continue;
        }
        // Offsets count from where the trigger began.
        ASSERT_TRUE(road.waitFor([&] { return !road.setter->written().empty(); }));
        EXPECT_EQ(road.setter->written(), (std::vector<UTF16Range>{{*c.caret, 0}}));
        EXPECT_EQ(road.rig->access->fields.at("field").caret, *c.caret);
    }
}

}  // namespace
}  // namespace moxel

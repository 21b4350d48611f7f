// A filled card whose text the field refused, through the real app model: the field is read
// again and the text typed against that read while the trigger still stands before the caret;
// otherwise nothing is typed and the writer is told in words.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "FillCard/BlankFill.h"
#include "FillCard/FillRoad.h"
#include "Keys/KeyCodes.h"
#include "Pipeline/FeedbackPort.h"
#include "Pipeline/FieldPort.h"
#include "Pipeline/SuggestionPipeline.h"
#include "Templates/TemplatePack.h"
#include "appmodel/AppModelRoad.h"
#include "support/TemporaryFolder.h"
#include "templates/TemplateTestSupport.h"
#include "TemplateStore/TemplateStore.h"

namespace moxel {
namespace {

using moxel::testing::NoModel;
using moxel::testing::RoadRig;

// The road's field, refusing the next `refusals` template writes (as a field that could not be
// read just then does); `onRefusal` runs at each.
struct RetypeField final : FieldPort {
    explicit RetypeField(std::shared_ptr<FieldPort> real) : real(std::move(real)) {}
    std::shared_ptr<FieldPort> real;
    int refusals = 0;
    int writes = 0;
    std::function<void()> onRefusal;
    std::function<void()> duringWrite;  // runs while each write is under way

    RoadCancel read(std::function<void(FieldRead)> done) override { return real->read(std::move(done)); }
    RoadCancel awaitChange(const ElementRef& field, std::function<void()> changed) override {
        return real->awaitChange(field, std::move(changed));
    }
    void insert(const std::string& text, int64_t deleting, const FieldSnapshot& expected, std::function<void()> didPost,
                std::function<void(bool)> done) override {
        real->insert(text, deleting, expected, std::move(didPost), std::move(done));
    }
    void giveBack(const AcceptKey& key, pid_t pid) override { real->giveBack(key, pid); }
    RoadCancel select(int64_t offset, const MarkSource& mark, std::function<void(bool)> done) override {
        return real->select(offset, mark, std::move(done));
    }
    void replace(const RoadTemplate& text, int64_t deleting, const FieldSnapshot& expected,
                 std::function<void(bool, bool)> done) override {
        ++writes;
        if (duringWrite) duringWrite();
        if (refusals > 0) {
            --refusals;
            if (onRefusal) onRefusal();
            if (done) done(false, false);
            return;
        }
        real->replace(text, deleting, expected, std::move(done));
    }
    std::optional<pid_t> frontPID() override { return real->frontPID(); }
    bool composing() override { return real->composing(); }
    bool admits(const FieldSnapshot& field, std::string_view typed) override { return real->admits(field, typed); }
    bool replaced() override { return real->replaced(); }
    RoadCancel readNearby(const FieldSnapshot& field, std::function<void(std::string)> done) override {
        return real->readNearby(field, std::move(done));
    }
    RoadCancel readCaretLine(std::function<void(std::optional<MarkSource>)> done) override {
        return real->readCaretLine(std::move(done));
    }
};

// What the writer is told, kept (and passed on).
struct RetypeFeedback final : FeedbackPort {
    explicit RetypeFeedback(std::shared_ptr<FeedbackPort> real) : real(std::move(real)) {}
    std::shared_ptr<FeedbackPort> real;
    std::vector<std::string> notices;
    std::vector<MoxelReaction> reactions;

    void notice(const std::string& title, const std::string& message) override {
        notices.push_back(title + ": " + message);
        real->notice(title, message);
    }
    void modelNotice(const std::string& title, const std::string& message) override { real->modelNotice(title, message); }
    void react(MoxelReaction reaction) override {
        reactions.push_back(reaction);
        real->react(reaction);
    }
    void actionNotice(const std::string& text) override { real->actionNotice(text); }
    void accepted() override { real->accepted(); }
};

struct RetypeRoad {
    test::TemporaryFolder storage;
    test::PinnedMoment pinned;
    std::shared_ptr<NoModel> runtime = std::make_shared<NoModel>();
    std::shared_ptr<RetypeField> field;
    std::shared_ptr<RetypeFeedback> feedback;
    std::unique_ptr<RoadRig> rig;

    RetypeRoad() {
        test::writeText(storage.path() / "MyTemplates.json",
                        TemplatePack::mine({test::makeTemplate("hi", "Hi there, ${1:name}, welcome aboard!",
                                                               "5d1c2b3d-4e5f-4a6b-8c7d-9e0f1a2b3c61")},
                                           std::nullopt)
                            .encoded());
        rig = std::make_unique<RoadRig>(RoadRig::Options{
            .builtIn = runtime,
            .storageRoot = storage.path(),
            .adjustPorts = [this](RoadPorts& p) {
                field = std::make_shared<RetypeField>(p.field);
                p.field = field;
                feedback = std::make_shared<RetypeFeedback>(p.feedback);
                p.feedback = feedback;
            }});
        // The templates load on a thread of their own.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!rig->model->templates().loaded() && std::chrono::steady_clock::now() < until) {
            rig->fakes.queue->drain();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(rig->model->templates().loaded());
    }
    void press(uint16_t code, const std::string& text) {
        KeyDown key;
        key.code = code;
        key.text = text;
        rig->model->keyboard().handlers().keyDown(key);
    }
    // The card opened for the trigger, filled with "Dana" and committed.
    bool fill() {
        rig->typeAndAccept("Welcome. ;hi");
        if (!rig->run([&] { return rig->model->blankFill().isOpen(); })) return false;
        for (char c : std::string("Dana")) press(KeyCode::a, std::string(1, c));
        press(KeyCode::returnKey, "\r");
        return true;
    }
};

TEST(FillRetypeRoad, ARefusedTextIsTypedAfterAFreshReadOrTheWriterIsTold) {
    const std::string filled = "Welcome. Hi there, Dana, welcome aboard!";
    const std::string told = std::string(FillRoad::notTypedTitle) + ": " + FillRoad::notTypedMessage;
    struct Case {
        const char* name;
        int refusals;
        const char* changedTo;  // the field's text when the write is refused (nothing: as it was)
        std::string shown;
        int writes;
        bool toldWriter;
    };
    for (const Case& c : {Case{"refused once", 1, nullptr, filled, 2, false},
                          Case{"refused again after the fresh read", 2, nullptr, "Welcome. ;hi", 2, true},
                          Case{"the trigger deleted meanwhile", 1, "Welcome. ;h", "Welcome. ;h", 1, true}}) {
        SCOPED_TRACE(c.name);
        RetypeRoad road;
        road.field->refusals = c.refusals;
        if (c.changedTo) road.field->onRefusal = [&road, to = std::string(c.changedTo)] { road.rig->show(to); };
        ASSERT_TRUE(road.fill()) << road.rig->shown();
        // The fresh read answers from a thread of its own, in real time: the road is run until
        // the text is typed or the writer is told, within a bound.
        const auto settled = [&] { return road.rig->shown() == filled || !road.feedback->notices.empty(); };
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!road.rig->run(settled, 0.5) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        EXPECT_EQ(road.rig->shown(), c.shown);
        EXPECT_EQ(road.field->writes, c.writes);
        EXPECT_EQ(road.feedback->notices, c.toldWriter ? std::vector<std::string>{told} : std::vector<std::string>{});
        const MoxelReaction last = c.toldWriter ? MoxelReaction::refused : MoxelReaction::expanded;
        ASSERT_FALSE(road.feedback->reactions.empty());
        EXPECT_EQ(road.feedback->reactions.back(), last);
        EXPECT_FALSE(road.rig->model->blankFill().isOpen());
    }
}

// Whatever the road set going while the filled text was being written (a read of the field
// the writing changed) is dropped once the text is in, and once it was refused for good.
TEST(FillRetypeRoad, TheRoadsPendingStateIsDroppedOnceTheFilledTextIsInOrRefused) {
    const std::string filled = "Welcome. Hi there, Dana, welcome aboard!";
    struct Case {
        const char* name;
        int refusals;
        bool typed;
    };
    for (const Case& c : {Case{"typed at once", 0, true}, Case{"typed after a fresh read", 1, true},
                          Case{"refused again after the fresh read", 2, false}}) {
        SCOPED_TRACE(c.name);
        RetypeRoad road;
        road.field->refusals = c.refusals;
        SuggestionPipeline& pipeline = road.rig->model->pipeline();
        road.field->duringWrite = [&pipeline] { pipeline.readAgain(1000, "typed"); };
        ASSERT_TRUE(road.fill()) << road.rig->shown();
        const auto settled = [&] { return road.rig->shown() == filled || !road.feedback->notices.empty(); };
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!road.rig->run(settled, 0.5) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ASSERT_TRUE(settled());
        EXPECT_EQ(road.rig->shown() == filled, c.typed);
        EXPECT_FALSE(pipeline.requestRunning());
    }
}

}  // namespace
}  // namespace moxel

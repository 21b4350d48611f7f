// The caret after a template filled through the fill card, through the real app model: it goes
// to the template's mark inside the typed text, and nothing is selected when the mark is at the
// end or there is none.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "FillCard/BlankFill.h"
#include "Templates/TemplatePack.h"
#include "appmodel/AppModelRoad.h"
#include "models/FeedKeys.h"
#include "templates/TemplateTestSupport.h"

namespace moxel {
namespace {

using moxel::testing::RoadRig;

class NoModel final : public moxel::testing::ServingRuntime {
public:
    NoModel() : ServingRuntime(BuiltInModel::catalog().front()) {}

protected:
    std::string complete(const CompletionRequest&, std::stop_token) override { return ""; }
};

// The road's field, with caret moves made in the laid-out field and written down.
struct CaretField final : FieldPort {
    explicit CaretField(std::shared_ptr<FieldPort> real) : real(std::move(real)) {}
    std::shared_ptr<FieldPort> real;
    std::function<void(int64_t)> caretTo;  // moves the laid-out field's caret
    std::vector<std::pair<int64_t, MarkSource>> moves;

    RoadCancel read(std::function<void(FieldRead)> done) override { return real->read(std::move(done)); }
    void insert(const std::string& text, int64_t deleting, const FieldSnapshot& expected, std::function<void()> didPost,
                std::function<void(bool)> done) override {
        real->insert(text, deleting, expected, std::move(didPost), std::move(done));
    }
    void giveBack(const AcceptKey& key, pid_t pid) override { real->giveBack(key, pid); }
    RoadCancel select(int64_t offset, const MarkSource& mark, std::function<void(bool)> done) override {
        moves.push_back({offset, mark});
        if (caretTo) caretTo(mark.start + offset);
        if (done) done(true);
        return [] {};
    }
    void replace(const RoadTemplate& text, int64_t deleting, const FieldSnapshot& expected,
                 std::function<void(bool, bool)> done) override {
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

struct CaretRoad {
    test::TemporaryFolder storage;
    test::PinnedMoment pinned;
    std::shared_ptr<NoModel> runtime = std::make_shared<NoModel>();
    std::shared_ptr<CaretField> field;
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
        rig = std::make_unique<RoadRig>(RoadRig::Options{
            .builtIn = runtime,
            .storageRoot = storage.path(),
            .adjustPorts = [this](SuggestionPipeline::Ports& p) {
                field = std::make_shared<CaretField>(p.field);
                p.field = field;
            }});
        field->caretTo = [this](int64_t at) { rig->access->fields["field"].caret = at; };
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
            EXPECT_TRUE(road.field->moves.empty());
            continue;
        }
        ASSERT_EQ(road.field->moves.size(), 1u);
        EXPECT_EQ(road.field->moves[0].second.start, 4);  // where the trigger began
        EXPECT_EQ(road.rig->access->fields.at("field").caret, *c.caret);
    }
}

}  // namespace
}  // namespace moxel

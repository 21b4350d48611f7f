// A template's named fields as a user meets them through the real app model: a detail of the
// user's that has no value yet is asked for on the fill card and kept for the next time, and the
// text near the field fills "screen" only while the user allows reading it.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "FillCard/BlankFill.h"
#include "Pipeline/SuggestionPipeline.h"
#include "Templates/TemplatePack.h"
#include "appmodel/AppModelRoad.h"
#include "models/FeedKeys.h"
#include "templates/TemplateTestSupport.h"
#include "TemplateStore/TemplateStore.h"

namespace moxel {
namespace {

using moxel::testing::NoModel;
using moxel::testing::RoadRig;

struct AskingRoad {
    test::TemporaryFolder storage;
    test::PinnedMoment pinned;
    std::shared_ptr<NoModel> runtime = std::make_shared<NoModel>();
    std::unique_ptr<RoadRig> rig;

    explicit AskingRoad(bool nearby = false) {
        test::writeText(storage.path() / "MyTemplates.json",
                        TemplatePack::mine({test::makeTemplate("sig", "Best, ${me.name} (${me.company:us})",
                                                               "3b1c2b3d-4e5f-4a6b-8c7d-9e0f1a2b3c41"),
                                            test::makeTemplate("about", "About: ${screen}.",
                                                               "3b1c2b3d-4e5f-4a6b-8c7d-9e0f1a2b3c42")},
                                           std::nullopt)
                            .encoded());
        PreferenceTable stored;
        stored["useNearbyText"] = PreferenceValue(nearby);
        rig = std::make_unique<RoadRig>(
            RoadRig::Options{.stored = stored, .builtIn = runtime, .storageRoot = storage.path()});
        // A heading above the field in the same window.
        auto heading = rig->access->element("heading");
        rig->access->tree.link(rig->window, heading);
        rig->access->set(heading, AX::role, std::string(AX::staticTextRole));
        rig->access->set(heading, AX::value, std::string("Spring picnic on Saturday"));
        rig->access->set(heading, AX::position, Point{0, -40});
        rig->access->set(heading, AX::size, Size{200, 20});
        EXPECT_TRUE(waitFor([&] { return rig->model->templates().loaded(); }));
    }
    // Waits until `done` (the template store loads on a thread of its own), running the road
    // meanwhile, its timers too: what the road does a moment later (a field read again while the
    // host catches up) is due on its clock, which only the rig moves on.
    bool waitFor(const std::function<bool()>& done) {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < until) {
            if (rig->run(done, 0.01)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }
    KeyVerdict press(uint16_t code, const std::string& text) {
        KeyDown key;
        key.code = code;
        key.text = text;
        return rig->model->keyboard().handlers().keyDown(key);
    }
};

TEST(AskedFieldsRoad, AMissingDetailIsAskedOnceAndKeptForNextTime) {
    AskingRoad road;
    ASSERT_FALSE(road.rig->model->templates().me().value("name"));
    road.rig->typeAndAccept("Done. ;sig");
    ASSERT_TRUE(road.waitFor([&] { return road.rig->model->blankFill().isOpen(); }))
        << "typed without asking: " << road.rig->shown();
    EXPECT_EQ(road.rig->shown(), "Done. ;sig");
    for (char c : std::string("Ann Lee")) road.press(0, std::string(1, c));
    road.press(36, "\r");
    // The field with a fallback is not asked: its words are typed.
    ASSERT_TRUE(road.waitFor([&] { return road.rig->shown() == "Done. Best, Ann Lee (us)"; })) << road.rig->shown();
    EXPECT_TRUE(road.waitFor([&] { return road.rig->model->templates().me().value("name") == "Ann Lee"; }));

    // The next time the detail is known: typed at once, no card.
    road.rig->show("");
    road.rig->typeAndAccept("Done. ;sig");
    ASSERT_TRUE(road.waitFor([&] { return road.rig->shown() == "Done. Best, Ann Lee (us)"; })) << road.rig->shown();
    EXPECT_FALSE(road.rig->model->blankFill().isOpen());
}

TEST(AskedFieldsRoad, ScreenIsTheNearbyTextOnlyWhileAllowed) {
    struct Case {
        const char* name;
        bool allowed;
        const char* typed;
    };
    for (const Case& c : {Case{"allowed", true, "Done. About: Spring picnic on Saturday."},
                          Case{"not allowed", false, "Done. About: ."}}) {
        SCOPED_TRACE(c.name);
        AskingRoad road(c.allowed);
        // The road has read the field and the text around it.
        road.rig->type("x");
        ASSERT_TRUE(road.rig->run([&] { return road.rig->model->pipeline().externalField().has_value(); }));
        auto& pipeline = road.rig->model->pipeline();
        pipeline.nearbyText(pipeline.externalField());
        ASSERT_TRUE(road.rig->run([&] { return !pipeline.refreshingNearby(); }));
        road.rig->show("");
        road.rig->typeAndAccept("Done. ;about");
        EXPECT_TRUE(road.waitFor([&] { return road.rig->shown() == c.typed; })) << road.rig->shown();
    }
}

}  // namespace
}  // namespace moxel

// The key cap that comes beside the grey text after a moment stays inside the part of the field's
// scroll view on screen: where that part ends before the cap, the cap does not show.
#include <gtest/gtest.h>

#include "Overlay/SuggestionOverlay.h"
#include "Pipeline/SuggestionPipeline.h"
#include "appmodel/AppModelRoad.h"
#include "appmodel/ModelDisplay.h"

namespace moxel {
namespace {

class OneReplyRuntime final : public moxel::testing::ServingRuntime {
public:
    OneReplyRuntime() : ServingRuntime(BuiltInModel::catalog().front()) {}

protected:
    std::string complete(const CompletionRequest&, std::stop_token) override { return " the boats came in."; }
};

TEST(AppModelKeyCap, TheCapStaysInsideTheVisiblePartOfTheFieldsScrollView) {
    struct Case {
        const char* name;
        std::optional<Rect> scrollPane;  // the scroll view around the field, on screen
        bool shown;
    } cases[] = {
        {"no scroll view", std::nullopt, true},
        {"a scroll view showing the whole line", Rect{0, 0, 800, 600}, true},
        {"a scroll view that ends before the cap", Rect{0, 0, 60, 600}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto runtime = std::make_shared<OneReplyRuntime>();
        moxel::testing::RoadRig rig({.stored = {{"tabHintDelay", PreferenceValue(0.2)}}, .builtIn = runtime});
        if (c.scrollPane) {
            auto pane = rig.access->element("pane");
            rig.access->set(pane, AX::role, std::string("AXScrollArea"));
            rig.access->set(pane, AX::position, Point{c.scrollPane->x, c.scrollPane->y});
            rig.access->set(pane, AX::size, Size{c.scrollPane->width, c.scrollPane->height});
            rig.access->set(rig.field, AX::parent, pane);
            rig.access->set(pane, AX::parent, rig.window);
        }
        rig.show("Thanks for");
        rig.type(" ");
        ASSERT_TRUE(rig.run([&] { return !rig.model->pipeline().visibleSuggestion().empty(); }));
        SuggestionOverlay* overlay = moxel::testing::displayOf(*rig.model).overlay();
        ASSERT_NE(overlay, nullptr);
        ASSERT_TRUE(overlay->layout() && overlay->layout()->hint) << "the line keeps room for the cap";
        rig.run([&] { return overlay->hintShown(); }, 2.0);
        EXPECT_EQ(overlay->hintShown(), c.shown);
    }
}

}  // namespace
}  // namespace moxel

// The caret after a template filled through the fill card, through the real app model and its
// accessibility reader: it goes to the template's mark inside the typed text, and nothing is
// selected when the mark is at the end or there is none.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "FillCard/BlankFill.h"
#include "expansion/TemplateRoad.h"
#include "TemplateStore/TemplateStore.h"

namespace moxel {
namespace {

using moxel::testing::NoModel;
using moxel::testing::RoadRig;

// The road with three templates whose mark stands inside, at the end, or nowhere; the road's
// clocks stand still while it waits.
struct CaretRoad : moxel::testing::TemplateRoad {
    CaretRoad()
        : TemplateRoad({test::makeTemplate("mark", "Thanks ${1:there}, see you $0soon.", "3a1c2b3d-4e5f-4a6b-8c7d-9e0f1a2b3c51"),
                        test::makeTemplate("end", "Thanks ${1:there}.$0", "3a1c2b3d-4e5f-4a6b-8c7d-9e0f1a2b3c52"),
                        test::makeTemplate("none", "Thanks ${1:there}.", "3a1c2b3d-4e5f-4a6b-8c7d-9e0f1a2b3c53")}) {
        EXPECT_TRUE(waitFor([&] { return rig->model->templates().loaded(); }));
    }
    bool waitFor(const std::function<bool()>& done) { return drainUntil(done); }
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

// The walk through a typed template's stops follows only the keys typed into the stop: a caret
// move, a line break, Escape or a held key's repeats leave the template behind, and Tab is the
// application's again. An accept key or the manual shortcut leaves the walk on.
#include <gtest/gtest.h>

#include "FillCard/FillRoad.h"
#include "expansion/TemplateRoad.h"
#include "TemplateStore/TemplateStore.h"

namespace moxel {
namespace {

struct LeftWalkRoad : moxel::testing::TemplateRoad {
    LeftWalkRoad()
        : TemplateRoad({test::makeTemplate("stops", "Dear $1, see you on $2.$0 Bye", "5b2d3c4e-5f60-4b7c-9d8e-0f1a2b3c4d71")}) {
        EXPECT_TRUE(runUntil([&] { return rig->model->templates().loaded(); }));
    }
};

TEST(TemplateWalkLeft, KeysThatLeaveTheStopEndTheWalk) {
    using Input = KeyboardTap::Input;
    struct Case {
        const char* name;
        Input input;
        bool ends;
    };
    const Case cases[] = {
        {"a caret move", Input::move(), true},
        {"a line break", Input::newline(), true},
        {"Escape", Input::escape(), true},
        {"a held key's repeat", Input::repeated(), true},
        {"the manual shortcut", Input::manual(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LeftWalkRoad road;
        road.rig->typeAndAccept("Re: ;stops");
        ASSERT_TRUE(road.runUntil([&] { return !road.setter->written().empty(); })) << road.rig->shown();
        ASSERT_EQ(road.selection(), (UTF16Range{9, 0}));
        ASSERT_TRUE(road.rig->fakes.backend->lastClaims().covers(KeyCode::tab, 0));

        road.rig->key(c.input);
        road.drainUntil([] { return true; });
        EXPECT_EQ(road.rig->model->pipeline().ports().templates->walkingInField(), !c.ends);
        EXPECT_EQ(road.press(KeyCode::tab, "\t"), c.ends ? KeyVerdict::next : KeyVerdict::swallow)
            << "Tab goes to the application once the walk is over";
        if (c.ends) {
            road.rig->run([] { return false; }, 0.5);
            EXPECT_EQ(road.setter->written().size(), 1u) << "no stop selected after the walk";
            EXPECT_FALSE(road.rig->fakes.backend->lastClaims().covers(KeyCode::tab, 0)) << "Tab is claimed no more";
        }
    }
}

}  // namespace
}  // namespace moxel

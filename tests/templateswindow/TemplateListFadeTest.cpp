// The template list's foot fades into the pane while more rows lie below, and stops fading
// once the list is scrolled to its end; a short list never fades.
#include <cstdio>
#include <gtest/gtest.h>

#include "TabWindowRig.h"
#include "kit/SteppedTime.h"

using namespace moxel;
using namespace moxel::tabtest;

TEST(TemplateListFade, TheListsFootFadesWhileMoreRowsLieBelow) {
    kittest::Messages messages;
    struct Case {
        const char* name;
        int templates;
        bool toEnd;
        double opacity;
    } cases[] = {
        {"a long list at its top", 40, false, 1},
        {"a long list at its end", 40, true, 0},
        {"a short list", 2, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Template> many;
        for (int i = 0; i < c.templates; ++i) {
            char id[40];
            // The number is padded to the 12 digits of the last group, so i = 0 gives the id
            // ending in 000000000001 that is opened below. The id's 36 characters and its
            // terminator fit in the 40.
            std::snprintf(id, sizeof id, "00000000-0000-4000-8000-%012d", i + 1);
            many.push_back(makeTemplate("t" + std::to_string(100 + i), "Text " + std::to_string(i), id));
        }
        WindowTab rig(many);
        rig.tab().openID("00000000-0000-4000-8000-000000000001");
        kittest::settle(20);
        QQuickItem* rows = rig.find("template-list-rows");
        QQuickItem* fade = rig.find("template-list-fade");
        ASSERT_NE(rows, nullptr);
        ASSERT_NE(fade, nullptr);
        moxel::test::SteppedTime time;
        if (c.toEnd) QMetaObject::invokeMethod(rows, "positionViewAtEnd");
        time.step(0);
        // The fade is looked at only after this long step, so that its opacity is the settled one
        // and can be compared exactly with 0 or 1.
        time.step(1000);
        EXPECT_EQ(fade->opacity(), c.opacity);
        EXPECT_EQ(fade->height(), 80);
        // The fade's lower edge is mapped into the view itself and not into its scrolling content,
        // so the check holds at the top and at the end alike.
        EXPECT_EQ(fade->mapToItem(rows, QPointF(0, fade->height())).y(), rows->height()) << "at the list's foot";
    }
    EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
}

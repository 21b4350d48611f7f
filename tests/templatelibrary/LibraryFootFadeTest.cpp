// The feet of the Templates tab's card scrolls, which stand on the desk, in the real main window
// over the library stand-in: while more cards lie below, the last points of the library's and of
// the own templates' scroll are the desk as it lies there (its tint and dots, in either
// appearance), not the cards and not a flat band; scrolled to the end nothing fades.
#include <gtest/gtest.h>

#include <cstdio>

#include "LibraryDesk.h"
#include "kit/DeskShots.h"

namespace moxel {
namespace {

TEST(CardScrollFeet, TheCardsFadeIntoTheDeskWhileMoreLieBelow) {
    kittest::Messages messages;
    librarytest::Desk desk(librarytest::numberedShelf(30));
    for (int i = 0; i < 30; ++i) {
        char id[40];
        std::snprintf(id, sizeof id, "00000000-0000-4000-8000-%012d", i + 1);
        ASSERT_TRUE(desk.model->templates().save(
            test::makeTemplate("t" + std::to_string(100 + i), "Text " + std::to_string(i), id), std::nullopt));
    }
    desk.quickSize = QSize(1100, 640);
    struct Case {
        const char* name;
        TemplateScope place;
        const char* scroll;
        int look;
    } cases[] = {
        {"the library, light", {TemplateScope::Kind::library, ""}, "library-scroll", 0},
        {"the library, dark", {TemplateScope::Kind::library, ""}, "library-scroll", 1},
        {"own templates, light", {TemplateScope::Kind::all, ""}, "cards-scroll", 0},
        {"own templates, dark", {TemplateScope::Kind::all, ""}, "cards-scroll", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kittest::useLook(c.look, true);  // the fade lands at once
        desk.openLibrary(c.place);
        QQuickItem* flick = nullptr;
        ASSERT_TRUE(desk.waitFor([&] {
            QQuickItem* scroll = desk.find(c.scroll);
            flick = scroll && scroll->isVisible() ? qvariant_cast<QQuickItem*>(scroll->property("flickable")) : nullptr;
            return flick && flick->property("contentHeight").toDouble() > flick->height() + 100;
        })) << "the cards fit the window";
        QQuickItem* scroll = desk.find(c.scroll);
        QQuickItem* band = kittest::Scene::find(scroll, "fade");
        ASSERT_TRUE(band);
        flick->setProperty("contentY", 40);  // a card's body under the foot
        kittest::settle(10);
        ASSERT_TRUE(scroll->property("moreBelow").toBool());
        ASSERT_GT(band->opacity(), 0.99);
        const deskshots::FootShot foot = deskshots::footOf(desk.quick, band);
        ASSERT_GT(foot.contentFromDesk, 10) << "nothing of the cards lies under the foot";
        EXPECT_LE(foot.shownFromDesk, 3) << "the foot is not the desk as it lies there";
        EXPECT_LE(foot.topFromContent, 3) << "the band's top hides the cards";

        flick->setProperty("contentY", flick->property("contentHeight").toDouble() - flick->height());
        kittest::settle(10);
        EXPECT_LT(band->opacity(), 0.01) << "the fade stays at the end";
    }
    kittest::useLook(0);
    EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
}

}  // namespace
}  // namespace moxel

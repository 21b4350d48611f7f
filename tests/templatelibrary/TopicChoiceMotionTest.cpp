// Choosing a topic in the library moves the chosen tint from one chip to the other with the move
// spring, the chips staying as they are; under Reduce Motion the tint is there at once.
#include <QColor>
#include <QPointer>
#include <gtest/gtest.h>

#include "Kit/KitAppearance.h"
#include "Kit/KitMotion.h"
#include "LibraryDesk.h"
#include "kit/SteppedTime.h"

namespace moxel {

TEST(LibraryTopicChips, AChoiceMovesTheTintWithTheMoveSpringOrAtOnceUnderReduceMotion) {
    kittest::Messages messages;
    for (bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduce motion" : "motion");
        kittest::useLook(0, reduced);
        librarytest::Desk desk(librarytest::numberedShelf(6));
        desk.openLibrary();
        ASSERT_TRUE(desk.waitFor([&] { return desk.cardCount() == 6; }));
        QPointer<QQuickItem> all = desk.find("topic-all"), support = desk.find("topic-support");
        ASSERT_TRUE(all && support);
        const auto tint = [](QQuickItem* chip) {
            QQuickItem* fill = kittest::Scene::find(chip, "topic-tint");
            return fill ? fill->property("color").value<QColor>() : QColor();
        };
        const QColor chosen = tint(all), plain = tint(support);
        ASSERT_NE(chosen, plain);
        const int half = int(KitMotion().seconds(KitMotion::Move) * 1000 * KitAppearance::shared().motionPace() / 2);
        test::SteppedTime time;
        ASSERT_TRUE(desk.click(support));
        time.step(0);
        EXPECT_EQ(desk.find("topic-support"), support.data()) << "the chip stays";
        if (!reduced) {
            time.step(half);
            EXPECT_NE(tint(support), chosen) << "on its way in";
            EXPECT_NE(tint(support), plain) << "on its way in";
            EXPECT_NE(tint(all), chosen) << "on its way out";
            time.step(half * 4);
        }
        EXPECT_EQ(tint(support), chosen);
        EXPECT_EQ(tint(all), plain);
    }
    kittest::useLook(0);
    EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
}

}  // namespace moxel

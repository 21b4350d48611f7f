// A topic chip's count that changes under the user (a pack of the topic taught, so it leaves the
// shelf's count) rolls its digits up into place with the swap motion, the old digit leaving; under
// Reduce Motion the new count stands there at once.
#include <QPointer>
#include <functional>
#include <gtest/gtest.h>

#include "Kit/KitAppearance.h"
#include "Kit/KitMotion.h"
#include "LibraryDesk.h"
#include "kit/SteppedTime.h"

namespace moxel {
namespace {

// The digit on its way out of a count, empty when none is.
QString leavingDigit(QQuickItem* item) {
    if (item->objectName() == "count-leaving" && item->isVisible()) return item->property("text").toString();
    for (QQuickItem* child : item->childItems())
        if (QString found = leavingDigit(child); !found.isEmpty()) return found;
    return QString();
}

}  // namespace

TEST(LibraryTopicChips, ACountThatChangesRollsItsDigitsOrChangesAtOnceUnderReduceMotion) {
    kittest::Messages messages;
    for (bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduce motion" : "motion");
        kittest::useLook(0, reduced);
        // Three packs to each topic; teaching one of "support" leaves the chips in their order.
        librarytest::Desk desk(librarytest::numberedShelf(9));
        desk.openLibrary();
        ASSERT_TRUE(desk.waitFor([&] { return desk.cardCount() == 9; }));
        QPointer<QQuickItem> support = desk.find("topic-support");
        ASSERT_TRUE(support);
        QPointer<QQuickItem> count = kittest::Scene::find(support, "topic-count");
        ASSERT_TRUE(count) << "the chip's count is the kit's rolling count";
        ASSERT_EQ(count->property("text").toString(), "3");
        test::SteppedTime time;
        ASSERT_TRUE(desk.click(desk.findIn("pack-lib.p4", "teach")));
        ASSERT_TRUE(desk.waitFor([&] { return desk.learned("lib.p4") && count && count->property("text").toString() == "2"; }));
        EXPECT_EQ(desk.find("topic-support"), support.data()) << "the chip stays while its count changes";
        time.step(0);
        if (!reduced) {
            const int half = int(KitMotion().seconds(KitMotion::Swap) * 1000 * KitAppearance::shared().motionPace() / 2);
            time.step(half);
            EXPECT_EQ(leavingDigit(count), "3") << "the old digit leaves while the new one rolls in";
            time.step(half * 6);
        }
        EXPECT_EQ(leavingDigit(count), "");
    }
    kittest::useLook(0);
    EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
}

}  // namespace moxel

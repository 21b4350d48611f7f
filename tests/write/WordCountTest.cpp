// The word count of the Write page's header: a digit that changes rolls into place while the old
// one leaves (at once under Reduce Motion).
#include <gtest/gtest.h>

#include <QTest>

#include "kit/KitScene.h"
#include "write/WriteRig.h"

namespace moxel {
namespace {

// The digit still leaving its cell, or "" when every cell has settled.
QString leavingDigit(QQuickItem* item) {
    if (item->objectName() == "count-leaving" && item->isVisible()) return item->property("text").toString();
    for (QQuickItem* child : item->childItems())
        if (QString found = leavingDigit(child); !found.isEmpty()) return found;
    return {};
}

TEST(WordCount, AChangedDigitRollsInWhileTheOldOneLeaves) {
    struct Case {
        const char* name;
        bool reduceMotion;
        const char* before;
        const char* then;  // typed next
        const char* leaving;  // the digit seen leaving right after, or "" for none
        const char* count;
    };
    const Case cases[] = {
        {"one more word", false, "one", " two", "1", "2 words"},
        {"a word taken away", false, "one two", "\b\b\b\b", "2", "1 word"},
        {"reduce motion", true, "one", " two", "", "2 words"},
        {"a letter that adds no word", false, "one", "s", "", "1 word"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kittest::useLook(0, c.reduceMotion);
        writetest::WriteRig rig;
        ASSERT_TRUE(rig.view());
        QQuickItem* count = rig.item("word-count");
        ASSERT_NE(count, nullptr);
        rig.type(c.before);
        ASSERT_TRUE(QTest::qWaitFor([&] { return leavingDigit(count).isEmpty(); }, 3000));
        for (const char* key = c.then; *key; ++key) {
            if (*key == '\b') rig.backspace();
            else rig.type(QString(QChar(*key)));
        }
        EXPECT_EQ(leavingDigit(count), QString(c.leaving));
        EXPECT_TRUE(QTest::qWaitFor([&] { return leavingDigit(count).isEmpty(); }, 3000)) << "the roll never ends";
        EXPECT_EQ(count->property("text").toString(), QString(c.count));
    }
    kittest::useLook(0);
}

}  // namespace
}  // namespace moxel

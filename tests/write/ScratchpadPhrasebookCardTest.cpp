// The phrasebook card over the scratchpad: a change no key made (a paste from the menu, a drop)
// and the Suggest button hide it once it has been on screen for a moment, as a key does, and
// leave a card that has only just come up.
#include <gtest/gtest.h>

#include "Extensions/ExtensionPackage.h"
#include "PhraseCard/PhrasebookCard.h"
#include "Platform/Clock.h"
#include "write/WriteRig.h"

namespace moxel {
namespace {

TEST(ScratchpadPhrasebookCard, AChangeNoKeyMadeHidesTheCardOnceItWasSeen) {
    enum class Act { paste, suggest };
    struct Case {
        const char* name;
        Act act;
        double shownFor;  // seconds on screen before the change
        bool hidden;
    };
    const Case cases[] = {
        {"a paste, just shown", Act::paste, 0.1, false},
        {"a paste, seen", Act::paste, 0.45, true},
        {"the Suggest button, just shown", Act::suggest, 0.1, false},
        {"the Suggest button, seen", Act::suggest, 0.45, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto uptime = std::make_shared<ManualClock>(Clock::Instant{std::chrono::seconds(1000)});
        std::vector<std::string> pieces;
        if (c.act == Act::suggest) pieces = {" flowers."};
        writetest::WriteRig rig(pieces, {}, uptime);
        ASSERT_TRUE(rig.view());
        if (c.act == Act::suggest) {
            ASSERT_TRUE(writetest::eventually([&] { return rig.model->inference().ready(); }));
            rig.type("Spring brings");
        }
        ExtensionPackage book;
        book.schemaVersion = ExtensionPackage::phrasebookSchema;
        book.id = "shelf.legal";
        book.name = "Legal";
        book.terms = {"tort", "lien"};
        ASSERT_TRUE(rig.model->showPhrasebookCard(book, true, Rect{100, 100, 2, 16}));
        PhrasebookCard* card = rig.model->phrasebookCard();
        ASSERT_TRUE(card && card->isShowing());
        uptime->advance(std::chrono::duration_cast<Clock::Duration>(std::chrono::duration<double>(c.shownFor)));
        if (c.act == Act::paste) {
            rig.paste("Dear Sam,");
            EXPECT_EQ(rig.text(), "Dear Sam,");
        } else {
            QMetaObject::invokeMethod(rig.item("suggest"), "clicked");
        }
        QCoreApplication::processEvents();
        EXPECT_EQ(!card->isShowing(), c.hidden);
    }
}

}  // namespace
}  // namespace moxel

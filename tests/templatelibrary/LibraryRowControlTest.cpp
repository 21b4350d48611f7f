// The control at the end of a linked library entry's row, over a real app model and the library
// stand-in serving the maker's and the community's template-pack shelves: a pack other people made
// asks for their work to be allowed first, as an extension of theirs does, until it is allowed; a
// pack being learned says so whoever made it.
#include <gtest/gtest.h>

#include "LibraryBrowser/LinkedPackage.h"
#include "LibraryDesk.h"

namespace moxel {
namespace {

using librarytest::Desk;

TEST(LibraryRowControl, APackOtherPeopleMadeAsksToAllowThemFirst) {
    struct Case {
        const char* id;
        bool othersAllowed;
        bool learning;
        const char* control;
    } cases[] = {
        {"lib.maker", false, false, "teach"},
        {"com.notes", false, false, "allowFirst"},
        {"com.notes", true, false, "teach"},
        {"com.notes", false, true, "learning"},
        {"lib.maker", false, true, "learning"},
    };
    Desk desk({{"lib.maker", {"sales"}, {"hello"}, std::nullopt}}, true);
    desk.serve({{"com.notes", {"notes"}, {"memo"}, std::nullopt}}, librarytest::Source::community);
    LinkedPackage group(*desk.model, LibraryLink::Shelf::templatePacks);
    auto& store = desk.model->extensions().store();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.id) + (c.othersAllowed ? ", others allowed" : "") + (c.learning ? ", learning" : ""));
        store.setAllowThirdParty(c.othersAllowed);
        ASSERT_EQ(store.othersAllowed(), c.othersAllowed);
        desk.model->learningPacks.clear();
        if (c.learning) desk.model->learningPacks.insert(c.id);
        desk.model->libraryLink = LibraryLink{LibraryLink::Shelf::templatePacks, c.id, std::nullopt};
        group.appeared();
        ASSERT_TRUE(desk.waitFor([&] { return group.state() == LinkedPackage::State::found; }));
        const QVariantMap row = group.view().value("row").toMap();
        EXPECT_EQ(row.value("control").toString(), c.control);
        const bool community = std::string(c.id).rfind("com.", 0) == 0;
        EXPECT_EQ(row.value("author").toString().endsWith(" \u00b7 community"), community);
    }
    desk.model->learningPacks.clear();
}

}  // namespace
}  // namespace moxel

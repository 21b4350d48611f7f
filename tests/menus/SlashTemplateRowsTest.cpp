// The slash menu's template rows are made once and kept until the templates change: a new
// template, one deleted, a use that reorders them.
#include <gtest/gtest.h>

#include "CaretMenu/SlashCatalog.h"
#include "templatestore/StoreRig.h"

namespace moxel {
namespace {

// A row's pick is added after a "#", so two lists that differ only in their picks do not compare
// equal.
std::vector<std::string> names(const std::vector<SlashEntry>& rows) {
    std::vector<std::string> out;
    for (const SlashEntry& row : rows) out.push_back(row.pick ? row.name + "#" + *row.pick : row.name);
    return out;
}

TEST(SlashTemplateRows, KeptUntilTheTemplatesChange) {
    test::StoreRig rig;
    rig.loaded();
    // The rig keeps ownership, so this pointer's deleter does nothing. The rig is declared first
    // and therefore outlives both the pointer and the rows made from it.
    std::shared_ptr<TemplateStore> store(rig.store.get(), [](TemplateStore*) {});
    ASSERT_TRUE(store->save(test::makeTemplate("sig", "Thanks"), std::nullopt));

    SlashCatalog::TemplateRows rows(store);
    const std::vector<std::string> first = names(rows.rows());
    EXPECT_EQ(first, names(SlashCatalog::templateRows(*store)));
    EXPECT_EQ(names(rows.rows()), first);
    EXPECT_EQ(rows.made(), 1) << "asked twice, made once";
    // Another limit means another making, even though the single saved template gives the same
    // rows.
    EXPECT_EQ(names(rows.rows(5)), first) << "the limit is only the cache's key";
    EXPECT_EQ(rows.made(), 2);

    struct Change {
        const char* name;
        std::function<void(TemplateStore&)> change;
    };
    // The order matters: the second change deletes what the first one saved, and the third needs
    // "sig" still there to use.
    const Change changes[] = {
        {"a new template", [](TemplateStore& s) { ASSERT_TRUE(s.save(test::makeTemplate("addr", "12 Quay Street"), std::nullopt)); }},
        {"a template deleted", [](TemplateStore& s) { s.deleteTemplate("addr"); }},
        {"a use", [&rig](TemplateStore& s) { s.recordUse(s.mine().templates.front(), rig.wall); }},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        const int made = rows.made();
        c.change(*store);
        rig.queue->drain();
        // The limit is the one last asked for, so the extra making counted below can only come
        // from the change, not from a new key.
        EXPECT_EQ(names(rows.rows(5)), names(SlashCatalog::templateRows(*store)));
        EXPECT_EQ(rows.made(), made + 1) << "not made again after the change";
    }
}

}  // namespace
}  // namespace moxel

/*
 * Exercises the preference store that keeps its entries in memory. Entries and forced keys are two
 * separate sets of state: changing one leaves the other alone, and forcing a key neither blocks
 * writes nor supplies a value. Typed reads convert the stored value leniently, and the store must
 * accept writers and readers on several threads at once.
 */
#include "Platform/MemoryPreferences.h"

#include <gtest/gtest.h>

#include <thread>

using namespace moxel;

namespace {

TEST(MemoryPreferencesTest, StartsFromGivenEntriesAndSnapshotsStayPut) {
    MemoryPreferences store({{"a", "one"}, {"b", int64_t{2}}});
    EXPECT_EQ(store.object("a"), PreferenceValue("one"));
    EXPECT_EQ(store.object("b"), PreferenceValue(2));
    // The snapshot is a copy. It still has two entries after the writes below, while the store has
    // moved on.
    auto snapshot = store.dictionaryRepresentation();
    EXPECT_EQ(snapshot, (PreferenceTable{{"a", "one"}, {"b", 2}}));

    store.set(3.5, "c");
    // Setting nothing removes the entry, and removing a key that was never stored is accepted.
    store.set(std::nullopt, "a");
    store.removeObject("missing");
    EXPECT_EQ(snapshot.size(), 2u);
    EXPECT_EQ(store.object("a"), std::nullopt);
    EXPECT_EQ(store.dictionaryRepresentation(), (PreferenceTable{{"b", 2}, {"c", 3.5}}));
    store.removeObject("b");
    EXPECT_EQ(store.object("b"), std::nullopt);
}

TEST(MemoryPreferencesTest, ForcedKeysAreIndependentOfEntries) {
    MemoryPreferences store({{"kept", true}});
    EXPECT_FALSE(store.objectIsForced("kept"));
    store.setForced({"kept", "noEntry"});
    EXPECT_TRUE(store.objectIsForced("kept"));
    EXPECT_TRUE(store.objectIsForced("noEntry"));
    EXPECT_EQ(store.object("noEntry"), std::nullopt);

    // Forcing changes only the answer of objectIsForced: the key is still written and read.
    store.set(false, "kept");
    EXPECT_EQ(store.object("kept"), PreferenceValue(false));

    // removeAll empties the entries and keeps the forced keys.
    store.removeAll();
    EXPECT_TRUE(store.dictionaryRepresentation().empty());
    EXPECT_TRUE(store.objectIsForced("kept"));

    // setForced replaces the whole set, so releasing one key means taking the current set, erasing
    // the key and handing the rest back.
    auto forced = store.forced();
    forced.erase("kept");
    store.setForced(forced);
    EXPECT_FALSE(store.objectIsForced("kept"));
    EXPECT_TRUE(store.objectIsForced("noEntry"));
    store.setForced({});
    EXPECT_FALSE(store.objectIsForced("noEntry"));
}

TEST(MemoryPreferencesTest, TypedReadsAreTheLenientOnes) {
    MemoryPreferences store({{"flag", "yes"}, {"count", " 42"}});
    // The stored kinds stay text; the reads convert them. "yes" counts as true, and the space
    // before 42 is skipped.
    EXPECT_TRUE(store.boolValue("flag"));
    EXPECT_EQ(store.integer("count"), 42);
}

TEST(MemoryPreferencesTest, WritersOnManyThreadsLoseNothing) {
    MemoryPreferences store;
    std::vector<std::jthread> writers;
    for (int t = 0; t < 4; ++t) {
        writers.emplace_back([&store, t] {
            for (int i = 0; i < 200; ++i) {
                store.set(i, std::to_string(t) + "-" + std::to_string(i));
                // i / 2 is never larger than i, so this reads a key the same thread has already
                // written, while other threads are adding theirs.
                store.integer(std::to_string(t) + "-" + std::to_string(i / 2));
            }
        });
    }
    // Destroying a jthread joins it, so all writes are finished before the count. The keys "0-0"
    // to "3-199" are distinct, which gives 4 * 200 = 800 entries.
    writers.clear();
    EXPECT_EQ(store.dictionaryRepresentation().size(), 800u);
}

}  // namespace

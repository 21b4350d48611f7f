// The host's typeface turned into an installed font, the family cut short when it is missing,
// and the face memory's votes.
#include <gtest/gtest.h>

#include "Platform/MemoryPreferences.h"
#include "Platform/Platform.h"
#include "Typeface/Faces.h"
#include "Typeface/HostTypeface.h"
#include "support/QtTestApp.h"

namespace moxel {
namespace {

// Swaps in an empty preference store for one test and puts the earlier one back at the end. The
// earlier store is read by the member initialiser, before the constructor body replaces it. Each
// swap is followed by a reload, since the face memory would otherwise go on with votes from the
// other store.
struct PrefsScope {
    std::shared_ptr<Preferences> saved = Platform::preferences();
    std::shared_ptr<MemoryPreferences> prefs = std::make_shared<MemoryPreferences>();
    PrefsScope() {
        Platform::setPreferences(prefs);
        FaceMemory::reload();
    }
    ~PrefsScope() {
        Platform::setPreferences(saved);
        FaceMemory::reload();
    }
};

TEST(HostTypefaceFonts, NamedFontAndSubstitutes) {
    testing::qtApp();
    using O = std::optional<std::string>;
    struct Case {
        const char* what;
        HostTypeface typeface;
        O named;       // face name of namedFont, or none
        // No row expects both: a substitute appears only where namedFont finds nothing. Words are
        // dropped from the end, so "DejaVu Sans Display Pro" passes "DejaVu Sans Display" and
        // stops at "DejaVu Sans".
        O substitute;  // face name of familySubstitute, or none
    };
    const std::vector<Case> cases = {
        {"installed name in its family", {"DejaVu Sans-Bold Oblique", "DejaVu Sans", 13}, "DejaVu Sans-Bold Oblique", {}},
        {"name only", {"DejaVu Serif", {}, 12}, "DejaVu Serif", {}},
        {"family only: the font named like the family", {{}, "DejaVu Sans Mono", 11}, "DejaVu Sans Mono", {}},
        {"uninstalled name: the family with the name's traits", {"Nowhere-BoldOblique", "DejaVu Sans", 13},
         "DejaVu Sans-Bold Oblique", {}},
        {"a name in another family is taken last", {"DejaVu Serif", "Missing Family", 13}, "DejaVu Serif", {}},
        {"nothing named", {{}, {}, 12}, {}, {}},
        {"missing family: cut short word by word", {{}, "DejaVu Sans Display Pro", 12}, {}, "DejaVu Sans"},
        {"missing family without a shorter one", {{}, "Quite Unknown Family", 12}, {}, {}},
    };
    for (const auto& c : cases) {
        auto named = c.typeface.namedFont();
        EXPECT_EQ(named ? O(Faces::name(*named)) : O(), c.named) << c.what;
        // A font found by name or by family takes the size the host gave.
        if (named) EXPECT_DOUBLE_EQ(named->pointSizeF(), c.typeface.size) << c.what;
        auto substitute = c.typeface.familySubstitute();
        EXPECT_EQ(substitute ? O(Faces::name(*substitute)) : O(), c.substitute) << c.what;
    }
}

// A size must be above 0 and at most 1024, with 1024 itself accepted. NaN is refused as well, and
// so is a name that stands wholly in brackets, even at a good size.
TEST(HostTypefaceFonts, FromToolbarNameRefusesEmptyNamesAndBadSizes) {
    EXPECT_FALSE(HostTypeface::fromToolbarName("(Monospace)", 12));
    for (double size : {0.0, 1025.0, std::nan("")}) EXPECT_FALSE(HostTypeface::fromToolbarName("Menlo", size)) << size;
    EXPECT_TRUE(HostTypeface::fromToolbarName("Menlo", 1024));
}

TEST(FaceMemoryVotes, LeaderHoldsUntilOvertaken) {
    PrefsScope scope;
    // The first vote for an application answers the voted face.
    EXPECT_EQ(FaceMemory::vote("org.example.Notes|13", "Courier"), "Courier");
    // Votes are counted for each key apart, so the Courier vote above does not count here. After
    // the loop both faces have 2 votes under "app|13".
    for (int i = 0; i < 2; ++i) {
        FaceMemory::vote("app|13", "Avenir-Book");
        FaceMemory::vote("app|13", "Helvetica");
    }
    // Tied at two: a third Helvetica vote overtakes; a first Courier vote answers the leader by
    // name order among the tied faces.
    EXPECT_EQ(FaceMemory::vote("app|13", "Courier"), "Avenir-Book");
    // The third vote makes it 3 to 2, and the answer changes with that very vote.
    EXPECT_EQ(FaceMemory::vote("app|13", "Helvetica"), "Helvetica");
    EXPECT_EQ(FaceMemory::vote("app|13", "Avenir-Book"), "Helvetica");  // 3 against 3: Helvetica led before
}

TEST(FaceMemoryVotes, StoredAsJSONAndRetiredKeysRemoved) {
    PrefsScope scope;
    scope.prefs->set(PreferenceValue("old"), "FaceMemory.votes");
    scope.prefs->set(PreferenceValue("older"), "FaceMemory.votes.2");
    std::string stored = R"({"app|12":{"Inter":4}})";
    // The table is stored as bytes of JSON text: key, then face, then number of votes.
    scope.prefs->set(PreferenceValue(PreferenceBytes(stored.begin(), stored.end())), "FaceMemory.votes.3");
    FaceMemory::reload();
    // The stored 4 votes for Inter outweigh the new one for Roboto, so the vote answers a face
    // other than the one voted for.
    EXPECT_EQ(FaceMemory::vote("app|12", "Roboto"), "Inter");
    EXPECT_FALSE(scope.prefs->object("FaceMemory.votes"));
    EXPECT_FALSE(scope.prefs->object("FaceMemory.votes.2"));
    // The new vote is already in the store without a separate save.
    auto data = scope.prefs->data("FaceMemory.votes.3");
    ASSERT_TRUE(data);
    auto doc = nlohmann::json::parse(data->begin(), data->end());
    // Comparing parsed JSON keeps the order of keys and the spacing out of the test.
    EXPECT_EQ(doc, nlohmann::json::parse(R"({"app|12":{"Inter":4,"Roboto":1}})"));
}

TEST(FaceMemoryVotes, UnreadableTableCountsAsEmpty) {
    PrefsScope scope;
    // Three ways to be unreadable: not JSON, JSON that is not an object, and an entry holding a
    // number where the faces should be. Each round overwrites the store and reloads, so Roboto's
    // vote from the round before does not carry over.
    for (std::string bad : {"not json", "[1,2]", R"({"app|12": 3})"}) {
        scope.prefs->set(PreferenceValue(PreferenceBytes(bad.begin(), bad.end())), "FaceMemory.votes.3");
        FaceMemory::reload();
        EXPECT_EQ(FaceMemory::vote("app|12", "Roboto"), "Roboto") << bad;
    }
}

}  // namespace
}  // namespace moxel

// Faces settled per application: the thresholds, web content left out, forgetting one
// application, and the tally's bounds (applications, faces, counts), through the settings.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Platform/MemoryPreferences.h"
#include "Platform/Platform.h"
#include "Screen/AppFaces.h"
#include "Typeface/Faces.h"
#include "support/QtTestApp.h"

namespace moxel {
namespace {

// Swaps the process-wide preferences for empty ones in memory and puts the former ones back at the
// end. Two may be nested: the inner one saves the outer one's preferences and, being destroyed
// first, restores them.
struct Tallied {
    std::shared_ptr<Preferences> saved = Platform::preferences();
    std::shared_ptr<MemoryPreferences> prefs = std::make_shared<MemoryPreferences>();
    Tallied() {
        testing::qtApp();
        Platform::setPreferences(prefs);
        // Must follow the swap: reload makes AppFaces drop the tally it holds and take the one in
        // the new preferences.
        AppFaces::reload();
    }
    ~Tallied() {
        Platform::setPreferences(saved);
        AppFaces::reload();
    }
    // Records one match at a time, so the limits are applied at each step as in real use.
    void count(const std::string& app, const std::string& face, int n) {
        for (int i = 0; i < n; ++i) AppFaces::record(app, face, false);
    }
    // Reads the preferences, not AppFaces' own memory, so it shows what was really saved. Nothing
    // saved yet gives an empty tally.
    AppFaces::Tally stored() const {
        auto data = prefs->data("AppFaces.tally");
        auto doc = nlohmann::json::parse(data ? std::string(data->begin(), data->end()) : "{}");
        return doc.get<AppFaces::Tally>();
    }
};

TEST(AppFaces, SettlesOnAFaceThatClearlyDominates) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, int>> counts;
        std::optional<std::string> settled;
    };
    // A face needs at least three matches and 80 % of the application's total: 4 of 5 is exactly
    // 80 % and settles, 3 of 4 is 75 % and does not.
    const Case cases[] = {
        {"three matches", {{"DejaVu Serif", 3}}, "DejaVu Serif"},
        {"two are too few", {{"DejaVu Serif", 2}}, std::nullopt},
        {"exactly 80 %", {{"DejaVu Serif", 4}, {"DejaVu Sans", 1}}, "DejaVu Serif"},
        {"75 % is not enough", {{"DejaVu Serif", 3}, {"DejaVu Sans", 1}}, std::nullopt},
        {"8 of 10", {{"DejaVu Serif", 8}, {"DejaVu Sans", 1}, {"DejaVu Sans Mono", 1}}, "DejaVu Serif"},
        {"not installed", {{"No Such Face", 5}}, std::nullopt},
        {"nothing counted", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        // A new tally for each case; otherwise the counts would add up from one case to the next.
        Tallied t;
        for (const auto& [face, n] : c.counts) t.count("org.example.Editor|?", face, n);
        auto face = AppFaces::settled("org.example.Editor|?", false, {});
        EXPECT_EQ(face ? std::optional(Faces::name(*face)) : std::nullopt, c.settled) << c.name;
        EXPECT_FALSE(AppFaces::settled("org.example.Editor|?", true, {})) << c.name << ": web content";
    }
}

TEST(AppFaces, WebContentForgettingAndTheGivenFaces) {
    Tallied t;
    t.count("a|?", "DejaVu Serif", 3);
    t.count("b|?", "DejaVu Sans", 3);
    // Had this match been counted, DejaVu Serif would stand at 3 of 4 and no longer settle.
    AppFaces::record("a|?", "DejaVu Sans", true);
    EXPECT_EQ(t.stored()["a|?"], (std::map<std::string, int64_t>{{"DejaVu Serif", 3}})) << "web content is not counted";

    // The given face object itself when it is among them.
    QFont given("DejaVu Serif");
    // The unusual size marks this object, so the check below can tell it from a font made anew
    // from the name.
    given.setPointSizeF(13.5);
    ASSERT_EQ(Faces::name(given), "DejaVu Serif");
    auto face = AppFaces::settled("a|?", false, {QFont("DejaVu Sans"), given});
    ASSERT_TRUE(face);
    EXPECT_EQ(face->pointSizeF(), 13.5);

    AppFaces::forget("a|?");
    EXPECT_FALSE(AppFaces::settled("a|?", false, {}));
    EXPECT_TRUE(AppFaces::settled("b|?", false, {})) << "other applications keep theirs";
    EXPECT_EQ(t.stored().count("a|?"), 0u);
    // Drops the tally in memory, so the next answer rests on the saved one alone.
    AppFaces::reload();
    EXPECT_FALSE(AppFaces::settled("a|?", false, {})) << "forgotten in the settings too";
}

TEST(AppFaces, TheTallyStaysBounded) {
    Tallied t;
    // Faces: the rarest leaves for a new one.
    t.count("app|?", "Face 0", 5);
    // Face 0 and these fill the tally exactly to its limit, with 2 matches each here. Face 1 then
    // rises to 3, which leaves Face 10 as the first of those with 2: names compare as text, so
    // "Face 10" comes before "Face 2".
    for (size_t i = 1; i < AppFaces::facesLimit; ++i) t.count("app|?", "Face " + std::to_string(i), 2);
    t.count("app|?", "Face 1", 1);
    t.count("app|?", "Newest", 1);
    auto faces = t.stored()["app|?"];
    EXPECT_EQ(faces.size(), AppFaces::facesLimit);
    EXPECT_TRUE(faces.count("Newest"));
    EXPECT_EQ(faces.count("Face 10"), 0u) << "the first of the rarest, in name order, left";
    EXPECT_TRUE(faces.count("Face 2"));
    EXPECT_EQ(faces["Face 0"], 5);

    // Applications: the one with the fewest matches leaves, never the one being counted.
    for (size_t i = 0; i < AppFaces::applicationsLimit; ++i) t.count("other" + std::to_string(i) + "|?", "F", 2);
    // With "app|?" that was one application more than the limit. The last one came in with a
    // single match, fewer than any other had, and still stayed.
    auto tally = t.stored();
    EXPECT_EQ(tally.size(), AppFaces::applicationsLimit);
    EXPECT_TRUE(tally.count("other" + std::to_string(AppFaces::applicationsLimit - 1) + "|?"));

    // Counts: one that reaches the limit halves the application's counts; ratios hold.
    Tallied fresh;
    // One more match takes A to 1000000, and halving gives A 500000, B 1 (3 / 2 rounded down) and
    // C 0, which is dropped. The second application holds a negative count and the largest 64-bit
    // one, to be dropped and cut to the limit.
    const std::string stored = R"({"big|?": {"A": 999999, "B": 3, "C": 1}, "odd|?": {"A": -4, "No Such Face": 9223372036854775807}})";
    fresh.prefs->set(PreferenceValue(PreferenceBytes(stored.begin(), stored.end())), "AppFaces.tally");
    // The text was written past AppFaces, so it has to be read in before the next match is
    // recorded; otherwise that match would be added to the older tally.
    AppFaces::reload();
    AppFaces::record("big|?", "A", false);
    auto big = fresh.stored()["big|?"];
    EXPECT_EQ(big, (std::map<std::string, int64_t>{{"A", 500000}, {"B", 1}})) << "C halved away";
    auto odd = fresh.stored()["odd|?"];
    EXPECT_EQ(odd, (std::map<std::string, int64_t>{{"No Such Face", AppFaces::countLimit}})) << "read within bounds";
    EXPECT_FALSE(AppFaces::settled("odd|?", false, {})) << "settled, without overflow, on a face that is not installed";
}

}  // namespace
}  // namespace moxel

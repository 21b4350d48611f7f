// Measuring the host's look: the scores each kind of host needs, the remembered face, the
// system face probe, settled hints that the ink contradicts; and the estimates.
#include <gtest/gtest.h>

#include <QFontMetricsF>

#include "Overlay/SuggestionStyle.h"
#include "Platform/MemoryPreferences.h"
#include "Platform/Platform.h"
#include "support/QtTestApp.h"
#include "Screen/AppFaces.h"
#include "ScriptedMatcher.h"

namespace moxel {
namespace {

using testing::ScriptedMatcher;

struct Stores {
    std::shared_ptr<Preferences> saved = Platform::preferences();
    std::shared_ptr<MemoryPreferences> prefs = std::make_shared<MemoryPreferences>();
    Stores() {
        testing::qtApp();
        Platform::setPreferences(prefs);
        FaceMemory::reload();
        AppFaces::reload();
    }
    ~Stores() {
        Platform::setPreferences(saved);
        FaceMemory::reload();
        AppFaces::reload();
    }
};

FieldSnapshot typed(std::optional<HostTypeface> typeface) {
    FieldSnapshot s;
    s.pid = 42;
    s.bundleID = "org.example.Editor";
    s.caret = {200, 100, 1, 18};
    s.frame = Rect{0, 90, 600, 40};
    s.typeface = std::move(typeface);
    s.line = TypedLine{"the quick fox", {120, 100, 80, 18}, false, false};
    return s;
}

std::shared_ptr<const ScreenFrame> screenFrame() { return std::make_shared<ScreenFrame>(); }

TEST(StyleMeasure, ScoreEachHostNeeds) {
    Stores stores;
    struct Case {
        const char* what;
        std::optional<HostTypeface> typeface;
        bool canvas, recognized;
        std::map<std::string, std::optional<FaceMatch>> answers;
        std::optional<std::string> face;  // the accepted face, or none
    };
    const std::string sans = "DejaVu Sans", serif = "DejaVu Serif";
    auto at = [](const std::string& f, double s) { return std::optional(ScriptedMatcher::scored(f, s)); };
    const std::vector<Case> cases = {
        {"installed font reported: any score", HostTypeface{{}, sans, 13}, false, false, {{sans, at(sans, 0.1)}}, sans},
        {"pinned face at 0.85 passes", HostTypeface{{}, sans, 13}, true, false, {{sans, at(sans, 0.85)}}, sans},
        {"pinned 0.84 retries freely, canvas needs 0.9", HostTypeface{{}, sans, 13}, true, false,
         {{sans, at(sans, 0.84)}, {"", at(serif, 0.89)}}, std::nullopt},
        {"pinned 0.84 retry that reaches 0.9", HostTypeface{{}, sans, 13}, true, false,
         {{sans, at(sans, 0.84)}, {"", at(serif, 0.9)}}, serif},
        {"uninstalled family with no substitute needs 0.75", HostTypeface{{}, "Zzyzx", 13}, false, false,
         {{"", at(serif, 0.75)}}, serif},
        {"uninstalled family below 0.75", HostTypeface{{}, "Zzyzx", 13}, false, false, {{"", at(serif, 0.74)}}, std::nullopt},
        {"substitute family: any score", HostTypeface{{}, "DejaVu Sans Display", 13}, false, false,
         {{sans, at(sans, 0.2)}}, sans},
        {"recognised line of an unknown face needs 0.9", std::nullopt, false, true, {{"", at(serif, 0.89)}}, std::nullopt},
        {"no match at all", HostTypeface{{}, sans, 13}, false, false, {}, std::nullopt},
    };
    for (const auto& c : cases) {
        testing::MatcherScope scope;
        scope.matcher->answers = c.answers;
        auto s = typed(c.typeface);
        s.canvas = c.canvas;
        s.line->recognized = c.recognized;
        auto style = SuggestionStyle::measureTail(s, screenFrame(), HostHints::none());
        ASSERT_EQ(style.has_value(), c.face.has_value()) << c.what;
        if (style) {
            EXPECT_EQ(Faces::name(style->font), *c.face) << c.what;
            EXPECT_TRUE(style->measured);
            EXPECT_DOUBLE_EQ(style->baselineOffset, 14) << c.what;  // 114 − the caret's top
        }
    }
}

TEST(StyleMeasure, SizeOnlyHostsVoteAndTheSystemProbe) {
    Stores stores;
    const std::string sans = "DejaVu Sans", serif = "DejaVu Serif", system = Faces::name(Faces::system(100));
    auto sizeOnly = HostTypeface{{}, {}, 13.5};
    {
        // The remembered face replaces the first match when it scores at least 0.05 less.
        testing::MatcherScope scope;
        for (int i = 0; i < 3; ++i) FaceMemory::vote("org.example.Editor|13", serif);
        scope.matcher->answers = {{"", ScriptedMatcher::scored(sans, 0.96)}, {serif, ScriptedMatcher::scored(serif, 0.91)}};
        auto style = SuggestionStyle::measureTail(typed(sizeOnly), screenFrame(), HostHints::none());
        ASSERT_TRUE(style);
        EXPECT_EQ(Faces::name(style->font), serif);
    }
    {
        testing::MatcherScope scope;
        scope.matcher->answers = {{"", ScriptedMatcher::scored(sans, 0.96)}, {serif, ScriptedMatcher::scored(serif, 0.90)}};
        auto style = SuggestionStyle::measureTail(typed(sizeOnly), screenFrame(), HostHints::none());
        ASSERT_TRUE(style);
        EXPECT_EQ(Faces::name(style->font), sans);
    }
    stores.prefs->removeAll();
    FaceMemory::reload();
    {
        // A candidate at 0.95 is never probed against the system face; at 0.9, not among the
        // application's faces, the probe replaces it whatever its score.
        testing::MatcherScope scope;
        scope.matcher->answers = {{"", ScriptedMatcher::scored(serif, 0.95)}, {system, ScriptedMatcher::scored(system, 0.3)}};
        auto style = SuggestionStyle::measureTail(typed(std::nullopt), screenFrame(), HostHints::none());
        ASSERT_TRUE(style);
        EXPECT_EQ(Faces::name(style->font), serif);
        scope.matcher->answers[""] = ScriptedMatcher::scored(serif, 0.9);
        style = SuggestionStyle::measureTail(typed(std::nullopt), screenFrame(), HostHints::none());
        ASSERT_TRUE(style);
        EXPECT_EQ(Faces::name(style->font), system);
    }
    // Faces accepted for an unknown typeface are tallied for the application.
    std::lock_guard guard(AppFaces::lock());
    auto tally = AppFaces::all();
    EXPECT_GE(tally[AppFaces::identity("org.example.Editor", 42)][serif], 1);
}

TEST(StyleMeasure, ContradictedSettledHintsForgetTheTally) {
    Stores stores;
    AppFaces::record(AppFaces::identity("org.example.Editor", 42), "DejaVu Serif", false);
    AppFaces::record(AppFaces::identity("other", 1), "DejaVu Serif", false);
    testing::MatcherScope scope;
    const std::string sans = "DejaVu Sans";
    scope.matcher->answers = {{"", ScriptedMatcher::scored(sans, 0.99)}};
    HostHints hints;
    hints.known = Faces::named("DejaVu Serif", 13);
    hints.settled = true;
    auto style = SuggestionStyle::measure(typed(std::nullopt), screenFrame(), hints);
    ASSERT_TRUE(style);
    EXPECT_EQ(Faces::name(style->font), sans);
    std::lock_guard guard(AppFaces::lock());
    auto tally = AppFaces::all();
    EXPECT_EQ(tally.count("other|?"), 1u);
    EXPECT_EQ(tally["org.example.Editor|?"], (std::map<std::string, int64_t>{{sans, 1}}));
}

TEST(StyleMeasure, WebContentIsNeverTallied) {
    Stores stores;
    AppFaces::record("app|?", "DejaVu Sans", true);
    std::lock_guard guard(AppFaces::lock());
    EXPECT_TRUE(AppFaces::all().empty());
}

TEST(StyleEstimate, FontFallbackAndCaretAgreement) {
    Stores stores;
    double systemLine = QFontMetricsF(Faces::system(100)).lineSpacing();
    {
        // No typeface: the system font sized to the caret; never confirmed.
        auto s = typed(std::nullopt);
        s.caret.height = 19;
        auto style = SuggestionStyle::estimate(s);
        ASSERT_TRUE(style);
        EXPECT_NEAR(style->font.pointSizeF(), 19 * 100 / systemLine, 1e-6);
        EXPECT_FALSE(style->measured);
        EXPECT_EQ(style->color, SuggestionStyle::estimatedGrey());
        EXPECT_FALSE(SuggestionStyle::confirmedEstimate(s));
    }
    {
        // The host's face is missing here: the system font at the reported size.
        auto s = typed(HostTypeface{{}, "Zzyzx Grotesk", 15});
        s.line.reset();
        auto style = SuggestionStyle::estimate(s);
        ASSERT_TRUE(style);
        EXPECT_EQ(Faces::familyName(style->font), Faces::familyName(Faces::system(15)));
        EXPECT_DOUBLE_EQ(style->font.pointSizeF(), 15);
        EXPECT_FALSE(SuggestionStyle::confirmedEstimate(s));
    }
    {
        // An installed face is fitted to the typed tail's width.
        auto s = typed(HostTypeface{{}, "DejaVu Serif", 13});
        QFont f = *Faces::named("DejaVu Serif", 21);
        s.line->bounds.width = QFontMetricsF(f).horizontalAdvance("the quick fox");
        auto style = SuggestionStyle::estimate(s);
        ASSERT_TRUE(style);
        EXPECT_NEAR(style->font.pointSizeF(), 21, 0.1);
        QFontMetricsF m(style->font);
        EXPECT_NEAR(style->baselineOffset, s.caret.height - (m.lineSpacing() - m.ascent()), 1e-9);
        // Confirmed only when the caret is as tall as the font's line, within 0.5.
        s.caret.height = m.lineSpacing() + 0.5;
        EXPECT_TRUE(SuggestionStyle::confirmedEstimate(s));
        s.caret.height = m.lineSpacing() + 0.6;
        EXPECT_FALSE(SuggestionStyle::confirmedEstimate(s));
        s.canvas = true;
        s.caret.height = m.lineSpacing();
        EXPECT_FALSE(SuggestionStyle::confirmedEstimate(s));
    }
    {
        auto s = typed(std::nullopt);
        s.caret.height = 4.9;
        EXPECT_FALSE(SuggestionStyle::estimate(s));
    }
}

}  // namespace
}  // namespace moxel

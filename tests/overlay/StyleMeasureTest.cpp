// Measuring the host's look: the scores each kind of host needs, the remembered face, the
// system face probe, settled hints that the ink contradicts; and the estimates.
#include <gtest/gtest.h>

#include <cstring>

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include "Overlay/SuggestionStyle.h"
#include "Platform/MemoryPreferences.h"
#include "Platform/Platform.h"
#include "support/QtTestApp.h"
#include "Screen/AppFaces.h"
#include "Screen/FaceMatcher.h"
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
        SuggestionStyle::forgetCanvasFaces();
    }
    ~Stores() {
        Platform::setPreferences(saved);
        FaceMemory::reload();
        AppFaces::reload();
        SuggestionStyle::forgetCanvasFaces();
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

// A field read from the screen whose caret stands on a grid of character cells (a terminal):
// the grey text's letters stand one a cell, whether its face was matched against the ink or
// estimated from the caret, and whatever the widths of that face.
TEST(StyleOnCells, EveryGreyLetterTakesOneCell) {
    Stores stores;
    struct Case {
        const char* what;
        std::optional<std::string> matched;  // the face the ink matched, or none: the estimate
        std::optional<bool> monospaced;
        double cell;
    };
    const std::vector<Case> cases = {
        {"matched fixed-pitch face narrower than the cells", "DejaVu Sans Mono", true, 11.5},
        {"matched fixed-pitch face wider than the cells", "DejaVu Sans Mono", true, 9.5},
        {"matched face of varying widths", "DejaVu Sans", true, 8.4},
        {"estimate at a block cursor", std::nullopt, true, 7.3},
        {"estimate where the pitch was not told", std::nullopt, std::nullopt, 10.0},
    };
    const std::string grey = "ill WWW mmm.";
    for (const auto& c : cases) {
        testing::MatcherScope scope;
        if (c.matched) scope.matcher->answers[""] = ScriptedMatcher::scored(*c.matched, 0.95);
        auto s = typed(std::nullopt);
        s.canvas = s.estimatedGeometry = true;
        s.monospaced = c.monospaced;
        s.cell = c.cell;
        auto style = c.matched ? SuggestionStyle::measure(s, screenFrame(), HostHints::none()) : SuggestionStyle::estimate(s);
        ASSERT_TRUE(style) << c.what;
        EXPECT_EQ(style->measured, c.matched.has_value()) << c.what;
        EXPECT_TRUE(Faces::isFixedPitch(style->font)) << c.what;
        EXPECT_TRUE(SuggestionStyle::onCells(style->font, c.cell) == style->font) << c.what << ": fitted once";
        QFontMetricsF m(style->font);
        // Each letter starts where its cell does (to the 64th of a pixel text is laid out in).
        for (std::size_t n = 1; n <= grey.size(); ++n)
            EXPECT_NEAR(m.horizontalAdvance(QString::fromStdString(grey.substr(0, n))), c.cell * double(n),
                        double(n + 1) / 64)
                << c.what << ": " << grey.substr(0, n);
        // A fixed-pitch face matched against the ink keeps its size: its letters are the ink's height.
        if (c.matched && std::string(*c.matched) == "DejaVu Sans Mono")
            EXPECT_DOUBLE_EQ(style->font.pointSizeF(), 13) << c.what;
    }

    // Serif ink is a page's, whatever the caret was taken for: its face is kept as matched.
    testing::MatcherScope scope;
    scope.matcher->answers[""] = ScriptedMatcher::scored("DejaVu Serif", 0.95);
    auto s = typed(std::nullopt);
    s.canvas = s.estimatedGeometry = true;
    s.cell = 5.6;
    auto style = SuggestionStyle::measure(s, screenFrame(), HostHints::none());
    ASSERT_TRUE(style);
    EXPECT_EQ(Faces::name(style->font), "DejaVu Serif");
    EXPECT_EQ(style->font.letterSpacing(), 0);
}

// A canvas whose face no one names (a word processor's page): serif ink is given a serif face,
// whatever the caret's moves told of the widths and even where the caret was taken for a
// character cell; ink without serifs keeps a face without, and a terminal's its cells.
TEST(StyleOnCanvas, SerifInkGetsASerifFace) {
    Stores stores;
    struct Case {
        const char* face;
        double size;
        std::optional<bool> monospaced;
        std::optional<double> cell;
        bool serif;
    };
    const std::vector<Case> cases = {
        {"Liberation Serif", 9.4, std::nullopt, std::nullopt, true},
        {"Liberation Serif", 12, true, std::nullopt, true},
        {"Liberation Serif", 12, true, 5.6, true},
        {"DejaVu Serif", 11, false, std::nullopt, true},
        {"DejaVu Sans", 11, std::nullopt, std::nullopt, false},
        {"DejaVu Sans Mono", 10, true, 0.0, false},  // cells as wide as its letters
        // An editor's fixed-pitch face, no cells told: its i, l and r have feet, but no serif
        // face fits it better than the fixed-pitch one.
        {"DejaVu Sans Mono", 9, std::nullopt, std::nullopt, false},
        {"DejaVu Sans Mono", 10, std::nullopt, std::nullopt, false},
        {"DejaVu Sans Mono", 11, std::nullopt, std::nullopt, false},
    };
    const std::string tail = "We walked along the river";
    for (const auto& c : cases) {
        auto font = Faces::named(c.face, c.size);
        if (!font) continue;  // not installed here
        SuggestionStyle::forgetCanvasFaces();  // each row's applications are new
        QImage image(400, 60, QImage::Format_RGBA8888_Premultiplied);
        image.fill(Qt::white);
        {
            QPainter p(&image);
            p.setFont(*font);
            p.setPen(Qt::black);
            p.drawText(QPointF(20, 36), QString::fromStdString(tail));
        }
        auto frame = std::make_shared<ScreenFrame>();
        frame->width = 400;
        frame->height = 60;
        frame->origin = {100, 200};
        frame->scale = 1;
        frame->pixels.resize(400 * 60 * 4);
        for (int y = 0; y < 60; ++y) std::memcpy(&frame->pixels[size_t(y * 400 * 4)], image.constScanLine(y), 400 * 4);
        QFontMetricsF m(*font);
        const double width = m.horizontalAdvance(QString::fromStdString(tail));
        FieldSnapshot s;
        s.pid = 42;
        s.bundleID = "org.example.Words";
        s.canvas = s.estimatedGeometry = s.editable = true;
        s.monospaced = c.monospaced;
        if (c.cell) s.cell = *c.cell > 0 ? *c.cell : m.horizontalAdvance(QStringLiteral("M"));
        s.caret = {120 + width + 1, 236 - m.ascent(), 1, m.height()};
        s.line = TypedLine{tail, {120, 236 - m.ascent(), width, m.height()}, false, false};
        s.screen = frame;
        auto style = SuggestionStyle::measure(s, frame, HostHints::none());
        if (!c.serif && !style) continue;
        ASSERT_TRUE(style) << c.face << " " << c.size;
        EXPECT_EQ(FaceMatcher::isSerif(style->font), c.serif) << c.face << " " << c.size << ": " << Faces::name(style->font);
        EXPECT_NEAR(style->font.pointSizeF(), c.size, 0.15 * c.size) << c.face;
        if (s.cell && !c.serif) EXPECT_NEAR(QFontMetricsF(style->font).horizontalAdvance(QStringLiteral("mi")), 2 * *s.cell, 0.05);

        // The next line's grey text, before its ink is measured, is drawn in that face; another
        // application's in the system's.
        FieldSnapshot next = s;
        next.line.reset();
        next.screen.reset();
        next.caret.y += 2 * m.height();
        auto early = SuggestionStyle::estimate(next);
        ASSERT_TRUE(early) << c.face;
        EXPECT_EQ(Faces::name(early->font), Faces::name(style->font)) << c.face << " " << c.size;
        EXPECT_FALSE(early->measured);
        next.bundleID = "org.example.Sheets";
        auto other = SuggestionStyle::estimate(next);
        ASSERT_TRUE(other);
        EXPECT_EQ(Faces::familyName(other->font), Faces::familyName(Faces::system(12, next.monospaced.value_or(false))));
    }
}

}  // namespace
}  // namespace moxel

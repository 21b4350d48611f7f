// The estimated look of a field read from the screen whose read tells no grid of cells, after
// an earlier read of the same application's canvas told one (a terminal's, or an editor set to
// a face of one width): the grey text stays on those cells unless the read tells otherwise.
#include <gtest/gtest.h>

#include <QFontMetricsF>

#include "Overlay/SuggestionStyle.h"
#include "Platform/MemoryPreferences.h"
#include "Platform/Platform.h"
#include "Screen/AppFaces.h"
#include "ScriptedMatcher.h"
#include "support/QtTestApp.h"
#include "Typeface/Faces.h"

namespace moxel {
namespace {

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

// A read of `app`'s canvas, its caret `height` tall; no face named, no typed line.
FieldSnapshot canvasRead(const std::string& app, double height, std::optional<double> cell,
                         std::optional<bool> monospaced) {
    FieldSnapshot s;
    s.pid = 42;
    s.bundleID = app;
    s.canvas = s.estimatedGeometry = s.editable = true;
    s.caret = {300, 100, 0, height};
    s.cell = cell;
    s.monospaced = monospaced;
    return s;
}

// "mi" spans two cells of this width: its letters stand one a cell.
bool onCells(const QFont& font, double cell) {
    return Faces::isFixedPitch(font) &&
           std::abs(QFontMetricsF(font).horizontalAdvance(QStringLiteral("mi")) - 2 * cell) < 0.05;
}

TEST(CanvasCellsEstimate, AReadWithoutCellsKeepsTheCellsSeenBefore) {
    Stores stores;
    constexpr double cell = 11.45, height = 20;
    struct Case {
        const char* what;
        FieldSnapshot later;
        bool cells;  // the later read's grey letters stand on the cells seen first
        bool fixedPitch;
    };
    // Each case an application of its own, first read on cells.
    const std::vector<Case> cases = {
        {"pitch not told", canvasRead("org.example.A", height, std::nullopt, std::nullopt), true, true},
        {"pitch told one width", canvasRead("org.example.B", height, std::nullopt, true), true, true},
        {"a caret a pixel taller", canvasRead("org.example.C", height + 1, std::nullopt, std::nullopt), true, true},
        {"widths told to vary", canvasRead("org.example.D", height, std::nullopt, false), false, false},
        {"a line of another size", canvasRead("org.example.E", 30, std::nullopt, std::nullopt), false, false},
        {"cells of another width told", canvasRead("org.example.F", height, 9.5, std::nullopt), false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto first = SuggestionStyle::estimate(canvasRead(c.later.bundleID, height, cell, std::nullopt));
        ASSERT_TRUE(first);
        EXPECT_TRUE(onCells(first->font, cell)) << Faces::name(first->font);
        auto later = SuggestionStyle::estimate(c.later);
        ASSERT_TRUE(later);
        EXPECT_EQ(onCells(later->font, cell), c.cells) << Faces::name(later->font);
        EXPECT_EQ(Faces::isFixedPitch(later->font), c.fixedPitch) << Faces::name(later->font);
        if (c.later.cell) EXPECT_TRUE(onCells(later->font, *c.later.cell)) << "the cells told now count";
    }

    // Widths told to vary forget the cells: a later read that tells nothing is not put on them.
    auto forgotten = SuggestionStyle::estimate(canvasRead("org.example.D", height, std::nullopt, std::nullopt));
    ASSERT_TRUE(forgotten);
    EXPECT_FALSE(Faces::isFixedPitch(forgotten->font)) << Faces::name(forgotten->font);
    // Another application's canvas never seen on cells keeps the system's face.
    auto other = SuggestionStyle::estimate(canvasRead("org.example.G", height, std::nullopt, std::nullopt));
    ASSERT_TRUE(other);
    EXPECT_FALSE(Faces::isFixedPitch(other->font)) << Faces::name(other->font);
}

// The face measured on the cells is remembered without them: a later read that tells no cells
// draws it on the cells again, as measured, not at the face's own width.
TEST(CanvasCellsEstimate, TheFaceMeasuredOnCellsStaysOnThem) {
    Stores stores;
    testing::MatcherScope scope;
    scope.matcher->answers[""] = testing::ScriptedMatcher::scored("DejaVu Sans Mono", 0.95);
    constexpr double cell = 11.45;
    auto s = canvasRead("org.example.Editor", 18, cell, true);
    s.line = TypedLine{"Thanks for the", {120, 100, 14 * cell, 18}, false, false};
    auto measured = SuggestionStyle::measure(s, std::make_shared<ScreenFrame>(), HostHints::none());
    ASSERT_TRUE(measured);
    ASSERT_TRUE(onCells(measured->font, cell)) << Faces::name(measured->font);
    // The first grey text was drawn before the measure came, from the read's cells.
    ASSERT_TRUE(SuggestionStyle::estimate(canvasRead("org.example.Editor", 18, cell, true)));
    auto later = SuggestionStyle::estimate(canvasRead("org.example.Editor", 18, std::nullopt, std::nullopt));
    ASSERT_TRUE(later);
    EXPECT_EQ(Faces::name(later->font), "DejaVu Sans Mono");
    EXPECT_DOUBLE_EQ(later->font.pointSizeF(), 13) << "the measured size";
    EXPECT_TRUE(onCells(later->font, cell));
}

}  // namespace
}  // namespace moxel

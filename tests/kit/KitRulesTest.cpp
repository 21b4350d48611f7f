// The kits' rules without views: colours per look, motions and their curves, key names and
// shortcut words, card grid navigation, flow arrangement, download figures, links, trigger
// words, optical centring and the settings sections.
#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QGuiApplication>
#include <cmath>

#include "App/AppModel.h"
#include "Design/KeyCombo.h"
#include "Design/Motion.h"
#include "Design/Palette.h"
#include "Kit/CardKeyboard.h"
#include "Kit/DownloadFigures.h"
#include "Kit/FlowLayout.h"
#include "Kit/KitText.h"
#include "Kit/Links.h"
#include "Kit/Optical.h"
#include "Kit/SettingsSummary.h"
#include "support/QtTestApp.h"

namespace moxel {
namespace {

using Palette::Look;

// QColor::rgb() fills the top byte with 0xFF, so the mask leaves a plain 0xRRGGBB to compare with
// the tables. Alpha is lost here and has to be checked apart.
uint32_t rgb(const QColor& c) { return uint32_t(c.rgb() & 0xFFFFFF); }

// The rows with alpha 0 still check the RGB value: a fully clear edge has to stay white
// underneath, not turn into transparent black.
TEST(KitPalette, ColoursResolvePerLook) {
    struct Case {
        Palette::Name name;
        Look look;
        uint32_t value;
        double alpha;
    } cases[] = {
        {Palette::Name::ink3, Look::contrastLight, 0x625D66, 1},
        {Palette::Name::ink3, Look::contrastDark, 0xB0AAB3, 1},
        {Palette::Name::ink3, Look::light, 0x77727B, 1},
        {Palette::Name::paper, Look::contrastLight, 0xFFFFFF, 1},  // no contrast pair: the plain value
        {Palette::Name::paper, Look::contrastDark, 0x242126, 1},
        {Palette::Name::copper, Look::contrastDark, 0xEE8F61, 1},
        {Palette::Name::copper, Look::contrastLight, 0xAC5028, 1},
        {Palette::Name::triggerText, Look::light, 0xF7F3EC, 1},
        {Palette::Name::triggerText, Look::dark, 0xF7F3EC, 1},
        {Palette::Name::triggerEdge, Look::light, 0xFFFFFF, 0},
        {Palette::Name::inkButtonEdge, Look::light, 0xFFFFFF, 0},
        {Palette::Name::raised, Look::dark, 0x2E2A32, 0.985},
        {Palette::Name::deskDots, Look::dark, 0xFFF0E1, 0.05},
    };
    for (const Case& c : cases) {
        QColor got = Palette::colour(c.name).resolve(c.look);
        EXPECT_EQ(rgb(got), c.value) << Palette::nameOf(c.name) << " look " << int(c.look);
        // One step of an 8-bit alpha is about 0.0039, so rounding can be off by about 0.002. The
        // tolerance of 0.003 lets that through but not a whole step.
        EXPECT_NEAR(got.alphaF(), c.alpha, 0.003) << Palette::nameOf(c.name);
    }
    // The lookup by name gives an empty result for an unknown name, so a misspelling can be told
    // apart from a real colour.
    EXPECT_EQ(Palette::named("ink2"), Palette::Name::ink2);
    EXPECT_EQ(Palette::named("nothing"), std::nullopt);
}

// The argument of each tint is its alpha in the light look, and the other looks derive theirs from
// it. In the hairline and edge rows the contrast alpha is three times the plain one plus 0.12,
// held at 1: 0.08 gives 0.36, 0.11 gives 0.45, and 0.3 would give 1.02. The shadow and the two
// other tints keep their plain alpha under contrast.
TEST(KitPalette, TintsFollowTheirRules) {
    struct Case {
        Palette::Colour colour;
        double light, dark, contrastLight, contrastDark;
    } cases[] = {
        {Palette::hairlineNS(0.08), 0.08, 0.11, 0.36, 0.45},
        {Palette::hairlineNS(0.3), 0.3, 0.33, 1, 1},
        {Palette::shadow(0.2), 0.2, 0.6, 0.2, 0.6},  // the dark cap
        {Palette::shadow(0.1), 0.1, 0.4, 0.1, 0.4},
        {Palette::edge(0.08), 0.08, 0.092, 0.36, 0.396},
        {Palette::edge(0.07), 0.07, 0.083, 0.33, 0.369},
        {Palette::inkTint(0.1), 0.1, 0.115, 0.1, 0.115},
        {Palette::successTint(0.1), 0.1, 0.161, 0.1, 0.161},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(c.colour.resolve(Look::light).alphaF(), c.light, 0.003);
        EXPECT_NEAR(c.colour.resolve(Look::dark).alphaF(), c.dark, 0.003);
        EXPECT_NEAR(c.colour.resolve(Look::contrastLight).alphaF(), c.contrastLight, 0.003);
        EXPECT_NEAR(c.colour.resolve(Look::contrastDark).alphaF(), c.contrastDark, 0.003);
    }
    // Alpha alone would not show which colour is being thinned: a shadow stays black in the dark
    // look, while an ink tint turns white there.
    EXPECT_EQ(rgb(Palette::shadow(0.2).resolve(Look::dark)), 0x000000u);
    EXPECT_EQ(rgb(Palette::inkTint(0.1).resolve(Look::dark)), 0xFFFFFFu);
    // The named colours have to equal the built ones as whole colours, in every look, so changing
    // a default strength in one place only fails here.
    EXPECT_EQ(Palette::colour(Palette::Name::edge), Palette::edge(0.07));
    EXPECT_EQ(Palette::colour(Palette::Name::hairline), Palette::hairlineNS(0.08));
}

// An independent cubic Bézier: x(s) solved by Newton's method from the control points.
double bezierAt(double x1, double y1, double x2, double y2, double t) {
    // One coordinate of the curve at parameter s. The end points are fixed at 0 and 1, so the term
    // of the first drops out and that of the last is plain s cubed.
    auto b = [](double a, double c, double s) { return 3 * (1 - s) * (1 - s) * s * a + 3 * (1 - s) * s * s * c + s * s * s; };
    auto db = [](double a, double c, double s) {
        return 3 * (1 - s) * (1 - s) * a + 6 * (1 - s) * s * (c - a) + 3 * s * s * (1 - c);
    };
    // Time is a fair first guess for the parameter, as both run from 0 to 1 and x rises along with
    // s.
    double s = t;
    for (int i = 0; i < 20; ++i) {
        double d = db(x1, x2, s);
        // With x1 at 0 the slope at s = 0 is 0, and the step below would divide 0 by 0. Stopping
        // keeps s at 0, which is already the answer for t = 0.
        if (std::abs(d) < 1e-9) break;
        // A Newton step taken where the curve is nearly flat can land far outside the curve, so it
        // is pulled back into 0 to 1 before the next round.
        s = std::clamp(s - (b(x1, x2, s) - t) / d, 0.0, 1.0);
    }
    return b(y1, y2, s);
}

// A row without a curve is a spring. Its -1 seconds skips the fixed duration check, because a
// spring lasts as long as it takes to settle. The rows must stand in the order of
// Motion::allCases, which is compared index by index.
TEST(KitMotion, TheTwelveMotionsAndTheirCurves) {
    struct Case {
        Motion::Kind kind;
        const char* name;
        double seconds;
        std::optional<CubicCurve> curve;
    } cases[] = {
        {Motion::Kind::press, "press", 0.1, CubicCurve{0, 0, 0.58, 1}},
        {Motion::Kind::swap, "swap", 0.2, CubicCurve{0, 0, 0.58, 1}},
        {Motion::Kind::appear, "appear", 0.25, CubicCurve{0, 0, 0.58, 1}},
        {Motion::Kind::move, "move", -1, std::nullopt},
        {Motion::Kind::scroll, "scroll", 0.25, CubicCurve{0, 0, 0.58, 1}},
        {Motion::Kind::glide, "glide", 0.55, CubicCurve{0.215, 0.61, 0.355, 1}},
        {Motion::Kind::reveal, "reveal", 0.35, CubicCurve{0, 0, 0.58, 1}},
        {Motion::Kind::enter, "enter", 0.35, CubicCurve{0.215, 0.61, 0.355, 1}},
        {Motion::Kind::pop, "pop", -1, std::nullopt},
        {Motion::Kind::track, "track", 0.3, CubicCurve{0, 0, 1, 1}},
        {Motion::Kind::draw, "draw", 0.6, CubicCurve{0, 0, 0.58, 1}},
        {Motion::Kind::panel, "panel", 0.12, CubicCurve{0, 0, 0.58, 1}},
    };
    // This has to stop the test: the loop indexes allCases by the table's size and would read past
    // its end if the table were longer.
    ASSERT_EQ(std::size(cases), Motion::allCases.size());
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        Motion m(c.kind);
        EXPECT_EQ(Motion::allCases[i], c.kind);
        EXPECT_EQ(Motion::nameOf(c.kind), c.name);
        EXPECT_EQ(m.curve(), c.curve) << c.name;
        if (c.seconds > 0) EXPECT_DOUBLE_EQ(m.duration, c.seconds) << c.name;
        QEasingCurve easing = m.easing();
        // Adding 0.05 twenty times may end a hair above 1, so the bound lies slightly beyond it;
        // otherwise the end point could be missed.
        for (double t = 0; t <= 1.0001; t += 0.05) {
            // The curve takes progress from 0 to 1 but the spring takes seconds, hence the
            // multiplication by the duration.
            double expected = c.curve ? bezierAt(c.curve->x1, c.curve->y1, c.curve->x2, c.curve->y2, t)
                                      : m.spring()->valueAt(t * m.duration);
            // A spring is only close to its target when its time is up, yet the motion has to end
            // on it, so the last sample is compared with exactly 1.
            if (t > 0.999) expected = 1;
            EXPECT_NEAR(easing.valueForProgress(t), expected, 0.004) << c.name << " at " << t;
            // The easing handed to Qt may differ by 0.004, while the curve's own arithmetic has to
            // match the independent solution almost exactly.
            if (c.curve) EXPECT_NEAR(c.curve->valueAt(t), expected, 1e-6) << c.name << " at " << t;
        }
    }
}

// For a unit mass the damping ratio is damping / (2 * sqrt(stiffness)): 38.15 / (2 * 22.44) is
// about 0.85 for move, and 19.48 / (2 * 15.71) about 0.62 for pop. Both are below 1, so both
// springs pass their target, and pop with the lower ratio passes it further.
TEST(KitMotion, SpringsSettleAndOvershootAsTheirDamping) {
    Spring move = *Motion(Motion::Kind::move).spring();
    Spring pop = *Motion(Motion::Kind::pop).spring();
    EXPECT_NEAR(move.stiffness(), 503.55, 0.01);
    EXPECT_NEAR(move.damping(), 38.15, 0.01);
    EXPECT_NEAR(pop.stiffness(), 246.74, 0.01);
    EXPECT_NEAR(pop.damping(), 19.48, 0.01);
    for (const Spring& s : {move, pop}) {
        double settle = s.settlingDuration();
        // An oscillating spring can cross 1 by chance at a single moment, so the band of 0.001 is
        // checked in steps of 10 ms up to three times the settling time.
        for (double t = settle; t < settle * 3; t += 0.01) EXPECT_LE(std::abs(s.valueAt(t) - 1), 0.001) << t;
    }
    // The bouncier spring overshoots further.
    double moveTop = 0, popTop = 0;
    // Started from rest, both springs peak after roughly a quarter of a second, so one second in
    // steps of 1 ms is enough to catch the highest value of each.
    for (double t = 0; t < 1; t += 0.001) {
        moveTop = std::max(moveTop, move.valueAt(t));
        popTop = std::max(popTop, pop.valueAt(t));
    }
    EXPECT_GT(popTop, moveTop);
    EXPECT_GT(moveTop, 1.0);
    EXPECT_DOUBLE_EQ(Motion(Motion::Kind::move).duration, move.settlingDuration());
}

// Delays grow by 0.05 s for each place in a sequence, so the third waits 0.15 s; a negative place
// counts as no delay.
TEST(KitMotion, DelaysAndReducedMotion) {
    EXPECT_DOUBLE_EQ(Motion::delay(3), 0.15);
    EXPECT_DOUBLE_EQ(Motion::delay(0), 0);
    EXPECT_DOUBLE_EQ(Motion::delay(-2), 0);
    testing::qtApp();
    QObject target;
    target.setProperty("level", 0.0);
    bool done = false;
    // No events are processed between this call and the checks, so an animation that merely
    // started would leave the flag false. The callback also refers to a local variable and must
    // have run before the test returns.
    Motion(Motion::Kind::swap).animate(&target, "level", 1.0, true, [&] { done = true; });
    EXPECT_TRUE(done);  // still: lands at once and still reports the end
    EXPECT_DOUBLE_EQ(target.property("level").toDouble(), 1.0);
}

TEST(KitKeys, DisplayCapsAndSpokenWords) {
    struct Display {
        const char* in;
        const char* out;
    } displays[] = {{"Return", "↩"}, {"ENTER", "↩"}, {"Esc", "Esc"}, {"⎋", "Esc"}, {"⇥", "Tab"}, {"TAB", "Tab"},
                    {"␣", "Space"}, {"Caps Lock", "Caps Lock"}, {"F5", "F5"}, {"K", "K"},
                    // Modifiers as a Linux desktop names them, alone or inside one cap.
                    {"⌃", "Ctrl"}, {"⌥", "Alt"}, {"⇧", "Shift"}, {"⌘", "Super"}, {"⌥↩", "Alt+↩"},
                    {"⌃⇧⇥", "Ctrl+Shift+Tab"}, {"🌐", "Fn"}};
    // Key words match in either case, as "Return" and "ENTER" show, and a label without a rule of
    // its own, such as "F5", comes back as given.
    for (const Display& d : displays) EXPECT_EQ(KeyCap::display(d.in), d.out) << d.in;

    // Leading modifier glyphs are split off one cap each, and whatever follows is a single cap.
    // The split ends at the first other character, so "K⌘" stays whole, and "⌘ K" keeps its space,
    // which gives two spaces once the spoken words are joined. Speaking is also exact about case:
    // "esc" becomes "Escape" but "Esc" does not.
    struct Caps {
        const char* label;
        std::vector<std::string> caps;
        const char* spoken;
    } cases[] = {
        {"⌃⌥Space", {"⌃", "⌥", "Space"}, "Control Alt Space"},
        {"⌘⇧K", {"⌘", "⇧", "K"}, "Super Shift K"},
        {"⌘", {"⌘"}, "Super"},
        {"F5", {"F5"}, "F5"},
        {"K⌘", {"K⌘"}, "K⌘"},
        {"", {}, ""},
        {"⌘⌘", {"⌘", "⌘"}, "Super Super"},
        {"⌘ K", {"⌘", " K"}, "Super  K"},
        {"🌐E", {"🌐", "E"}, "Globe E"},
        {"⌘⇥", {"⌘", "⇥"}, "Super Tab"},
        {"esc", {"esc"}, "Escape"},
        {"Esc", {"Esc"}, "Esc"},
        {"Stable", {"Stable"}, "Stable"},
    };
    for (const Caps& c : cases) {
        EXPECT_EQ(KeyCombo::caps(c.label), c.caps) << c.label;
        EXPECT_EQ(KeyCombo::spoken(c.label, " "), c.spoken) << c.label;
    }
    // The second argument is the separator put between the spoken caps.
    EXPECT_EQ(KeyCombo::spoken("⌃⇥", "-"), "Control-Tab");
    EXPECT_EQ(KeyCombo::spoken("⌥↩", " "), "Alt Return");
}

// Labels and notes drawn as text: stored glyph labels read as a Linux desktop writes shortcuts.
TEST(KitKeys, ShownTextUsesLinuxModifierNames) {
    // A modifier glyph is rewritten wherever it stands, even within a sentence. A tab glyph
    // becomes a word only behind a modifier, and the return glyph stays a glyph.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"⌃F", "Ctrl+F"},
        {"⌥⇥", "Alt+Tab"},
        {"⌃⌥⇧⌘K", "Ctrl+Alt+Shift+Super+K"},
        {"Press ⌥↩ to accept", "Press Alt+↩ to accept"},
        {"⇥", "⇥"},  // a lone tab glyph is no shortcut: left as drawn
        {"🌐E", "Fn+E"},
        {"", ""},
        {"Tab", "Tab"},
    };
    for (const Case& c : cases) EXPECT_EQ(KeyCombo::shown(c.in), c.out) << c.in;
    // In a sentence a lone key glyph is the key's name.
    const Case words[] = {{"⇥", "Tab"}, {"↩", "Return"}, {"⌃F", "Ctrl+F"}, {"⌃⌘/", "Ctrl+Super+/"}, {"F", "F"},
                           {"⌃,", "Ctrl+,"}, {"⌥↩", "Alt+Return"}};
    // Unlike shown(), this form spells out the return glyph as well: the same "⌥↩" gives "Alt+↩"
    // there and "Alt+Return" here.
    for (const Case& c : words) EXPECT_EQ(KeyCombo::inWords(c.in), c.out) << c.in;
}

TEST(KitCardGrid, ColumnsAndMoves) {
    // There is always at least one column, even before the view has been given a width.
    EXPECT_EQ(cardColumns(1000), 3);
    EXPECT_EQ(cardColumns(239), 1);
    EXPECT_EQ(cardColumns(0), 1);
    using Keyboard = CardKeyboard<int>;
    // Ten cards in three columns make the rows 0-2, 3-5, 6-8 and a last row holding only 9, so
    // moves into a short row can be tried.
    auto grid = [](std::optional<int> current, std::optional<int> start = std::nullopt) {
        Keyboard k;
        for (int i = 0; i < 10; ++i) k.ids.push_back(i);
        k.columns = 3;
        k.current = current;
        k.start = start;
        return k;
    };
    // Down from 7 would be 10, which does not exist, so it lands on the last card, 9. Up from the
    // top row stays put, while left and right run on across row ends, as from 2 to 3. A move that
    // is held at an edge still counts as Moved, not Ignored.
    struct Case {
        int from;
        CardKey key;
        int to;
    } moves[] = {
        {7, CardKey::down, 9}, {9, CardKey::down, 9}, {1, CardKey::up, 1},    {4, CardKey::up, 1},
        {2, CardKey::right, 3}, {3, CardKey::left, 2}, {5, CardKey::home, 0}, {5, CardKey::end, 9},
        {0, CardKey::left, 0},  {9, CardKey::right, 9}, {6, CardKey::down, 9}, {8, CardKey::down, 9},
    };
    for (const Case& c : moves) {
        Keyboard k = grid(c.from);
        EXPECT_EQ(k.press(c.key, false, CardPhase::down), Keyboard::Outcome(Keyboard::Moved{c.to})) << c.from;
        EXPECT_EQ(k.current, c.to);
    }
    // One keyboard takes all the presses that follow. Opening card 4 at the end shows that the
    // ignored ones did not shift the current card.
    Keyboard k = grid(4);
    EXPECT_EQ(k.press(CardKey::right, true, CardPhase::down), Keyboard::Outcome(Keyboard::Ignored{}));  // a modifier
    EXPECT_EQ(k.press(CardKey::right, false, CardPhase::up), Keyboard::Outcome(Keyboard::Ignored{}));
    EXPECT_EQ(k.press(CardKey::other, false, CardPhase::down), Keyboard::Outcome(Keyboard::Ignored{}));
    EXPECT_EQ(k.press(CardKey::enter, false, CardPhase::down), Keyboard::Outcome(Keyboard::Opened{4}));
    // A held Enter is answered differently from the first press, so key repeat does not open the
    // card again.
    EXPECT_EQ(k.press(CardKey::enter, false, CardPhase::repeat), Keyboard::Outcome(Keyboard::Held{}));
    Keyboard empty;
    EXPECT_EQ(empty.press(CardKey::right, false, CardPhase::down), Keyboard::Outcome(Keyboard::Ignored{}));
    // Focus lands on the start card when present, else on the first; a card filtered away is
    // repaired from there before the key applies.
    Keyboard started = grid(std::nullopt, 5);
    started.take();
    EXPECT_EQ(started.current, 5);
    Keyboard absent = grid(std::nullopt, 42);
    absent.take();
    EXPECT_EQ(absent.current, 0);
    Keyboard gone = grid(77, 5);
    EXPECT_EQ(gone.press(CardKey::right, false, CardPhase::down), Keyboard::Outcome(Keyboard::Moved{6}));
}

// An item is its width, height and baseline. The arguments after the items are the available
// width, the gap between items, the gap between lines, a fixed line height (-1 for none) and the
// baseline within such a line.
TEST(KitFlow, ArrangesLikeWords) {
    using Item = FlowLayout::Item;
    const double inf = std::numeric_limits<double>::infinity();
    auto empty = FlowLayout::arrange({}, 100, 8, 4, -1, 0);
    EXPECT_EQ(empty.size, QSizeF(0, 0));
    std::vector<Item> three{{30, 10, 8}, {40, 20, 15}, {50, 12, 9}};
    auto oneLine = FlowLayout::arrange(three, inf, 8, 4, -1, 0);
    // Gaps count only between items, never after the last, and the line is as high as its tallest
    // item.
    EXPECT_EQ(oneLine.size, QSizeF(30 + 8 + 40 + 8 + 50, 20));
    // A right edge up to one point past the width stays on the line; more moves on.
    auto within = FlowLayout::arrange({{50, 10, 8}, {50, 10, 8}}, 107, 8, 4, -1, 0);
    // The second item ends at 50 + 8 + 50 = 108, exactly one past the width of 107.
    EXPECT_EQ(within.origins[1], QPointF(58, 0));
    auto past = FlowLayout::arrange({{50, 10, 8}, {50.5, 10, 8}}, 107, 8, 4, -1, 0);
    // Here the end would be 108.5, so the item starts a new line at 10 for the first line plus the
    // gap of 4.
    EXPECT_EQ(past.origins[1], QPointF(0, 14));
    // Fixed lines: every line its height, items on the shared baseline.
    auto lined = FlowLayout::arrange({{60, 10, 8}, {60, 18, 14}, {60, 10, 8}}, 70, 8, 4, 20, 15);
    // Two items of 60 do not fit in 70, so there are three lines: 3 * 20 + 2 * 4 = 68.
    EXPECT_EQ(lined.size.height(), 68);
    // The line's baseline of 15 less the item's own 8 puts its top at 7. On the second line, which
    // starts at 24, the taller item is lowered by 15 - 14 = 1.
    EXPECT_EQ(lined.origins[0], QPointF(0, 7));
    EXPECT_EQ(lined.origins[1], QPointF(0, 24 + 1));
    // The first item of a line never breaks, however wide.
    auto wide = FlowLayout::arrange({{500, 10, 8}}, 100, 8, 4, -1, 0);
    EXPECT_EQ(wide.origins[0], QPointF(0, 0));
}

// Finite progress outside 0 to 1 is clamped, so 1.7 counts as complete. NaN, infinity and a
// negative size are refused altogether. A size of 0 is accepted, and the percentage still comes
// from the progress alone.
TEST(KitDownload, FiguresAndRefusedNumbers) {
    struct Case {
        double progress, bytes;
        bool valid;
        int percent;
        int64_t received;
    } cases[] = {
        {0.5, 0, true, 50, 0},
        {1.7, 1000, true, 100, 1000},
        {-0.2, 1000, true, 0, 0},
        {0.001, 1e9, true, 0, 1000000},
        {0.425, 200, true, 43, 85},  // halves away from zero
        {std::nan(""), 1000, false, 0, 0},
        {INFINITY, 1000, false, 0, 0},
        {0.5, std::nan(""), false, 0, 0},
        {0.5, -1, false, 0, 0},
    };
    for (const Case& c : cases) {
        auto f = DownloadFigures::make(c.progress, c.bytes);
        ASSERT_EQ(f.has_value(), c.valid) << c.progress << " " << c.bytes;
        // Refused rows have no figures to read, so the zeros in their last two columns are not
        // compared.
        if (!f) continue;
        EXPECT_EQ(f->percent, c.percent) << c.progress;
        EXPECT_EQ(f->received, c.received) << c.progress;
    }
    // Units step by 1000, not 1024: 12000 is a round "12 KB". A decimal is written only when it
    // says something, hence "2 GB" beside "1.1 GB".
    struct Bytes {
        int64_t count;
        const char* text;
    } bytes[] = {{0, "Zero KB"}, {1, "1 byte"}, {999, "999 bytes"}, {12000, "12 KB"}, {999900000, "999.9 MB"},
                 {1100000000, "1.1 GB"}, {2000000000, "2 GB"}};
    // Pins the decimal point, whatever the machine's locale. The default is process-wide and stays
    // set for tests that run later.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    for (const Bytes& b : bytes) EXPECT_EQ(DownloadFigures::byteText(b.count).toStdString(), b.text);
    KitText kit;
    // The kit's own wrappers take plain doubles and cannot return an optional, so refusal shows as
    // a valid flag or an empty text.
    EXPECT_FALSE(kit.download(std::nan(""), 10).value("valid").toBool());
    EXPECT_TRUE(kit.byteText(std::nan("")).isEmpty());
}

TEST(KitLinks, OnlyWebAndMailAddressesOpen) {
    std::vector<QUrl> opened;
    // Records the addresses in place of the desktop, so nothing is really opened during the test.
    Links::setOpener([&](const QUrl& url) {
        opened.push_back(url);
        return true;
    });
    struct Case {
        const char* url;
        bool opens;
    } cases[] = {
        {"https://example.org/help", true}, {"http://example.org", true},  {"mailto:team@example.org", true},
        {"HTTPS://EXAMPLE.ORG", true},      {"file:///etc/passwd", false}, {"javascript:alert(1)", false},
        {"ambermoxel://library/x", false},  {"data:text/html,hi", false},  {"/relative/path", false},
        {"https://", false},                {"mailto:", false},            {"smb://host/share", false},
    };
    for (const Case& c : cases) EXPECT_EQ(Links::open(QUrl(c.url)), c.opens) << c.url;
    // Four rows expect to open. The count shows that refused addresses never reached the opener,
    // which their false result alone would not prove.
    EXPECT_EQ(opened.size(), 4u);
    // The first opener writes to a local vector, so it has to be replaced before that vector goes
    // out of scope.
    Links::setOpener([](const QUrl&) { return false; });
}

TEST(KitText, TriggerWordsAndSections) {
    testing::qtApp();
    KitText kit;
    // Characters with a spoken name are read one by one, as in "colon colon", and others such as #
    // are kept. An empty prefix or name leaves no stray space.
    struct Case {
        const char* prefix;
        const char* name;
        const char* spoken;
    } cases[] = {{";", "addr", "Shortcut semicolon addr"}, {"::", "sig", "Shortcut colon colon sig"},
                 {"/", "", "Shortcut slash"},               {"#", "tag", "Shortcut # tag"},
                 {"", "", "Shortcut"},                      {",", "x", "Shortcut comma x"}};
    for (const Case& c : cases)
        EXPECT_EQ(kit.triggerSpoken(QString::fromUtf8(c.prefix), QString::fromUtf8(c.name)).toStdString(), c.spoken);
    EXPECT_EQ(SettingsSections::cardTitle(SettingsSection::status), "Is Moxel working?");
    EXPECT_EQ(SettingsSections::cardTitle(SettingsSection::apps), "Apps");
    EXPECT_EQ(SettingsSections::symbol(SettingsSection::about), "moxel:face");
    EXPECT_EQ(SettingsSections::title(SettingsSection::spelling), "Spelling & Grammar");
    for (double size : {10.5, 12.0, 13.5}) (void)size;
    EXPECT_GE(kit.blockInset(1), 0);
    // Two insets and one line, its spacing rounded up, make 28 in total, give or take one for
    // rounding.
    EXPECT_NEAR(kit.blockInset(2) * 2 + std::ceil(QFontMetricsF(kit.monoFont(13.5, 600)).lineSpacing()), 28, 1.01);
}

TEST(KitOptical, SymbolsInkAndShifts) {
    testing::qtApp();
    // Blanks between symbols are allowed, but blanks alone do not count as symbols, and a single
    // letter makes the whole text ordinary.
    EXPECT_FALSE(Optical::isSymbols(""));
    EXPECT_FALSE(Optical::isSymbols("   "));
    EXPECT_FALSE(Optical::isSymbols("⌘K"));
    EXPECT_TRUE(Optical::isSymbols("⌘ ⇧"));
    EXPECT_TRUE(Optical::isSymbols("$+"));
    QFont font;
    font.setPixelSize(13);
    // Blank text has no ink, which is reported as no centre and not as a centre of 0.
    EXPECT_EQ(Optical::inkCentre("   ", font), std::nullopt);
    ASSERT_TRUE(Optical::inkCentre("x", font));
    EXPECT_GT(*Optical::inkCentre("x", font), 0);
    // Text of two lines never moves; one line moves its optical line onto the middle.
    EXPECT_EQ(Optical::shift(Optical::Aim::line, 3.5, 13, 32, 12, 28), 0);
    // The last two figures are equal, which means one line, so the zero comes from the aim and not
    // from the rule about two lines.
    EXPECT_EQ(Optical::shift(Optical::Aim::stay, 3.5, 13, 16, 12, 12), 0);
    // The 8 is half the height of 16. With the ink aim below, 8 + 4 - 12 is 0: that text is
    // already centred.
    EXPECT_DOUBLE_EQ(Optical::shift(Optical::Aim::line, 3.5, 13, 16, 12, 12), 8 + Optical::line() + 3.5 - 12);
    EXPECT_DOUBLE_EQ(Optical::shift(Optical::Aim::ink, 4, 13, 16, 12, 12), 8 + 4 - 12);
    EXPECT_GT(Optical::line(), 0);
}

}  // namespace
}  // namespace moxel

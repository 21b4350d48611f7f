// The field snapshot reader over fields laid out in memory: what it accepts, every refusal, and
// how the caret is fitted to the typed line.
#include <gtest/gtest.h>

#include <cmath>

#include "Accessibility/AccessibleFieldReader.h"
#include "ReaderTestSupport.h"

namespace moxel {
namespace {

using testing::FieldAccess;
using testing::LaidOutField;

struct Fixture {
    std::shared_ptr<FieldAccess> access = std::make_shared<FieldAccess>();
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    AccessibleFieldReader reader{access, nullptr, clock};

    FieldRead read(const ElementRef& e) { return reader.snapshot(e, 42, "host.app", "Host"); }
};

LaidOutField laidOutText(std::u16string t, int64_t caret) {
    LaidOutField f;
    f.text = std::move(t);
    f.caret = caret;
    return f;
}

TEST(ReaderFieldSnapshot, AReadyFieldHoldsCaretTextTypefaceAndTypedLine) {
    Fixture x;
    auto e = x.access->field("f", laidOutText(u"Dear Anna,\nHello world", 22));
    auto read = x.read(e);
    ASSERT_TRUE(read.snapshot()) << (read.blockedReason() ? *read.blockedReason() : "canvas");
    const auto& s = *read.snapshot();
    EXPECT_EQ(s.pid, 42);
    EXPECT_EQ(s.bundleID, "host.app");
    EXPECT_EQ(s.appName, "Host");
    EXPECT_EQ(s.selection, (UTF16Range{22, 0}));
    EXPECT_EQ(s.documentLength, 22);
    EXPECT_EQ(s.context.prefix, "Dear Anna,\nHello world");
    EXPECT_EQ(s.context.suffix, "");
    EXPECT_TRUE(s.editable);
    EXPECT_FALSE(s.canvas);
    EXPECT_FALSE(s.estimatedGeometry);
    // The caret stands at the end of the second line's ink, as tall as the line.
    EXPECT_EQ(s.caret, (Rect{100 + 7 * 11, 216, 0, 16}));
    ASSERT_TRUE(s.typeface);
    EXPECT_EQ(s.typeface->family, std::optional<std::string>("DejaVu Sans"));
    EXPECT_DOUBLE_EQ(s.typeface->size, 11);
    ASSERT_TRUE(s.line);
    EXPECT_EQ(s.line->tail, "Hello world");
    EXPECT_EQ(s.line->bounds, (Rect{100, 216, 77, 16}));
    EXPECT_FALSE(s.awaitingText);
    ASSERT_TRUE(s.frame);
    EXPECT_EQ(*s.frame, (Rect{96, 196, 400, 200}));
    EXPECT_FALSE(s.monospaced);  // a named family is never measured
    EXPECT_FALSE(s.webContent);
    EXPECT_FALSE(s.rangesRealigned);
    EXPECT_FALSE(s.fieldCaret);
}

TEST(ReaderFieldSnapshot, RefusalsOfTheFieldItself) {
    struct Case {
        const char* name;
        std::function<ElementRef(FieldAccess&)> make;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"caret at the start of a non-empty field",
         [](FieldAccess& a) { return a.field("f", laidOutText(u"Hello", 0)); }, "Start typing to see a suggestion"},
        {"caret before a letter on its line",
         [](FieldAccess& a) { return a.field("f", laidOutText(u"Hello world", 5)); },
         "Move the cursor to the end of the line for a suggestion"},
        {"selected text",
         [](FieldAccess& a) {
             auto f = laidOutText(u"Hello world", 6);
             f.selected = 5;
             return a.field("f", f);
         },
         "Selection active or caret unavailable"},
        {"password field",
         [](FieldAccess& a) {
             auto e = a.field("f", laidOutText(u"secret", 6), AX::textFieldRole);
             a.set(e, AX::subrole, std::string(AX::secureTextFieldSubrole));
             return e;
         },
         "Protected field"},
        {"identifier naming a one-time code",
         [](FieldAccess& a) {
             auto e = a.field("f", laidOutText(u"123456", 6), AX::textFieldRole);
             a.set(e, "AXIdentifier", std::string("Login One-Time Code"));
             return e;
         },
         "Protected field"},
        {"placeholder asking for a card number",
         [](FieldAccess& a) {
             auto e = a.field("f", laidOutText(u"4111", 4), AX::textFieldRole);
             a.set(e, "AXPlaceholderValue", std::string("Credit card number"));
             return e;
         },
         "Protected field"},
        {"a button",
         [](FieldAccess& a) { return a.field("f", laidOutText(u"Send it", 7), "AXButton"); },
         "This editor does not expose an editable text field"},
        {"a disabled single-line field",
         [](FieldAccess& a) {
             auto e = a.field("f", laidOutText(u"Hello", 5), AX::textFieldRole);
             a.set(e, AX::enabled, false);
             return e;
         },
         "This editor does not expose an editable text field"},
        {"a field that is not editable",
         [](FieldAccess& a) {
             auto e = a.field("f", laidOutText(u"Hello", 5));
             a.set(e, AX::editable, false);
             return e;
         },
         "This editor does not expose an editable text field"},
        {"no caret",
         [](FieldAccess& a) {
             auto e = a.element("bare");
             a.set(e, AX::role, std::string(AX::textFieldRole));
             return e;
         },
         "Selection active or caret unavailable"},
        {"no length",
         [](FieldAccess& a) {
             auto e = a.element("bare");
             a.set(e, AX::role, std::string(AX::textFieldRole));
             a.set(e, AX::selectedTextRange, UTF16Range{3, 0});
             return e;
         },
         "This editor does not expose its text length"},
        {"caret past the end",
         [](FieldAccess& a) {
             auto e = a.element("bare");
             a.set(e, AX::role, std::string(AX::textFieldRole));
             a.set(e, AX::selectedTextRange, UTF16Range{9, 0});
             a.set(e, AX::numberOfCharacters, int64_t(4));
             return e;
         },
         "Field changed while reading"},
        {"no text before the caret",
         [](FieldAccess& a) {
             auto e = a.element("bare");
             a.set(e, AX::role, std::string(AX::textFieldRole));
             a.set(e, AX::selectedTextRange, UTF16Range{3, 0});
             a.set(e, AX::numberOfCharacters, int64_t(4));
             return e;
         },
         "This editor does not expose text around the cursor"},
        {"no text after the caret",
         [](FieldAccess& a) {
             auto e = a.element("bare");
             a.set(e, AX::role, std::string(AX::textFieldRole));
             a.set(e, AX::selectedTextRange, UTF16Range{3, 0});
             a.set(e, AX::numberOfCharacters, int64_t(4));
             a.tree.setRanged(e, AX::stringForRange, UTF16Range{0, 3}, std::string("abc"));
             return e;
         },
         "This editor does not expose text after the cursor"},
        {"caret reported on the line below the typed text",
         [](FieldAccess& a) {
             auto e = a.field("f", laidOutText(u"Hello world", 11));
             a.bounds = [&a](const std::string& id, UTF16Range r) -> std::optional<Rect> {
                 const auto& f = a.fields.at(id);
                 Rect b = f.box(r.location);
                 if (r.length == 0) return Rect{f.origin.x, b.y + 16, 1, 16};
                 return Rect{b.x, b.y, 7.0 * double(r.length), 16};
             };
             return e;
         },
         "Start typing to see a suggestion"},
        {"no caret rectangle at all",
         [](FieldAccess& a) {
             auto e = a.field("f", laidOutText(u"Hello world", 11));
             a.bounds = [](const std::string&, UTF16Range) -> std::optional<Rect> { return std::nullopt; };
             return e;
         },
         "This editor does not expose the cursor position"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture x;
        auto e = c.make(*x.access);
        auto read = x.read(e);
        ASSERT_TRUE(read.blockedReason());
        EXPECT_EQ(*read.blockedReason(), c.reason);
        // The refused field is named: a re-read waits for its host's notice of a change.
        EXPECT_TRUE(sameElement(read.blockedElement(), e));
    }
}

TEST(ReaderFieldSnapshot, WhatIsStillRead) {
    // Only white space up to the line break after the caret; a disabled text area that still
    // takes typing; text after the caret on later lines.
    Fixture x;
    auto e = x.access->field("f", laidOutText(u"Hello world  \nmore lines", 11));
    x.access->set(e, AX::enabled, false);
    auto read = x.read(e);
    ASSERT_TRUE(read.snapshot()) << *read.blockedReason();
    EXPECT_EQ(read.snapshot()->context.suffix, "  \nmore lines");
    EXPECT_TRUE(read.snapshot()->isAtLineEnd());

    // Without strings of ranges, the text comes from the whole value; no-break spaces become spaces.
    Fixture y;
    auto f = laidOutText(u"Hello\u00a0world", 11);
    f.rangeStrings = false;
    auto g = y.access->field("g", f);
    read = y.read(g);
    ASSERT_TRUE(read.snapshot()) << *read.blockedReason();
    EXPECT_EQ(read.snapshot()->context.prefix, "Hello world");
}

// A terminal's text is its whole screen: the empty rows under the shell's line are not sent as
// text after the caret, while an editor's empty lines are its own text and stay.
TEST(ReaderFieldSnapshot, ATerminalsEmptyRowsBelowTheLineAreNoTextAfterTheCaret) {
    struct Case {
        const char* name;
        std::u16string screen;
        bool terminal;
        const char* suffix;
    };
    const std::u16string before = u"$ ls\nnotes.txt\n$ Thanks for the";
    const std::vector<Case> cases = {
        {"a terminal's empty rows", before + u"\n\n\n\n\n", true, ""},
        {"a terminal's rows of spaces", before + u"   \n  \n\n", true, ""},
        {"a terminal's text further down", before + u"\n\nstatus: ok\n\n", true, "\n\nstatus: ok"},
        {"an editor's empty lines", before + u"\n\n\n", false, "\n\n\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture x;
        auto e = x.access->field("f", laidOutText(c.screen, int64_t(before.size())));
        if (c.terminal) x.access->set(e, AX::subrole, std::string(AX::terminalSubrole));
        auto read = x.read(e);
        ASSERT_TRUE(read.snapshot()) << *read.blockedReason();
        EXPECT_EQ(read.snapshot()->context.prefix, "$ ls\nnotes.txt\n$ Thanks for the");
        EXPECT_EQ(read.snapshot()->context.suffix, c.suffix);
    }
}

TEST(ReaderFieldSnapshot, TheCaretIsFittedToTheTypedLine) {
    struct Case {
        const char* name;
        Rect caret;       // as the host reports it
        Rect expected;    // after fitting
    };
    // The line "Hello world" ends at x = 177; its line is 16 points tall at y = 200.
    const std::vector<Case> cases = {
        {"a caret one point below the line's top gets the line's top and height", {177, 201, 1, 14}, {177, 200, 0, 16}},
        {"nearer edge 1.5 points right of the line end keeps its own edge", {178.5, 200, 1, 16}, {178.5, 200, 0, 16}},
        {"nearer edge 2.5 points right of the line end moves to the line end", {179.5, 200, 1, 16}, {177, 200, 0, 16}},
        {"a caret far above the line is put at the line end", {300, 150, 1, 16}, {177, 200, 0, 16}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture x;
        auto e = x.access->field("f", laidOutText(u"Hello world", 11));
        Rect reported = c.caret;
        x.access->bounds = [&](const std::string& id, UTF16Range r) -> std::optional<Rect> {
            if (r.length == 0) return reported;
            Rect b = x.access->fields.at(id).box(r.location);
            return Rect{b.x, b.y, 7.0 * double(r.length), 16};
        };
        auto read = x.read(e);
        ASSERT_TRUE(read.snapshot()) << *read.blockedReason();
        EXPECT_EQ(read.snapshot()->caret, c.expected);
    }
}

TEST(ReaderFieldSnapshot, AnASCIILineWithoutCaretBoundsTakesTheLastCharactersRightEdge) {
    Fixture x;
    auto f = laidOutText(u"Hello world", 11);
    f.caretBounds = false;
    auto e = x.access->field("f", f);
    auto read = x.read(e);
    ASSERT_TRUE(read.snapshot()) << *read.blockedReason();
    EXPECT_EQ(read.snapshot()->caret, (Rect{177, 200, 0, 16}));
}

// A browser answers for a text it has not laid out yet every place at the screen's origin, zero
// wide and high: the caret of a field in a web page is asked again a few times, a moment apart,
// and read once the text is laid out; a text never laid out is refused after those few asks, and
// a field outside a web page is not asked again.
TEST(ReaderFieldSnapshot, ACaretAnsweredBeforeTheTextIsLaidOutIsAskedAgain) {
    struct Case {
        const char* name;
        bool web;      // the field lies in a web page
        int unplaced;  // the asks of the caret answered at the origin before the text is laid out
        std::string reason;
        int mostAsks;
    };
    const std::vector<Case> cases = {
        {"laid out at the second ask", true, 1, "ready", 2},
        {"laid out at the last ask", true, 3, "ready", 4},
        {"never laid out", true, 1000, "This editor does not expose the cursor position", 4},
        {"outside a web page", false, 1, "This editor does not expose the cursor position", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto access = std::make_shared<FieldAccess>();
        // Real pauses of a few milliseconds: nothing here measures them.
        AccessibleFieldReader reader{access, nullptr, Clock::uptime()};
        const LaidOutField f = laidOutText(u"Dear Dana", 9);
        auto e = access->field("f", f);
        ElementRef above = access->element("page");
        access->set(above, AX::role, std::string(c.web ? AX::webAreaRole : AX::applicationRole));
        access->tree.link(above, e);
        int caretAsks = 0;
        access->bounds = [&](const std::string&, UTF16Range r) -> std::optional<Rect> {
            if (r.length == 0 && r.location == 9) ++caretAsks;
            if (caretAsks <= c.unplaced) return Rect{0, 0, 0, 0};
            Rect first = f.box(r.location), last = f.box(std::max<int64_t>(r.location, r.end() - 1));
            if (r.length == 0) return Rect{first.x, first.y, 1, first.height};
            return Rect{first.x, first.y, last.maxX() - first.x, first.height};
        };
        FieldRead read = reader.snapshot(e, 42, "host.app", "Host");
        EXPECT_EQ(read.snapshot() ? std::string("ready") : read.blockedReason() ? *read.blockedReason() : "canvas",
                  c.reason);
        if (read.snapshot()) EXPECT_EQ(read.snapshot()->caret.minX(), 100 + 7 * 9);
        EXPECT_LE(caretAsks, c.mostAsks);
    }
}

TEST(ReaderFieldSnapshot, TheTypefaceRunStartsWhereTheTypefaceChanges) {
    // The typed line is picked from the run in the last character's typeface.
    Fixture x;
    auto e = x.access->field("f", laidOutText(u"Plain words bolder", 18));
    x.access->fields["f"].attributes = {};
    // Two runs: 0..12 in one face, 12..18 in another.
    struct RunAccess final : TextFieldAccess {
        FieldAccess& inner;
        explicit RunAccess(FieldAccess& a) : inner(a) {}
        std::optional<AccessValue> value(const ElementRef& e, const std::string& n) override { return inner.value(e, n); }
        std::optional<AccessValue> value(const ElementRef& e, const std::string& n, UTF16Range r) override {
            if (n != AX::attributedStringForRange) return inner.value(e, n, r);
            AttributedText t;
            t.text = fieldtext::utf8(inner.fields.at("f").text.substr(std::size_t(r.location), std::size_t(r.length)));
            int64_t cut = std::max<int64_t>(0, 12 - r.location);
            t.runs.push_back({UTF16Range{0, cut}, {{"family-name", "Serif"}, {"size", "12"}}});
            t.runs.push_back({UTF16Range{cut, r.length - cut}, {{"family-name", "Serif Bold"}, {"size", "12"}}});
            return t;
        }
        std::optional<AccessValue> value(const ElementRef& e, const std::string& n, const AccessParameter& p) override {
            if (auto* r = std::get_if<UTF16Range>(&p)) return value(e, n, *r);
            return std::nullopt;
        }
        std::vector<std::optional<AccessValue>> values(const ElementRef& e, const std::vector<std::string>& n) override {
            return inner.values(e, n);
        }
        void setTimeout(const ElementRef& e, double s) override { inner.setTimeout(e, s); }
    };
    auto runs = std::make_shared<RunAccess>(*x.access);
    AccessibleFieldReader reader(runs, nullptr, x.clock);
    auto read = reader.snapshot(e, 1, "a", "A");
    ASSERT_TRUE(read.snapshot()) << *read.blockedReason();
    ASSERT_TRUE(read.snapshot()->typeface);
    EXPECT_EQ(read.snapshot()->typeface->family, std::optional<std::string>("Serif Bold"));
    // The tail is measured only within the bold run: "bolder" alone has 6 letters.
    ASSERT_TRUE(read.snapshot()->line);
    EXPECT_EQ(read.snapshot()->line->tail, "bolder");
}

TEST(ReaderFieldSnapshot, AWebFieldWhoseOffsetsSkipLineBreaksIsRealignedIntoItsValue) {
    Fixture x;
    auto& a = *x.access;
    auto parent = a.element("editor");
    auto e = a.element("web");
    a.tree.link(parent, e);
    a.set(e, AX::role, std::string(AX::textAreaRole));
    a.set(e, AX::editable, true);
    a.set(e, "AXSelectedTextMarkerRange", std::string("marker"));
    a.set(e, AX::value, std::string("ab\ncd"));
    a.set(e, AX::numberOfCharacters, int64_t(5));
    a.set(e, AX::selectedTextRange, UTF16Range{4, 0});
    a.tree.setRanged(e, AX::stringForRange, UTF16Range{0, 4}, std::string("abcd"));
    // The visible line is a static text beside the field.
    auto leaf = a.element("leaf");
    a.tree.link(parent, leaf);
    a.set(leaf, AX::role, std::string(AX::staticTextRole));
    a.set(leaf, AX::value, std::string("cd"));
    a.bounds = [](const std::string& id, UTF16Range r) -> std::optional<Rect> {
        if (id != "leaf") return std::nullopt;
        return Rect{50 + 8.0 * double(r.location), 300, 8.0 * double(r.length), 18};
    };
    auto read = x.read(e);
    ASSERT_TRUE(read.snapshot()) << *read.blockedReason();
    const auto& s = *read.snapshot();
    EXPECT_TRUE(s.rangesRealigned);
    EXPECT_EQ(s.selection, (UTF16Range{5, 0}));
    EXPECT_EQ(s.fieldCaret, std::optional<int64_t>(4));
    EXPECT_EQ(s.context.prefix, "ab\ncd");
    EXPECT_EQ(s.caret, (Rect{66, 300, 0, 18}));
}

TEST(ReaderFieldSnapshot, AlignedValueOffsets) {
    struct Case {
        std::u16string text, value;
        std::optional<int64_t> offset;
    };
    const std::vector<Case> cases = {
        {u"ab", u"a\nb", 3},
        {u"a\ufffcb", u"ab", 2},
        {u"ax", u"ab", std::nullopt},
        {u"", u"anything", 0},
        {u"abc", u"ab", std::nullopt},
        {u"a\u2028", u"a\u2028", 2},
    };
    for (const auto& c : cases) EXPECT_EQ(AccessibleFieldReader::valueOffset(c.text, c.value), c.offset);
}

// Metrics for a face set 6 points a character, 15 points a line.
class FixedMetrics final : public TypefaceMetrics {
public:
    bool hasFont(const HostTypeface&) override { return true; }
    std::optional<double> advance(const HostTypeface&, std::u16string_view t) override { return 6.0 * double(t.size()); }
    std::optional<double> lineHeight(const HostTypeface&) override { return 15; }
    std::set<std::string> installedFamilies() override { return {"Sans"}; }
};

TEST(ReaderFieldSnapshot, AFieldReportingOneRectangleForItsLineGetsAnEstimatedCaret) {
    auto access = std::make_shared<FieldAccess>();
    auto e = access->field("f", laidOutText(u"Hello there", 11), AX::textFieldRole);
    access->bounds = [](const std::string&, UTF16Range) -> std::optional<Rect> { return Rect{100, 200, 300, 20}; };
    AccessibleFieldReader reader(access, std::make_shared<FixedMetrics>(), std::make_shared<ManualClock>());
    auto read = reader.snapshot(e, 1, "a", "A");
    ASSERT_TRUE(read.snapshot()) << *read.blockedReason();
    const auto& s = *read.snapshot();
    EXPECT_TRUE(s.estimatedGeometry);
    EXPECT_EQ(s.caret, (Rect{100 + 2 + 66, 200, 0, 20}));
    ASSERT_TRUE(s.line);
    EXPECT_EQ(s.line->tail, "Hello there");
    EXPECT_EQ(s.line->bounds, (Rect{102, 200, 66, 20}));
    EXPECT_FALSE(s.monospaced);
}

// Hosts whose character extents are off in ways seen on the desktop: the caret's line and its
// height are mended from the text and the font.
TEST(ReaderFieldSnapshot, ExtentsWithoutHeightOrOnTheFirstLineAreMended) {
    struct Case {
        const char* name;
        std::u16string text;
        std::map<std::string, std::string> attributes;  // of the text runs
        // The host's answer for a range, from the true layout box of its first character.
        std::function<std::optional<Rect>(UTF16Range, Rect)> bounds;
        std::optional<Rect> caret;  // expected; nothing: no caret, the field is refused
        const char* toolkit = nullptr;
        std::optional<HostTypeface> typeface = std::nullopt;  // expected, when given
        std::optional<bool> monospaced = std::nullopt;          // expected, when given
    };
    auto flat = [](UTF16Range r, Rect box) -> std::optional<Rect> {
        // Zero height everywhere, and a nonsense size at the caret (past the text).
        if (r.length == 0) return Rect{box.x, box.y, -149, -1};
        return Rect{box.x, box.y, 7.0 * double(r.length), 0};
    };
    // The same, with a left border of 40 counted into every x (the text area starts right of it).
    auto flatBorder = [flat](UTF16Range r, Rect box) { return flat(r, Rect{box.x + 40, box.y, box.width, box.height}); };
    auto firstLineHigh = [](UTF16Range r, Rect box) -> std::optional<Rect> {
        return Rect{box.x, 200, r.length ? 7.0 * double(r.length) : 0, 16};
    };
    // Every line at the first line's height, and that one on the field's top edge (196) though
    // its first character stands 4 in from the field's left edge (96).
    auto noTopMargin = [](UTF16Range r, Rect box) -> std::optional<Rect> {
        return Rect{box.x, 196, r.length ? 7.0 * double(r.length) : 0, 16};
    };
    // The same in a text area inside a frame of 1: its first character 1 below the field's top
    // (196) and 4 in from its left (96), its margin 3.
    auto framedNoTopMargin = [](UTF16Range r, Rect box) -> std::optional<Rect> {
        return Rect{box.x, 197, r.length ? 7.0 * double(r.length) : 0, 16};
    };
    // Every paragraph laid out from the first line's height, as `firstLineHigh`, and the first
    // paragraph wrapped after 20 characters onto a second line.
    auto firstWraps = [](UTF16Range r, Rect box) -> std::optional<Rect> {
        double column = (box.x - 100) / 7;
        bool wrapped = box.y < 215 && column >= 20;
        return Rect{wrapped ? box.x - 140 : box.x, wrapped ? 216.0 : 200.0, r.length ? 7.0 * double(r.length) : 0, 16};
    };
    // Every paragraph laid out on its own from the first line's height, as `firstLineHigh`, and
    // wrapped every 40 characters: its later lines lie 16 lower each, from there.
    auto eachWraps = [](UTF16Range r, Rect box) -> std::optional<Rect> {
        auto column = int64_t(std::lround((box.x - 100) / 7));
        return Rect{100 + 7.0 * double(column % 40), 200 + 16.0 * double(column / 40),
                    r.length ? 7.0 * double(r.length) : 0, 16};
    };
    // A host that places its lines well, wrapped as `eachWraps` (the paragraphs above the
    // caret's on one line each).
    auto wrapsWell = [](UTF16Range r, Rect box) -> std::optional<Rect> {
        auto column = int64_t(std::lround((box.x - 100) / 7));
        return Rect{100 + 7.0 * double(column % 40), box.y + 16.0 * double(column / 40),
                    r.length ? 7.0 * double(r.length) : 0, 16};
    };
    const std::vector<Case> cases = {
        {"no height: the font's line height from the text's attributes", u"Hello world", {{"family-name", "Sans"}, {"size", "11"}},
         flat, Rect{100 + 77, 200, 0, 15}},
        {"no height and no font named: the fixed-pitch font, its line height and its pitch", u"Hello world", {},
         flat, Rect{100 + 77, 200, 0, 13}, nullptr, HostTypeface{std::nullopt, "Monospace", 9}, true},
        {"no height and a left border counted in: the caret's line starts at the text area's left edge",
         u"Hello world", {{"family-name", "Sans"}, {"size", "11"}}, flatBorder, Rect{96 + 77, 200, 0, 15}},
        {"the same on a later line", u"Dear Anna,\nHello world", {{"family-name", "Sans"}, {"size", "11"}}, flatBorder,
         Rect{96 + 77, 216, 0, 15}},
        {"every line at the first line's height: the caret's line is found by its line breaks",
         u"Dear Anna,\nthanks\nHello world", {{"family-name", "Sans"}, {"size", "11"}}, firstLineHigh,
         Rect{100 + 77, 232, 0, 16}},
        {"the same after a paragraph that wraps: its wrapped line counts too",
         u"We walked along the river all afternoon\nHello world", {{"family-name", "Sans"}, {"size", "11"}},
         firstWraps, Rect{100 + 77, 232, 0, 16}},
        {"the caret on the wrapped line of a later paragraph: its paragraph is lowered whole",
         u"Dear Anna,\nWe walked along the river all afternoon and then", {{"family-name", "Sans"}, {"size", "11"}},
         eachWraps, Rect{100 + 56, 232, 0, 16}},
        {"the same under a paragraph that wraps", u"We walked along the river all afternoon and talked\n"
         u"We walked along the river all afternoon and then", {{"family-name", "Sans"}, {"size", "11"}},
         eachWraps, Rect{100 + 56, 248, 0, 16}},
        {"a host that places its wrapped lines well is left as it is",
         u"Dear Anna,\nWe walked along the river all afternoon and then", {{"family-name", "Sans"}, {"size", "11"}},
         wrapsWell, Rect{100 + 56, 232, 0, 16}},
        {"a host that places its lines well is left as it is", u"Dear Anna,\nHello world",
         {{"family-name", "Sans"}, {"size", "11"}}, [](UTF16Range r, Rect box) -> std::optional<Rect> {
             return Rect{box.x, box.y, r.length ? 7.0 * double(r.length) : 1, 16};
         },
         Rect{100 + 77, 216, 0, 16}},
        {"Qt's plain text editor leaves its top margin out: the lines sit that much lower", u"Hello world",
         {{"family-name", "Sans"}, {"size", "11"}}, noTopMargin, Rect{100 + 77, 200, 0, 16}, "Qt"},
        {"the same on a later line", u"Dear Anna,\nHello world", {{"family-name", "Sans"}, {"size", "11"}},
         noTopMargin, Rect{100 + 77, 216, 0, 16}, "Qt"},
        {"the same inside the field's frame", u"Dear Anna,\nHello world", {{"family-name", "Sans"}, {"size", "11"}},
         framedNoTopMargin, Rect{100 + 77, 216, 0, 16}, "Qt"},
        {"another toolkit's text on its field's top edge is left there", u"Hello world",
         {{"family-name", "Sans"}, {"size", "11"}}, noTopMargin, Rect{100 + 77, 196, 0, 16}, "GTK"},
    };
    class Metrics final : public TypefaceMetrics {
    public:
        bool hasFont(const HostTypeface&) override { return false; }
        std::optional<double> advance(const HostTypeface&, std::u16string_view) override { return std::nullopt; }
        std::optional<double> lineHeight(const HostTypeface&) override { return 15; }
        std::set<std::string> installedFamilies() override { return {}; }
        std::optional<double> fixedFontLineHeight() override { return 13; }
        std::optional<HostTypeface> fixedFont() override { return HostTypeface{std::nullopt, "Monospace", 9}; }
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto access = std::make_shared<FieldAccess>();
        auto f = laidOutText(c.text, int64_t(c.text.size()));
        f.attributes = c.attributes;
        auto e = access->field("f", f);
        if (c.toolkit) access->set(e, AX::toolkit, std::string(c.toolkit));
        access->bounds = [&, f](const std::string&, UTF16Range r) { return c.bounds(r, f.box(r.location)); };
        AccessibleFieldReader reader(access, std::make_shared<Metrics>(), std::make_shared<ManualClock>());
        auto read = reader.snapshot(e, 1, "a", "A");
        if (!c.caret) {
            EXPECT_FALSE(read.snapshot());
            continue;
        }
        ASSERT_TRUE(read.snapshot()) << *read.blockedReason() << " (" << *read.blockedRule() << ")";
        EXPECT_EQ(read.snapshot()->caret, *c.caret);
        if (c.typeface) {
            EXPECT_EQ(read.snapshot()->typeface, c.typeface);
        }
        if (c.monospaced) {
            EXPECT_EQ(read.snapshot()->monospaced, c.monospaced);
        }
    }
}

TEST(ReaderFieldSnapshot, ARefusalNamesTheRuleThatRefused) {
    struct Case {
        const char* name;
        std::function<ElementRef(FieldAccess&)> make;
        const char* rule;
    };
    const std::vector<Case> cases = {
        {"a role that holds no text",
         [](FieldAccess& a) { return a.field("f", laidOutText(u"Hello", 5), "AXButton"); }, "role AXButton is no text role"},
        {"not editable",
         [](FieldAccess& a) {
             auto e = a.field("f", laidOutText(u"Hello", 5));
             a.set(e, AX::editable, false);
             return e;
         },
         "state: not editable"},
        {"a password by its placeholder",
         [](FieldAccess& a) {
             auto e = a.field("f", laidOutText(u"Hello", 5));
             a.set(e, "AXPlaceholderValue", std::string("Your password"));
             return e;
         },
         "its name or placeholder says \"password\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture x;
        auto read = x.read(c.make(*x.access));
        ASSERT_TRUE(read.blockedRule());
        EXPECT_EQ(*read.blockedRule(), c.rule);
    }
}

}  // namespace
}  // namespace moxel

// Typed-line picking, fixed pitch, the visible-text resolver, leaves and the font toolbar.
#include <gtest/gtest.h>

#include "Accessibility/AccessibleFieldReader.h"
#include "Accessibility/FieldTypeface.h"
#include "Accessibility/VisibleTextResolver.h"
#include "ReaderTestSupport.h"

namespace moxel {
namespace {

using testing::FakeAccess;
using testing::FieldAccess;

// Rectangles of a line set 7 points a unit at (100, 200), 16 tall.
RangeMeasure laidOut(double top = 200, double height = 16) {
    // The rectangles follow from the range alone: {6, 5} gives x 100 + 42 = 142 and width 35. This
    // measure answers for every range, so a refusal in a case that uses it comes from the text or
    // the geometry, not from a missing rectangle.
    return [=](UTF16Range r) -> std::optional<Rect> { return Rect{100 + 7.0 * double(r.location), top, 7.0 * double(r.length), height}; };
}

// Each case checks two separate answers: the tail picked, if there is one, and whether the pick is
// still awaiting more text. No tail with awaiting false is a plain refusal, as for the dash or the
// Hebrew word.
TEST(ReaderGeometry, PickingTheTypedLine) {
    Rect reference{0, 200, 0, 16};
    struct Case {
        const char* name;
        std::u16string line;
        RangeMeasure bounds;
        Rect reference;
        std::optional<std::string> tail;
        bool awaiting;
    };
    // Unit 17 is where "word" starts in "alpha beta gamma word". Longer tails start earlier and
    // get no rectangle, so the four-letter word is the one candidate that can be measured, and it
    // is too little to pick.
    auto onlyLastWord = [](UTF16Range r) -> std::optional<Rect> {
        if (r.location != 17) return std::nullopt;
        return Rect{0, 200, 28, 16};
    };
    // The limits show in the numbers. The 53-unit line loses its first word and leaves 38 units,
    // within 40. An offset of 3 on a height of 10 is refused while 5 on 20 passes, so the offset
    // is weighed against the reference's height. A height of 25 exceeds 1.5 * 16 = 24.
    const std::vector<Case> cases = {
        {"empty", u"", laidOut(), reference, std::nullopt, true},
        {"spaces only", u"   \t", laidOut(), reference, std::nullopt, true},
        {"two letters", u"Hi", laidOut(), reference, std::nullopt, true},
        {"a dash at the end", u"Hello world \u2014", laidOut(), reference, std::nullopt, false},
        {"Hebrew", u"Hello \u05e9\u05dc\u05d5\u05dd", laidOut(), reference, std::nullopt, false},
        {"four short words", u"one two three four x", laidOut(), reference, "two three four x", false},
        {"trailing spaces dropped", u"Hello there  ", laidOut(), reference, "Hello there", false},
        {"only the four-letter last word passes", u"alpha beta gamma word", onlyLastWord, reference, std::nullopt, true},
        {"a tail longer than 40 units gives way to a shorter one",
         u"overwhelmingly characteristically unquestionably fill", laidOut(), reference,
         "characteristically unquestionably fill", false},
        {"3 points off a 10-point reference is too far", u"Hello world", laidOut(203, 10), Rect{0, 200, 0, 10}, std::nullopt, false},
        {"5 points off a 20-point reference is near enough", u"Hello world", laidOut(205, 20), Rect{0, 200, 0, 20}, "Hello world", false},
        {"a rectangle taller than 1.5 references", u"Hello world", laidOut(200, 25), Rect{0, 200, 0, 16}, std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto picked = TypedLinePick::pick(c.line, c.reference, c.bounds);
        EXPECT_EQ(picked.awaiting, c.awaiting);
        // This must be an ASSERT, because the checks below dereference the picked line. A mismatch
        // ends the whole test, so the cases after it do not run.
        ASSERT_EQ(picked.line.has_value(), c.tail.has_value());
        if (c.tail) {
            EXPECT_EQ(picked.line->tail, *c.tail);
            EXPECT_FALSE(picked.line->recognized);
            EXPECT_FALSE(picked.line->inkLeft);
        }
    }
}

TEST(ReaderGeometry, FixedPitch) {
    // Narrow and wide letters advancing a given number of points.
    auto advancing = [](double narrow, double wide) {
        // The measure keeps its own copy of the line, since the characters behind the view need
        // not outlive this call.
        return [=](std::u16string_view line) {
            return [=, line = std::u16string(line)](UTF16Range r) -> std::optional<Rect> {
                double x = 0;
                // The x of a unit is the sum of the advances before it; a space counts as wide.
                // With 7 and 7.5, unit 3 of "mil wim mill" lies at 7.5 + 7 + 7 = 21.5. The box's
                // width stays 1, so the pitch can be told from the positions alone.
                for (int64_t i = 0; i < r.location; ++i) x += std::u16string(u"iljtfr.,:;'!|").find(line[std::size_t(i)]) != std::u16string::npos ? narrow : wide;
                return Rect{x, 10, 1, 12};
            };
        };
    };
    std::u16string line = u"mil wim mill";
    // Half a point between narrow and wide letters still counts as fixed pitch; the 4 against 9 of
    // the next check does not.
    EXPECT_EQ(AccessibleFieldReader::fixedPitch(line, 0, advancing(7.0, 7.5)(line)), std::optional<bool>(true));
    EXPECT_EQ(AccessibleFieldReader::fixedPitch(line, 0, advancing(4, 9)(line)), std::optional<bool>(false));
    // All letters here are narrow, so there is no wide one to compare with and the answer stays
    // open rather than false.
    std::u16string noWide = u"lilt tilt";
    EXPECT_EQ(AccessibleFieldReader::fixedPitch(noWide, 0, advancing(4, 9)(noWide)), std::nullopt);
    // Units that cannot be measured start over.
    EXPECT_EQ(AccessibleFieldReader::fixedPitch(line, 0, [](UTF16Range) { return std::optional<Rect>(); }), std::nullopt);
}

TEST(ReaderGeometry, FindingTheLeafThatShowsAPieceOfTheLine) {
    using Leaves = std::vector<std::u16string>;
    // The first two arguments are the location and length of the piece in the line, here "world".
    // The answer pairs the index of the leaf with the range in that leaf's own units, which
    // differs from the line's range when the leaf shows just a part of it.
    EXPECT_EQ(AccessibleFieldReader::leafRange(6, 5, u"Hello world", Leaves{u"Title", u"Hello world"}),
              (std::optional<std::pair<std::size_t, UTF16Range>>(std::pair{std::size_t(1), UTF16Range{6, 5}})));
    // The piece shown at the end of a leaf's line.
    EXPECT_EQ(AccessibleFieldReader::leafRange(6, 5, u"Hello world", Leaves{u"world  \nnext"}),
              (std::optional<std::pair<std::size_t, UTF16Range>>(std::pair{std::size_t(0), UTF16Range{0, 5}})));
    // Two leaves showing it: no answer.
    EXPECT_FALSE(AccessibleFieldReader::leafRange(6, 5, u"Hello world", Leaves{u"Hello world", u"Hello world"}));
    // An empty piece has no place to find, and a piece from 9 to 14 runs past the 11 units of the
    // line.
    EXPECT_FALSE(AccessibleFieldReader::leafRange(6, 0, u"Hello world", Leaves{u"Hello world"}));
    EXPECT_FALSE(AccessibleFieldReader::leafRange(9, 5, u"Hello world", Leaves{u"Hello world"}));

    // Bad pieces answer without touching the tree; the leaves are read once a read.
    FakeAccess access;
    auto root = access.element("root");
    auto leaf = access.element("leaf");
    access.link(root, leaf);
    access.set(leaf, AX::role, std::string(AX::staticTextRole));
    access.set(leaf, AX::value, std::string("Hello world"));
    // The caller owns the cache and hands the same one to each call of a read; it is what lets the
    // second lookup below answer without a call.
    AccessibleFieldReader::Leaves cache;
    // Location 20 lies beyond the line, and the piece at 5 is the space between the words.
    EXPECT_FALSE(AccessibleFieldReader::leaf(20, 2, u"Hello world", root, access, cache));
    EXPECT_FALSE(AccessibleFieldReader::leaf(5, 1, u"Hello world", root, access, cache));
    EXPECT_EQ(access.calls, 0);
    auto found = AccessibleFieldReader::leaf(6, 5, u"Hello world", root, access, cache);
    ASSERT_TRUE(found);
    EXPECT_TRUE(sameElement(found->first, leaf));
    EXPECT_EQ(found->second, (UTF16Range{6, 5}));
    int calls = access.calls;
    EXPECT_TRUE(AccessibleFieldReader::leaf(0, 5, u"Hello world", root, access, cache));
    EXPECT_EQ(access.calls, calls);
}

// A small tree in which the input and the static texts are siblings under the editor. The resolver
// is given the input and has to find the text beside it that shows the caret's line.
struct ResolverFixture {
    // Declared before the elements, because their initializers call it and members are initialized
    // in order of declaration.
    FieldAccess access;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    ElementRef editor = access.element("editor");
    ElementRef input = access.element("input");

    ResolverFixture() { access.tree.link(editor, input); }

    // A static text in the editor whose characters are 8 points wide from `x`.
    ElementRef text(const std::string& id, const std::string& value, double x, double y = 300) {
        auto e = access.element(id);
        access.tree.link(editor, e);
        access.set(e, AX::role, std::string(AX::staticTextRole));
        access.set(e, AX::value, value);
        // The place is kept here by id and not set on the element; the measure installed by
        // layout() looks it up.
        texts[id] = {x, y};
        return e;
    }
    void layout() {
        // The measure holds a pointer to this fixture and searches the map when called, so texts
        // added later are found too. An id without a place, such as the input, has no rectangle.
        // An empty range gives a box of zero width at the caret.
        access.bounds = [this](const std::string& id, UTF16Range r) -> std::optional<Rect> {
            auto it = texts.find(id);
            if (it == texts.end()) return std::nullopt;
            return Rect{it->second.x + 8.0 * double(r.location), it->second.y, 8.0 * double(r.length), 18};
        };
    }
    std::optional<VisibleTextResolver::Placement> resolve(const std::string& prefix, const std::string& suffix,
                                                          std::optional<Rect> hidden = std::nullopt) {
        // This replaces any measure a test has set, so tests with their own measure build the
        // resolver themselves. The resolver is new on each call, and nothing it remembers carries
        // over.
        layout();
        VisibleTextResolver resolver{access, clock};
        return resolver.resolve(input, TextContext(prefix, suffix, "", ""), hidden);
    }
    std::map<std::string, Point> texts;
};

TEST(ReaderGeometry, TheResolverFindsTheStaticTextShowingTheCaretsLine) {
    {
        ResolverFixture x;
        x.text("line", "Hello world again", 40);
        // The part of the prefix after the line break is what is matched: "Hello world" is 11
        // units, so the caret lies at 40 + 88 = 128.
        auto p = x.resolve("Earlier\nHello world", " again");
        ASSERT_TRUE(p);
        EXPECT_EQ(p->caret, (Rect{40 + 8 * 11, 300, 0, 18}));  // k = length of the line before the caret
    }
    {
        // The line ends with the run: k is the run's length.
        ResolverFixture x;
        x.text("word", "world", 40);
        // The text shows just the end of the line, so the caret is counted within the text: 40 + 5
        // * 8 = 80, not 11 characters along.
        auto p = x.resolve("Hello world", "");
        ASSERT_TRUE(p);
        EXPECT_EQ(p->caret, (Rect{80, 300, 0, 18}));
    }
    {
        ResolverFixture x;
        // A blank text matches the end of the line but tells nothing about which line it shows, so
        // it is refused.
        x.text("space", " ", 40);
        EXPECT_FALSE(x.resolve("Hello ", ""));
    }
    {
        // 2049 units: nothing is asked.
        ResolverFixture x;
        x.text("line", "x", 40);
        EXPECT_FALSE(x.resolve(std::string(2049, 'a'), ""));
        EXPECT_EQ(x.access.calls, 0);
    }
}

TEST(ReaderGeometry, SeveralMatchesAreSettledOnlyByAClearlyNearestCaret) {
    struct Case {
        double first, second;  // x of each text's caret relative to the hidden caret
        std::optional<double> chosen;
    };
    // Carets 10 and 15 points away are too close to each other to choose between; 10 against 30 is
    // clear. The swapped case shows that the order in the tree does not decide.
    const std::vector<Case> cases = {{10, 15, std::nullopt}, {10, 30, 10}, {30, 10, 10}};
    for (const auto& c : cases) {
        ResolverFixture x;
        // "world" is 5 characters, 40 points: a text at x has its caret at x + 40.
        x.text("a", "world", 1000 + c.first - 40);
        x.text("b", "world", 1000 + c.second - 40);
        EXPECT_FALSE(x.resolve("Hello world", ""));  // no hidden caret: ambiguous
        auto p = x.resolve("Hello world", "", Rect{1000, 300, 1, 18});
        ASSERT_EQ(p.has_value(), c.chosen.has_value());
        if (c.chosen) EXPECT_DOUBLE_EQ(p->caret.x, 1000 + *c.chosen);
    }
}

TEST(ReaderGeometry, ResolverCaretFallbacks) {
    {
        // A caret box 4 points tall is no match.
        ResolverFixture x;
        x.text("line", "Hello world", 40);
        x.layout();
        // Set after layout(), so this measure is the one in force; going through the fixture's
        // resolve() would put the 18-point boxes back.
        x.access.bounds = [](const std::string&, UTF16Range r) -> std::optional<Rect> { return Rect{40 + 8.0 * double(r.location), 300, 8, 4}; };
        VisibleTextResolver resolver{x.access, x.clock};
        EXPECT_FALSE(resolver.resolve(x.input, TextContext("Hello world", "", "", ""), std::nullopt));
    }
    {
        // Without a caret box, a line with a letter outside ASCII does not use the last
        // character's box; the frame's right edge serves when nothing follows the caret.
        ResolverFixture x;
        auto e = x.text("line", "Grüße", 40);
        x.access.set(e, AX::position, Point{40, 300});
        // The frame ends at 40 + 44 = 84, while the last character's box ends at 40 + 5 * 8 = 80.
        // The different numbers tell which of the two the resolver used.
        x.access.set(e, AX::size, Size{44, 18});
        VisibleTextResolver resolver{x.access, x.clock};
        x.access.bounds = [](const std::string& id, UTF16Range r) -> std::optional<Rect> {
            // Refusing empty ranges takes the caret box away while the characters can still be
            // measured.
            if (id != "line" || r.length == 0) return std::nullopt;
            return Rect{40 + 8.0 * double(r.location), 300, 8.0 * double(r.length), 18};
        };
        auto p = resolver.resolve(x.input, TextContext("Grüße", "", "", ""), std::nullopt);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->caret, (Rect{84, 300, 0, 18}));
        // With text after the caret, the frame's right edge is no longer where the caret stands,
        // so there is no answer.
        EXPECT_FALSE(resolver.resolve(x.input, TextContext("Grüße", " more", "", ""), std::nullopt));
    }
}

TEST(ReaderGeometry, FontToolbar) {
    FakeAccess access;
    auto window = access.element("window");
    auto toolbar = access.element("toolbar");
    auto font = access.element("font");
    auto size = access.element("size");
    auto other = access.element("other");
    access.link(window, toolbar);
    access.link(toolbar, font);
    access.link(toolbar, size);
    access.link(toolbar, other);
    access.set(font, AX::role, std::string("AXPopUpButton"));
    access.set(font, AX::description, std::string("Font family"));
    access.set(font, AX::value, std::string("Georgia"));
    access.set(size, AX::role, std::string("AXComboBox"));
    access.set(size, AX::title, std::string("Size"));
    access.set(size, AX::value, std::string(" 13.5 "));
    auto found = FieldTypeface::fontControls(window, {"Georgia"}, access);
    EXPECT_TRUE(sameElement(found.name, font));
    EXPECT_TRUE(sameElement(found.size, size));
    // The four visits are the window, the toolbar, the font control and the size control; the
    // search ends once it has both controls.
    EXPECT_EQ(found.visits, 4);  // stopped before "other"
    // A search out of time ends with what it found so far.
    for (int allowed : {0, 2, 3}) {
        SCOPED_TRACE(allowed);
        int checks = 0;
        // The check answers false for the first allowed calls and true from then on. Visits equal
        // to allowed mean it is asked once before each element. With 3, the window, toolbar and
        // font are visited, so the name is found but not the size.
        auto cut = FieldTypeface::fontControls(window, {"Georgia"}, access, [&] { return checks++ >= allowed; });
        EXPECT_EQ(cut.visits, allowed);
        EXPECT_EQ(bool(cut.name), allowed >= 3);
        EXPECT_FALSE(cut.size);
    }
    EXPECT_DOUBLE_EQ(FieldTypeface::sizeFromText(std::string(" 13.5 ")), 13.5);
    // Text that is no number, like no text at all, falls back to 12 points.
    EXPECT_DOUBLE_EQ(FieldTypeface::sizeFromText(std::string("large")), 12);
    EXPECT_DOUBLE_EQ(FieldTypeface::sizeFromText(std::nullopt), 12);
    // The pointer becomes a box 1 wide and 16 tall, centred on it vertically: 200 - 8 = 192.
    EXPECT_EQ(FieldTypeface::pointerAnchor(Point{100, 200}), (Rect{100, 192, 1, 16}));
}

}  // namespace
}  // namespace moxel

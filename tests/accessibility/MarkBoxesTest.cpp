// Screen boxes of mark ranges, line splitting, text leaves, misspelling marks and scroll clips.
#include <gtest/gtest.h>

#include "Accessibility/AccessibleFieldReader.h"
#include "Accessibility/TextBoxes.h"
#include "FakeAccess.h"

namespace moxel {
namespace {

using testing::FakeAccess;

// Characters 8 points wide and 16 tall, laid out in lines of `perLine` characters.
std::function<std::optional<Rect>(UTF16Range)> grid(int perLine, int* calls = nullptr) {
    return [=](UTF16Range r) -> std::optional<Rect> {
        if (calls) ++*calls;
        int64_t row = r.location / perLine, column = r.location % perLine;
        return Rect{double(column * 8), double(row * 16), double(r.length * 8), 16};
    };
}

TEST(TextBoxesLines, SplitsRangesThatSpanVisualLines) {
    std::u16string text(500, u'w');
    text[9] = u' ';
    // One line: the whole rectangle.
    EXPECT_EQ(TextBoxes::lines({0, 5}, Rect{0, 0, 40, 16}, text, grid(10)), (std::vector<Rect>{{0, 0, 40, 16}}));
    // Two lines (characters 6…13 with 10 a line): one rectangle a line; the space is skipped.
    auto two = TextBoxes::lines({6, 8}, Rect{0, 0, 80, 32}, text, grid(10));
    EXPECT_EQ(two, (std::vector<Rect>{{48, 0, 24, 16}, {0, 16, 32, 16}}));
    // A whole rectangle much taller than a character also counts as several lines.
    EXPECT_EQ(TextBoxes::lines({0, 3}, Rect{0, 0, 24, 40}, text, grid(10)).size(), 1u);
    // Longer than 400 units across lines: nothing.
    int calls = 0;
    EXPECT_TRUE(TextBoxes::lines({0, 401}, Rect{0, 0, 80, 700}, text, grid(10, &calls)).empty());
    EXPECT_EQ(calls, 2);
    // A character that cannot be measured: the whole rectangle.
    auto failing = [](UTF16Range) -> std::optional<Rect> { return std::nullopt; };
    EXPECT_EQ(TextBoxes::lines({6, 8}, Rect{1, 2, 3, 4}, text, failing), (std::vector<Rect>{{1, 2, 3, 4}}));
}

TEST(TextBoxesLines, MeasuresComposedCharactersWhole) {
    std::u16string text = u"ab\U0001F600cd";  // units: a b pair c d
    std::vector<UTF16Range> asked;
    auto measure = [&](UTF16Range r) -> std::optional<Rect> {
        asked.push_back(r);
        return Rect{double(r.location * 8), r.location >= 3 ? 16.0 : 0.0, 8, 16};
    };
    auto lines = TextBoxes::lines({1, 5}, Rect{0, 0, 48, 32}, text, measure);
    EXPECT_EQ(lines.size(), 2u);
    for (const auto& r : asked) EXPECT_FALSE(r.location == 3 || (r.location == 2 && r.length == 1)) << r.location;
    EXPECT_NE(std::find(asked.begin(), asked.end(), UTF16Range{2, 2}), asked.end());
}

TEST(TextBoxesLeafRange, FindsTheOneLeafEndingWithTheLine) {
    struct Case {
        const char* name;
        int64_t offset, length;
        std::u16string line;
        std::vector<std::u16string> leaves;
        std::optional<std::pair<std::size_t, UTF16Range>> answer;
    };
    const std::vector<Case> cases = {
        {"one leaf", 6, 5, u"Hello world", {u"Title", u"Hello world"}, std::pair<std::size_t, UTF16Range>{1, {6, 5}}},
        {"leaf holds earlier lines", 0, 3, u"two", {u"one\ntwo  "}, std::pair<std::size_t, UTF16Range>{0, {4, 3}}},
        {"tail at the end of two leaves", 0, 3, u"abc", {u"abc", u"x abc"}, std::nullopt},
        {"text after the tail on its line", 0, 3, u"abc", {u"abc def"}, std::nullopt},
        {"the line from the part on", 4, 3, u"zzz abc", {u"  abc"}, std::pair<std::size_t, UTF16Range>{0, {2, 3}}},
        {"no-break spaces read as spaces", 2, 2, u"a\u00a0bc", {u"a bc"}, std::pair<std::size_t, UTF16Range>{0, {2, 2}}},
        {"part outside the line", 2, 5, u"abc", {u"abc"}, std::nullopt},
        {"empty part", 1, 0, u"abc", {u"abc"}, std::nullopt},
        {"twice in one leaf, once at a line end", 0, 2, u"ab", {u"ab x\nab"}, std::pair<std::size_t, UTF16Range>{0, {5, 2}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AccessibleFieldReader::leafRange(c.offset, c.length, c.line, c.leaves), c.answer) << c.name;
}

TEST(TextBoxesLine, LineOfARange) {
    MarkSource source;
    source.text = "first line\r\nsecond \U0001F600 line\nthird";
    struct Case {
        UTF16Range range;
        std::optional<std::pair<std::string, int64_t>> line;
    };
    const std::vector<Case> cases = {
        {{0, 5}, std::pair<std::string, int64_t>{"first line", 0}},
        {{19, 2}, std::pair<std::string, int64_t>{"second \U0001F600 line", 7}},
        {{22, 4}, std::pair<std::string, int64_t>{"second \U0001F600 line", 10}},
        {{8, 6}, std::nullopt},   // across a line end
        {{3, 0}, std::nullopt},   // empty
        {{40, 2}, std::nullopt},  // outside
    };
    for (const auto& c : cases) EXPECT_EQ(TextBoxes::line(c.range, source), c.line) << c.range.location;
}

// A field inside a scroll area inside a window, with a static text leaf below the field.
struct Scene {
    FakeAccess access;
    ElementRef window = access.element("window");
    ElementRef scroll = access.element("scroll");
    ElementRef field = access.element("field");
    ElementRef leaf = access.element("leaf");
    MarkSource source;
    Scene() {
        access.set(window, AX::role, std::string("AXWindow"));
        access.set(scroll, AX::role, std::string("AXGroup"));
        access.set(scroll, AX::roleDescription, std::string("scroll pane"));
        access.set(field, AX::role, std::string(AX::textAreaRole));
        access.set(leaf, AX::role, std::string(AX::staticTextRole));
        access.link(window, scroll);
        access.link(scroll, field);
        access.link(field, leaf);
        access.set(window, AX::position, Point{0, 0});
        access.set(window, AX::size, Size{800, 600});
        access.set(scroll, AX::position, Point{100, 100});
        access.set(scroll, AX::size, Size{400, 100});
        access.set(field, AX::position, Point{100, 50});
        access.set(field, AX::size, Size{400, 400});
        source.element = field;
        source.text = "one two\nthree";
        source.start = 1000;
    }
};

TEST(TextBoxesScrollClip, NarrowsByEveryScrollAreaUpToTheWindow) {
    Scene scene;
    EXPECT_EQ(TextBoxes::scrollClip(scene.field, scene.access), (Rect{100, 100, 400, 100}));
    // An outer scroll area narrows it further.
    auto outer = scene.access.element("outer");
    scene.access.set(outer, AX::role, std::string("AXGroup"));
    scene.access.set(outer, AX::roleDescription, std::string("scroll pane"));
    scene.access.set(outer, AX::position, Point{0, 150});
    scene.access.set(outer, AX::size, Size{300, 300});
    scene.access.set(scene.scroll, AX::parent, outer);
    scene.access.set(outer, AX::parent, scene.window);
    EXPECT_EQ(TextBoxes::scrollClip(scene.field, scene.access), (Rect{100, 150, 200, 50}));
    // Scroll areas above the window do not count.
    FakeAccess plain;
    auto w = plain.element("w"), f = plain.element("f"), s = plain.element("s");
    plain.set(w, AX::role, std::string("AXWindow"));
    plain.set(s, AX::role, std::string("AXScrollArea"));
    plain.set(s, AX::position, Point{0, 0});
    plain.set(s, AX::size, Size{10, 10});
    plain.link(s, w);
    plain.link(w, f);
    EXPECT_EQ(TextBoxes::scrollClip(f, plain), std::nullopt);
}

TEST(TextBoxesBoxes, KeepsBoxesWithinTheVisiblePartOfTheField) {
    Scene scene;
    auto& a = scene.access;
    // "one" inside the clip, "two" 1 point below its bottom (kept), "three" 5 points below (dropped).
    a.setRanged(scene.field, AX::boundsForRange, {1000, 3}, Rect{110, 120, 24, 16});
    a.setRanged(scene.field, AX::boundsForRange, {1000, 1}, Rect{110, 120, 8, 16});
    a.setRanged(scene.field, AX::boundsForRange, {1002, 1}, Rect{126, 120, 8, 16});
    a.setRanged(scene.field, AX::boundsForRange, {1004, 3}, Rect{142, 185, 24, 16});
    a.setRanged(scene.field, AX::boundsForRange, {1008, 5}, Rect{110, 189, 40, 16});
    auto boxes = TextBoxes::boxes({{0, 3}, {3, 4}, {8, 5}, {7, 1}, {20, 2}}, scene.source, a);
    ASSERT_EQ(boxes.size(), 5u);
    EXPECT_EQ(boxes[0], (std::vector<Rect>{{110, 120, 24, 16}}));
    EXPECT_EQ(boxes[1], (std::vector<Rect>{{142, 185, 24, 16}}));  // " two" trimmed to "two"
    EXPECT_TRUE(boxes[2].empty());
    EXPECT_TRUE(boxes[3].empty());  // only a line break
    EXPECT_TRUE(boxes[4].empty());  // outside the text
}

TEST(TextBoxesBoxes, WithoutAFrameEverythingCountsAsVisible) {
    Scene scene;
    auto& a = scene.access;
    a.setRanged(scene.field, AX::boundsForRange, {1008, 5}, Rect{110, 900, 40, 16});
    // A scroll area that does not overlap the field: nothing is visible.
    a.set(scene.scroll, AX::position, Point{600, 100});
    EXPECT_EQ(TextBoxes::scrollClip(scene.field, a), (Rect{600, 100, 400, 100}));
    EXPECT_EQ(TextBoxes::boxes({{8, 5}}, scene.source, a), (std::vector<std::vector<Rect>>{{}}));
    // A field whose frame cannot be read: boxes are kept wherever they lie.
    a.set(scene.field, AX::size, Size{0, 0});
    EXPECT_EQ(TextBoxes::boxes({{8, 5}}, scene.source, a), (std::vector<std::vector<Rect>>{{{110, 900, 40, 16}}}));
}

TEST(TextBoxesBoxes, RealignedSourcesAreMeasuredThroughTheTextLeaf) {
    Scene scene;
    auto& a = scene.access;
    scene.source.realigned = true;
    a.set(scene.leaf, AX::value, std::string("one two\nthree"));
    a.setRanged(scene.field, AX::boundsForRange, {1008, 5}, Rect{0, 0, 1, 1});  // not used when realigned
    a.setRanged(scene.leaf, AX::boundsForRange, {8, 5}, Rect{110, 140, 40, 16});
    a.setRanged(scene.leaf, AX::boundsForRange, {8, 1}, Rect{110, 140, 8, 16});
    a.setRanged(scene.leaf, AX::boundsForRange, {12, 1}, Rect{142, 140, 8, 16});
    auto boxes = TextBoxes::boxes({{8, 5}}, scene.source, a);
    EXPECT_EQ(boxes, (std::vector<std::vector<Rect>>{{{110, 140, 40, 16}}}));
}

TEST(TextBoxesMisspelled, JudgesTheHostsOwnMarks) {
    Scene scene;
    auto& a = scene.access;
    auto attributed = [](std::map<std::string, std::string> attributes) {
        return AttributedText{"x", {{{0, 1}, std::move(attributes)}}};
    };
    a.setRanged(scene.field, AX::attributedStringForRange, {1000, 3}, attributed({{"invalid", "spelling"}}));
    a.setRanged(scene.field, AX::attributedStringForRange, {1004, 3}, attributed({{"AXMisspelled", "1"}}));
    a.setRanged(scene.field, AX::attributedStringForRange, {1008, 5}, attributed({{"invalid", "grammar"}}));
    // "two" on its own, read through the leaf when the field does not answer.
    a.set(scene.leaf, AX::value, std::string("one two"));
    a.setRanged(scene.leaf, AX::attributedStringForRange, {4, 2}, attributed({{"AXMarkedMisspelled", "true"}}));
    auto answers = TextBoxes::misspelled({{0, 3}, {4, 3}, {8, 5}, {20, 1}, {4, 2}, {0, 2}}, scene.source, a);
    EXPECT_EQ(answers, (std::vector<std::optional<bool>>{true, true, false, std::nullopt, true, std::nullopt}));
}

TEST(TextBoxesLineBoxes, MeasuresRangesOfTheCaretLine) {
    Scene scene;
    auto& a = scene.access;
    a.set(scene.leaf, AX::value, std::string("three"));
    a.setRanged(scene.field, AX::boundsForRange, {58, 2}, Rect{1, 2, 16, 16});
    a.setRanged(scene.leaf, AX::boundsForRange, {2, 3}, Rect{3, 4, 24, 16});
    auto boxes = TextBoxes::boxes({{0, 2}, {2, 3}, {0, 1}}, "three", 58, scene.field, a);
    EXPECT_EQ(boxes, (std::vector<std::optional<Rect>>{Rect{1, 2, 16, 16}, Rect{3, 4, 24, 16}, std::nullopt}));
}

}  // namespace
}  // namespace moxel

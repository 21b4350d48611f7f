// The mark text around the caret, its mapping back to field offsets, and selected text reads.
#include <gtest/gtest.h>

#include "Accessibility/AccessibleFieldReader.h"
#include "Accessibility/MarkSource.h"
#include "Accessibility/MarkText.h"
#include "FakeAccess.h"
#include "Marks/PencilMark.h"

namespace moxel {
namespace {

using testing::FakeAccess;

TEST(MarkSourceFieldRange, MapsRangesBackToTheField) {
    // A source that was not realigned maps by adding start to the location. The text is 6 units
    // long because the pair counts as two, so {5, 1} becomes {105, 1}. The end itself, 6, is still
    // a valid place for an empty range, while {5, 2} would end at 7 and gives nothing.
    MarkSource plain;
    plain.text = "a\U0001F600b c";  // units: a, pair, b, space, c
    plain.start = 100;
    plain.caret = 3;
    // A realigned source counts from the caret instead of from start: units between the range and
    // caret are added to or taken from fieldCaret, and line breaks count as nothing. For {3, 2}
    // the two letters before caret 5 give 4 - 2 = 2.
    MarkSource realigned;
    realigned.text = "ab\ncd";
    realigned.caret = 5;
    realigned.fieldCaret = 4;
    realigned.realigned = true;
    // Here the caret stands early in the text, so ranges on both sides of it are mapped. The units
    // are a, b, CR, LF, U+2028, c, d. From caret 1 to location 5 only b counts, which gives 11 + 1
    // = 12. The range {1, 5} holds b, three breaks and c, so its field length is 2.
    MarkSource caretInside = realigned;
    caretInside.text = "ab\r\n\u2028cd";  // three breaks the field does not count
    caretInside.caret = 1;
    caretInside.fieldCaret = 11;
    // Without the field's own caret a realigned source has no point to count from, so even a range
    // with no break in it cannot be mapped.
    MarkSource noFieldCaret = realigned;
    noFieldCaret.fieldCaret.reset();

    struct Case {
        const char* name;
        // The rows point at the local sources above, which must outlive the loop.
        const MarkSource* source;
        UTF16Range range;
        std::optional<UTF16Range> field;
    };
    const std::vector<Case> cases = {
        {"plain: shifted by start", &plain, {0, 1}, UTF16Range{100, 1}},
        {"plain: over the surrogate pair", &plain, {1, 2}, UTF16Range{101, 2}},
        {"plain: up to the end", &plain, {5, 1}, UTF16Range{105, 1}},
        {"plain: empty range at the end", &plain, {6, 0}, UTF16Range{106, 0}},
        {"plain: past the end", &plain, {5, 2}, std::nullopt},
        {"plain: negative location", &plain, {-1, 1}, std::nullopt},
        {"realigned: after the break, before the caret", &realigned, {3, 2}, UTF16Range{2, 2}},
        {"realigned: across the break", &realigned, {1, 3}, UTF16Range{1, 2}},
        {"realigned: before the break", &realigned, {0, 2}, UTF16Range{0, 2}},
        {"realigned: the break alone", &realigned, {2, 1}, UTF16Range{2, 0}},
        {"realigned: after the caret", &caretInside, {5, 2}, UTF16Range{12, 2}},
        {"realigned: across three breaks after the caret", &caretInside, {1, 5}, UTF16Range{11, 2}},
        {"realigned: before the caret", &caretInside, {0, 1}, UTF16Range{10, 1}},
        {"realigned without a field caret", &noFieldCaret, {0, 1}, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(c.source->fieldRange(c.range), c.field) << c.name;
}

// White space is trimmed from both ends of the range and never from beyond it. A range that does
// not fit the text is not clamped: it keeps its location, even a negative one, and gets length 0.
TEST(PencilMarkLetters, TrimsSpaceAndLineEndsButNeverSplitsPairs) {
    struct Case {
        // The text is UTF-8 while both ranges count UTF-16 units. U+2028 takes three bytes but one
        // unit, so in the second row the range {1, 4} covers the line feed, the tab, b and the
        // separator, and what remains is b at {3, 1}.
        std::string text;
        UTF16Range range;
        UTF16Range letters;
    };
    const std::vector<Case> cases = {
        {"  word  ", {0, 8}, {2, 4}},
        {"a\n\tb\u2028", {1, 4}, {3, 1}},
        {"    ", {1, 2}, {3, 0}},               // all white space: the range's end, empty
        {"\U0001F600 ", {0, 3}, {0, 2}},         // the pair stays whole
        {"word", {2, 5}, {2, 0}},               // outside the text
        {"word", {-1, 2}, {-1, 0}},
        {"\u00a0x\u3000", {0, 3}, {1, 1}},       // no-break and ideographic spaces
    };
    for (const auto& c : cases) EXPECT_EQ(PencilMark::letters(c.range, std::string_view(c.text)), c.letters) << c.text;
}

TEST(MarkTextValueOffset, AlignsAcrossBreaksAndReplacementCharacters) {
    // The first text is what the host reads out up to some point, the second its value, and the
    // result is the offset in the value where the first text ends. The line break missing from the
    // first text is stepped over: a, break, b makes 3.
    EXPECT_EQ(AccessibleFieldReader::valueOffset(u"ab", u"a\nb"), 3);
    // The object replacement character stands for something the value does not hold, so it is
    // skipped in the first text and moves the offset by nothing.
    EXPECT_EQ(AccessibleFieldReader::valueOffset(u"a\uFFFCb", u"ab"), 2);
    EXPECT_EQ(AccessibleFieldReader::valueOffset(u"ax", u"ab"), std::nullopt);
    // Nothing to align is a valid answer at offset 0, unlike a mismatch or a value that runs out
    // early, which both give no offset.
    EXPECT_EQ(AccessibleFieldReader::valueOffset(u"", u"ab"), 0);
    EXPECT_EQ(AccessibleFieldReader::valueOffset(u"abc", u"ab"), std::nullopt);
}

// A text field with a value and a caret.
struct Field {
    // Declared before element, because members are initialised in the order of declaration and
    // element is made from access.
    FakeAccess access;
    ElementRef element = access.element("field");
    // Builds a field that can be read as it stands. A test then changes single attributes, so a
    // different outcome comes from that change. The caret and the selected length are in UTF-16
    // units.
    explicit Field(const std::string& text, int64_t caret, int64_t selected = 0) {
        access.set(element, AX::role, std::string(AX::textFieldRole));
        access.set(element, AX::editable, true);
        access.set(element, AX::enabled, true);
        access.set(element, AX::value, text);
        access.set(element, AX::selectedTextRange, UTF16Range{caret, selected});
        access.set(element, AX::numberOfCharacters, utf16Length(text));
        access.set(element, AX::position, Point{10, 20});
        access.set(element, AX::size, Size{300, 40});
    }
};

TEST(MarkTextSource, ReadsTheTextAroundTheCaret) {
    Field field("Hello w\u00f6rld\u00a0\U0001F600 end", 8);
    auto source = MarkText::markSource(field.element, 42, "org.example.editor", field.access);
    ASSERT_TRUE(source);
    EXPECT_EQ(source->text, "Hello w\u00f6rld \U0001F600 end");  // no-break space read as a space
    EXPECT_EQ(source->start, 0);
    EXPECT_EQ(source->caret, 8);
    EXPECT_EQ(source->fieldCaret, 8);
    EXPECT_FALSE(source->realigned);
    EXPECT_EQ(source->pid, 42);
    EXPECT_EQ(source->bundleID, "org.example.editor");
    EXPECT_EQ(source->frame, (Rect{10, 20, 300, 40}));
    EXPECT_EQ(source->fieldRange({6, 5}), (UTF16Range{6, 5}));
}

TEST(MarkTextSource, LongFieldIsCutToTheCaptureWindowOnWholeCharacters) {
    // 9,000 units before the caret: the window starts 8,256 units before it, which here falls
    // on the second half of a surrogate pair; the window moves on to the next character.
    std::string text(743, 'x');
    for (int i = 0; i < 4128; ++i) text += "\U0001F600";  // 8,256 units
    text += "tail";
    // The text has 743 + 8,256 + 4 = 9,003 units, so the caret is at 9,000 and the window would
    // start at 744. The pairs begin at 743, which makes 744 a second half, and the start moves to
    // 745.
    int64_t caret = utf16Length(text) - 3;  // after "t"; 8,256 units back lands inside a pair
    Field field(text, caret);
    auto source = MarkText::markSource(field.element, 1, "app", field.access);
    ASSERT_TRUE(source);
    EXPECT_EQ(source->start, caret - 8256 + 1);
    // The start moved on by one unit, so the caret inside the window is one less than the full
    // 8,256. Both values have to move together, or marks would land one unit off in the field.
    EXPECT_EQ(source->caret, 8256 - 1);
    // 8,255 units lie before the caret and the three letters of "ail" after it.
    EXPECT_EQ(utf16Length(source->text), 8255 + 3);
    ASSERT_TRUE(source->text.starts_with("\U0001F600"));
    EXPECT_TRUE(source->text.ends_with("tail"));
    // Mark ranges map back onto the field's offsets.
    EXPECT_EQ(source->fieldRange({source->caret - 1, 1}), (UTF16Range{caret - 1, 1}));
    EXPECT_EQ(source->fieldRange({0, 2}), (UTF16Range{caret - 8255, 2}));
}

TEST(MarkTextSource, ReadsThroughRangesWhenThereIsNoValue) {
    Field field("abc", 2);
    // A number in place of the value leaves only the ranged read, which is asked for the whole
    // window {0, 3}.
    field.access.set(field.element, AX::value, int64_t(0));  // not a text
    field.access.setRanged(field.element, AX::stringForRange, {0, 3}, std::string("abc"));
    auto source = MarkText::markSource(field.element, 1, "app", field.access);
    ASSERT_TRUE(source);
    EXPECT_EQ(source->text, "abc");
    EXPECT_EQ(source->caret, 2);

    // A range read of the wrong length is no text.
    field.access.setRanged(field.element, AX::stringForRange, {0, 3}, std::string("ab"));
    EXPECT_FALSE(MarkText::markSource(field.element, 1, "app", field.access));
}

TEST(MarkTextSource, RealignsAHostWhoseRangesSkipLineBreaks) {
    // The value holds "ab\ncd"; the host's own offsets do not count the line break and put
    // the caret at 4 (the end).
    Field field("ab\ncd", 4);
    // The count includes the line break, so it is one more than 4, the offset the host itself
    // gives for the end.
    field.access.set(field.element, AX::numberOfCharacters, int64_t(5));
    field.access.set(field.element, "AXSelectedTextMarkerRange", std::string("marker"));
    // The text the host reads up to its caret is aligned with the value: a and b match, the break
    // is stepped over, c and d match. The caret in the value is therefore 5, while the host's 4 is
    // kept as fieldCaret for the way back.
    field.access.setRanged(field.element, AX::stringForRange, {0, 4}, std::string("abcd"));
    auto source = MarkText::markSource(field.element, 1, "app", field.access);
    ASSERT_TRUE(source);
    EXPECT_TRUE(source->realigned);
    EXPECT_EQ(source->text, "ab\ncd");
    EXPECT_EQ(source->caret, 5);
    EXPECT_EQ(source->fieldCaret, 4);
    EXPECT_EQ(source->fieldRange({3, 2}), (UTF16Range{2, 2}));

    // Text that cannot be aligned: no source.
    field.access.setRanged(field.element, AX::stringForRange, {0, 4}, std::string("abxd"));
    EXPECT_FALSE(MarkText::markSource(field.element, 1, "app", field.access));
}

// Each row changes one attribute of a field with the value "some text", 9 units long, and the
// caret at 4.
TEST(MarkTextSource, RefusesFieldsItMustNotRead) {
    struct Case {
        const char* name;
        std::function<void(Field&)> change;
    };
    // The last two rows test the length against other facts: a count of 2 lies below caret 4, and
    // a count of 12 promises more text than the 9 units of the value. In the row without a caret
    // the attribute holds a number instead of a range.
    const std::vector<Case> cases = {
        {"secure field", [](Field& f) { f.access.set(f.element, AX::subrole, std::string(AX::secureTextFieldSubrole)); }},
        {"named one-time code", [](Field& f) { f.access.set(f.element, AX::title, std::string("One-Time Code")); }},
        {"not a text field", [](Field& f) { f.access.set(f.element, AX::role, std::string("AXGroup")); }},
        {"read-only", [](Field& f) { f.access.set(f.element, AX::editable, false); }},
        {"composing", [](Field& f) { f.access.set(f.element, "AXMarkedTextRange", UTF16Range{1, 2}); }},
        {"a selection", [](Field& f) { f.access.set(f.element, AX::selectedTextRange, UTF16Range{1, 2}); }},
        {"no caret", [](Field& f) { f.access.set(f.element, AX::selectedTextRange, int64_t(3)); }},
        {"length below the caret", [](Field& f) { f.access.set(f.element, AX::numberOfCharacters, int64_t(2)); }},
        {"value shorter than the window", [](Field& f) { f.access.set(f.element, AX::numberOfCharacters, int64_t(12)); }},
    };
    for (const auto& c : cases) {
        // A new field for each row, so that one change does not carry over into the next.
        Field field("some text", 4);
        c.change(field);
        EXPECT_FALSE(MarkText::markSource(field.element, 1, "app", field.access)) << c.name;
    }
}

TEST(MarkTextSelection, CapturesTextRangeAndRectangles) {
    Field field("one two\n", 0, 8);
    auto& a = field.access;
    a.set(field.element, AX::selectedText, std::string("one\u00a0two\n"));
    a.setRanged(field.element, AX::boundsForRange, {0, 8}, Rect{10, 20, 80, 16});
    // The end rectangle is looked for backwards from the last character. The line break at 7 has
    // no width and cannot serve, so the letter at 6 supplies it.
    a.setRanged(field.element, AX::boundsForRange, {7, 1}, Rect{90, 20, 0, 16});   // the line break: no width
    a.setRanged(field.element, AX::boundsForRange, {6, 1}, Rect{82, 20, 8, 16});
    auto capture = MarkText::captureSelection(field.element, a);
    // The reason is read only when the assertion fails, because the message is evaluated only
    // then. On success there is no reason to dereference.
    ASSERT_TRUE(capture.captured()) << *capture.blockedReason();
    EXPECT_EQ(capture.captured()->text, "one two\n");
    EXPECT_EQ(capture.captured()->range, (UTF16Range{0, 8}));
    EXPECT_EQ(capture.captured()->bounds, (Rect{10, 20, 80, 16}));
    EXPECT_EQ(capture.captured()->end, (Rect{82, 20, 8, 16}));

    // Without the whole range's bounds: the first character united with the end.
    a.set(field.element, AX::size, Size{300, 40});
    // A string is not a rectangle, so the bounds of the whole range count as unavailable.
    a.setRanged(field.element, AX::boundsForRange, {0, 8}, std::string("none"));
    // The first character spans 10 to 18 across and the end 82 to 90, so together they give x 10
    // and width 80, the same as the whole range gave before.
    a.setRanged(field.element, AX::boundsForRange, {0, 1}, Rect{10, 20, 8, 16});
    capture = MarkText::captureSelection(field.element, a);
    ASSERT_TRUE(capture.captured());
    EXPECT_EQ(capture.captured()->bounds, (Rect{10, 20, 80, 16}));
}

// With no character bounds at all, the anchor is a rectangle 1 wide and 18 high at the field's
// origin, {10, 20}, and no end rectangle is reported.
TEST(MarkTextSelection, OneCharacterWithoutBoundsAnchorsAtTheField) {
    Field field("x", 0, 1);
    field.access.set(field.element, AX::selectedText, std::string("x"));
    field.access.set(field.element, AX::size, Size{300, 40});
    auto capture = MarkText::captureSelection(field.element, field.access);
    ASSERT_TRUE(capture.captured());
    EXPECT_EQ(capture.captured()->bounds, (Rect{10, 20, 1, 18}));
    EXPECT_FALSE(capture.captured()->end);

    // A field without an area offers no anchor either. The selected text is still readable, yet
    // the capture is blocked because there is no place to report for it.
    field.access.set(field.element, AX::size, Size{0, 0});
    capture = MarkText::captureSelection(field.element, field.access);
    ASSERT_TRUE(capture.blockedReason());
    EXPECT_EQ(*capture.blockedReason(), "This editor does not expose the cursor position");
}

TEST(MarkTextSelection, Refusals) {
    struct Case {
        const char* name;
        std::function<void(Field&)> change;
        std::string reason;
    };
    // Range and text must both show a selection. With the range {2, 0} the text "some" is still
    // there, and with empty text the range is still {0, 4}; both rows end in "No selection".
    const std::vector<Case> cases = {
        {"secure", [](Field& f) { f.access.set(f.element, AX::subrole, std::string(AX::secureTextFieldSubrole)); },
         "Protected field"},
        {"static text", [](Field& f) {
             // Role and editability change together here. A group that stays editable is accepted
             // at the end of this test, so the role alone does not decide.
             f.access.set(f.element, AX::role, std::string(AX::staticTextRole));
             f.access.set(f.element, AX::editable, false);
         }, "This editor does not expose an editable text field"},
        {"composing", [](Field& f) { f.access.set(f.element, "AXMarkedTextRange", UTF16Range{0, 1}); },
         "Text composition in progress"},
        {"no range", [](Field& f) { f.access.set(f.element, AX::selectedTextRange, std::string("?")); },
         "Selection active or caret unavailable"},
        {"caret only", [](Field& f) { f.access.set(f.element, AX::selectedTextRange, UTF16Range{2, 0}); },
         "No selection"},
        {"empty text", [](Field& f) { f.access.set(f.element, AX::selectedText, std::string()); }, "No selection"},
    };
    for (const auto& c : cases) {
        Field field("some text", 0, 4);
        field.access.set(field.element, AX::selectedText, std::string("some"));
        c.change(field);
        auto capture = MarkText::captureSelection(field.element, field.access);
        ASSERT_TRUE(capture.blockedReason()) << c.name;
        EXPECT_EQ(*capture.blockedReason(), c.reason) << c.name;
    }
    // Something other than a text field that edits its own text is read.
    Field field("some text", 0, 4);
    field.access.set(field.element, AX::role, std::string("AXGroup"));
    field.access.set(field.element, AX::selectedText, std::string("some"));
    field.access.setRanged(field.element, AX::boundsForRange, {0, 4}, Rect{1, 2, 30, 10});
    EXPECT_TRUE(MarkText::captureSelection(field.element, field.access).captured());
}

}  // namespace
}  // namespace moxel

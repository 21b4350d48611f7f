#include <gtest/gtest.h>

#include "Accessibility/EditableDocument.h"
#include "FakeAccess.h"
#include "Linux/AtspiFieldAccess.h"

namespace moxel {
namespace {

using testing::FakeAccess;

TEST(OffsetConversion, ScalarsAndUTF16Units) {
    const std::string text = "a\u00e9\U0001F600b\U0001F389";  // units: 1 1 2 1 2; scalars: 5
    struct Case {
        int64_t scalars;
        int64_t units;
    };
    for (auto c : std::vector<Case>{{0, 0}, {1, 1}, {2, 2}, {3, 4}, {4, 5}, {5, 7}}) {
        EXPECT_EQ(scalarToUTF16Offset(text, c.scalars), c.units) << c.scalars;
        EXPECT_EQ(utf16ToScalarOffset(text, c.units), c.scalars) << c.units;
    }
    EXPECT_EQ(scalarToUTF16Offset(text, 99), 7);      // clamped to the end
    EXPECT_EQ(utf16ToScalarOffset(text, 3), std::nullopt);  // inside the emoji's surrogate pair
    EXPECT_EQ(utf16ToScalarOffset(text, 6), std::nullopt);
    EXPECT_EQ(utf16ToScalarOffset(text, 99), 5);
    EXPECT_EQ(utf16ToScalarOffset(text, -1), std::nullopt);
}

TEST(AtspiFieldAccess, ForeignElementsAnswerNothingWithoutTouchingTheBus) {
    // Elements that did not come from AT-SPI are refused before any work is posted.
    AtspiFieldAccess access(std::make_shared<AXWatch>(), nullptr);
    auto element = std::make_shared<AccessElement>("not|atspi");
    EXPECT_FALSE(access.value(element, AX::value));
    EXPECT_FALSE(access.value(element, AX::stringForRange, UTF16Range{0, 1}));
    EXPECT_EQ(access.values(element, {AX::role, AX::value, AX::size}).size(), 3u);
    for (const auto& v : access.values(element, {AX::role, AX::value, AX::size})) EXPECT_FALSE(v);
    EXPECT_FALSE(access.watch()->timedOut);
}

// A web area with an editable region, as a browser shows a rich editor.
struct WebEditor {
    FakeAccess access;
    ElementRef area = access.element("area");
    ElementRef paragraph = access.element("paragraph");
    ElementRef input = access.element("input");
    WebEditor() {
        access.set(area, AX::role, std::string(AX::webAreaRole));
        access.set(paragraph, AX::role, std::string(AX::textAreaRole));
        access.set(input, AX::role, std::string(AX::textFieldRole));
        access.link(area, paragraph);
        access.link(area, input);
        access.set(area, AX::numberOfCharacters, int64_t(120));
    }
    // The whole area is editable and its paragraph holds the caret.
    void editableArea() {
        access.set(area, AX::editable, true);
        access.set(paragraph, AX::editable, true);
        access.set(area, AX::focusedUIElement, paragraph);
    }
};

TEST(EditableDocument, MadeOnlyWhenTheWebAreaItselfHoldsTheSelection) {
    {
        WebEditor web;
        web.editableArea();
        EXPECT_TRUE(sameElement(EditableDocument::editableHolding(web.area, web.access), web.area));
        EXPECT_TRUE(EditableDocument::make(web.area, web.access));
    }
    {
        // A text field inside the page holds the selection.
        WebEditor web;
        web.access.set(web.input, AX::editable, true);
        web.access.set(web.area, AX::focusedUIElement, web.input);
        EXPECT_TRUE(sameElement(EditableDocument::editableHolding(web.area, web.access), web.input));
        EXPECT_FALSE(EditableDocument::make(web.area, web.access));
    }
    {
        // Focus on something that takes no typing.
        WebEditor web;
        web.access.set(web.area, AX::focusedUIElement, web.paragraph);
        EXPECT_FALSE(EditableDocument::editableHolding(web.area, web.access));
        EXPECT_FALSE(EditableDocument::make(web.area, web.access));
    }
    {
        // Not a web area; an unreadable role.
        WebEditor web;
        web.editableArea();
        web.access.set(web.area, AX::role, std::string(AX::textAreaRole));
        EXPECT_FALSE(EditableDocument::make(web.area, web.access));
        FakeAccess empty;
        EXPECT_FALSE(EditableDocument::make(empty.element("x"), empty));
    }
}

TEST(EditableDocument, SelectionLengthAndAttributedText) {
    WebEditor web;
    web.editableArea();
    auto document = EditableDocument::make(web.area, web.access);
    ASSERT_TRUE(document);
    EXPECT_EQ(document->length(), 120);
    EXPECT_FALSE(document->selection());
    web.access.set(web.area, AX::selectedTextRange, UTF16Range{14, 3});
    EXPECT_EQ(document->selection(), (UTF16Range{14, 3}));
    web.access.set(web.area, AX::selectedTextRange, UTF16Range{14, -3});  // ends before it starts
    EXPECT_FALSE(document->selection());
    EXPECT_FALSE(document->composing());

    AttributedText text{"Hi", {{{0, 2}, {{"family-name", "Inter"}, {"size", "11"}}}}};
    web.access.setRanged(web.area, AX::attributedStringForRange, {3, 2}, text);
    EXPECT_EQ(document->attributedString({3, 2}), text);
    int before = web.access.calls;
    EXPECT_FALSE(document->attributedString({-1, 0}));
    EXPECT_FALSE(document->attributedString({0, -1}));
    EXPECT_EQ(web.access.calls, before);  // refused without asking the host
}

}  // namespace
}  // namespace moxel

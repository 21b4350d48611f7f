// Selection and caret moves in another application's field: through accessibility when the
// field takes it, by arrow presses when it ignores it, never when the user moved on.
#include <gtest/gtest.h>

#include "Accessibility/SelectionMoves.h"
#include "FakeAccess.h"
#include "support/FakeKeyboard.h"

namespace moxel {
namespace {

using testing::FakeEditing;
using testing::FakeKeyboard;
using testing::SteppingClock;

struct MovesBed {
    MovesBed(std::string text, UTF16Range selection) {
        clock = std::make_shared<SteppingClock>();
        keyboard = std::make_shared<FakeKeyboard>(clock);
        field = std::make_unique<FakeEditing>(std::move(text), selection, clock);
        keyboard->onPost = [this](const std::vector<KeyPress>& presses) { field->press(presses); };
        moves = std::make_unique<SelectionMoves>(keyboard, clock);
    }
    MarkSource stretch(int64_t caret, int64_t offsetInField = 0) {
        MarkSource s;
        s.element = field->element();
        s.pid = 42;
        s.text = field->value();
        s.start = offsetInField;
        s.caret = caret;
        return s;
    }
    std::shared_ptr<SteppingClock> clock;
    std::shared_ptr<FakeKeyboard> keyboard;
    std::unique_ptr<FakeEditing> field;
    std::unique_ptr<SelectionMoves> moves;
};

TEST(SelectionMoves, WithoutABaseOnlyArrowsArePressed) {
    MovesBed bed("Dear NAME, thanks", {5, 4});
    SelectionMove move{0, 0, true, -3, 5};
    EXPECT_TRUE(bed.moves->select(move, {0, 0}, std::nullopt, nullptr, 42, false));
    ASSERT_EQ(bed.keyboard->posts.size(), 1u);
    std::vector<KeyPress> expected{KeyPress::rightArrow()};
    for (int i = 0; i < 3; ++i) expected.push_back(KeyPress::leftArrow());
    for (int i = 0; i < 5; ++i) expected.push_back(KeyPress::rightArrow(ModifierFlag::shift));
    EXPECT_EQ(bed.keyboard->posts[0].presses, expected);
    EXPECT_EQ(bed.field->currentSelection(), (UTF16Range{6, 5}));
    EXPECT_EQ(bed.keyboard->posts[0].presses[0].virtualKeyCode(), 124);
    EXPECT_EQ(bed.keyboard->posts[0].presses[1].virtualKeyCode(), 123);
    EXPECT_EQ(bed.clock->pauses.back(), 0.05);
}

TEST(SelectionMoves, AFieldThatTakesTheSelectionIsNotPressed) {
    MovesBed bed("Hi NAME and PLACE", {3, 4});
    SelectionMove move{9, 5};  // PLACE, counted from the template's start at field offset 3
    EXPECT_TRUE(bed.moves->select(move, {0, 4}, 3, bed.field.get(), 42, false));
    EXPECT_EQ(bed.field->currentSelection(), (UTF16Range{12, 5}));
    EXPECT_TRUE(bed.keyboard->posts.empty());
    EXPECT_EQ(bed.field->setLog, (std::vector<UTF16Range>{{12, 5}}));
    EXPECT_EQ(bed.field->timeouts.front(), SelectionMoves::timeout);
    EXPECT_TRUE(bed.clock->pauses.empty());  // the first read back agreed
}

TEST(SelectionMoves, AFieldThatIgnoresTheSetGetsArrows) {
    struct Case {
        const char* name;
        bool answersNo;
        std::size_t reads;  // reads of the selection after the set, 0.05 s apart
    } cases[] = {
        {"refuses the set", true, 4},
        {"takes the set and ignores it", false, std::size_t(SelectionMoves::settleLimit / 0.05) + 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MovesBed bed("Hi NAME and PLACE", {3, 4});
        bed.field->ignoresSet = true;
        bed.field->answersNo = c.answersNo;
        SelectionMove move{9, 5, true, 5, 5};
        EXPECT_TRUE(bed.moves->select(move, {0, 4}, 3, bed.field.get(), 42, false));
        // The pauses between the reads, then the arrows' settle.
        EXPECT_EQ(bed.clock->pauses, std::vector<double>(c.reads, 0.05));
        ASSERT_EQ(bed.keyboard->posts.size(), 1u);
        EXPECT_EQ(bed.keyboard->posts[0].presses.size(), 11u);
        EXPECT_EQ(bed.field->currentSelection(), (UTF16Range{12, 5}));
    }
}

// A host that answers from a cache (a browser under load) shows the keys typed into a stop and
// the set selection late: the move is judged by what it shows once it catches up, and no arrows
// are pressed over a set that lands late.
TEST(SelectionMoves, AHostThatShowsMovesLateIsReadUntilItCatchesUp) {
    {
        MovesBed bed("Hi NAME and PLACE", {3, 4});
        bed.field->showsLate = 0.4;
        EXPECT_TRUE(bed.moves->select({9, 5}, {0, 4}, 3, bed.field.get(), 42, false));
        EXPECT_TRUE(bed.keyboard->posts.empty());
        EXPECT_EQ(bed.field->sets, 1);
        EXPECT_EQ(bed.field->currentSelection(), (UTF16Range{12, 5}));
    }
    {
        // "Ann" typed into the first stop shows late; PLACE is then 8 units into the template.
        MovesBed bed("Hi NAME and PLACE", {3, 4});
        bed.field->showsLate = 0.4;
        bed.field->press({KeyPress::typed("Ann")});
        EXPECT_TRUE(bed.moves->select({8, 5}, {3, 0}, 3, bed.field.get(), 42, false));
        EXPECT_TRUE(bed.keyboard->posts.empty());
        EXPECT_EQ(bed.field->value(), "Hi Ann and PLACE");
        EXPECT_EQ(bed.field->currentSelection(), (UTF16Range{11, 5}));
    }
}

TEST(SelectionMoves, RefusedWithoutTouchingTheField) {
    struct Case {
        const char* name;
        std::function<void(MovesBed&)> arrange;
        SelectionMove move;
        std::optional<int64_t> base;
    } cases[] = {
        {"the user clicked elsewhere", [](MovesBed& b) { b.field->setValue("Hi NAME and PLACE", {1, 0}); }, {9, 5}, 3},
        {"secure input", [](MovesBed& b) { b.keyboard->secure = true; }, {9, 5}, 3},
        {"another application in front", [](MovesBed& b) { b.keyboard->front = 8; }, {9, 5}, 3},
        {"too many arrows", nullptr, {0, 0, true, 1000, 1000}, std::nullopt},
        {"arrows that cannot be made", [](MovesBed& b) { b.keyboard->failPost = true; }, {0, 0, false, 2}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MovesBed bed("Hi NAME and PLACE", {3, 4});
        if (c.arrange) c.arrange(bed);
        EXPECT_FALSE(bed.moves->select(c.move, {0, 4}, c.base, bed.field.get(), 42, false));
        EXPECT_TRUE(bed.keyboard->posts.empty());
        EXPECT_EQ(bed.field->sets, 0);
    }
    MovesBed bed("Hi NAME and PLACE", {3, 4});
    EXPECT_FALSE(bed.moves->select({9, 5}, {0, 4}, 3, bed.field.get(), 42, true));  // an input method composes
    EXPECT_TRUE(bed.moves->select({0, 0, false, 1000, 1000}, {0, 4}, std::nullopt, nullptr, 42, false));  // 2000 is allowed
}

TEST(SelectionMoves, ArrowsWaitWhileShiftIsHeld) {
    MovesBed bed("abc", {0, 0});
    int checks = 0;
    bed.keyboard->modifierScript = [&] { return ++checks <= 3 ? ModifierFlag::shift : ModifierFlag::command; };
    EXPECT_TRUE(bed.moves->select({0, 0, false, 2}, {0, 0}, std::nullopt, nullptr, 42, false));
    EXPECT_EQ(checks, 40);
    EXPECT_EQ(std::count(bed.clock->pauses.begin(), bed.clock->pauses.end(), 0.01), 3);
    EXPECT_EQ(bed.field->currentSelection(), (UTF16Range{2, 0}));
}

TEST(CaretMoves, ForwardThroughAccessibilityOrArrows) {
    {
        MovesBed bed("one two three", {4, 0});
        auto source = bed.stretch(0, 4);  // the stretch starts at the caret
        source.text = "two three";
        EXPECT_TRUE(bed.moves->moveCaret(0, source, *bed.field, false));  // already there
        EXPECT_EQ(bed.field->selectionReads, 0);
        EXPECT_TRUE(bed.moves->moveCaret(3, source, *bed.field, false));
        EXPECT_EQ(bed.field->currentSelection(), (UTF16Range{7, 0}));
        EXPECT_TRUE(bed.keyboard->posts.empty());
    }
    {
        // A field that ignores the set: one Right press per character, a wave and an accented
        // letter being one each.
        MovesBed bed("a\U0001F44Be\u0301b", {1, 0});
        bed.field->ignoresSet = true;
        EXPECT_TRUE(bed.moves->moveCaret(5, bed.stretch(1), *bed.field, false));
        ASSERT_EQ(bed.keyboard->posts.size(), 1u);
        EXPECT_EQ(bed.keyboard->posts[0].presses, std::vector<KeyPress>(2, KeyPress::rightArrow()));
        EXPECT_EQ(bed.clock->pauses, (std::vector<double>{0.01, 0.01, 0.05}));
    }
}

TEST(CaretMoves, Refusals) {
    struct Case {
        const char* name;
        std::string text;
        UTF16Range selection;
        int64_t caret;
        int64_t offset;
        std::function<void(MovesBed&)> arrange;
    } cases[] = {
        {"backwards", "one two", {4, 0}, 4, 2, nullptr},
        {"beyond the text", "one two", {4, 0}, 4, 8, nullptr},
        {"a selection, not a caret", "one two", {4, 2}, 4, 6, nullptr},
        {"caret elsewhere", "one two", {1, 0}, 4, 6, nullptr},
        {"right-to-left text the field will not take", "x \u05E9\u05DC\u05D5\u05DD", {2, 0}, 2, 5,
         [](MovesBed& b) { b.field->ignoresSet = true; }},
        {"arabic", "x \u0645\u0631\u062D\u0628\u0627", {2, 0}, 2, 5, [](MovesBed& b) { b.field->ignoresSet = true; }},
        {"selection unreadable", "one two", {4, 0}, 4, 6, [](MovesBed& b) { b.field->unreadable = true; }},
        {"secure input", "one two", {4, 0}, 4, 6, [](MovesBed& b) { b.keyboard->secure = true; }},
        {"another application in front", "one two", {4, 0}, 4, 6, [](MovesBed& b) { b.keyboard->front = 3; }},
        {"no mapping to the field", "one two", {4, 0}, 4, 6, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MovesBed bed(c.text, c.selection);
        if (c.arrange) c.arrange(bed);
        auto source = bed.stretch(c.caret);
        if (std::string(c.name) == "no mapping to the field") source.realigned = true;  // and no field caret
        EXPECT_FALSE(bed.moves->moveCaret(c.offset, source, *bed.field, false));
        EXPECT_TRUE(bed.keyboard->posts.empty());
        EXPECT_EQ(bed.field->currentSelection(), c.selection);
    }
}

// The system editing reads through the raw access and writes through the setter.
class RecordingSetter final : public SelectionSetter {
public:
    bool setSelection(const ElementRef&, UTF16Range range) override {
        selections.push_back(range);
        return true;
    }
    bool selectedTextSettable(const ElementRef&) override { return true; }
    bool replaceText(const ElementRef&, UTF16Range range, const std::string& text) override {
        replaced.emplace_back(range, text);
        return true;
    }
    void setTimeout(const ElementRef&, double seconds) override { timeouts.push_back(seconds); }
    std::vector<UTF16Range> selections;
    std::vector<std::pair<UTF16Range, std::string>> replaced;
    std::vector<double> timeouts;
};

TEST(SystemSelectionEditing, ReadsThroughAccessAndWritesThroughTheSetter) {
    testing::FakeAccess access;
    auto element = access.element("field");
    access.set(element, AX::selectedTextRange, UTF16Range{2, 3});
    access.setRanged(element, AX::stringForRange, {0, 5}, std::string("a\u00A0b\u00A0c"));
    RecordingSetter setter;
    SystemSelectionEditing editing(element, access, setter);
    EXPECT_EQ(editing.selection(), (UTF16Range{2, 3}));
    EXPECT_EQ(editing.text({0, 5}), "a b c");  // no-break spaces read as spaces
    EXPECT_FALSE(editing.text({1, 1}));
    EXPECT_TRUE(editing.setSelectedText("new"));
    ASSERT_EQ(setter.replaced.size(), 1u);
    EXPECT_EQ(setter.replaced[0].first, (UTF16Range{2, 3}));
    EXPECT_FALSE(editing.setSelection({-1, 2}));
    EXPECT_TRUE(setter.selections.empty());
    editing.setTimeout(0.3);
    EXPECT_EQ(access.timeouts["field"], 0.3);
    EXPECT_EQ(setter.timeouts, (std::vector<double>{0.3}));

    // select(): 0 tries trusts the set; otherwise the read back decides.
    SteppingClock clock;
    EXPECT_TRUE(editing.select({4, 0}, 0, 0.01, clock));
    EXPECT_FALSE(editing.select({4, 0}, 3, 0.01, clock));  // the fake access still answers (2, 3)
    EXPECT_EQ(clock.pauses, (std::vector<double>{0.01, 0.01}));
    access.set(element, AX::selectedTextRange, UTF16Range{4, 0});
    EXPECT_TRUE(editing.select({4, 0}, 3, 0.01, clock));
}

}  // namespace
}  // namespace moxel

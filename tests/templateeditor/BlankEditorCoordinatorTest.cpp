// The template editor's logic without a view: typed and pasted syntax turning into badges,
// inserting blanks, fields and optional parts, the forms' live changes and their one undo
// step each, removing arms and parts, moving a badge, and the marks' problem flags.
#include <gtest/gtest.h>

#include "TemplateEditing/BlankEditorCoordinator.h"
#include "templateeditor/DrawnBadges.h"

using namespace moxel;
using Coordinator = BlankEditorCoordinator;
using moxel::editortest::drawn;

namespace {

// One call per unit stands for one key press, so the editor sees the syntax while it is still
// incomplete. A character beyond the BMP would arrive as two calls.
void typeEach(Coordinator& editor, const std::u16string& text) {
    for (char16_t c : text) editor.type(std::u16string(1, c));
}

// A selection is a start and a length, so a caret has length 0 and a selected badge length 1.
Coordinator::Selection caret(int64_t at) { return {at, 0}; }

// Null covers plain text as well as the badges of fields and unknown names, which are other cell
// types.
const BadgeCell* cell(const Coordinator& editor, int64_t index) {
    auto badge = editor.contents().badge(index);
    return badge ? std::get_if<BadgeCell>(badge) : nullptr;
}

}  // namespace

TEST(BlankEditorCoordinator, TypedSyntaxBecomesABadgeOnItsClosingBraceAndUndoesInSteps) {
    std::vector<std::string> published;
    Coordinator editor("Hi ", [&](const std::string& t) { published.push_back(t); });
    typeEach(editor, u"${1");
    // An unclosed "${1" is still plain text; the closing brace is what triggers the conversion.
    EXPECT_TRUE(editor.contents().badges().empty());
    editor.type(u"}");
    EXPECT_EQ(drawn(editor.contents()), "Hi [${1}]");
    EXPECT_EQ(editor.selection(), caret(4));
    EXPECT_EQ(editor.text(), "Hi ${1}");
    EXPECT_EQ(published.back(), "Hi ${1}");

    ASSERT_EQ(editor.undoName(), "Typing");
    // The conversion is its own step on top of the typing, so the first undo gives back the four
    // typed characters, and the second removes them all at once.
    editor.undo();  // the conversion
    EXPECT_EQ(drawn(editor.contents()), "Hi ${1}");
    EXPECT_TRUE(editor.contents().badges().empty());
    editor.undo();  // the typing, one step
    EXPECT_EQ(editor.text(), "Hi ");
    EXPECT_FALSE(editor.canUndo());
    // The first redo restores the typed text as it was, still without a badge. The conversion is
    // the second redo; were it done already here, that step would have nothing left to bring back.
    editor.redo();
    EXPECT_TRUE(editor.contents().badges().empty());  // redoing does not convert
    editor.redo();
    EXPECT_EQ(drawn(editor.contents()), "Hi [${1}]");
}

TEST(BlankEditorCoordinator, APasteTurnsEverySyntaxIntoBadgesInOneStep) {
    Coordinator editor("> <");
    // The caret stands between "> " and "<", so the paste must leave the text on both sides alone.
    editor.select(caret(2));
    editor.paste("Hi ${me.name}, ${1|a,b|}");
    EXPECT_EQ(drawn(editor.contents()), "> Hi [${me.name}], [${1|a,b|}]<");
    // Two units before the caret, "Hi " to 5, a badge, ", " to 8 and the second badge put the
    // caret at 9.
    EXPECT_EQ(editor.selection(), caret(9));
    EXPECT_EQ(editor.undoName(), "Paste");
    // Four units from 5 hold the first badge, the comma, the space and the second badge; copying
    // gives their written template text rather than placeholders.
    editor.select({5, 4});
    EXPECT_EQ(editor.copied(), "${me.name}, ${1|a,b|}");
    editor.undo();
    EXPECT_EQ(editor.text(), "> <");
}

TEST(BlankEditorCoordinator, InsertsBlankSortsWithTheNextNumberAndTheRightSpaces) {
    struct Case {
        std::string text;
        int64_t at;
        BlankKind kind;
        std::string after;
        bool formOpens;
        std::optional<Template::Blank::Kind> described;
    };
    // A new number is one above the highest in use, so 1, 2 and 5 lead to 6 and the gap at 3 is
    // not filled; "$0" does not count. The offset 14 lies beyond the contents, which are only 6
    // units long with badges as single units, and the blank lands at the end. A caret mark gets no
    // space before it.
    const Case cases[] = {
        {"Dear", 4, BlankKind::blank, "Dear ${1}", true, {}},
        {"", 0, BlankKind::blank, "${1}", true, {}},
        {"${1} ${2} ${5}x", 14, BlankKind::blank, "${1} ${2} ${5}x ${6}", true, {}},
        {"$0", 2, BlankKind::blank, "$0 ${1}", true, {}},
        {"Dear", 4, BlankKind::caret, "Dear$0", false, {}},
        {"On", 2, BlankKind::date, "On ${1:today}", true, Template::Blank::Kind::date},
        {"Pick", 4, BlankKind::choice, "Pick ${1||}", true, {}},
        {"x", 0, BlankKind::number, "${1} x", true, Template::Blank::Kind::number},
    };
    for (const auto& c : cases) {
        std::vector<std::pair<int64_t, Template::Blank::Kind>> made;
        // The last callback receives the number and kind of a new blank that comes with a
        // described kind. Only the date and number rows expect a call.
        Coordinator editor(c.text, {}, [&](int64_t n, Template::Blank::Kind k) { made.emplace_back(n, k); });
        editor.select(caret(c.at));
        auto index = editor.insert(c.kind);
        ASSERT_TRUE(index) << c.after;
        EXPECT_EQ(editor.text(), c.after);
        EXPECT_NE(cell(editor, *index), nullptr) << c.after;
        // The caret stops directly behind the badge, before any space that was added after it, as
        // in the row that makes "${1} x".
        EXPECT_EQ(editor.selection(), caret(*index + 1)) << c.after;
        EXPECT_EQ(editor.openForm() == Coordinator::Form::blank, c.formOpens) << c.after;
        EXPECT_EQ(made.empty(), !c.described) << c.after;
        if (c.described && !made.empty()) EXPECT_EQ(made.front().second, *c.described);
    }
}

TEST(BlankEditorCoordinator, WordsFollowTheLastChoiceOrANewYesNo) {
    Coordinator plain("If ");
    // With no choice in the text, a yes/no part is made under the first free number. The caret
    // goes behind the opening mark, where the words for "yes" belong.
    plain.insert(BlankKind::words);
    EXPECT_EQ(drawn(plain.contents()), "If [${1=yes:][|no:][}]");
    EXPECT_EQ(plain.openForm(), Coordinator::Form::words);
    EXPECT_EQ(plain.selection(), caret(4));

    Coordinator choices("${1|a,b|} ${3|x,y,z|} ");
    // The part follows the last choice, 3, and gets one empty arm for each of its three words.
    choices.insert(BlankKind::words);
    EXPECT_EQ(choices.text(), "${1|a,b|} ${3|x,y,z|} ${3=x:|y:|z:}");
    // While the words form is open, following another choice rebuilds the marks.
    choices.refollow(1, {"a", "b"});
    EXPECT_EQ(choices.text(), "${1|a,b|} ${3|x,y,z|} ${1=a:|b:}");
    // Two badges and two spaces fill units 0 to 3, the rebuilt opening mark is at 4, and the caret
    // returns to 5, inside the first arm.
    EXPECT_EQ(choices.selection(), caret(5));
    choices.closeForm();
    // Once the form is closed the part is settled, so a further call changes nothing.
    choices.refollow(3, {"x"});
    EXPECT_EQ(choices.text(), "${1|a,b|} ${3|x,y,z|} ${1=a:|b:}");
    ASSERT_EQ(choices.undoName(), "Insert Words for a Choice");
    // The insertion and the later change of choice share one step: undo removes the whole part,
    // and redo brings back its last shape, not the first one with three arms.
    choices.undo();
    EXPECT_EQ(choices.text(), "${1|a,b|} ${3|x,y,z|} ");
    choices.redo();
    EXPECT_EQ(choices.text(), "${1|a,b|} ${3|x,y,z|} ${1=a:|b:}");
}

TEST(BlankEditorCoordinator, ABlankUsedTwiceChangesEverywhereAndUndoesAsOneChangeBlank) {
    Coordinator editor("${1} and ${1}");
    ASSERT_TRUE(editor.open(0));
    // Both places of blank 1 are found: the second stands at 6, after the first badge and the five
    // units of " and ".
    EXPECT_EQ(editor.places(1), (std::vector<int64_t>{0, 6}));
    editor.retoken(1, Snippet::Token::blank(1, "name"));
    EXPECT_EQ(editor.text(), "${1:name} and ${1:name}");  // live
    editor.retoken(1, Snippet::Token::blank(1, "your name"));
    // While the form is open its changes show in the text but are not yet on the undo stack.
    // Closing it records them as one step from the text before to the last version, skipping
    // "name".
    EXPECT_FALSE(editor.canUndo());
    editor.closeForm();
    ASSERT_EQ(editor.undoName(), "Change Blank");
    editor.undo();
    EXPECT_EQ(editor.text(), "${1} and ${1}");
    editor.redo();
    EXPECT_EQ(editor.text(), "${1:your name} and ${1:your name}");

    // Opening and closing a form without a change must not leave an empty step behind.
    Coordinator unchanged("${1}");
    unchanged.open(0);
    unchanged.closeForm();
    EXPECT_FALSE(unchanged.canUndo());
}

TEST(BlankEditorCoordinator, ANewChoiceLeftWithoutWordsGoesWithItsSpaces) {
    Coordinator editor("Pick please");
    editor.select(caret(4));
    auto index = editor.insert(BlankKind::choice);
    ASSERT_TRUE(index);
    // The space before the choice was added with it, while the one after it was in the text
    // already. Closing the form without words takes away the badge and the added space, and no
    // undo step remains of the whole attempt.
    EXPECT_EQ(editor.text(), "Pick ${1||} please");
    editor.closeForm();
    EXPECT_EQ(editor.text(), "Pick please");
    EXPECT_FALSE(editor.canUndo());

    // With words it stays, and its insertion undoes and redoes with them.
    editor.select(caret(4));
    editor.insert(BlankKind::choice);
    // Words given while the form is open join the insertion, so a single undo and redo covers
    // both.
    editor.retoken(1, Snippet::Token::choice(1, {"tea", "coffee"}));
    editor.closeForm();
    EXPECT_EQ(editor.text(), "Pick ${1|tea,coffee|} please");
    editor.undo();
    editor.redo();
    EXPECT_EQ(editor.text(), "Pick ${1|tea,coffee|} please");

    // An existing choice whose words are all removed stays.
    Coordinator existing("${1|a|}");
    existing.open(0);
    existing.retoken(1, Snippet::Token::choice(1, {}));
    existing.closeForm();
    EXPECT_EQ(existing.text(), "${1||}");
    EXPECT_EQ(existing.undoName(), "Change Blank");
}

TEST(BlankEditorCoordinator, OpensTheFormThatFitsABadge) {
    // Badges and single spaces alternate, so the first four badges have even offsets 0 to 6 and
    // the opening mark is at 8.
    Coordinator editor("$0 ${1} ${me.name} ${nosuch} ${1=a:x} plain");
    struct Case {
        int64_t index;
        bool opens;
        Coordinator::Form form;
    };
    // The caret mark has nothing to set and offset 1 is a space, so neither opens a form.
    const Case cases[] = {
        {0, false, Coordinator::Form::none},  {2, true, Coordinator::Form::blank}, {4, true, Coordinator::Form::field},
        {6, true, Coordinator::Form::unknown},  {8, true, Coordinator::Form::mark},  {1, false, Coordinator::Form::none},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(editor.open(c.index), c.opens) << c.index;
        EXPECT_EQ(editor.openForm(), c.form) << c.index;
        // Opening a form also selects its badge, one unit long.
        if (c.opens) EXPECT_EQ(editor.selection(), (Coordinator::Selection{c.index, 1}));
        editor.closeForm();
    }
    editor.select({4, 1});
    EXPECT_TRUE(editor.openSelected());
    EXPECT_EQ(editor.openForm(), Coordinator::Form::field);
}

TEST(BlankEditorCoordinator, AFieldFormChangeIsOneChangeField) {
    Coordinator editor("Hi ${me.name}");
    editor.open(3);
    // A field's change is addressed by the badge's offset, not by a number as with blanks. Both
    // calls land in the single step that closing the form records.
    editor.refield(3, Snippet::Field("me.name", {"first"}));
    editor.refield(3, Snippet::Field("me.name", {"first"}, std::nullopt, std::string("there")));
    EXPECT_EQ(editor.text(), "Hi ${me.name|first:there}");
    editor.closeForm();
    ASSERT_EQ(editor.undoName(), "Change Field");
    editor.undo();
    EXPECT_EQ(editor.text(), "Hi ${me.name}");
}

TEST(BlankEditorCoordinator, RemovesAnArmOrTheWholeOptionalPart) {
    const std::string text = "${1|yes,no|} ${1=yes:Dear |no:Hi }x";
    // Badges: 0 choice, 2 when, 8 orWhen, 12 end.
    struct Case {
        std::string source;
        int64_t at;
        std::string after;
    };
    // Removing the first arm turns the second into the opening one, "${1=no:". Removing the end
    // mark takes the whole part with all its words, and so does removing the only arm, since a
    // part without arms cannot stand.
    const Case cases[] = {
        {text, 8, "${1|yes,no|} ${1=yes:Dear }x"},
        {text, 2, "${1|yes,no|} ${1=no:Hi }x"},
        {text, 12, "${1|yes,no|} x"},
        {"${1|yes|} ${1=yes:Dear }x", 2, "${1|yes|} x"},
    };
    for (const auto& c : cases) {
        Coordinator editor(c.source);
        ASSERT_NE(cell(editor, c.at), nullptr) << c.at;
        // The form is open when its part is removed, yet the undo stack gets one "Delete" that
        // restores the complete source.
        editor.open(c.at);
        editor.removePart(c.at);
        EXPECT_EQ(editor.text(), c.after) << c.at;
        EXPECT_EQ(editor.undoName(), "Delete");
        editor.undo();
        EXPECT_EQ(editor.text(), c.source);
    }
}

TEST(BlankEditorCoordinator, FindsTheMarksOfTheInnerPartOnly) {
    Coordinator editor("${1=a:${2=b:x}|c:y}");
    // Badges: 0 when 1, 1 when 2, 3 end 2, 4 orWhen 1, 6 end 1.
    EXPECT_EQ(editor.marks(1), (std::vector<int64_t>{1, 3}));
    EXPECT_EQ(editor.marks(4), (std::vector<int64_t>{0, 4, 6}));
    EXPECT_TRUE(editor.marks(2).empty());
}

TEST(BlankEditorCoordinator, AMarkFormChangeIsOneChangeWordsForAChoiceAndFlagsFollow) {
    Coordinator editor("${1|yes,no|} ${1=yes:Dear }");
    ASSERT_NE(cell(editor, 2), nullptr);
    EXPECT_FALSE(cell(editor, 2)->flagged);
    EXPECT_TRUE(editor.markProblems(2).empty());
    editor.open(2);
    // The choice offers only yes and no, so a mark for "maybe" can never match and must be
    // flagged.
    editor.remark(2, Snippet::Token::when(1, {"maybe"}, true));
    EXPECT_EQ(editor.text(), "${1|yes,no|} ${1=maybe:Dear }");
    EXPECT_TRUE(cell(editor, 2)->flagged);  // no such choice, flagged without rebuilding
    auto problems = editor.markProblems(2);
    ASSERT_FALSE(problems.empty());
    // The problem is shown to the writer as a sentence, so it has to end like one.
    EXPECT_TRUE(problems.front().back() == '.' || problems.front().back() == '?') << problems.front();
    editor.closeForm();
    EXPECT_EQ(editor.undoName(), "Change Words for a Choice");
    // Flags are worked out again after an undo too, so the mark loses its flag when the old word
    // returns.
    editor.undo();
    EXPECT_FALSE(cell(editor, 2)->flagged);

    Coordinator still("${1|a|} ${1=a:x}");
    still.open(2);
    still.closeForm();
    EXPECT_FALSE(still.canUndo());
}

TEST(BlankEditorCoordinator, MovesABadgeToAnotherLineInOneStep) {
    Coordinator editor("${1} first\nsecond ");
    // The target offset is counted in the text before the move. The badge takes the space behind
    // it away from the first line, and as "second " already ends in a space, none is added where
    // it lands.
    EXPECT_TRUE(editor.move(0, editor.contents().length()));
    EXPECT_EQ(editor.text(), "first\nsecond ${1}");  // its space goes with it
    EXPECT_EQ(editor.undoName(), "Move");
    EXPECT_FALSE(editor.move(3, 5));  // not a badge
    editor.undo();
    EXPECT_EQ(editor.text(), "${1} first\nsecond ");
}

TEST(BlankEditorCoordinator, OnlyATextFromOutsideIsBadgedAgain) {
    Coordinator editor("Hi ${me.name}");
    editor.open(3);
    editor.closeForm();
    editor.type(u"!");
    ASSERT_TRUE(editor.canUndo());
    // A text equal to the current one is treated as the editor's own and leaves contents and
    // history alone. Any other text replaces the contents, is badged afresh and clears the
    // history, since the old steps no longer fit it.
    editor.setText(editor.text());  // its own echo
    EXPECT_TRUE(editor.canUndo());
    editor.setText("Other ${1}");
    EXPECT_EQ(drawn(editor.contents()), "Other [${1}]");
    EXPECT_FALSE(editor.canUndo());
}

TEST(BlankEditorCoordinator, DeletingBackwardTakesWholeCharactersAndBadges) {
    Coordinator editor("a\U0001F600${1}");
    // The first deletion removes the badge with all four characters of its written form; the next
    // removes both units of the emoji, as half a pair would not be a valid character.
    editor.deleteBackward();
    EXPECT_EQ(editor.text(), "a\U0001F600");
    editor.deleteBackward();
    EXPECT_EQ(editor.text(), "a");
    // The two deletions in a row count as one step, so a single undo brings back the emoji and the
    // badge together.
    editor.undo();
    EXPECT_EQ(editor.text(), "a\U0001F600${1}");
}

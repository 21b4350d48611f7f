// The warnings under the editor's text and the hints of its blanks: glued blanks counted and
// fixed, choice faults counted, a near duplicate among the own templates, hints kept in the
// blank descriptions and dropped with them.
#include <gtest/gtest.h>

#include "TemplateEditing/EditorWarnings.h"
#include "TemplateEditing/TemplateDraft.h"
#include "Templates/Snippet.h"
#include "Templates/Templates.h"
#include "templatestore/StoreRig.h"

using namespace moxel;

// A blank is glued when a letter runs straight into it: "Dear ${1}" has its space and gives
// nothing, "Dear${1:Sam}" gives a warning. The comma after the blank does not count as a join. The
// sentence quotes what would be typed, and the button's wording follows the number of joins.
TEST(EditorWarnings, GluedBlanksAreCountedAndOneFixAddsEverySpace) {
    EXPECT_EQ(EditorWarnings::glued("Dear ${1}, thanks"), std::nullopt);
    auto one = EditorWarnings::glued("Dear${1:Sam}, thanks");
    ASSERT_TRUE(one);
    EXPECT_EQ(one->button, "Add a space");
    EXPECT_EQ(one->sentence.back(), '.');
    EXPECT_EQ(one->sentence.rfind("This types \u201c", 0), 0u);

    auto two = EditorWarnings::glued("Dear${1:Sam} and${2:Kim}");
    ASSERT_TRUE(two);
    EXPECT_EQ(two->button, "Add spaces");
    EXPECT_NE(two->sentence.find(", and 1 more place like it."), std::string::npos) << two->sentence;
    // The first join is the one quoted, so the tail counts the others: three joins give "2 more
    // places", two give "1 more place" in the singular.
    auto three = EditorWarnings::glued("a${1:x} b${2:y} c${3:z}");
    ASSERT_TRUE(three);
    EXPECT_NE(three->sentence.find(", and 2 more places like it."), std::string::npos) << three->sentence;
    // The fix and the warning must agree on what a join is: text that has been through
    // spacingJoins leaves nothing to warn about, however many joins it had.
    EXPECT_EQ(EditorWarnings::glued(Snippet::spacingJoins("a${1:x} b${2:y} c${3:z}")), std::nullopt);
}

// A choice fault here is a condition on an option its blank does not offer. Blank 1 offers a and
// b, so ${1=a:x} passes and ${1=c:x} is a fault.
TEST(EditorWarnings, ChoiceFaultsAreCountedAfterTheFirst) {
    EXPECT_EQ(EditorWarnings::choices("${1|a,b|} ${1=a:x}"), std::nullopt);
    auto one = EditorWarnings::choices("${1|a,b|} ${1=c:x}");
    ASSERT_TRUE(one);
    EXPECT_TRUE(one->back() == '.' || one->back() == '?') << *one;
    // Conditions on c, d and e are three faults in one text, still told in a single sentence that
    // describes one and counts the rest.
    auto many = EditorWarnings::choices("${1|a,b|} ${1=c:x} ${1=d:y} ${1=e:z}");
    ASSERT_TRUE(many);
    EXPECT_NE(many->find(" more like it."), std::string::npos) << *many;
}

// The word splitter is passed in, so the comparison works on the words it returns for each
// template. The unrelated template stands first in the list, which shows the match is found by its
// words and not by its position.
TEST(EditorWarnings, ANearDuplicateIsAnotherOwnTemplateWithNearlyTheSameWords) {
    auto words = [](const Template& t) { return Templates::comparisonWords(t.text); };
    auto same = test::makeTemplate("hello", "Thank you very much for your kind order today");
    auto other = test::makeTemplate("other", "Something else entirely about a meeting soon");
    EXPECT_EQ(EditorWarnings::duplicate("Thank you very much for your kind order today", {other, same}, "draft-id", ";", words),
              "Much like ;hello, which you already have.");
    EXPECT_EQ(EditorWarnings::duplicate(same.text, {same}, same.id, ";", words), std::nullopt);  // itself
    // Sharing the opening words is not enough: two words against nine is no near duplicate.
    EXPECT_EQ(EditorWarnings::duplicate("Thank you", {same}, "draft-id", ";", words), std::nullopt);
}

TEST(EditorWarnings, HintsLiveInTheBlankDescriptionsAndGoWithThem) {
    test::StoreRig rig;
    auto& store = rig.loaded();
    TemplateDraft draft(test::makeTemplate("d", "${1} ${2}"), true, store, rig.clock);
    // A hint is cut to 80 characters when it is set, so 90 go in and 80 are kept.
    draft.setHint(1, std::string(90, 'h'));
    ASSERT_TRUE(draft.draft().blanks);
    EXPECT_EQ(draft.draft().blanks->at("1").hint, std::string(80, 'h'));
    // Giving blank 2 a kind keeps the description map alive, so the next step can show that only
    // the entry of blank 1 goes when its hint is emptied.
    draft.setKind(Template::Blank::Kind::date, 2);
    draft.setHint(1, std::string());
    ASSERT_TRUE(draft.draft().blanks);
    EXPECT_EQ(draft.draft().blanks->count("1"), 0u);
    draft.setHint(2, std::string("when"));
    draft.setHint(2, std::nullopt);
    EXPECT_EQ(draft.draft().blanks->at("2").type, Template::Blank::Kind::date);  // kept: its kind is set
    // With one blank and no kind set, emptying the hint removes the last entry, and the whole map
    // becomes nullopt instead of staying behind empty.
    TemplateDraft lone(test::makeTemplate("e", "${1}"), true, store, rig.clock);
    lone.setHint(1, std::string("x"));
    lone.setHint(1, std::string());
    EXPECT_EQ(lone.draft().blanks, std::nullopt);
}

// The badge forms' rules: comma lists, switching a blank to a choice and back, the use count,
// the words of an optional part's mark and of a new optional part's choice.
#include <gtest/gtest.h>

#include "TemplateEditing/BadgeForms.h"

using namespace moxel;
using Kind = Snippet::Token::Kind;

// Each row goes through commaList, which splits at commas, trims spaces and tabs from each piece
// and drops the pieces left empty, so a list of only commas gives no words at all.
TEST(BadgeForms, CommaListsKeepOnlyTrimmedWords) {
    struct Case {
        std::string text;
        std::vector<std::string> words;
    };
    const Case cases[] = {
        {" tea ,, coffee,\t", {"tea", "coffee"}},
        {" , ,", {}},
        {"", {}},
        {"one", {"one"}},
        {"a\nb, c", {"a\nb", "c"}},  // line breaks are not trimmed
    };
    for (const auto& c : cases) EXPECT_EQ(BadgeForms::commaList(c.text), c.words) << c.text;
    // Joining for a sentence puts commas between the words and "or" before the last one. An empty
    // list gives an empty text and a single word stands alone.
    EXPECT_EQ(BadgeForms::listed({}), "");
    EXPECT_EQ(BadgeForms::listed({"a"}), "a");
    EXPECT_EQ(BadgeForms::listed({"a", "b", "c"}), "a, b or c");
}

TEST(BadgeForms, ABlankFormDescribesABlankOrAChoice) {
    // The second argument is how many places use the blank. One place gives no use text; the form
    // opened with 2 below does.
    auto form = BadgeForms::BlankForm::opening(Snippet::Token::blank(2, "your name"), 1);
    EXPECT_EQ(form.token(), Snippet::Token::blank(2, "your name"));
    EXPECT_EQ(form.usesText(), std::nullopt);
    // The name carries over as the only word of the new choice, so switching the kind loses
    // nothing the writer typed.
    form.switchKind(Kind::choice);
    EXPECT_EQ(form.choices, "your name");
    EXPECT_EQ(form.token(), Snippet::Token::choice(2, {"your name"}));
    form.choices = " , ";
    EXPECT_EQ(form.token(), std::nullopt);  // nothing handed back until a word is typed
    form.choices = "tea, coffee";
    // With the name emptied, switching back takes the first word of the list, here "tea" from
    // "tea, coffee".
    form.name = "";
    form.switchKind(Kind::blank);
    EXPECT_EQ(form.name, "tea");
    // A name of only spaces is trimmed to nothing and still makes a valid blank, while a choice
    // without words hands back no token.
    form.name = "   ";
    EXPECT_EQ(form.token(), Snippet::Token::blank(2, ""));

    // The empty word in the middle is left out of the editable list, so "a", "", "b" opens as "a,
    // b".
    auto twice = BadgeForms::BlankForm::opening(Snippet::Token::choice(1, {"a", "", "b"}), 2);
    EXPECT_EQ(twice.choices, "a, b");
    EXPECT_EQ(twice.name, "");
    EXPECT_EQ(twice.usesText(), "Used 2 times. Each place gets what you fill in.");
}

TEST(BadgeForms, AMarkFormWordsWhenItsWordsAreTyped) {
    // The list given second holds the words of the choice being followed; detail() spells them out
    // before saying when the text is typed.
    auto when = BadgeForms::MarkForm::opening(Snippet::Token::when(3, {"paid"}, true), {"paid", "free", "trial"});
    EXPECT_EQ(when.named, "paid");
    EXPECT_EQ(when.prompt(), "paid");
    EXPECT_EQ(when.detail(), "Choice 3 is paid, free or trial. The words after this mark are typed when it\u2019s this one.");
    // Two words turn the ending from "this one" into "one of these", and the token takes both.
    when.named = "paid, trial";
    EXPECT_EQ(when.detail(), "Choice 3 is paid, free or trial. The words after this mark are typed when it\u2019s one of these.");
    EXPECT_EQ(when.token(), Snippet::Token::when(3, {"paid", "trial"}, true));
    when.named = ",";
    EXPECT_EQ(when.token(), std::nullopt);

    // With the flag false the token is a later arm, orWhen. As the choice's words are not known
    // here, the detail leaves out the sentence that lists them and the prompt falls back to
    // "paid".
    auto orWhen = BadgeForms::MarkForm::opening(Snippet::Token::when(3, {"free"}, false), {});
    EXPECT_EQ(orWhen.prompt(), "paid");
    EXPECT_EQ(orWhen.detail(), "The words after this mark are typed when it\u2019s this one.");
    EXPECT_EQ(orWhen.token()->kind, Kind::orWhen);

    // An end mark carries no words, so it has only a detail to show and no token to hand back.
    auto end = BadgeForms::MarkForm::opening(Snippet::Token::end(3), {"a"});
    EXPECT_EQ(end.detail(), "The words that follow choice 3 end here.");
    EXPECT_EQ(end.token(), std::nullopt);
}

TEST(BadgeForms, NewWordsFollowAChoiceOrNameANewOne) {
    // Without a choice to follow, follows is 0 and the form starts from "yes, no". What it hands
    // back then has no number, only the words for a new choice.
    auto none = BadgeForms::WordsForm::opening({});
    EXPECT_EQ(none.follows, 0);
    EXPECT_EQ(none.named, "yes, no");
    none.named = "paid";
    EXPECT_EQ(none.handBack(), std::nullopt);  // a single word is no choice
    none.named = "paid, free";
    EXPECT_EQ(none.handBack(), std::make_pair(std::optional<int64_t>(), std::vector<std::string>{"paid", "free"}));

    // Of several choices the last is picked, here 3, and its number comes back together with its
    // own words.
    auto two = BadgeForms::WordsForm::opening({{1, {"a", "b"}}, {3, {"x", "y"}}});
    EXPECT_EQ(two.follows, 3);
    EXPECT_EQ(two.handBack(), std::make_pair(std::optional<int64_t>(3), std::vector<std::string>{"x", "y"}));
}

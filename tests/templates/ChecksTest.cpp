// Every check family worded as sentences for the writer: choices and sections, fields and
// joins, template rules, the pack decoder's refusals and category names. Each table feeds real
// template texts and compares the sentences word for word.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Errors/ExtensionError.h"
#include "Templates/Snippet.h"
#include "Templates/TemplateFields.h"
#include "Templates/TemplatePack.h"
#include "templates/TemplateTestSupport.h"

using namespace moxel;
using moxel::test::PinnedMoment;

namespace {

// Keeps the problems in the order Snippet::choiceProblems returns them, so comparing with a row's
// list checks the count and order of the faults as well as their wording. An empty list means the
// text has no fault.
std::vector<std::string> choiceSentences(const std::string& text) {
    std::vector<std::string> out;
    for (const auto& p : Snippet::choiceProblems(text)) out.push_back(p.sentence());
    return out;
}

std::vector<std::string> fieldMessages(const std::string& text) {
    std::vector<std::string> out;
    for (const auto& p : Snippet::fieldProblems(text)) out.push_back(p.message());
    return out;
}

// Shared by the template in validPack, the one TemplateChecks changes and the rows that need a
// repeated id. The capital-letter id in TemplateChecks is this same value in upper case, so that
// row fails on letter case alone.
const std::string id = "0c1f7a1e-5b6d-4c3a-9f0e-2a7b8c9d0e1f";

// Turns each outcome of a decode into a string, so that one table can hold packs that pass and
// packs that are refused. The parentheses keep "(decoded)" from being mistaken for a refusal's
// sentence.
std::string decodeSentence(const nlohmann::json& pack) {
    try {
        TemplatePack::decode(pack.dump());
        return "(decoded)";
    } catch (const ExtensionError& e) {
        // Handlers are tried from the top, so the specific type stands before std::exception. A
        // refusal caught by the general handler would gain the "(other) " prefix and no longer
        // match its row.
        return e.what();
    } catch (const std::exception& e) {
        // An exception of another kind, such as a JSON type error, keeps its text but gets a
        // prefix. It then fails the comparison even if its words happen to match, and the failure
        // shows where it came from.
        return std::string("(other) ") + e.what();
    }
}

// Builds a new value on each call, so a change one case makes cannot reach the next. The cases
// lean on its details: trigger "sig", a single template at index 0, a text with blank 1, and no
// pack language.
nlohmann::json validPack() {
    // nlohmann reads a brace list of pairs that begin with a string as an object. The templates
    // are therefore wrapped in json::array, which gives an array whatever its items look like.
    return {{"schemaVersion", 2},
            {"id", "team.support"},
            {"name", "Support"},
            {"version", "1.0.0"},
            {"author", "Fernhill"},
            {"description", "Replies"},
            {"templates", nlohmann::json::array({{{"id", id}, {"trigger", "sig"}, {"text", "Thanks, ${1:Ned}"}}})}};
}

}  // namespace

// Names are matched with their case: "Yes" is not "yes", though it is close enough to be
// suggested. Naming a choice twice is a fault inside one ${1=...}, as in a,a:x or a:x|a:y, but two
// separate ${1=...} groups may each name it.
TEST(ChoiceChecks, WordEveryFault) {
    struct Case {
        const char* text;
        // The expected sentences in order. For ${1=a,a:x} the lone-name sentence comes before the
        // one about the repeat, while ${1=yes:A} ${1=yes:B} gives a single sentence for choice 1,
        // not one for each group.
        std::vector<std::string> sentences;
    };
    // The byte escapes are UTF-8 for curly quotes, the apostrophe and the ellipsis. Where a, b or
    // c follows an escape the literal is split in two, because a hex escape takes in all hex
    // digits after it: "\x9Ca" would be read as one number too large for a char.
    const Case cases[] = {
        {"Plain words", {}},
        {"${1|yes,no|} ${1=yes:A|no:B}", {}},
        {"${1|yes,no|} ${1=Yes:A}",
         {"\xE2\x80\x9CYes\xE2\x80\x9D isn\xE2\x80\x99t one of choice 1\xE2\x80\x99s (\xE2\x80\x9Cyes\xE2\x80\x9D, "
          "\xE2\x80\x9Cno\xE2\x80\x9D), so its words are never typed: did you mean \xE2\x80\x9Cyes\xE2\x80\x9D?"}},
        {"${2|yes,no|} ${2=yse:A}",
         {"\xE2\x80\x9Cyse\xE2\x80\x9D isn\xE2\x80\x99t one of choice 2\xE2\x80\x99s (\xE2\x80\x9Cyes\xE2\x80\x9D, "
          "\xE2\x80\x9Cno\xE2\x80\x9D), so its words are never typed: did you mean \xE2\x80\x9Cyes\xE2\x80\x9D?"}},
        {"${1=yes:A} ${1=yes:B}",
         {"The words that follow choice 1 name only \xE2\x80\x9Cyes\xE2\x80\x9D, so there is nothing to choose: "
          "name the other choices too, ${1=yes:\xE2\x80\xA6|other:}."}},
        {"${1|a,b|} ${1=a,a:x}",
         {"\xE2\x80\x9C" "a\xE2\x80\x9D is named twice in the words that follow choice 1: once is enough."}},
        {"${1|a,b|} ${1=a:x|a:y}",
         {"\xE2\x80\x9C" "a\xE2\x80\x9D is named twice in the words that follow choice 1: once is enough."}},
        {"${1|a,b|} ${1=a:x} ${1=a:y}", {}},
        {"${1=a,a:x}",
         {"The words that follow choice 1 name only \xE2\x80\x9C" "a\xE2\x80\x9D, so there is nothing to choose: "
          "name the other choices too, ${1=a:\xE2\x80\xA6|other:}.",
          "\xE2\x80\x9C" "a\xE2\x80\x9D is named twice in the words that follow choice 1: once is enough."}},
        {"${1} ${1=a:x|b:y}",
         {"Blank 1 is a blank of words, not a choice, so no words can follow its choices: write it as one, "
          "${1|a,b|}."}},
        {"${1} ${1|a,b|} ${1=c:x}",
         {"\xE2\x80\x9C" "c\xE2\x80\x9D isn\xE2\x80\x99t one of choice 1\xE2\x80\x99s (\xE2\x80\x9C" "a\xE2\x80\x9D, "
          "\xE2\x80\x9C" "b\xE2\x80\x9D), so its words are never typed: did you mean \xE2\x80\x9C" "a\xE2\x80\x9D?"}},
        {"${0=a:x}", {"$0 is where the cursor ends, not a choice, so no words can follow it."}},
        {"${1=a:x|b:${2=c:y|d:z}}",
         {"The words that follow choice 2 are inside the ones that follow choice 1: Moxel reads one at a time, so "
          "write them side by side."}},
        {"${1=a:${1|a,b|}|b:}",
         {"Choice 1 is written inside the words that follow it, so they would hide it: write it outside them."}},
        {"${1=a:x", {"The words that follow choice 1 have no end, so they are typed as written: close them with }."}},
        {"${1=oops}",
         {"Each part of the words that follow choice 1 names its choices, then a colon and its words: "
          "${1=a:\xE2\x80\xA6|b:\xE2\x80\xA6}."}},
        {"${1=a:x|oops}",
         {"Each part of the words that follow choice 1 names its choices, then a colon and its words: "
          "${1=a:\xE2\x80\xA6|b:\xE2\x80\xA6}."}},
        {"${1|a,b|} ${1=a,:x}",
         {"A part of the words that follow choice 1 names no choice: write it before the colon, "
          "${1=a:\xE2\x80\xA6}."}},
        {"${1|a,b|} ${1=c,:x}",
         {"A part of the words that follow choice 1 names no choice: write it before the colon, ${1=a:\xE2\x80\xA6}.",
          "\xE2\x80\x9C" "c\xE2\x80\x9D isn\xE2\x80\x99t one of choice 1\xE2\x80\x99s (\xE2\x80\x9C" "a\xE2\x80\x9D, "
          "\xE2\x80\x9C" "b\xE2\x80\x9D), so its words are never typed: did you mean \xE2\x80\x9C" "a\xE2\x80\x9D?"}},
    };
    // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the streamed
    // text tells which template failed.
    for (const auto& c : cases) EXPECT_EQ(choiceSentences(c.text), c.sentences) << c.text;

    // Suggestions: up to 5 characters at distance 1, longer words at distance 2.
    EXPECT_EQ(Snippet::closest("yxx", {"yes"}), std::nullopt);
    // One letter too many is one edit, which a four-letter word is allowed. "yxx" above needs two
    // edits at three letters, so it gets no suggestion.
    EXPECT_EQ(Snippet::closest("yess", {"yes"}), "yes");
    // Swapping the last two letters is one edit.
    EXPECT_EQ(Snippet::closest("mornign", {"morning"}), "morning");
    // Two replaced letters, o and n, are two edits. The word has seven letters, so it falls under
    // the wider limit.
    EXPECT_EQ(Snippet::closest("mxrnixg", {"morning"}), "morning");
    // Ranges are UTF-16 offsets.
    auto problems = Snippet::choiceProblems("\xF0\x9F\x98\x80${1=a:x");
    // ASSERT stops the test here if the list is empty, as the next line reads its first item.
    ASSERT_EQ(problems.size(), 1u);
    // The emoji before the blank takes four bytes in UTF-8 but two UTF-16 units, so the range
    // starts at 2. A byte offset would give 4 and a count of characters 1.
    EXPECT_EQ(problems[0].range.lower, 2);

    // The main text "Hi" has no fault, so the problem must come from the locales. Both are
    // unclosed, but one sentence comes back, and it is about choice 2, the German text: std::map
    // sorts "de" before "fr" whatever the order of insertion.
    Template t = moxel::test::makeTemplate("thanks", "Hi");
    t.locales = std::map<std::string, std::string>{{"fr", "${1=a:x"}, {"de", "${2=b:y"}};
    EXPECT_EQ(t.choiceProblem(), "\xE2\x80\x9Cthanks\xE2\x80\x9D: The words that follow choice 2 have no end, so they "
                                 "are typed as written: close them with }.");
}

TEST(FieldChecks, WordEveryFault) {
    // A named local lives until the test ends. Written without a name it would be a temporary,
    // destroyed at the end of this statement, before any check ran.
    PinnedMoment pinned;
    // The opening and closing curly quotes and the apostrophe as UTF-8. Joining them in as strings
    // also avoids splitting literals where a hex digit follows an escape.
    const std::string q = "\xE2\x80\x9C", p = "\xE2\x80\x9D", a = "\xE2\x80\x99";
    struct Case {
        const char* text;
        // One message for the name comes first, then one for each option in the order written:
        // ${me.emial|upx|lowr} gives three. "lowr" is one letter short of lower and gets a
        // suggestion, "upx" is too far from any option and gets none.
        std::vector<std::string> messages;
    };
    // An unknown detail under "me." is a fault only when it is close to a known one: ${me.emial}
    // is reported, ${me.favourite-colour} is not. An unknown field with another inside it,
    // ${foo:${bar}}, is reported once, for the outer name.
    const Case cases[] = {
        {"${me.email|upper} ${date|long}", {}},
        {"${dtae}", {"${dtae} is not a field Moxel knows, so it is typed as written: did you mean ${date}, Today?"}},
        {"${date+1d}", {"${date+1d} is not a field Moxel knows, so it is typed as written: did you mean ${date|+1d}?"}},
        {"${time+30min}", {"${time+30min} is not a field Moxel knows, so it is typed as written"}},
        {"${me.emial}", {"${me.emial} is a detail of the writer" + a + "s own: did you mean ${me.email}, Your email?"}},
        {"${me.favourite-colour}", {}},
        {"${your-first-name}",
         {"${your-first-name} is not a field Moxel knows, so it is typed as written: did you mean ${me.first}, Your "
          "first name?"}},
        {"${your_first_name}",
         {"${your_first_name} is not a field Moxel knows, so it is typed as written: did you mean ${me.first}, Your "
          "first name?"}},
        {"${first}",
         {"${first} is not a field Moxel knows, so it is typed as written: did you mean ${me.first}, Your first name?"}},
        {"${zzzzzzzz}", {"${zzzzzzzz} is not a field Moxel knows, so it is typed as written"}},
        {"${date|lnog}", {"${date} doesn" + a + "t take the option " + q + "lnog" + p + ": did you mean long?"}},
        {"${me.emial|upx|lowr}",
         {"${me.emial} is a detail of the writer" + a + "s own: did you mean ${me.email}, Your email?",
          "${me.emial} doesn" + a + "t take the option " + q + "upx" + p,
          "${me.emial} doesn" + a + "t take the option " + q + "lowr" + p + ": did you mean lower?"}},
        {"${foo:${bar}}", {"${foo} is not a field Moxel knows, so it is typed as written"}},
    };
    for (const auto& c : cases) EXPECT_EQ(fieldMessages(c.text), c.messages) << c.text;

    auto glued = Snippet::fieldProblems("${date+1d}");
    // The next check reads the first problem, so the test must stop here if there is none.
    ASSERT_EQ(glued.size(), 1u);
    // meant() carries the suggested repair as a field rather than as words: the "+1d" stuck to the
    // name becomes an option, matching the ${date|+1d} in the message above.
    EXPECT_EQ(glued[0].meant(), Snippet::Field("date", {"+1d"}));
    // Two neighbouring letters in the wrong order count as one edit, not as two replacements. That
    // is why "yse" and "lnog" are still near enough to get a suggestion.
    EXPECT_EQ(TemplateFields::distance("abc", "acb"), 1);
    EXPECT_EQ(TemplateFields::distance("abc", ""), 3);
    // Pins which distance this is. If a swapped pair could be edited again, ca, ac, abc would take
    // two steps. Here swapped letters may not be touched afterwards, so the answer is 3.
    EXPECT_EQ(TemplateFields::distance("ca", "abc"), 3);
    // Letter case is not folded, so a capital costs one edit like any other replaced letter.
    EXPECT_EQ(TemplateFields::distance("a", "A"), 1);
    const auto& date = *TemplateFields::list().listed("date");
    EXPECT_EQ(date.closestOption("lnog"), "long");
    EXPECT_EQ(date.closestOption("shrot"), "short");
    EXPECT_EQ(date.closestOption("mnth"), "month");
    // Three edits away from "long", while a word of four letters is allowed one.
    EXPECT_EQ(date.closestOption("lxgx"), std::nullopt);
}

// A join is a place where a word touches a blank's words with no space between, so that they would
// be typed as one word.
TEST(FieldChecks, FindsJoinsAndSpacesThem) {
    auto joins = Snippet::joins("Dear${1}");
    ASSERT_EQ(joins.size(), 1u);
    // The four values are the text on the left, the text on the right, the offset where they meet
    // (after the four letters of "Dear") and the word as typed. An empty blank appears under the
    // name "blank 1". The extra parentheses keep the macro from splitting its arguments at the
    // commas inside the braces.
    EXPECT_EQ(joins[0], (Snippet::Join{"Dear", "blank 1", 4, "Dearblank 1"}));
    joins = Snippet::joins("${1|red,blue|}ish");
    ASSERT_EQ(joins.size(), 1u);
    // A choice is judged by its first option, here "red".
    EXPECT_EQ(joins[0].typed, "redish");
    // The blank's own words are a hyphen, which is not part of a word, so the x after it makes no
    // join.
    EXPECT_TRUE(Snippet::joins("${1:-}x").empty());
    // Both sides of a blank are looked at: a meets b, and b meets c.
    EXPECT_EQ(Snippet::joins("a${1:b}c").size(), 2u);
    EXPECT_EQ(Snippet::spacingJoins("a${1:b}c"), "a ${1:b} c");
    // An emoji on the left is not a word character, and a space already stands on the right.
    EXPECT_TRUE(Snippet::joins("\xF0\x9F\x98\x80${1:b} x").empty());
    // Neither the cursor's place $0 nor the words that follow a choice count as one side of a
    // join, even with letters right beside them.
    EXPECT_TRUE(Snippet::joins("a$0b ${1=x:y}z").empty());
}

// A described blank is looked up by its exact key: "01" and "+1" are refused although both would
// read as the number 1. The text decides which kinds fit, so a blank that lists choices cannot be
// a date, and a many blank must list some.
TEST(TemplateChecks, WordEveryRule) {
    PinnedMoment pinned;
    const std::string q = "\xE2\x80\x9C", p = "\xE2\x80\x9D", dash = "\xE2\x80\x93";
    // Starts each row from the same faultless template and applies one change to it. A template
    // without a problem gives "(none)", so passing and failing rows share one comparison.
    auto make = [](auto change) {
        // The text needs a blank 1 with words in it: the rows that describe blank 1 rely on it,
        // and the row that describes blank 2 fails because it is absent.
        Template t = moxel::test::makeTemplate("sig", "Thanks, ${1:Ned}", id);
        change(t);
        return t.problem().value_or("(none)");
    };
    struct Case {
        // Each lambda has a type of its own, so std::function is what lets them stand in one
        // table.
        std::function<void(Template&)> change;
        // problem() returns a single sentence, so the order of the checks shows. The row with both
        // a bad trigger and a bad id expects the sentence about the trigger.
        std::string sentence;
    };
    // Limits are tested at the edge: 40 letters of trigger and 4000 of text pass, 4001 of text
    // fail, and 0 or 9 other wordings fall outside 1 to 8. A Blank is filled by position: the
    // first value is its kind, the second its hint, the third its date format and the fifth
    // whether the section starts on.
    const std::vector<Case> cases = {
        {[](Template&) {}, "(none)"},
        {[](Template& t) { t.trigger = "Sig"; }, q + "Sig" + p + " is not a trigger of lowercase letters, digits and hyphens (1" + dash + "40)."},
        {[](Template& t) { t.trigger = ""; }, q + p + " is not a trigger of lowercase letters, digits and hyphens (1" + dash + "40)."},
        {[](Template& t) { t.trigger = std::string(40, 'a'); }, "(none)"},
        {[](Template& t) { t.trigger = "sig\n"; }, q + "sig\n" + p + " is not a trigger of lowercase letters, digits and hyphens (1" + dash + "40)."},
        {[](Template& t) { t.trigger = "Sig"; t.id = "X"; }, q + "Sig" + p + " is not a trigger of lowercase letters, digits and hyphens (1" + dash + "40)."},
        {[](Template& t) { t.id = "0C1F7A1E-5B6D-4C3A-9F0E-2A7B8C9D0E1F"; }, q + "sig" + p + " needs an id: a lowercase UUID."},
        {[](Template& t) { t.text = ""; }, q + "sig" + p + " needs text of up to 4000 characters, with no control characters but line breaks and tabs."},
        {[](Template& t) { t.text = "a\r\nb"; }, q + "sig" + p + " needs text of up to 4000 characters, with no control characters but line breaks and tabs."},
        {[](Template& t) { t.text = std::string(4000, 'x'); }, "(none)"},
        {[](Template& t) { t.text = std::string(4001, 'x'); }, q + "sig" + p + " needs text of up to 4000 characters, with no control characters but line breaks and tabs."},
        {[](Template& t) { t.title = ""; }, "The title of " + q + "sig" + p + " is one line of up to 60 characters."},
        {[](Template& t) { t.title = "a\tb"; }, "The title of " + q + "sig" + p + " is one line of up to 60 characters."},
        {[](Template& t) { t.when = std::string(161, 'w'); }, q + "When to use" + p + " for " + q + "sig" + p + " is one line of up to 160 characters."},
        {[](Template& t) { t.updated = "2026-10-17"; }, q + "sig" + p + " has an update time that is not ISO 8601."},
        {[](Template& t) { t.updated = "2026-10-17T13:05:00.250Z"; }, "(none)"},
        {[](Template& t) { t.variants = std::vector<std::string>{}; }, q + "sig" + p + " has 1" + dash + "8 other wordings, each up to 4000 characters."},
        {[](Template& t) { t.variants = std::vector<std::string>(9, "v"); }, q + "sig" + p + " has 1" + dash + "8 other wordings, each up to 4000 characters."},
        {[](Template& t) { t.locales = std::map<std::string, std::string>{}; }, q + "sig" + p + " has 1" + dash + "12 other languages, each named by a language tag such as de or en-US."},
        {[](Template& t) { t.locales = std::map<std::string, std::string>{{"EN", "x"}}; }, q + "sig" + p + " has 1" + dash + "12 other languages, each named by a language tag such as de or en-US."},
        {[](Template& t) { t.locales = std::map<std::string, std::string>{{"en_US", "x"}}; }, q + "sig" + p + " has 1" + dash + "12 other languages, each named by a language tag such as de or en-US."},
        {[](Template& t) { t.locales = std::map<std::string, std::string>{{"en-us", "x"}}; }, "(none)"},
        {[](Template& t) { t.blanks = std::map<std::string, Template::Blank>{{"2", {}}}; }, q + "sig" + p + " describes blank 2, which its text does not have."},
        {[](Template& t) { t.blanks = std::map<std::string, Template::Blank>{{"01", {}}}; }, q + "sig" + p + " describes blank 01, which its text does not have."},
        {[](Template& t) { t.blanks = std::map<std::string, Template::Blank>{{"+1", {}}}; }, q + "sig" + p + " describes blank +1, which its text does not have."},
        {[](Template& t) { t.blanks = std::map<std::string, Template::Blank>{{"1", {std::nullopt, std::string(81, 'h')}}}; }, "A hint in " + q + "sig" + p + " is one line of up to 80 characters."},
        {[](Template& t) { t.blanks = std::map<std::string, Template::Blank>{{"1", {Template::Blank::Kind::optional}}}; }, "(none)"},
        {[](Template& t) { t.text = "${1}"; t.blanks = std::map<std::string, Template::Blank>{{"1", {Template::Blank::Kind::optional}}}; }, "Blank 1 in " + q + "sig" + p + " is an optional section, so its text holds words: ${1:\xE2\x80\xA6}."},
        {[](Template& t) { t.text = "${1|a,b|}"; t.blanks = std::map<std::string, Template::Blank>{{"1", {Template::Blank::Kind::date}}}; }, "Blank 1 in " + q + "sig" + p + " lists choices, so it is a choice or many blank."},
        {[](Template& t) { t.blanks = std::map<std::string, Template::Blank>{{"1", {Template::Blank::Kind::many}}}; }, "Blank 1 in " + q + "sig" + p + " is a many blank, so its text lists choices: ${1|a,b|}."},
        {[](Template& t) { t.text = "${1=a:x|b:y}"; t.blanks = std::map<std::string, Template::Blank>{{"1", {Template::Blank::Kind::text}}}; }, "Words follow blank 1\xE2\x80\x99s choices in " + q + "sig" + p + ", so it is a choice or many blank."},
        {[](Template& t) { t.text = "${1=a:x|b:y}"; t.blanks = std::map<std::string, Template::Blank>{{"1", {}}}; }, "(none)"},
        {[](Template& t) { t.blanks = std::map<std::string, Template::Blank>{{"1", {Template::Blank::Kind::text, std::nullopt, std::nullopt, std::nullopt, true}}}; }, "Only an optional section starts on or off (blank 1 in " + q + "sig" + p + ")."},
        {[](Template& t) { t.blanks = std::map<std::string, Template::Blank>{{"1", {Template::Blank::Kind::optional, std::nullopt, std::nullopt, std::nullopt, true}}}; }, "(none)"},
        {[](Template& t) { t.blanks = std::map<std::string, Template::Blank>{{"1", {Template::Blank::Kind::date, std::nullopt, std::string(40, 'd')}}}; }, "(none)"},
        {[](Template& t) { t.blanks = std::map<std::string, Template::Blank>{{"1", {Template::Blank::Kind::date, std::nullopt, std::string(41, 'd')}}}; }, "Only a date blank has a format, of up to 40 characters (blank 1 in " + q + "sig" + p + ")."},
        {[](Template& t) { t.blanks = std::map<std::string, Template::Blank>{{"1", {Template::Blank::Kind::date, std::nullopt, std::string("d"), std::nullopt, true}}}; }, "Only an optional section starts on or off (blank 1 in " + q + "sig" + p + ")."},
    };
    // A function cannot be printed, so a failure gives the row's index, counted from 0.
    for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(make(cases[i].change), cases[i].sentence) << "case " << i;
    for (const char* tag : {"de", "gsw", "en-US", "zh-Hant-TW"}) EXPECT_TRUE(Template::isLanguageTag(tag)) << tag;
    // A trailing line break must not slip past the end of the tag, which is why "de\n" is tried
    // beside the wrong case, the single letter and the underscore.
    for (const char* tag : {"EN", "e", "en_US", "de\n"}) EXPECT_FALSE(Template::isLanguageTag(tag)) << tag;
}

// The rows also fix which fault wins when a pack has several. A description that is too long is
// reported before a bad pack id, and a repeated trigger before a repeated template id.
TEST(PackDecoder, WordsEveryRefusal) {
    PinnedMoment pinned;
    const std::string q = "\xE2\x80\x9C", p = "\xE2\x80\x9D", dash = "\xE2\x80\x93";
    // One sentence covers a pack of the wrong shape: another schemaVersion, the number written as
    // a string, a template list that is not a list, or an unknown key in the pack, a template or a
    // blank.
    const std::string notAPack = "This is not a template pack this version of Amber Moxel reads.";
    // The changed pack goes through its JSON text and back, so decode meets what a file would
    // hold, with the types kept: a schemaVersion of "2" arrives as a string and is refused.
    auto with = [](auto change) {
        auto pack = validPack();
        change(pack);
        return decodeSentence(pack);
    };
    using J = nlohmann::json;
    struct Case {
        std::function<void(J&)> change;
        // A missing value and one of the wrong type are worded differently: no author is "has no
        // author", a name of 5 is a value not read. A text of null counts as missing, and so does
        // an id that is a number.
        std::string sentence;
    };
    // Appends after the template validPack already holds. The "Template 2" row calls it twice: the
    // first added template lacks a trigger, so there is nothing to quote and it is named by its
    // place, counted from 1.
    auto second = [](J& pack, J t) { pack["templates"].push_back(std::move(t)); };
    // Some comparisons ignore spelling details: the categories "Café" and "cafe" count as one
    // name, and a locale "en-gb" repeats a pack language of "en-GB". With no pack language set,
    // that same locale decodes.
    const std::vector<Case> cases = {
        {[](J&) {}, "(decoded)"},
        {[](J& j) { j["schemaVersion"] = 1; }, notAPack},
        {[](J& j) { j["schemaVersion"] = "2"; }, notAPack},
        {[](J& j) { j.erase("schemaVersion"); }, notAPack},
        {[](J& j) { j["colour"] = "red"; }, notAPack},
        {[](J& j) { j["templates"][0]["colour"] = "red"; }, notAPack},
        {[](J& j) { j["templates"][0]["blanks"] = {{"1", {{"colour", "red"}}}}; }, notAPack},
        {[](J& j) { j["templates"] = J::object(); }, notAPack},
        {[](J& j) { j["templates"][0] = "sig"; }, notAPack},
        {[](J& j) { j["templates"][0].erase("id"); j["templates"][0]["kind"] = 3; }, "Every template has an id."},
        {[](J& j) { j["templates"][0]["id"] = 7; }, "Every template has an id."},
        {[](J& j) { j["templates"][0]["blanks"] = J::array(); }, q + "sig" + p + " has a value for " + q + "blanks" + p + " that this version of Amber Moxel does not read."},
        {[](J& j) { j.erase("author"); }, "The pack has no author."},
        {[](J& j) { j["name"] = 5; }, "The pack has a value for " + q + "name" + p + " that this version of Amber Moxel does not read."},
        {[&](J& j) { second(j, {{"id", id}, {"text", "x"}}); second(j, {{"id", id}}); }, "Template 2 has no trigger."},
        {[](J& j) { j["templates"][0].erase("text"); }, q + "sig" + p + " has no text."},
        {[](J& j) { j["templates"][0]["text"] = nullptr; }, q + "sig" + p + " has no text."},
        {[](J& j) { j["templates"][0]["kind"] = "letter"; }, q + "sig" + p + " has a value for " + q + "kind" + p + " that this version of Amber Moxel does not read."},
        {[](J& j) { j["templates"][0]["kind"] = "Reply"; }, q + "sig" + p + " has a value for " + q + "kind" + p + " that this version of Amber Moxel does not read."},
        {[](J& j) { j["templates"][0]["blanks"] = {{"1", {{"type", 4}}}}; }, "Blank 1 of " + q + "sig" + p + " has a value for " + q + "type" + p + " that this version of Amber Moxel does not read."},
        {[](J& j) { j["id"] = "Team.pack"; }, "Invalid package identity or version."},
        {[](J& j) { j["id"] = "pack"; }, "Invalid package identity or version."},
        {[](J& j) { j["id"] = "a..b"; }, "Invalid package identity or version."},
        {[](J& j) { j["id"] = "team.support\n"; }, "Invalid package identity or version."},
        {[](J& j) { j["id"] = "../../etc"; }, "Invalid package identity or version."},
        {[](J& j) { j["version"] = "1.0"; }, "Invalid package identity or version."},
        {[](J& j) { j["name"] = std::string(81, 'n'); }, "Invalid package identity or version."},
        {[](J& j) { j["name"] = ""; }, "Invalid package identity or version."},
        {[](J& j) { j["tags"] = J::array({"a", "b", "c", "d", "e", "f", "g", "h", "i"}); }, "Invalid package identity or version."},
        {[](J& j) { j["tags"] = J::array({std::string(25, 't')}); }, "Invalid package identity or version."},
        {[](J& j) { j["description"] = std::string(161, 'd'); j["id"] = "X"; }, "A description is at most 160 characters, about two lines."},
        {[](J& j) { j["templates"] = J::array(); }, "A template pack holds 1" + dash + "300 templates."},
        {[](J& j) { j["language"] = "English"; }, "A pack's language is a language tag such as en-GB."},
        {[](J& j) { j["templates"][0]["trigger"] = "Sig"; }, q + "Sig" + p + " is not a trigger of lowercase letters, digits and hyphens (1" + dash + "40)."},
        {[](J& j) { j["templates"][0]["text"] = "${1=a:x"; }, q + "sig" + p + ": The words that follow choice 1 have no end, so they are typed as written: close them with }."},
        {[](J& j) { j["language"] = "en-GB"; j["templates"][0]["locales"] = {{"en-gb", "x"}}; }, q + "sig" + p + " has a version in en-gb, the language the pack's text is in already."},
        {[](J& j) { j["templates"][0]["locales"] = {{"en-gb", "x"}}; }, "(decoded)"},
        {[&](J& j) { second(j, {{"id", "1c1f7a1e-5b6d-4c3a-9f0e-2a7b8c9d0e1f"}, {"trigger", "sig"}, {"text", "x"}}); }, q + "sig" + p + " is used twice."},
        {[&](J& j) { second(j, {{"id", id}, {"trigger", "other"}, {"text", "x"}}); }, "Two templates have the id " + id + "."},
        {[&](J& j) { second(j, {{"id", id}, {"trigger", "sig"}, {"text", "x"}}); }, q + "sig" + p + " is used twice."},
        {[](J& j) { j["categories"] = J::array({"Caf\xC3\xA9", "cafe"}); }, "Categories are up to 40, each 1" + dash + "40 characters and named once."},
        {[](J& j) { j["templates"][0]["category"] = std::string(41, 'c'); }, "Categories are up to 40, each 1" + dash + "40 characters and named once."},
        {[](J& j) { j["role"] = ""; }, "A pack's role is up to 40 characters."},
        {[](J& j) { j["phrasebook"] = "Sales"; }, "A pack names its phrasebook by the phrasebook's id, such as community.sales."},
        {[](J& j) { j["description"] = "a\tb"; }, "Package text may not contain control characters."},
        {[](J& j) { j["categories"] = J::array({"a\nb"}); }, "Package text may not contain control characters."},
        {[](J& j) { j["templates"][0]["category"] = "a\nb"; }, "Package text may not contain control characters."},
        {[](J& j) { j["role"] = "a\nb"; }, "Package text may not contain control characters."},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(with(cases[i].change), cases[i].sentence) << "case " << i;

    // An empty array is valid JSON, so this reaches the check for an object instead of failing in
    // the parser.
    EXPECT_EQ(decodeSentence(J::array()), "The package is not a JSON object.");
    // Text that is not JSON leaves decode as nlohmann's own parse_error, not as an ExtensionError.
    // A caller that catches just the latter would let it through.
    EXPECT_THROW(TemplatePack::decode("not json"), nlohmann::json::parse_error);
    // The own pack may be empty and skips the choice checks; its count sentence is the same.
    auto mine = validPack();
    // This id is what marks the pack as the user's own. Under "team.support" the same empty list
    // is refused in the table above.
    mine["id"] = "local.mine";
    mine["templates"] = J::array();
    EXPECT_EQ(decodeSentence(mine), "(decoded)");
    // The unclosed choice that is refused in an ordinary pack decodes here, so a user's own pack
    // still opens with such a template in it.
    mine["templates"] = J::array({{{"id", id}, {"trigger", "sig"}, {"text", "${1=a:x"}}});
    EXPECT_EQ(decodeSentence(mine), "(decoded)");
    auto many = validPack();
    many["templates"] = J::array();
    // 301 is one over the limit. Ids and triggers all differ, so no sentence about a repeat can
    // come in place of the one about the count.
    for (int i = 0; i < 301; ++i) {
        char tid[40];
        // Zero padding fills the last group of the UUID to its 12 digits, so 7 ends in
        // 000000000007. The result is 36 characters and fits the buffer with its closing null.
        std::snprintf(tid, sizeof tid, "00000000-0000-4000-8000-%012d", i);
        many["templates"].push_back({{"id", tid}, {"trigger", "t" + std::to_string(i)}, {"text", "x"}});
    }
    EXPECT_EQ(decodeSentence(many), "A template pack holds 1" + dash + "300 templates.");
}

TEST(PackDecoder, MeasuresBytesBeforeReading) {
    auto pack = validPack();
    std::string bytes = pack.dump();
    // Takes off the closing brace, fills up with spaces and puts the brace back: (size - 1) +
    // (256000 - size) + 1 = 256000 bytes. Spaces before a closing brace are legal JSON, so the
    // content is unchanged.
    std::string padded = bytes.substr(0, bytes.size() - 1) + std::string(256000 - bytes.size(), ' ') + "}";
    ASSERT_EQ(padded.size(), 256000u);
    // The limit itself is allowed, and a KB here is 1000 bytes, not 1024.
    EXPECT_NO_THROW(TemplatePack::decode(padded));
    try {
        // One more space after the brace is still valid JSON, so size is the one thing left to
        // refuse.
        TemplatePack::decode(padded + " ");
        // Reached when decode returns normally. Without it a missing refusal would pass unnoticed.
        FAIL();
    } catch (const ExtensionError& e) {
        // Compares the characters. EXPECT_EQ on two C strings would compare their addresses.
        EXPECT_STREQ(e.what(), "Package exceeds 256 KB.");
    }
    // looks() asks for a JSON object with a "templates" key and does not judge the value, so null
    // is enough. Text that cannot be parsed gives false rather than an exception, unlike decode.
    EXPECT_TRUE(TemplatePack::looks(R"({"templates": null})"));
    EXPECT_FALSE(TemplatePack::looks("[]"));
    EXPECT_FALSE(TemplatePack::looks("nope"));
    EXPECT_FALSE(TemplatePack::looks(R"({"id": "x"})"));
}

TEST(CategoryChecks, WordEveryProblem) {
    const std::string q = "\xE2\x80\x9C", p = "\xE2\x80\x9D";
    TemplatePack pack = TemplatePack::mine({}, std::vector<std::string>{"Work", "Home"});
    // Spaces around a name are not counted, so a name made of spaces is the same as none.
    EXPECT_EQ(pack.categoryProblem("   "), "A category needs a name.");
    EXPECT_EQ(pack.categoryProblem(" Travel "), std::nullopt);
    EXPECT_EQ(pack.categoryProblem(std::string(41, 'c')), "A category name is at most 40 characters.");
    EXPECT_EQ(pack.categoryProblem("a\nb"), "A category name is one line.");
    // Names are compared without regard to case, and the sentence quotes the name as typed, not
    // the stored "Work".
    EXPECT_EQ(pack.categoryProblem("work"), "You already have a category called " + q + "work" + p + ".");
    // The second argument is the category being renamed. It is left out of the comparison, so
    // changing just the case of a name does not clash with itself.
    EXPECT_EQ(pack.categoryProblem("work", std::string("Work")), std::nullopt);
    std::vector<std::string> forty;
    for (int i = 0; i < 40; ++i) forty.push_back("c" + std::to_string(i));
    TemplatePack full = TemplatePack::mine({}, forty);
    // The name is new and valid, so the full list is the one reason to refuse it.
    EXPECT_EQ(full.categoryProblem("new"), "You can keep up to 40 categories.");
    // A rename leaves the count at 40, so the limit does not stand in its way.
    EXPECT_EQ(full.categoryProblem("renamed", std::string("c1")), std::nullopt);
}

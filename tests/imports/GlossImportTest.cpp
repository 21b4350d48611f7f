// Gloss exports, the closing notes and the date field helpers, and the pairing of branches on
// menus that the Text Blaze and Snippety readers share.
#include <gtest/gtest.h>

#include "Imports/TemplateImport.h"
#include "imports/ImportTestSupport.h"

using namespace moxel;
using namespace moxel::TemplateImport;
using moxel::test::describedBlank;
using moxel::test::importFixture;
using moxel::test::textsOf;

// Conversion happens per gloss, but the notes cover the whole export, so items and notes are
// checked apart. The script gloss yields no item and shows up in the notes alone.
TEST(GlossImport, TheFixtureConvertsTokensAndListsTheRest) {
    auto converted = gloss(nlohmann::json::parse(importFixture("gloss.json"))["glosses"]);
    // Tokens that convert become fields such as ${clipboard} or $0, and the rest stay as they were
    // written. The doubled backslash is one in the text: a literal dollar leaves as \$5 so that it
    // is not read as the start of a field.
    EXPECT_EQ(textsOf(converted.items),
              (std::vector<std::string>{
                  "Hello $0 from ${clipboard}",
                  "Size ${1|S,M,L|} at ${time|\"HH:mm\"} on ${date|\"d 'h' MMM\"}",
                  "{{cursor:x}} and {{weather}} and {{date:\"x\"}} and {{ weather }}",
                  "{{cursor}} costs \\$5",
              }));
    EXPECT_EQ(converted.items[0].title, "Hello");
    // The key "1" ties this description to the ${1|S,M,L|} field in the same item's text.
    EXPECT_EQ(converted.items[1].blanks, (Blanks{{"1", describedBlank(std::nullopt, "Size")}}));
    // The escaped bytes are curly quotation marks in UTF-8. The listed name can be shorter than
    // the kept text: {{cursor:x}} is listed as {{cursor}}, while {{date:"x"}} is listed in full.
    // Spaces inside the braces make a separate entry.
    EXPECT_EQ(converted.notes,
              (std::vector<std::string>{
                  "\xE2\x80\x9CSign-off\xE2\x80\x9D is a script gloss and was left out.",
                  "Some Gloss tokens have no match in Amber Moxel, so they were kept as text: {{cursor}}, {{weather}}, "
                  "{{date:\"x\"}}, {{ weather }}.",
              }));
}

TEST(GlossImport, TokensAtTheEdges) {
    struct Case {
        std::string text;
        std::string out;
        std::vector<std::string> unmatched;
    };
    // An opening without a closing is plain text and is not listed. A label used twice shares one
    // number, so both Client fields are ${1:Client}. A field without a label and a dropdown
    // without choices stay as text, and names are matched by case, so {{Cursor}} is unknown. When
    // every choice is empty, as in "Pick:|", the dropdown becomes an ordinary blank with its
    // label.
    const std::vector<Case> cases = {
        {"a {{cursor b", "a {{cursor b", {}},
        {"{{currentDate}} {{field:Client}} {{field:Client}}", "${date} ${1:Client} ${1:Client}", {}},
        {"{{field}} {{dropdown:NoChoices}}", "{{field}} {{dropdown:NoChoices}}", {"{{field}}", "{{dropdown}}"}},
        {"{{date:}} {{Cursor}}", "{{date:}} {{Cursor}}", {"{{date}}", "{{Cursor}}"}},
        {"{{dropdown:Pick:|}}", "${1:Pick}", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Blank numbers and unmatched tokens gather in the writer, so each case needs its own for
        // its numbers to begin at 1.
        Writer writer;
        convertGloss(c.text, writer);
        EXPECT_EQ(writer.out, c.out);
        EXPECT_EQ(writer.unmatched, c.unmatched);
    }
    // This script gloss has no title, so the note names it by its trigger.
    auto scripted = gloss(nlohmann::json::parse(R"([{"trigger": "run", "type": "script", "content": "x"}])"));
    EXPECT_EQ(scripted.notes, std::vector<std::string>{"\xE2\x80\x9Crun\xE2\x80\x9D is a script gloss and was left out."});
}

TEST(GlossImport, ClosingNotesNameAFew) {
    std::vector<Writer> writers(2);
    // The two lists overlap: a to e and c to h hold eight distinct names, so the note gives four
    // and counts "4 more". Counting repeats would give eleven names and "7 more".
    for (char c = 'a'; c <= 'e'; ++c) writers[0].listUnmatched(std::string(1, c));
    for (char c = 'c'; c <= 'h'; ++c) writers[1].listUnmatched(std::string(1, c));
    writers[1].listCondition("{if: x}");
    EXPECT_EQ(keptNotes(writers, "Text Blaze", "commands"),
              (std::vector<std::string>{
                  "Some Text Blaze commands have no match in Amber Moxel, so they were kept as text: a, b, c, d and 4 more.",
                  "Some Text Blaze conditions ask more than which choice a menu has, so they were kept as text, with "
                  "the words of every branch: {if: x}.",
              }));
    EXPECT_TRUE(keptNotes({Writer()}, "Gloss", "tokens").empty());
    // Five names are still listed in full. The shortening seen above for eight does not start here
    // with "and 1 more".
    std::vector<Writer> five(1);
    for (char c = 'a'; c <= 'e'; ++c) five[0].listUnmatched(std::string(1, c));
    EXPECT_EQ(keptNotes(five, "Gloss", "tokens")[0],
              "Some Gloss tokens have no match in Amber Moxel, so they were kept as text: a, b, c, d, e.");
}

TEST(GlossImport, LooksAndDateFields) {
    // The look keeps its double quotes. Letters inside single quotes are literal words, so the h
    // in "d 'h' MMM" does not make it a time, while the bare h in "'at' h" does. A look that
    // itself holds a double quote gives no result.
    EXPECT_EQ(quoted("HH:mm")->look, "\"HH:mm\"");
    EXPECT_TRUE(quoted("HH:mm")->timeOfDay);
    EXPECT_FALSE(quoted("d 'h' MMM")->timeOfDay);
    EXPECT_TRUE(quoted("'at' h")->timeOfDay);
    EXPECT_FALSE(quoted("say \"hi\""));

    using Field = std::optional<DateField>;
    // The arguments are the look, whether it shows a time of day, the day shifts and the shift in
    // minutes.
    EXPECT_EQ(dateField("\"HH\"", true, {}, std::nullopt), (Field{{"time", {"\"HH\""}}}));
    // A shift in minutes makes a time field even when the flag is false. 120 divides evenly by 60
    // and is written as hours; -90 on the next line does not and stays in minutes. In a time field
    // the shift comes before the look.
    EXPECT_EQ(dateField(std::nullopt, false, {}, 120), (Field{{"time", {"+2 hours"}}}));
    EXPECT_EQ(dateField("\"HH:mm\"", true, {}, -90), (Field{{"time", {"-90 minutes", "\"HH:mm\""}}}));
    // Shifts reach 10000 minutes either way: 10001 gives no field, while -10000 is still accepted.
    EXPECT_EQ(dateField(std::nullopt, true, {}, 10001), std::nullopt);
    EXPECT_EQ(dateField(std::nullopt, true, {}, -10000), (Field{{"time", {"-10000 minutes"}}}));
    // A time field takes no day shift, so the two together give no field.
    EXPECT_EQ(dateField(std::nullopt, true, {"+1d"}, std::nullopt), std::nullopt);
    // A shift of zero minutes counts as none, so this stays a date. Here the look comes before the
    // shifts, the reverse of a time field.
    EXPECT_EQ(dateField("long", false, {"+1y", "-2m"}, 0), (Field{{"date", {"long", "+1y", "-2m"}}}));
    EXPECT_EQ(dateField(std::nullopt, false, {}, std::nullopt), (Field{{"date", {}}}));
}

namespace {

// An empty kind stands for plain words. For a mark the source text is rebuilt, "{if: Size=A}" or
// "{endif}" when the body is empty, because a block that cannot be converted is written back as
// that text.
std::vector<Token> branchTokens(const std::vector<std::pair<std::string, std::string>>& marks) {
    std::vector<Token> tokens;
    for (const auto& [kind, body] : marks) {
        if (kind.empty()) tokens.push_back(Token::words(body));
        else tokens.push_back(Token::markOf(kind, body, "{" + kind + (body.empty() ? "" : ": " + body) + "}"));
    }
    return tokens;
}

// Conditions written as "menu=a,b"; anything else is unknown.
Condition simple(const std::string& body) {
    auto equals = body.find('=');
    if (equals == std::string::npos) return Condition::unknown();
    std::vector<std::string> values;
    std::string rest = body.substr(equals + 1);
    std::size_t at = 0;
    // The piece after the last comma is added before the loop ends, so "A,B" gives A and B, and
    // "Size=" gives one empty value rather than none.
    while (true) {
        auto comma = rest.find(',', at);
        values.push_back(rest.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    return Condition::when(body.substr(0, equals), values);
}

std::string branchText(const std::vector<Token>& tokens, const Menus& menus) {
    // Pairing runs over all tokens before anything is written, since whether an if converts
    // depends on marks that come later, such as its endif.
    auto branches = followed(tokens, menus, simple);
    Writer writer;
    // The Size menu is written first and takes number 1, which the converted branches refer to as
    // ${1=...}.
    writer.choice(std::string("Size"), menus.count("Size") ? menus.at("Size") : std::vector<std::string>{}, false);
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i].kind == Token::Case::words) writer.text(tokens[i].text);
        else writeCondition(tokens[i], i, branches, writer);
    }
    writer.closeAll();
    // The suffix appears when a condition was listed, so an expected text without it also checks
    // that none was.
    return writer.out + (writer.conditions.empty() ? "" : " | listed: " + writer.conditions[0]);
}

}  // namespace

TEST(MenuConditions, BlocksThatTestAMenuFollowIt) {
    // Both menus are known to the pairing, but branchText writes a field for Size alone.
    const Menus menus = {{"Size", {"A", "B", "C"}}, {"Tone", {"x", "y"}}};
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> marks;
        std::string out;
    };
    // In the first case the if takes A, the elseif drops the used A and keeps B, and the else gets
    // what is left, C. Where an elseif has no value left, its words vanish. A block converts as a
    // whole or stays whole as text, listed by its opening condition. Stray marks outside a block
    // stay but are not listed.
    const std::vector<Case> cases = {
        {"if, elseif that reuses a value, else",
         {{"if", "Size=A"}, {"", "a"}, {"elseif", "Size=A,B"}, {"", "b"}, {"else", ""}, {"", "c"}, {"endif", ""}},
         "${1|A,B,C|}${1=A:a|B:b|C:c}"},
        {"elseif with only used values gets no names",
         {{"if", "Size=A,B"}, {"", "ab"}, {"elseif", "Size=B"}, {"", "never"}, {"endif", ""}},
         "${1|A,B,C|}${1=A,B:ab}"},
        {"else not last",
         {{"if", "Size=A"}, {"", "a"}, {"else", ""}, {"", "c"}, {"elseif", "Size=B"}, {"endif", ""}},
         "${1|A,B,C|}{if: Size=A}a{else}c{elseif: Size=B}{endif} | listed: {if: Size=A}"},
        {"two menus", {{"if", "Size=A"}, {"elseif", "Tone=x"}, {"endif", ""}},
         "${1|A,B,C|}{if: Size=A}{elseif: Tone=x}{endif} | listed: {if: Size=A}"},
        {"value not among the choices", {{"if", "Size=Z"}, {"", "z"}, {"endif", ""}},
         "${1|A,B,C|}{if: Size=Z}z{endif} | listed: {if: Size=Z}"},
        {"unknown menu", {{"if", "Colour=A"}, {"endif", ""}}, "${1|A,B,C|}{if: Colour=A}{endif} | listed: {if: Colour=A}"},
        {"unknown condition", {{"if", "n > 3"}, {"", "big"}, {"endif", ""}}, "${1|A,B,C|}{if: n > 3}big{endif} | listed: {if: n > 3}"},
        {"no endif", {{"if", "Size=A"}, {"", "a"}}, "${1|A,B,C|}{if: Size=A}a | listed: {if: Size=A}"},
        {"strays outside a block", {{"else", ""}, {"endif", ""}}, "${1|A,B,C|}{else}{endif}"},
        {"nested: the outer stays, the inner follows",
         {{"if", "Tone=x"}, {"", "o"}, {"if", "Size=B"}, {"", "b"}, {"endif", ""}, {"endif", ""}},
         "${1|A,B,C|}{if: Tone=x}o${1=B:b}{endif} | listed: {if: Tone=x}"},
    };
    for (const auto& c : cases) EXPECT_EQ(branchText(branchTokens(c.marks), menus), c.out) << c.name;
}

TEST(MenuConditions, PairingResult) {
    const Menus menus = {{"Size", {"A", "B", "C"}}};
    auto tokens = branchTokens({{"if", "Size=B"}, {"", "b"}, {"else", ""}, {"endif", ""}});
    auto branches = followed(tokens, menus, simple);
    // The keys are token positions, so the words at 1 have no entry. The else holds the choices
    // the if left over, A and C in menu order, and the endif carries the menu with no values.
    EXPECT_EQ(branches, (Branches{{0, {"Size", {"B"}}}, {2, {"Size", {"A", "C"}}}, {3, {"Size", {}}}}));
    EXPECT_EQ(Condition::when("a", {"b"}), Condition::when("a", {"b"}));
    EXPECT_NE(Condition::when("a", {"b"}), Condition::when("a", {"c"}));
    EXPECT_NE(Condition::otherwise(), Condition::unknown());
}

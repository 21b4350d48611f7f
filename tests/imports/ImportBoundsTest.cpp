// Outside input built to make the converters work hard: placeholders that never close,
// triggers that all clash and a million line ends must still convert in one pass over the text
// (a converter that rescans the rest of the text at every opening, or moves it at every line
// end, runs into the test's time-out instead).
#include <gtest/gtest.h>

#include "Imports/ImportText.h"
#include "Imports/TemplateImport.h"
#include "imports/ImportTestSupport.h"

using namespace moxel;
using namespace moxel::TemplateImport;

namespace {

std::string repeated(const std::string& piece, std::size_t times) {
    std::string out;
    out.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) out += piece;
    return out;
}

}  // namespace

TEST(ImportBounds, OpeningsWithoutClosingsConvertAsText) {
    const std::size_t times = 200'000;
    {
        std::string text = repeated("{a", times);
        Writer writer;
        convertTextBlaze(text, writer);
        EXPECT_EQ(writer.out, text);
    }
    {
        std::string text = repeated("{a \"{b", times / 2);
        Writer writer;
        convertTextBlaze(text, writer);
        EXPECT_EQ(writer.out, text);
    }
    {
        std::string text = repeated("{x", times);
        Writer writer;
        convertBraces(text, "Raycast", writer);
        EXPECT_EQ(writer.out, text);
    }
    {
        auto converted = espanso("matches:\n  - trigger: a\n    replace: \"" + repeated("{{[[", times) + "\"\n");
        ASSERT_EQ(converted.items.size(), 1u);
        EXPECT_EQ(converted.items[0].text, repeated("{{[[", times));
    }
    EXPECT_EQ(textBlazeTokens("{a {b} c} {d").size(), 3u);
    EXPECT_EQ(closingBrace("{a {b} c} {d", 3), 5u);
}

TEST(ImportBounds, ManyClashingTriggersSettleInOnePass) {
    std::vector<Item> items(30'000, Item{"sig", std::nullopt, "text", std::nullopt});
    auto report = finish(Converted{items, {}}, Source::csv, {"sig", "sig-2"}, moxel::test::importMoment());
    ASSERT_EQ(report.templates.size(), items.size());
    EXPECT_EQ(report.templates[0].trigger, "sig-3");
    EXPECT_EQ(report.templates.back().trigger, "sig-" + std::to_string(items.size() + 2));
}

TEST(ImportBounds, AMillionLineEndsReadInOnePass) {
    const std::size_t rows = 1'000'000;
    auto read = parseCSV(repeated("a,b\r\n", rows));
    ASSERT_EQ(read.size(), rows);
    EXPECT_EQ(read.back(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(importtext::replaced(repeated("&amp;", rows), "&amp;", "&"), std::string(rows, '&'));
}

// The settings inside placeholders and a snippet's markup are read by hand in one pass: a
// regular expression asked for each match anew, or tried at every "<" or digit to the end of the
// text, takes hours over an export of a few megabytes.
TEST(ImportBounds, SettingsAndMarkupReadInOnePass) {
    const std::size_t times = 200'000;
    auto attributes = braceAttributes(repeated("a=\"b\" ", times) + "z=\"last\"");
    EXPECT_EQ(attributes.size(), 2u);
    EXPECT_EQ(attributes["z"], "last");
    EXPECT_EQ(braceAttributes(" " + repeated("1", times)), (std::map<std::string, std::string>{{"_items", repeated("1", times)}}));
    EXPECT_EQ(plainText(repeated("<b>x", times)), std::string(times, 'x'));
    EXPECT_EQ(plainText(repeated("<br>x", times)), repeated("\nx", times).substr(1));
    EXPECT_EQ(plainText(repeated("<", times)), std::string(times, '<'));
    auto shift = textBlazeShift(repeated("+1D ", times / 4));
    ASSERT_TRUE(shift);
    EXPECT_EQ(shift->days.size(), times / 4);
}

// Notes name each distinct placeholder or macro kept as text once; adding one must not search
// all the notes before it.
TEST(ImportBounds, ManyDistinctNotesGatherInOnePass) {
    const std::size_t names = 400'000;
    std::string braces;
    std::string macros;
    for (std::size_t i = 0; i < names; ++i) {
        std::string name = "z";
        for (std::size_t k = i;; k /= 26) {
            name += static_cast<char>('a' + k % 26);
            if (k < 26) break;
        }
        braces += "{" + name + "}";
        macros += "%" + name + "%";
    }
    Writer writer;
    convertBraces(braces, "Raycast", writer);
    ASSERT_EQ(writer.notes.size(), names);
    EXPECT_EQ(writer.notes.back(), "Some Raycast placeholders, such as {zpstw}, have no match and were kept as text.");
    Writer again;
    convertTextExpander(macros, again);
    EXPECT_EQ(again.notes.size(), names);
    nlohmann::json snippets = nlohmann::json::array();
    for (std::size_t i = 0; i < names / 4; ++i)
        snippets.push_back({{"abbreviation", "s" + std::to_string(i)}, {"snippetType", 2}});
    EXPECT_EQ(textExpander(snippets).notes.size(), names / 4);
}

// A menu of many choices tested against as many values: each value is looked up, not searched
// for among all the choices.
TEST(ImportBounds, ManyChoicesMeetManyValuesInOnePass) {
    const std::size_t count = 300'000;
    std::vector<std::string> choices;
    std::string listed;
    for (std::size_t i = 0; i < count; ++i) {
        choices.push_back("c" + std::to_string(i));
        listed += (i ? ", " : "") + choices.back();
    }
    Menus menus{{"Size", choices}};
    std::vector<Token> tokens = {Token::markOf("if", "", "{if}"), Token::words("x"), Token::markOf("else", "", "{else}"),
                                 Token::words("y"), Token::markOf("endif", "", "{endif}")};
    auto branches = followed(tokens, menus, [&](const std::string&) { return Condition::when("Size", choices); });
    ASSERT_EQ(branches.size(), 3u);
    EXPECT_EQ(branches[0].second.size(), count);
    EXPECT_TRUE(branches[2].second.empty());
    EXPECT_EQ(snippetyCondition("Size IN " + listed, menus), Condition::when("Size", choices));
}

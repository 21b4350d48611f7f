// Snippety exports: placeholders, settings, offsets, case options and branches.
#include <gtest/gtest.h>

#include "Imports/TemplateImport.h"
#include "imports/ImportTestSupport.h"

using namespace moxel;
using namespace moxel::TemplateImport;
using moxel::test::describedBlank;
using moxel::test::importFixture;
using moxel::test::importMoment;
using moxel::test::textsOf;
using BlankKind = moxel::Template::Blank::Kind;

namespace {

// Converts into a fresh writer and returns it whole, so a test can look at the text, details,
// notes, unmatched marks and conditions of one conversion.
Writer converted(const std::string& text) {
    Writer writer;
    convertSnippety(text, writer);
    return writer;
}

// The literal is split after \x9C because a hex escape takes every hex digit that follows, and the
// "a" of "a, b and c" would be read as part of it.
const char* const separatorNote =
    "Snippety lists of several picks are typed as \xE2\x80\x9C" "a, b and c\xE2\x80\x9D, whatever their separator.";
const char* const languageNote = "Snippety dates set to another language are written in your system\xE2\x80\x99s language.";

}  // namespace

TEST(SnippetyImport, PlaceholdersConvert) {
    // What one text must give. The details are keyed by the blank's number as a string. Unmatched
    // marks are listed by name alone, in lower case and without their settings, while the text
    // keeps them as typed.
    struct Case {
        std::string text;
        std::string out;
        Blanks details;
        std::vector<std::string> notes;
        std::vector<std::string> unmatched;
    };
    // Some rows worth tracing: a default moves to the front and empty options vanish, so "S;M;;L"
    // with M gives M,S,L. A fourth setting of "yes" writes no menu at all. "+1d 2m" comes out with
    // months before days, and "1h30m" as 90 minutes. A reference that comes before its menu
    // reserves number 1, which the menu then takes over. A mark that is never closed stays as
    // plain text and is not reported.
    const std::vector<Case> cases = {
        {"{@text|Name|friend@}", "${1:friend}", {{"1", describedBlank(std::nullopt, "Name")}}, {}, {}},
        {"{@text@}", "${1:}", {}, {}, {}},
        {"{@multiline-text|Body@}", "${1:Body}", {{"1", describedBlank(BlankKind::paragraph, "Body")}}, {}, {}},
        {"{@selectable|Size|S;M;;L|M@}", "${1|M,S,L|}", {{"1", describedBlank(std::nullopt, "Size")}}, {}, {}},
        {"{@selectable|Size|S;M|M|yes@}", "", {}, {}, {}},
        {"{@multiselect|Toppings|a;b|newline@}", "${1|a,b|}", {{"1", describedBlank(BlankKind::many, "Toppings")}}, {separatorNote}, {}},
        {"{@multiselect|Toppings|a;b|Comma@}", "${1|a,b|}", {{"1", describedBlank(BlankKind::many, "Toppings")}}, {}, {}},
        {"{@date|Due|yyyy-MM-dd|French@}", "${1:today}", {{"1", describedBlank(BlankKind::date, "Due", "yyyy-MM-dd")}}, {languageNote}, {}},
        {"{@date@}", "${1:today}", {{"1", describedBlank(BlankKind::date, std::nullopt, "dd.MM.yy")}}, {}, {}},
        {"{@calculated-date|+1d 2m|dd.MM.yy|english@}", "${date|\"dd.MM.yy\"|+2m|+1d}", {}, {}, {}},
        {"{@calculated-date|3x@}", "{@calculated-date|3x@}", {}, {}, {"{@calculated-date@}"}},
        {"{@calculated-date|1d|HH:mm@}", "{@calculated-date|1d|HH:mm@}", {}, {}, {"{@calculated-date@}"}},
        {"{@calculated-time|1h30m|HH:mm@}", "${time|+90 minutes|\"HH:mm\"}", {}, {}, {}},
        {"{@calculated-time@}", "${time|\"HH:mm\"}", {}, {}, {}},
        {"{@calculated-time|+45s@}", "{@calculated-time|+45s@}", {}, {}, {"{@calculated-time@}"}},
        {"{@clipboard|Upper Case@}{@selected-text|lower case@}{@selection-content@}", "${clipboard|upper}${selection|lower}${selection}", {}, {}, {}},
        {"{@clipboard|Title Case@}", "${clipboard}", {},
         {"Snippety\xE2\x80\x99s text changes other than upper and lower case, such as Title Case, have no match: the words come in as they are."}, {}},
        {"{@clipboard-history|2@}", "{@clipboard-history|2@}", {}, {}, {"{@clipboard-history@}"}},
        {"{@clipboard-history|1|upper case@}", "${clipboard|upper}", {}, {}, {}},
        {"{@cursor@} {@Weather|x@} 5$", "$0 {@Weather|x@} 5\\$", {}, {}, {"{@weather@}"}},
        {"{@text|Name@} {@variable-reference|Name|Capitalize@}", "${1:Name} ${1:Name}", {{"1", describedBlank(std::nullopt, "Name")}},
         {"Snippety\xE2\x80\x99s text changes on a field used again, such as Capitalize, have no match: the words come in as they are."}, {}},
        {"{@selectable|Size|S;M@}{@variable-reference|Size@}", "${1|S,M|}${1|S,M|}", {{"1", describedBlank(std::nullopt, "Size")}}, {}, {}},
        {"{@variable-reference|Size|none@}{@selectable|Size|S;M@}", "${1:Size}${1|S,M|}", {{"1", describedBlank(std::nullopt, "Size")}}, {}, {}},
        {"{@variable-reference@}", "{@variable-reference@}", {}, {}, {"{@variable-reference@}"}},
        {"a {@text| b", "a {@text| b", {}, {}, {}},
    };
    for (const auto& c : cases) {
        // Names the input in a failure message, since the rows share the same checks.
        SCOPED_TRACE(c.text);
        auto writer = converted(c.text);
        EXPECT_EQ(writer.out, c.out);
        EXPECT_EQ(writer.details, c.details);
        EXPECT_EQ(writer.notes, c.notes);
        EXPECT_EQ(writer.unmatched, c.unmatched);
    }
}

TEST(SnippetyImport, BranchesOnMenus) {
    const std::string menu = "{@selectable|Size|S;M;L@}";
    // A number in a condition can pick an option by its place, counted from 1: 2 means M here.
    EXPECT_EQ(converted(menu + "{@if|Size == 2@}m{@endif@}").out, "${1|S,M,L|}${1=M:m}");
    // The else branch follows the options the condition leaves over. S and L are named, so M
    // remains.
    EXPECT_EQ(converted(menu + "{@if|Size IN S, L@}edge{@else@}middle{@endif@}").out, "${1|S,M,L|}${1=S,L:edge|M:middle}");
    // The hidden menu writes nothing but still takes number 1 and keeps its options, so the branch
    // has something to follow.
    EXPECT_EQ(converted("{@selectable|Size|S;M|S|YES@}{@if|Size == S OR Size == M@}x{@endif@}").out, "${1=S,M:x}");
    // A comparison that is not understood keeps the whole branch as text, from the if mark to the
    // endif, and is reported under conditions.
    auto kept = converted(menu + "{@if|Size != S@}x{@endif@}");
    EXPECT_EQ(kept.out, "${1|S,M,L|}{@if|Size != S@}x{@endif@}");
    EXPECT_EQ(kept.conditions, std::vector<std::string>{"{@if|Size != S@}"});
}

TEST(SnippetyImport, ConditionsSettingsAndOffsets) {
    const Menus menus = {{"Size", {"S", "M", "3"}}};
    // Places turn into option names in the order they are written: 2 is M, 3 is "3" and 1 is S.
    // The empty entries after the last commas are dropped.
    EXPECT_EQ(snippetyCondition("Size == 2 OR Size IN 3, 1,,", menus), Condition::when("Size", {"M", "3", "S"}));
    // With a sign in front, the value is taken as an option's text and not as a place.
    EXPECT_EQ(snippetyCondition("Size == +4", menus), Condition::when("Size", {"+4"}));
    // One part that cannot be followed makes the whole condition unknown, although "Size == S"
    // alone would be fine.
    EXPECT_EQ(snippetyCondition("Size == S OR Other == M", menus), Condition::unknown());
    // A menu of exactly this name exists, but a name with a parenthesis is still refused.
    EXPECT_EQ(snippetyCondition("Si(ze == S", {{"Si(ze", {"S"}}}), Condition::unknown());
    EXPECT_EQ(snippetyCondition("Size IN ,", menus), Condition::unknown());
    EXPECT_EQ(snippetyCondition("Size", menus), Condition::unknown());

    // An escaped bar belongs to the setting and \n becomes a line break, while any other backslash
    // stays, as in "c\d". The bar at the end leaves an empty last setting.
    EXPECT_EQ(snippetySettings("a\\|b|line\\none|c\\d|"), (std::vector<std::string>{"a|b", "line\none", "c\\d", ""}));
    // Empty text is one empty setting, not an empty list.
    EXPECT_EQ(snippetySettings(""), std::vector<std::string>{""});
    EXPECT_EQ(snippetyChoices({"Size"}), std::vector<std::string>{});
    // A default that is missing from the list is still added, in front of the others.
    EXPECT_EQ(snippetyChoices({"Size", "S;M", "Q"}), (std::vector<std::string>{"Q", "S", "M"}));

    using Days = std::optional<std::vector<std::string>>;
    // An empty list means no shift, while nullopt means the setting could not be read. The vector
    // is spelled out because a bare Days{} would be nullopt.
    EXPECT_EQ(snippetyDays(std::nullopt), Days{std::vector<std::string>{}});
    EXPECT_EQ(snippetyDays(" 0 "), Days{std::vector<std::string>{}});
    // Amounts are added up by unit: 3d and -3d cancel, so no day term is left. Years come before
    // months.
    EXPECT_EQ(snippetyDays("+1y -2m 3d -3d"), (Days{{"+1y", "-2m"}}));
    // Six digits are too many, and the next line shows that a number without a unit is refused
    // too.
    EXPECT_EQ(snippetyDays("123456d"), std::nullopt);
    EXPECT_EQ(snippetyDays("+1"), std::nullopt);
    EXPECT_EQ(snippetyMinutes("1h30m"), 90);
    // Minus 120 minutes plus 120 seconds, which are 2 minutes, makes -118. Seconds that don't fill
    // whole minutes are refused, as the next line shows.
    EXPECT_EQ(snippetyMinutes("-2h +120s"), -118);
    EXPECT_EQ(snippetyMinutes("+45s"), std::nullopt);
    // Zero is a valid answer here and must not be confused with nullopt.
    EXPECT_EQ(snippetyMinutes("0"), 0);
    EXPECT_EQ(terms("", "dmy"), (std::map<char, int64_t>{}));
}

TEST(SnippetyImport, TheFixture) {
    // Goes through the public read, so finding out the source and gathering the notes are covered
    // along with the conversion.
    auto report = TemplateImport::read(importFixture("snippety.json"), "Snippety Export.json", {}, importMoment());
    EXPECT_EQ(report.source, Source::snippety);
    ASSERT_EQ(report.templates.size(), 3u);
    // Numbers start again at 1 in each template: the next one has a ${1:today} of its own.
    EXPECT_EQ(report.templates[0].text, "Hi ${1:friend}, size ${2|M,S,L|}${2=S: (medium)}");
    EXPECT_EQ(report.templates[1].text,
              "Due ${1:today} or ${date|\"dd.MM.yy\"|+2m|+1d} at ${time|+90 minutes|\"HH:mm\"}");
    EXPECT_EQ(report.templates[2].text, "${clipboard} {@clipboard-history|2@}$0");
    // Notes are gathered for the whole export, not by template, and the placeholders without a
    // match end up in one closing sentence.
    EXPECT_EQ(report.notes,
              (std::vector<std::string>{
                  languageNote,
                  "Snippety\xE2\x80\x99s text changes other than upper and lower case, such as Title Case, have no "
                  "match: the words come in as they are.",
                  "\xE2\x80\x9Csrich\xE2\x80\x9D is rich text and was left out.",
                  "Some Snippety placeholders have no match in Amber Moxel, so they were kept as text: "
                  "{@clipboard-history@}.",
              }));
}

// The import writer: escapes by place, blank numbers shared by name, descriptions, sections and
// runs of alternatives that follow a choice.
#include <gtest/gtest.h>

#include "Imports/TemplateImport.h"
#include "imports/ImportTestSupport.h"

using namespace moxel;
using namespace moxel::TemplateImport;
using moxel::test::describedBlank;
using BlankKind = moxel::Template::Blank::Kind;

// A backslash goes before the characters that would end or split the surrounding piece. At the top
// level $ and the backslash itself are escaped, while braces and bars stay bare. Inside a section
// } is escaped as well, and inside a run both | and }.
TEST(ImportWriter, EscapesDependOnThePlace) {
    Writer top;
    top.text("50$ {ok} a|b \\");
    EXPECT_EQ(top.out, "50\\$ {ok} a|b \\\\");

    Writer section;
    section.openSection(std::nullopt, std::nullopt);
    section.text("50$ {ok}");
    section.closeSection();
    EXPECT_EQ(section.out, "${1:50\\$ {ok\\}}");

    Writer run;
    run.follow(1, {"S"});
    run.text("a|b}");
    run.endFollowing();
    EXPECT_EQ(run.out, "${1=S:a\\|b\\}}");

    Writer options;
    // An option list also escapes the comma, since it separates the options. The choice has no
    // name, yet it still gets a details entry, because the kind "many" has to be recorded
    // somewhere.
    options.choice(std::nullopt, {"a,b", "c|d", "e$}"}, true);
    EXPECT_EQ(options.out, "${1|a\\,b,c\\|d,e\\$\\}|}");
    EXPECT_EQ(options.details.at("1"), describedBlank(BlankKind::many, std::nullopt));

    Writer values;
    // choiceNumber hands out a number without writing anything, so the output below starts with
    // the run. The names in a run escape the colon and the comma, which end and separate them.
    int64_t size = values.choiceNumber("Size", false);
    values.follow(size, {"a:b", "c,d"});
    values.text("x");
    values.endFollowing();
    EXPECT_EQ(values.out, "${1=a\\:b,c\\,d:x}");

    Writer fields;
    // Fields such as date and clipboard take no number.
    fields.field("date", {"short"});
    fields.field("clipboard", {});
    EXPECT_EQ(fields.out, "${date|short}${clipboard}");
}

TEST(ImportWriter, BlanksShareNumbersByName) {
    Writer writer;
    // With no default text, the name itself is written as the words of the blank.
    writer.blank(std::string("Name"), "", std::nullopt, std::nullopt);
    writer.text(" / ");
    writer.blank(std::string("Name"), "", std::nullopt, std::nullopt);
    // The same name keeps number 1 even with another default; the new default is written at this
    // place.
    writer.blank(std::string("Name"), "Sam", std::nullopt, std::nullopt);
    writer.blank(std::nullopt, "today", BlankKind::date, std::string("yyyy-MM-dd"));
    writer.blank(std::nullopt, "", std::nullopt, std::nullopt);
    // An empty name counts as no name, so this blank gets number 4 instead of sharing one.
    writer.blank(std::string(""), "$5}", std::nullopt, std::nullopt);
    EXPECT_EQ(writer.out, "${1:Name} / ${1:Name}${1:Sam}${2:today}${3:}${4:\\$5\\}}");
    // Blanks 3 and 4 have neither name nor kind, so they leave no entry and two remain.
    EXPECT_EQ(writer.details.size(), 2u);
    EXPECT_EQ(writer.details.at("1"), describedBlank(std::nullopt, "Name"));
    EXPECT_EQ(writer.details.at("2"), describedBlank(BlankKind::date, std::nullopt, "yyyy-MM-dd"));
    EXPECT_FALSE(writer.blanks()->count("3"));

    Writer longName;
    // Hints are cut to 80 characters.
    longName.blank(std::string(100, 'n'), "", std::nullopt, std::nullopt);
    EXPECT_EQ(longName.details.at("1").hint, std::string(80, 'n'));
}

TEST(ImportWriter, ChoicesAndNamedChoices) {
    Writer writer;
    // A choice without options falls back to a plain blank that shows its name.
    writer.choice(std::string("Tone"), {}, false);
    writer.choice(std::string("Size"), {"S", "M"}, false);
    // The number is shared by name but the list is written as given here. The details stay those
    // of the first "Size": passing true now does not turn blank 2 into one of several picks.
    writer.choice(std::string("Size"), {"S", "M", "L"}, true);
    writer.choice(std::nullopt, {"a"}, false);
    EXPECT_EQ(writer.out, "${1:Tone}${2|S,M|}${2|S,M,L|}${3|a|}");
    EXPECT_EQ(writer.details.at("1"), describedBlank(std::nullopt, "Tone"));
    EXPECT_EQ(writer.details.at("2"), describedBlank(std::nullopt, "Size"));
    EXPECT_FALSE(writer.details.count("3"));
    EXPECT_EQ(writer.choiceNumber("Size", true), 2);
    EXPECT_EQ(writer.blanks()->size(), 2u);
}

TEST(ImportWriter, SectionsAndRuns) {
    Writer writer;
    // Closing with no section open does nothing.
    writer.closeSection();
    EXPECT_EQ(writer.out, "");
    writer.openSection(std::string("PS"), false);
    EXPECT_EQ(writer.details.at("1"), describedBlank(BlankKind::optional, "PS", std::nullopt, false));

    // A run inside the outer section, with two sections left open in its alternative.
    int64_t size = writer.choiceNumber("Size", false);
    writer.follow(size, {"S"});
    writer.text("small");
    // Following the same number while its run is open adds another alternative to that run.
    writer.follow(size, {"M", "L"});
    writer.openSection(std::nullopt, std::nullopt);
    writer.openSection(std::nullopt, true);
    writer.text("big");
    // Closes from the inside out: section 4, section 3, the run, then section 1, which gives the
    // four closing braces.
    writer.closeAll();
    EXPECT_EQ(writer.out, "${1:${2=S:small|M,L:${3:${4:big}}}}");
    EXPECT_EQ(writer.depth, 0);
    EXPECT_FALSE(writer.following);
}

TEST(ImportWriter, ASectionOpenedBeforeARunIsNotClosedInsideIt) {
    Writer writer;
    writer.openSection(std::nullopt, std::nullopt);
    writer.follow(9, {"A"});
    // Ignored, because section 1 was opened outside the run; closing it here would put its brace
    // inside the alternative. The same call after endFollowing takes effect.
    writer.closeSection();
    writer.text("a");
    writer.endFollowing();
    writer.closeSection();
    EXPECT_EQ(writer.out, "${1:${9=A:a}}");
}

TEST(ImportWriter, AlternativesWithoutNamesAreDropped) {
    Writer lost;
    lost.text("before ");
    // An alternative with no names could never be picked, so its words go too, and a run made of
    // nothing else writes nothing at all.
    lost.follow(1, {});
    lost.text("lost words");
    lost.endFollowing();
    EXPECT_EQ(lost.out, "before ");

    Writer some;
    some.follow(2, {"A"});
    some.text("a");
    // The dropped alternative does not end the run: C joins A behind a single bar.
    some.follow(2, {});
    some.text("dropped");
    some.follow(2, {"C"});
    some.text("c");
    some.endFollowing();
    EXPECT_EQ(some.out, "${2=A:a|C:c}");
}

// The own templates as the desktop's text replacements: what goes in, what is left out and why,
// the advice, and the property-list file (read back by Python's plistlib and by the import).
#include <gtest/gtest.h>

#include "Imports/PropertyList.h"
#include "Imports/TemplateImport.h"
#include "Imports/TextReplacements.h"
#include "imports/ImportTestSupport.h"
#include "templates/TemplateTestSupport.h"

using namespace moxel;
using moxel::TextReplacements::Entry;
using moxel::TextReplacements::Export;
using moxel::TextReplacements::Left;
using moxel::TextReplacements::LeftGroup;
using moxel::TextReplacements::Reason;
using moxel::test::makeTemplate;
using moxel::test::sampleMoment;

namespace {

// Runs the exporter with the prefix ";", English wording, region GB and a fixed moment, so a test
// varies only the templates and the replacements that exist already. The default profile holds
// name and first but no phone, which is why a template with ${me.phone} counts as missing a detail
// below.
Export exportOf(const std::vector<Template>& templates, const std::map<std::string, std::string>& existing = {},
                MeProfile me = MeProfile(std::map<std::string, std::string>{{"name", "Fern Hill"}, {"first", "Fern"}})) {
    return TextReplacements::exported(templates, ";", me, std::nullopt, existing, "en", std::string("GB"), std::nullopt,
                                      sampleMoment());
}

// Keeps the order of the entries, so comparing this list checks the sorting as well as the
// selection.
std::vector<std::string> shortcuts(const Export& result) {
    std::vector<std::string> out;
    for (const auto& entry : result.entries) out.push_back(entry.shortcut);
    return out;
}

}  // namespace

TEST(TextReplacementsExport, NothingGivesNothing) {
    // The result must equal a default Export, so a list filled for no reason fails here too.
    auto result = exportOf({});
    EXPECT_EQ(result, Export());
    EXPECT_TRUE(TextReplacements::notes(result, ";").empty());
    EXPECT_TRUE(result.leftOut().empty());
}

TEST(TextReplacementsExport, OrderAndReasons) {
    // Ten templates go in and three come out. Names sort without regard to case and with digits
    // read as numbers: sig2, Sig3, sig10. Plain byte order would give Sig3, sig10, sig2.
    auto result = exportOf({
        makeTemplate("sig10", "Ten"),
        makeTemplate("sig2", "Best, ${me.first}"),
        makeTemplate("Sig3", "Three"),
        makeTemplate("today", "It is ${date}"),
        makeTemplate("now", "At ${time|short}"),
        makeTemplate("call", "Call me on ${me.phone}"),
        makeTemplate("form", "Dear ${1:name}, ${me.phone}"),
        makeTemplate("blank", "   \n "),
        makeTemplate("paste", "${clipboard}"),
        makeTemplate("them", "Hi ${them.first}"),
    });
    EXPECT_EQ(shortcuts(result), (std::vector<std::string>{";sig2", ";Sig3", ";sig10"}));
    EXPECT_EQ(result.entries[0].phrase, "Best, Fern");
    // Left-out templates are sorted by name and carry one reason each. "form" has both a blank and
    // a missing phone, and the blank wins. The reason names the bare field: ${time|short} gives
    // "time", without its format.
    EXPECT_EQ(result.left, (std::vector<Left>{
                               {"blank", {Reason::Case::nothing, ""}},
                               {"call", {Reason::Case::missing, "me.phone"}},
                               {"form", {Reason::Case::blanks, ""}},
                               {"now", {Reason::Case::reads, "time"}},
                               {"paste", {Reason::Case::reads, "clipboard"}},
                               {"them", {Reason::Case::reads, "them.first"}},
                               {"today", {Reason::Case::reads, "date"}},
                           }));
    // Only details used by exported phrases are listed: me.first comes from sig2, while me.phone
    // is absent because "call" and "form" were left out.
    EXPECT_EQ(result.details, std::vector<std::string>{"me.first"});
    // The argument is how many templates share the reason and picks the verb form: 1 gives "needs"
    // or "has", 3 gives "have".
    EXPECT_EQ(Reason({Reason::Case::missing, "me.phone"}).words(1), "needs your phone in Your details");
    EXPECT_EQ(Reason({Reason::Case::blanks, ""}).words(3), "have blanks to fill");
    EXPECT_EQ(Reason({Reason::Case::blanks, ""}).words(1), "has blanks to fill");
    EXPECT_EQ(Reason({Reason::Case::reads, "screen"}).words(1), "reads the text around the field");
    EXPECT_EQ(Reason({Reason::Case::checks, "me.name"}).words(2), "ask you to check your name each time");
    EXPECT_EQ(Reason({Reason::Case::picks, "me.role"}).words(1), "offers choices for your role");
}

TEST(TextReplacementsExport, LeftOutTemplatesGroupByTheirWords) {
    auto result = exportOf({makeTemplate("d1", "${date}"), makeTemplate("d2", "${date|long}"), makeTemplate("t1", "${time}"),
                            makeTemplate("b1", "${1:x}")});
    // Grouping goes by reason, not by the text of the field: ${date} and ${date|long} differ in
    // format yet share one group. Its count of 2 also turns "types" into "type".
    EXPECT_EQ(result.leftOut(), (std::vector<LeftGroup>{{1, "has blanks to fill", {"b1"}},
                                                        {2, "type the date", {"d1", "d2"}},
                                                        {1, "types the time", {"t1"}}}));
}

TEST(TextReplacementsExport, SystemReplacementsCursorAndWordings) {
    // A comment with a second wording can export just one phrase, so its name must also turn up in
    // the wordings list.
    Template comment = makeTemplate("nice", "Nice work!");
    comment.kind = Template::Kind::comment;
    comment.variants = std::vector<std::string>{"Great work!"};
    // "same" matches an existing replacement word for word and is not exported again. "other" has
    // the same shortcut with different words: it is exported and also reported as a clash. "$0"
    // matters only in "mid"; in "end" the cursor lands after the text anyway, so no note is due.
    auto result = exportOf({makeTemplate("same", "Same words"), makeTemplate("other", "New words"),
                            makeTemplate("mid", "Hi $0 there"), makeTemplate("end", "Bye$0"), comment},
                           {{";same", "Same words"}, {";other", "Old words"}});
    EXPECT_EQ(shortcuts(result), (std::vector<std::string>{";end", ";mid", ";nice", ";other"}));
    EXPECT_EQ(result.already, std::vector<std::string>{"same"});
    EXPECT_EQ(result.clashes, std::vector<std::string>{"other"});
    EXPECT_EQ(result.cursor, std::vector<std::string>{"mid"});
    EXPECT_EQ(result.wordings, std::vector<std::string>{"nice"});
    // The notes come in a fixed order: cursor, wordings, already there, clashes. With one name in
    // a list, the note names it and uses the singular.
    EXPECT_EQ(TextReplacements::notes(result, ";"), (std::vector<std::string>{
                                      ";mid puts the cursor inside the text here; on iPhone it ends after it.",
                                      ";nice goes with its first wording.",
                                      ";same is in Text Replacements already, as it is.",
                                      "Text Replacements has ;other with other words: delete that one there first, so one is left.",
                                  }));
}

TEST(TextReplacementsExport, NotesNameAFewAndTheDetails) {
    // The lists are filled by hand, without running an export, to reach the plural forms and the
    // cut-off. Of ten clashes eight are named and the rest counted, "and 2 more". Two unchanged
    // replacements are only counted, while a single one is named.
    Export many;
    for (int i = 1; i <= 10; ++i) many.clashes.push_back("c" + std::to_string(i));
    many.already = {"a", "b"};
    many.details = {"me.name", "me.phone"};
    EXPECT_EQ(TextReplacements::notes(many, ";"), (std::vector<std::string>{
                                    "Your name and your phone go in as they are now. Export again after they change.",
                                    "2 are in Text Replacements already, as they are.",
                                    "Text Replacements has ;c1, ;c2, ;c3, ;c4, ;c5, ;c6, ;c7, ;c8 and 2 more with other "
                                    "words: delete those there first, so one is left.",
                                }));
    // Without a limit every name is written out. An empty list gives an empty string, whatever the
    // limit.
    EXPECT_EQ(TextReplacements::names({"a", "b", "c"}, "/", std::nullopt), "/a, /b and /c");
    EXPECT_EQ(TextReplacements::names({}, "/", 8), "");
    // One detail takes "goes in as it is", two or more take "go in as they are". With no details
    // there is no sentence at all, not an empty one.
    EXPECT_EQ(TextReplacements::typedIn({"me.phone"}), "Your phone goes in as it is now. Export again after it changes.");
    EXPECT_EQ(TextReplacements::typedIn({}), std::nullopt);
    EXPECT_EQ(TextReplacements::label("me.phone"), "your phone");
    // A key without a label of its own comes back unchanged.
    EXPECT_EQ(TextReplacements::label("custom"), "custom");
}

TEST(TextReplacementsExport, ThePropertyListReadsBack) {
    // The phrases hold markup characters, a line break, a dash and an accented letter as UTF-8
    // bytes, and a backslash. A hex escape in C++ takes in every hex digit that follows it, so
    // each one here must end at a space, a backslash or the closing quote.
    std::vector<Entry> entries = {{";sig", "Best & <regards>\nFern \xE2\x80\x94 Caf\xC3\xA9"}, {";x", "$5 \\ each"}};
    std::string data = TextReplacements::propertyList(entries);
    std::string output;
    // Python's plistlib is a reader independent of the writer under test, so a mistake shared by
    // the program's own writer and reader would still show. The comparison is between parsed JSON
    // values, so key order and the way Python escapes non-ASCII letters make no difference.
    ASSERT_TRUE(moxel::test::pythonOutput(
        "import json, plistlib, sys\nprint(json.dumps(plistlib.load(open(sys.argv[1], 'rb'))))\n", data, output));
    EXPECT_EQ(nlohmann::json::parse(output),
              nlohmann::json::parse(R"([{"phrase":"Best & <regards>\nFern — Café","shortcut":";sig"},{"phrase":"$5 \\ each","shortcut":";x"}])"));

    auto report = TemplateImport::read(data, TextReplacements::fileName, {}, moxel::test::importMoment());
    EXPECT_EQ(report.source, TemplateImport::Source::apple);
    // This has to stop the test on failure, because the next check indexes the second template.
    ASSERT_EQ(report.templates.size(), 2u);
    EXPECT_EQ(report.templates[1].text, "\\$5 \\\\ each");

    // No entries still give a well-formed list that reads back as an empty array.
    EXPECT_EQ(PropertyListReader::parse(TextReplacements::propertyList({})), nlohmann::json::array());
    // XML 1.0 cannot hold the control character U+0007, even as a reference, so the writer throws
    // rather than produce a file that other readers would reject.
    EXPECT_THROW(TextReplacements::propertyList({{";bell", "ring \x07"}}), std::runtime_error);
}

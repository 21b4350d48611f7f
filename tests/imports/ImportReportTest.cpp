// Recognising the exporting application, and finishing converted snippets into templates:
// triggers cleaned, settled and renamed, titles cut, snippets skipped with their reasons.
#include <gtest/gtest.h>

#include "Errors/ExtensionError.h"
#include "Imports/TemplateImport.h"
#include "imports/ImportTestSupport.h"

using namespace moxel;
using namespace moxel::TemplateImport;
using moxel::test::importFixture;
using moxel::test::importMoment;
using moxel::test::reportTriggers;

namespace {

// The last member stays unset; these tests vary the trigger, title and text.
Item item(std::string trigger, std::string text, std::optional<std::string> title = std::nullopt) {
    return Item{std::move(trigger), std::move(title), std::move(text), std::nullopt};
}

// The second argument holds triggers already in use, which the new ones must avoid. Source and
// moment are fixed so that results depend on the items alone.
Report finished(std::vector<Item> items, std::set<std::string> taken = {}) {
    return finish(Converted{std::move(items), {}}, Source::csv, taken, importMoment());
}

std::string notReadable() {
    return "This is not an export Amber Moxel can read: use TextExpander, Espanso, Raycast, Alfred, Snippety, Gloss, "
           "Text Blaze, Apple's text replacements, or CSV.";
}

}  // namespace

// These names are also written into templates as their category, so changing one changes where new
// imports are filed. Looking a source up by name is exact about case.
TEST(ImportRecognition, SourcesKeepTheirNamesAndOrder) {
    std::vector<std::string> names;
    for (auto source : allSources()) names.push_back(TemplateImport::rawValue(source));
    EXPECT_EQ(names, (std::vector<std::string>{"TextExpander", "Espanso", "Raycast", "Alfred", "Text Replacements",
                                               "Snippety", "Gloss", "Text Blaze", "CSV"}));
    EXPECT_EQ(sourceNamed("Text Blaze"), Source::textBlaze);
    EXPECT_FALSE(sourceNamed("text blaze"));
}

TEST(ImportRecognition, FileNamesAndContentPickTheReader) {
    struct Case {
        const char* name;
        std::string data;
        std::string fileName;
        Source source;
        std::vector<std::string> triggers;
    };
    const std::string csvText = "sig,Best wishes\n";
    // The ending is matched without regard to case. The .json exports share one ending, so their
    // content has to tell them apart.
    const std::vector<Case> cases = {
        {"csv ending in upper case", csvText, "Snippets.CSV", Source::csv, {"sig"}},
        {"tsv ending", "sig\tBest\n", "list.tsv", Source::csv, {"sig"}},
        {"yaml ending", "matches:\n  - trigger: \":sig\"\n    replace: Hi\n", "base.YAML", Source::espanso, {"sig"}},
        {"text replacements list", importFixture("TextReplacements.plist"), "Text Substitutions.plist", Source::apple,
         {"cost", "sig"}},
        {"TextExpander snippets", importFixture("Snippets.textexpander"), "Work.textexpander", Source::textExpander,
         {"sig", "today", "size", "tab"}},
        {"Raycast array", importFixture("raycast.json"), "snippets.json", Source::raycast, {"greet", "price", "no-keyword"}},
        {"one Alfred snippet", R"({"alfredsnippet":{"snippet":"Hi {clipboard}","keyword":"hi","name":"Hi"}})",
         "Hi [abc].json", Source::alfred, {"hi"}},
        {"Gloss export", importFixture("gloss.json"), "gloss.json", Source::gloss, {"hi", "size", "odd", "raw"}},
        {"Text Blaze export", importFixture("textblaze.json"), "blaze.json", Source::textBlaze,
         {"dear", "order", "styled", "when"}},
        {"Snippety export", importFixture("snippety.json"), "snippety.json", Source::snippety,
         {"shello", "sdue", "spaste"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // No triggers are taken here, so an expected trigger carries no counter from a clash with
        // existing templates.
        auto report = TemplateImport::read(c.data, c.fileName, {}, importMoment());
        EXPECT_EQ(report.source, c.source);
        EXPECT_EQ(reportTriggers(report), c.triggers);
    }
}

TEST(ImportRecognition, ExportsNobodyWroteAreRefusedWithTheSentence) {
    // Several of these come close to a readable export: the right key with the wrong kind of
    // value, a list of numbers, a property list cut short. The 300 nested arrays are valid JSON,
    // so depth must end in the same refusal and not in a crash.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"hello world", "notes.txt"},
        {"{\"snippets\":[{\"text\":\"no template key\"}]}", "x.json"},
        {"{\"glosses\":\"not a list\"}", "x.json"},
        {"{\"folders\":[1,2]}", "x.json"},
        {"[1,2,3]", "x.json"},
        {"\"just a string\"", "x.json"},
        {std::string(300, '[') + std::string(300, ']'), "deep.json"},
        {"<plist><dict><key>snippets</key><string>x</string></dict></plist>", "x.plist"},
        {"<plist><array><dict><key>shortcut</key><string>a</string></dict>", "cut.plist"},
        {"", "empty"},
    };
    for (const auto& [data, name] : cases) {
        // The label is cut to 40 characters because the nested case is 600 long.
        SCOPED_TRACE(name + ": " + data.substr(0, 40));
        try {
            TemplateImport::read(data, name, {}, importMoment());
            // Reached when read returns normally. An exception of another type is not caught here
            // and fails the test as well.
            ADD_FAILURE() << "no error";
        } catch (const ExtensionError& error) {
            // The whole sentence is compared, so details from a parser must not leak into what the
            // user reads.
            EXPECT_EQ(error.text(), notReadable());
        }
    }
}

TEST(ImportRecognition, AJsonFileIsNeverTakenAsAPropertyList) {
    // The same property list named .json is no text replacements list and no JSON either.
    EXPECT_THROW(TemplateImport::read(importFixture("TextReplacements.plist"), "replacements.json", {}, importMoment()),
                 ExtensionError);
}

TEST(ImportRecognition, TextReplacementsAreEscapedAndFoundPastAnIncompleteFirstEntry) {
    auto report = TemplateImport::read(importFixture("TextReplacements.plist"), "Text.plist", {}, importMoment());
    ASSERT_EQ(report.templates.size(), 2u);
    EXPECT_EQ(report.templates[0].text, "Cost: \\$5 \\\\ each");
    EXPECT_EQ(report.templates[0].category, "Text Replacements");
    EXPECT_EQ(report.templates[1].text, "Thanks & regards,\nFern <fern@example.org> \xE2\x80\x94 Caf\xC3\xA9");
    // Cleaning alone counts as a rename, with the trigger as exported on the left.
    EXPECT_EQ(report.renamed, (std::vector<Rename>{{";cost", "cost"}, {"Sig", "sig"}}));
    EXPECT_TRUE(report.notes.empty());
}

TEST(ImportRecognition, BrokenUTF8ReadsAsReplacementCharacters) {
    // The byte C3 opens a two-byte character, but a space follows. The lone byte becomes one
    // replacement character, EF BF BD in UTF-8, and the space after it survives.
    auto report = TemplateImport::read(std::string("sig,caf\xC3 ok\n"), "a.csv", {}, importMoment());
    ASSERT_EQ(report.templates.size(), 1u);
    EXPECT_EQ(report.templates[0].text, "caf\xEF\xBF\xBD ok");
}

TEST(ImportFinishing, TriggersAreCleaned) {
    // Triggers end up in lower case, without accents, with runs of other characters turned into
    // one hyphen and none at the ends. A leading "xx" is dropped as a marker, but "xxx" stays
    // whole, as a single letter would be left. Letters with no plain Latin form leave an empty
    // trigger, and 50 letters are cut to 40.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {";Sig", "sig"},
        {"Caf\xC3\xA9 Menu", "cafe-menu"},
        {"xxaddr", "addr"},
        {"xxx", "xxx"},
        {"\xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", ""},
        {"--a__b..c", "a-b-c"},
        {std::string(50, 'a'), std::string(40, 'a')},
    };
    for (const auto& [raw, clean] : cases) EXPECT_EQ(cleanTrigger(raw, std::nullopt), clean) << raw;
    // The second argument is the marker letter the whole batch shares. It comes off "xsig", but
    // not off "xs", where one letter would remain.
    EXPECT_EQ(cleanTrigger("xsig", 'x'), "sig");
    EXPECT_EQ(cleanTrigger("xs", 'x'), "xs");
}

TEST(ImportFinishing, ASharedMarkerLetterNeedsFourInFive) {
    // Four of five is 80 percent and just enough; three of five on the next line is not. Two
    // triggers are too few even when both agree, while three suffice. Leading punctuation is
    // passed over, so ";zz" counts for z.
    EXPECT_EQ(sharedLetter({"xsig", "xaddr", "xmail", "xtel", "date"}), 'x');
    EXPECT_EQ(sharedLetter({";a", ";b", "xab", "xcd", "xef"}), std::nullopt);
    EXPECT_EQ(sharedLetter({"xa", "xb"}), std::nullopt);
    EXPECT_EQ(sharedLetter({";zz", "zb", "zc"}), 'z');

    // The letter is settled over all items before any trigger is cleaned. "date" lacks the x and
    // keeps its name, which leaves four renames.
    auto report = finished({item("xsig", "a"), item("xaddr", "b"), item("xmail", "c"), item("xtel", "d"), item("date", "e")});
    EXPECT_EQ(reportTriggers(report), (std::vector<std::string>{"sig", "addr", "mail", "tel", "date"}));
    EXPECT_EQ(report.renamed.size(), 4u);
    // With x on three of five the letter stays, and the first two lose their semicolon alone.
    auto kept = finished({item(";a", "a"), item(";b", "b"), item("xab", "c"), item("xcd", "d"), item("xef", "e")});
    EXPECT_EQ(reportTriggers(kept), (std::vector<std::string>{"a", "b", "xab", "xcd", "xef"}));
}

TEST(ImportFinishing, ClashesCountUpFromTwo) {
    // The first item finds "sig" taken and becomes "sig-2"; the second finds both taken and
    // becomes "sig-3". Each rename records the exported trigger, not the step between.
    auto report = finished({item("sig", "one"), item("sig", "two")}, {"sig"});
    EXPECT_EQ(reportTriggers(report), (std::vector<std::string>{"sig-2", "sig-3"}));
    EXPECT_EQ(report.renamed, (std::vector<Rename>{{"sig", "sig-2"}, {"sig", "sig-3"}}));

    std::string forty(40, 'k');
    // The trigger is cut to 36 letters before the counter is added, which gives 38 characters
    // here. A three-digit counter would still fit the limit of 40.
    auto longOne = finished({item(forty, "text")}, {forty});
    EXPECT_EQ(reportTriggers(longOne), (std::vector<std::string>{std::string(36, 'k') + "-2"}));
}

TEST(ImportFinishing, MissingTriggersComeFromTitleOrText) {
    // The title is preferred over the text. The second item has no title, so its text is used and
    // cut to 24 characters, in the middle of "reply". Check marks leave nothing to type, so the
    // third is skipped with an empty name.
    auto report = finished({item("", "Weekly numbers", "Weekly Report"), item("", "Thanks for the quick reply!"),
                            item("", "\xE2\x9C\x93\xE2\x9C\x93")});
    EXPECT_EQ(reportTriggers(report), (std::vector<std::string>{"weekly-report", "thanks-for-the-quick-rep"}));
    // Without an exported trigger, the rename shows the title as the old name.
    EXPECT_EQ(report.renamed[0], (Rename{"Weekly Report", "weekly-report"}));
    EXPECT_EQ(report.skipped, (std::vector<Skip>{{"", "it has no name to type"}}));
}

TEST(ImportFinishing, SnippetsThatCannotBeTemplatesAreSkippedWithReasons) {
    std::string limit(4000, 'a');
    // Spaces and line ends alone count as no text. Exactly 4000 characters pass and 4001 do not.
    auto report = finished({item("blank", " \n\t"), item("long", limit + "b"), item("edge", limit),
                            item("bell", "ring \x07 now", "Bell")});
    ASSERT_EQ(report.templates.size(), 1u);
    EXPECT_EQ(report.templates[0].trigger, "edge");
    ASSERT_EQ(report.skipped.size(), 3u);
    EXPECT_EQ(report.skipped[0], (Skip{"blank", "it has no text"}));
    EXPECT_EQ(report.skipped[1], (Skip{"long", "it is longer than 4000 characters"}));
    // A skipped snippet goes by its title if it has one, and otherwise by its trigger as above.
    EXPECT_EQ(report.skipped[2].name, "Bell");
    EXPECT_FALSE(report.skipped[2].reason.empty());
}

TEST(ImportFinishing, ASkippedSnippetGivesBackItsTriggerAndLeavesNoRename) {
    struct Case {
        const char* name;
        std::vector<Item> items;
        std::set<std::string> taken;
        std::vector<std::string> triggers;
        std::vector<Rename> renamed;
    };
    // The bell character makes the first item of each case unusable. Its trigger must be free
    // again for the next item: with "sig" taken, the good snippet gets "sig-2", not "sig-3".
    // "Bell!" would have been cleaned to "bell", but as no template is made, no rename may be
    // reported.
    const std::vector<Case> cases = {
        {"a skipped snippet's trigger goes to the next", {item("bell", "ring \x07 now"), item("bell", "fine")}, {},
         {"bell"}, {}},
        {"a skipped snippet's counter is not spent", {item("sig", "ring \x07 now"), item("sig", "fine")}, {"sig"},
         {"sig-2"}, {{"sig", "sig-2"}}},
        {"a skipped snippet with a new name is not a rename", {item("Bell!", "ring \x07 now")}, {}, {}, {}},
    };
    for (const auto& c : cases) {
        auto report = finished(c.items, c.taken);
        EXPECT_EQ(reportTriggers(report), c.triggers) << c.name;
        EXPECT_EQ(report.renamed, c.renamed) << c.name;
        EXPECT_EQ(report.skipped.size(), 1u) << c.name;
    }
}

TEST(ImportFinishing, TitlesAreTrimmedCutOrDropped) {
    std::string sixtyOne(61, 't');
    // Trimming comes before cutting; the other way round, two of the 60 places would go to the
    // leading spaces. Cutting comes before the check for line breaks, so a break after the 61st
    // letter does no harm, while one inside the first 60 drops the title. The template is kept
    // either way.
    auto report = finished({item("a", "x", "  " + sixtyOne + " "), item("b", "x", "two\nlines"), item("c", "x", "   "),
                            item("d", "x", std::string(61, 'u') + "\nafter")});
    ASSERT_EQ(report.templates.size(), 4u);
    EXPECT_EQ(report.templates[0].title, std::string(60, 't'));
    EXPECT_EQ(report.templates[1].title, std::nullopt);
    EXPECT_EQ(report.templates[2].title, std::nullopt);
    EXPECT_EQ(report.templates[3].title, std::string(60, 'u'));
}

TEST(ImportFinishing, TemplatesAreStampedAndFiledUnderTheSource) {
    auto report = finish(Converted{{item("sig", "Best")}, {"a note"}}, Source::gloss, {}, importMoment());
    ASSERT_EQ(report.templates.size(), 1u);
    const auto& made = report.templates[0];
    EXPECT_TRUE(Template::isValid(made.id));
    EXPECT_EQ(made.category, "Gloss");
    EXPECT_EQ(made.updated, Template::timestamp(importMoment()));
    // A finished template must pass the same check that templates answer for themselves.
    EXPECT_EQ(made.problem(), std::nullopt);
    EXPECT_EQ(report.notes, std::vector<std::string>{"a note"});

    // With nothing converted the report equals a fresh one for that source, so finishing leaves no
    // other trace in it.
    auto empty = finish(Converted{}, Source::espanso, {}, importMoment());
    EXPECT_EQ(empty, Report(Source::espanso));
}

TEST(ImportFinishing, AlfredCollectionsPassOverFilesThatAreNotSnippets) {
    // One file that is not JSON, one without a snippet text and one without the outer key are
    // passed over, and the good file is still imported. The same content read as a single file
    // would be refused with an error.
    auto report = alfred({R"({"alfredsnippet":{"snippet":"Hello {cursor}","keyword":"hey","name":"Hey"}})", "not json",
                          R"({"alfredsnippet":{"keyword":"none"}})", R"({"other":{}})"},
                         {}, importMoment());
    EXPECT_EQ(report.source, Source::alfred);
    ASSERT_EQ(report.templates.size(), 1u);
    EXPECT_EQ(report.templates[0].text, "Hello $0");
    EXPECT_EQ(report.templates[0].title, "Hey");
}

// Spreadsheet exports and single-brace placeholders.
#include <gtest/gtest.h>

#include "Imports/TemplateImport.h"
#include "imports/ImportTestSupport.h"

using namespace moxel;
using namespace moxel::TemplateImport;
using moxel::test::describedBlank;
using moxel::test::importFixture;
using moxel::test::importMoment;
using BlankKind = moxel::Template::Blank::Kind;

namespace {

using Rows = std::vector<std::vector<std::string>>;

// convertBraces adds to the writer it is given, so a fresh one keeps each test's text and notes
// apart. The app name appears in the notes expected below.
Writer braces(const std::string& text, const std::string& app = "Raycast") {
    Writer writer;
    convertBraces(text, app, writer);
    return writer;
}

}  // namespace

// The empty line at the start does not decide: the next one has a tab and no comma, so the comma
// in "Best, Fern" stays in its field. In the second sample the first line has both; the comma wins
// and the tabs stay inside the fields.
TEST(CsvImport, SeparatorIsDecidedOnTheFirstLine) {
    EXPECT_EQ(parseCSV("\nShortcut\tText\nsig\tBest, Fern\n"), (Rows{{"Shortcut", "Text"}, {"sig", "Best, Fern"}}));
    EXPECT_EQ(parseCSV("Shortcut\tText, more\na\tb,c\n"), (Rows{{"Shortcut\tText", " more"}, {"a\tb", "c"}}));
}

TEST(CsvImport, QuotingLineEndsAndBlankRows) {
    // In order: a byte order mark is dropped, a doubled quote stands for one, and CR LF inside
    // quotes becomes a line feed; a row of only spaces and tabs is skipped; a last line end opens
    // no extra row; a lone CR is ordinary text; quotes inside a field vanish; an unclosed quote
    // takes the rest of the text, separators included.
    const std::vector<std::pair<std::string, Rows>> cases = {
        {"\xEF\xBB\xBF" "a,\"b \"\"q\"\", c\r\nd\"\r\n", {{"a", "b \"q\", c\nd"}}},
        {"a,b\n , \t\n\nc,d", {{"a", "b"}, {"c", "d"}}},
        {"a,b\n", {{"a", "b"}}},
        {"a,b\rc\n", {{"a", "b\rc"}}},
        {"x\"y\"z,1\n", {{"xyz", "1"}}},
        {"a,\"never closed\nb,c\n", {{"a", "never closed\nb,c\n"}}},
        {"", {}},
    };
    for (const auto& [text, rows] : cases) EXPECT_EQ(parseCSV(text), rows) << text;
}

TEST(CsvImport, PythonsCsvReaderAgreesOnWellFormedFiles) {
    // The script mirrors what parseCSV does besides splitting: utf-8-sig drops a byte order mark,
    // newline='' leaves line ends alone so that just CR LF is replaced, and rows of blank fields
    // are filtered out.
    std::string script =
        "import csv, io, json, sys\n"
        "text = open(sys.argv[1], encoding='utf-8-sig', newline='').read().replace('\\r\\n', '\\n')\n"
        "rows = list(csv.reader(io.StringIO(text, newline='')))\n"
        "rows = [r for r in rows if any(c.strip() for c in r)]\n"
        "print(json.dumps(rows))\n";
    std::string file = importFixture("snippets.csv");
    std::string output;
    ASSERT_TRUE(moxel::test::pythonOutput(script, file, output));
    auto expected = nlohmann::json::parse(output).get<Rows>();
    EXPECT_EQ(parseCSV(file), expected);
}

TEST(CsvImport, RFC4180FilesWrittenByPythonsCsvReadBack) {
    // Each case's rows written by Python's csv writer (CR LF line ends; minimal quoting, then
    // every field quoted), and once more without the last line end; read back the same, but
    // that a CR LF inside a field becomes the template's line feed.
    struct Case {
        const char* name;
        Rows rows;
    };
    const std::vector<Case> cases = {
        {"plain records", {{"Abbreviation", "Snippet Text"}, {"sig", "Best"}, {"addr", "1 Lane"}}},
        {"commas, quotes and line breaks inside", {{"a", "b, \"c\"\r\nd"}, {"e", "\"\""}, {"f", "g\nh"}}},
        {"spaces belong to the field", {{" a ", "b  "}, {"c", " d"}}},
        {"empty fields", {{"a", "", "c"}, {"", "x", ""}}},
        {"words of other scripts", {{"gr\xC3\xBC\xC3\x9F", "\xE2\x9C\x93 \xF0\x9F\x98\x80"}}},
    };
    // Two characters are cut because the csv writer ends rows with CR LF. The assert makes sure
    // that Python itself reads the text back, cut or not. print would add a line end and undo the
    // cut, hence sys.stdout.write.
    const std::string script =
        "import csv, io, json, sys\n"
        "case = json.load(open(sys.argv[1], encoding='utf-8'))\n"
        "out = io.StringIO(newline='')\n"
        "csv.writer(out, quoting=csv.QUOTE_ALL if case['all'] else csv.QUOTE_MINIMAL).writerows(case['rows'])\n"
        "text = out.getvalue()\n"
        "if case['cut']: text = text[:-2]\n"
        "assert list(csv.reader(io.StringIO(text, newline=''))) == case['rows']\n"
        "sys.stdout.write(text)\n";
    for (const auto& c : cases)
        for (bool all : {false, true})
            for (bool cut : {false, true}) {
                std::string written;
                ASSERT_TRUE(moxel::test::pythonOutput(
                    script, nlohmann::json{{"rows", c.rows}, {"all", all}, {"cut", cut}}.dump(), written));
                Rows expected = c.rows;
                for (auto& row : expected)
                    for (auto& field : row)
                        for (std::size_t at; (at = field.find("\r\n")) != std::string::npos;) field.replace(at, 2, "\n");
                EXPECT_EQ(parseCSV(written), expected) << c.name << (all ? ", every field quoted" : "")
                                                      << (cut ? ", no last line end" : "") << "\n" << written;
            }
}

TEST(CsvImport, HeadersMapColumnsOrTheFileHasNone) {
    auto withHeader = csv("Abbreviation,Snippet Text,Label\n;a,Alpha,First\n");
    ASSERT_EQ(withHeader.items.size(), 1u);
    EXPECT_EQ(withHeader.items[0], (Item{";a", "First", "Alpha", std::nullopt}));

    // Header names match without regard to case or outer spaces, and they pick the column, not its
    // position: Phrase gives the text and Keyword, though last, the trigger.
    auto reordered = csv(" TITLE ,Phrase,Keyword\nFirst,Alpha,;a\n");
    EXPECT_EQ(reordered.items[0], (Item{";a", "First", "Alpha", std::nullopt}));

    // These two words do not count as a header, so the row becomes an item itself, with the first
    // column as trigger and the second as text.
    auto noHeader = csv("name,text\nsig,Best\n");
    ASSERT_EQ(noHeader.items.size(), 2u);
    EXPECT_EQ(noHeader.items[0], (Item{"name", std::nullopt, "text", std::nullopt}));

    // The row "short" has no second field and yields no item, which puts the addr row at index 1;
    // without a third field it has no title.
    auto titled = csv("sig,Best,Signature\nshort\naddr,Home\n");
    ASSERT_EQ(titled.items.size(), 2u);
    EXPECT_EQ(titled.items[1], (Item{"addr", std::nullopt, "Home", std::nullopt}));
}

TEST(CsvImport, TheFixtureImportsWithBlanksAndRenames) {
    auto report = read(importFixture("snippets.csv"), "snippets.csv", {}, importMoment());
    ASSERT_EQ(report.templates.size(), 3u);
    EXPECT_EQ(report.templates[0].text, "12 High St, \"Old\" Town\nLeeds");
    EXPECT_EQ(report.templates[0].title, "Address");
    EXPECT_EQ(report.templates[1].text, "Dear ${1:Name},$0");
    // The blank shows the field's name when there is no other text for it; the City blank below
    // shows Paris and keeps its name in the description.
    EXPECT_EQ(report.templates[1].blanks->at("1"), describedBlank(std::nullopt, "Name"));
    EXPECT_EQ(report.templates[2].text, "${1:Paris}");
    EXPECT_EQ(report.templates[2].blanks->at("1"), describedBlank(std::nullopt, "City"));
    EXPECT_EQ(report.renamed, (std::vector<Rename>{{";addr", "addr"}, {";dear", "dear"}, {";city", "city"}}));
}

TEST(BracePlaceholders, ConvertedPlaceholders) {
    struct Case {
        std::string text;
        std::string out;
        Blanks details;
    };
    // Options are trimmed and lose empty and repeated entries: "Formal, Casual," gives two
    // choices, and the second Blue is dropped while the default stays first. A menu without
    // entries becomes a plain blank showing its name. Dollar signs in the source are escaped,
    // since a bare one starts a blank in the output.
    const std::vector<Case> cases = {
        {"Dear {formtext: name=Name},{cursor}", "Dear ${1:Name},$0", {{"1", describedBlank(std::nullopt, "Name")}}},
        {"{Clipboard} {selection} {selectedText}", "${clipboard} ${selection} ${selection}", {}},
        {"{date format=\"yyyy-MM-dd\"}", "${1:today}", {{"1", describedBlank(BlankKind::date, std::nullopt, "yyyy-MM-dd")}}},
        {"{date}", "${1:today}", {{"1", describedBlank(BlankKind::date, std::nullopt)}}},
        {"{argument name=\"Tone\" options=\"Formal, Casual,\"}", "${1|Formal,Casual|}",
         {{"1", describedBlank(std::nullopt, "Tone")}}},
        {"{argument name=\"Who\" default=\"you\"}", "${1:you}", {{"1", describedBlank(std::nullopt, "Who")}}},
        {"{formparagraph: name=Body}", "${1:Body}", {{"1", describedBlank(BlankKind::paragraph, "Body")}}},
        {"{formmenu: default=Blue; Red; Blue; Green}", "${1|Blue,Red,Green|}", {}},
        {"{formmenu: name=Top; multiple=yes; a; b}", "${1|a,b|}", {{"1", describedBlank(BlankKind::many, "Top")}}},
        {"{formmenu: multiple=yes; a; b}", "${1|a,b|}", {{"1", describedBlank(BlankKind::many, std::nullopt)}}},
        {"{formmenu: name=Empty}", "${1:Empty}", {{"1", describedBlank(std::nullopt, "Empty")}}},
        {"50$ { and more", "50\\$ { and more", {}},
        {"{cursor} {", "$0 {", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto writer = braces(c.text);
        EXPECT_EQ(writer.out, c.out);
        EXPECT_EQ(writer.details, c.details);
        EXPECT_TRUE(writer.notes.empty());
    }
}

TEST(BracePlaceholders, UnknownPlaceholdersStayWithOneNoteEach) {
    // A brace pairs with the next closing one, so "{ b {cursor}" is one unknown placeholder named
    // b and its cursor is not converted. Notes go by the first word: both snippet forms share one,
    // and {selected text} is reported as {selected}.
    auto writer = braces("Price: $5 {snippet} {snippet name=\"x\"} {} {selected text} {\xC3\xA9t\xC3\xA9} { b {cursor}");
    EXPECT_EQ(writer.out, "Price: \\$5 {snippet} {snippet name=\"x\"} {} {selected text} {\xC3\xA9t\xC3\xA9} { b {cursor}");
    EXPECT_EQ(writer.notes, (std::vector<std::string>{
                                "Some Raycast placeholders, such as {snippet}, have no match and were kept as text.",
                                "Some Raycast placeholders, such as {}, have no match and were kept as text.",
                                "Some Raycast placeholders, such as {selected}, have no match and were kept as text.",
                                "Some Raycast placeholders, such as {\xC3\xA9t\xC3\xA9}, have no match and were kept as text.",
                                "Some Raycast placeholders, such as {b}, have no match and were kept as text."}));
}

TEST(BracePlaceholders, AttributesQuotedOrListed) {
    using Map = std::map<std::string, std::string>;
    EXPECT_EQ(braceAttributes(" name = \"A b\" options=\"x\" name=\"C\""), (Map{{"name", "C"}, {"options", "x"}}));
    // After a colon, semicolons separate the entries. Those without an equals sign are joined
    // under "_items" with the byte 1 between them; the empty entry and the colon at the end are
    // dropped.
    EXPECT_EQ(braceAttributes(": default=Blue; Red;; Green :"),
              (Map{{"default", "Blue"}, {"_items", "Red\x01Green"}}));
    EXPECT_EQ(braceAttributes(""), Map{});
}

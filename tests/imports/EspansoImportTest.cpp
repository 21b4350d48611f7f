// Espanso match files through the small YAML reader.
#include <gtest/gtest.h>

#include "Errors/ExtensionError.h"
#include "Imports/MiniYAML.h"
#include "Imports/TemplateImport.h"
#include "imports/ImportTestSupport.h"

using namespace moxel;
using namespace moxel::TemplateImport;
using moxel::test::describedBlank;
using moxel::test::importFixture;
using moxel::test::textsOf;
using BlankKind = moxel::Template::Blank::Kind;

namespace {

// Turns the reader's tree into JSON so that one comparison covers a whole document. Lists of texts
// and lists of nested values are separate kinds, but both become arrays. JSON objects compare
// without regard to key order, so the tests do not check it.
nlohmann::json asJSON(const MiniYAML::Value& value) {
    switch (value.kind) {
        case MiniYAML::Value::Kind::text: return value.text;
        case MiniYAML::Value::Kind::truth: return value.truth;
        case MiniYAML::Value::Kind::texts: return value.texts;
        case MiniYAML::Value::Kind::list: {
            auto list = nlohmann::json::array();
            for (const auto& element : value.list) list.push_back(asJSON(element));
            return list;
        }
        case MiniYAML::Value::Kind::map: {
            auto map = nlohmann::json::object();
            for (const auto& [key, element] : value.map) map[key] = asJSON(element);
            return map;
        }
    }
    return nullptr;
}

// When the reader gives no document the result is JSON null, which differs from an empty object
// and so cannot pass for one.
nlohmann::json readYAML(const std::string& text) {
    auto root = MiniYAML::document(text);
    return root ? asJSON(*root) : nlohmann::json();
}

// The note is not limited to scripts: an undeclared {{nope}} and a dotted {{form1.name}} lead to
// it as well.
const char* const variablesNote = "Espanso variables that run a script or a shell command have no match and were kept as text.";

}  // namespace

// These documents stay within what both readers treat alike, down to a repeated key whose last
// value counts. Inputs such as null or yes, which the small reader keeps as text, have fixed
// expectations in ReadingEndsQuietlyAtLinesThatFitNothing instead.
TEST(EspansoYAML, PyYAMLReadsTheSubsetTheSameWay) {
    const std::vector<std::string> documents = {
        importFixture("match-base.yml"),
        "a: |\n  line one\n\n  line two\n\nb: x\n",
        "a: |-\n  line one\n  line two\nb: >\n  folded\n  text\n",
        "a: >-\n  one\n  two\nlist:\n  - one\n  -\n    nested: true\n  - k: v\n    k2: v2\n",
        "'quoted key': 'it''s'\n\"dq\": \"tab\\there \\\"q\\\" back\\\\slash\"\nurl: http://example.org/a:b\n",
        "m:\n  k: v # comment\n  again: first\n  again: second\n",
    };
    std::string script =
        "import json, sys, yaml\n"
        "print(json.dumps(yaml.safe_load(open(sys.argv[1], encoding='utf-8').read())))\n";
    for (const auto& document : documents) {
        SCOPED_TRACE(document);
        std::string output;
        ASSERT_TRUE(moxel::test::pythonOutput(script, document, output));
        EXPECT_EQ(readYAML(document), nlohmann::json::parse(output));
    }
}

TEST(EspansoYAML, MatchFilesDumpedByPyYAMLReadBackTheSame) {
    // PyYAML writes the matches (texts with line breaks as "|" blocks); the small reader reads
    // them back. Its quirks are the only differences: "|+" keeps no trailing empty lines, lists
    // written at their key's column hold no matches, and a plain text wrapped onto the next line
    // stops the reading there.
    const std::string script =
        "import json, sys, yaml\n"
        "class Indented(yaml.SafeDumper):\n"
        "    def increase_indent(self, flow=False, indentless=False):\n"
        "        return super().increase_indent(flow, False)\n"
        "def block(dumper, data):\n"
        "    style = doc['style'] or ('|' if '\\n' in data else None)\n"
        "    return dumper.represent_scalar('tag:yaml.org,2002:str', data, style=style)\n"
        "Indented.add_representer(str, block)\n"
        "doc = json.load(open(sys.argv[1], encoding='utf-8'))\n"
        "sys.stdout.write(yaml.dump(doc['value'], Dumper=Indented if doc['indented'] else yaml.SafeDumper,\n"
        "                           allow_unicode=doc['unicode'], sort_keys=doc['style'] is not None, width=doc['width']))\n";
    // With a style (plain: ""), every text is written in it and the keys are sorted.
    auto dumped = [&](const nlohmann::json& value, bool indented, int width, const char* style = nullptr,
                      bool unicode = true) {
        std::string output;
        nlohmann::json doc{{"value", value}, {"indented", indented}, {"width", width}, {"unicode", unicode}};
        doc["style"] = style ? nlohmann::json(style) : nlohmann::json();
        // gtest's ASSERT macros need a function that returns void, so the lambda uses EXPECT: a
        // failed script fails the test, but the caller still goes on with the returned text.
        EXPECT_TRUE(moxel::test::pythonOutput(script, doc.dump(), output));
        return output;
    };
    // The backslashes belong to JSON, since the C++ string is raw. "true", "42" and "~" are
    // strings here, so PyYAML writes them in quotes, and the reader must give back text, not a
    // truth value for "true".
    const auto matches = nlohmann::json::parse(R"({"matches": [
        {"trigger": ":sig", "label": "Signature", "replace": "Best regards,\n\nFern\n"},
        {"triggers": [":hi", ":hello"], "replace": "Hi $|$ there"},
        {"trigger": ":q", "replace": "fixed #123: it's \"done\" \\ back"},
        {"trigger": ":yes", "replace": "true"}, {"trigger": ":n", "replace": "42"}, {"trigger": ":null", "replace": "~"},
        {"trigger": ":u", "replace": "Grüße – ✓ 😀"}, {"trigger": ":t", "replace": "  spaced  "},
        {"trigger": ":d", "replace": "Today is {{mydate}}",
         "vars": [{"name": "mydate", "type": "date", "params": {"format": "%d.%m.%Y"}}]},
        {"trigger": ":f", "form": "Dear [[name]], size [[size]]",
         "form_fields": {"name": {"multiline": true, "default": "you"},
                         "size": {"type": "list", "values": ["a", "b"], "default": "b"}}}]})");
    // A width of 1000 keeps these texts from wrapping, so this part checks just layout and
    // quoting.
    const std::string usual = dumped(matches, true, 1000);
    EXPECT_EQ(readYAML(usual), matches) << usual;
    EXPECT_EQ(espanso(usual).items.size(), 10u) << usual;

    // "|+" keeps its trailing empty lines in YAML; the reader reads it like "|".
    auto kept = nlohmann::json{{"matches", {{{"trigger", ":k"}, {"replace", "kept\n\n"}}}}};
    auto keptRead = kept;
    keptRead["matches"][0]["replace"] = "kept\n";
    EXPECT_EQ(readYAML(dumped(kept, true, 1000)), keptRead);

    // PyYAML's own layout puts the dashes at the key's column: no matches.
    const std::string indentless = dumped(matches, false, 1000);
    // rfind at position 0 tests the start of the text. It confirms that the dashes really are in
    // the key's column; otherwise the error expected next would say nothing about this layout.
    ASSERT_EQ(indentless.rfind("matches:\n- ", 0), 0u) << indentless;
    EXPECT_THROW(espanso(indentless), ExtensionError);

    // Long texts wrapped at 40 columns, plain, in single and in double quotes (with their
    // escapes, and non-ASCII letters escaped too): each reads back whole, and the trigger that
    // follows the wrapped text (PyYAML writes the keys sorted here) stays with its match.
    auto wrapped = nlohmann::json{{"matches",
                                   {{{"trigger", ":a"}, {"replace", "short"}},
                                    {{"trigger", ":b"}, {"replace", "a plain text that runs far past forty columns"}},
                                    {{"trigger", ":c"}, {"replace", "it's  spaced   out, with a break\nand   \"quotes\" \\ Grüße ✓ 😀 \u2028 past forty"}},
                                    {{"trigger", ":d"}, {"replace", "read"}}}}};
    for (const char* style : {"", "'", "\""}) {
        for (bool unicode : {true, false}) {
            const std::string wrappedText = dumped(wrapped, true, 40, style, unicode);
            // The keys of a match sit at column four, so a line indented by six spaces shows that
            // a text runs over several lines. Without this check the round could pass with nothing
            // wrapped.
            ASSERT_NE(wrappedText.find("\n      "), std::string::npos) << wrappedText;
            std::string output;
            ASSERT_TRUE(moxel::test::pythonOutput(
                "import json, sys, yaml\nprint(json.dumps(yaml.safe_load(open(sys.argv[1], encoding='utf-8'))))\n",
                wrappedText, output));
            const auto pyYAML = nlohmann::json::parse(output);
            EXPECT_EQ(readYAML(wrappedText), pyYAML) << wrappedText;
            auto read = espanso(wrappedText);
            // Four items, no note and no empty trigger together show that reading neither stopped
            // at a wrapped line nor swallowed the trigger after it.
            EXPECT_EQ(read.items.size(), 4u) << wrappedText;
            EXPECT_TRUE(read.notes.empty()) << wrappedText;
            for (const auto& item : read.items) EXPECT_FALSE(item.trigger.empty()) << wrappedText;
        }
    }
}

TEST(EspansoYAML, ReadingEndsQuietlyAtLinesThatFitNothing) {
    struct Case {
        const char* name;
        std::string text;
        nlohmann::json value;
    };
    // A deeper key under a finished plain value ends the reading, so b is lost along with k.
    // Continuation lines join with a space, and an empty line between them becomes a line feed:
    // "one two\nthree". A dash at the key's column is read as part of the next key, "- trigger",
    // and a tab adds no depth, so b lands beside a. In a flow list the empty entry is skipped and
    // true stays text. An escape without valid hex digits loses just its backslash, giving uZZZZ.
    const std::vector<Case> cases = {
        {"a comment as the only value", "a: # just a comment\nb: c\n", {{"a", "# just a comment"}, {"b", "c"}}},
        {"numbers and null are text", "a: 42\nb: null\nc: yes\nd: ~\n", {{"a", "42"}, {"b", "null"}, {"c", "yes"}, {"d", "~"}}},
        {"a plain value continued further in", "a: one\n   two\n\n   three\nb: four\n", {{"a", "one two\nthree"}, {"b", "four"}}},
        {"a plain value and a deeper key", "a: one\n  k: v\nb: c\n", {{"a", "one"}}},
        {"a quoted value that never closes stays on its line", "a: \"one\nb: two\n", {{"a", "\"one"}, {"b", "two"}}},
        {"a quoted value closes before a comment", "a: 'it''s' # note\nb: \"x\" # y\n", {{"a", "it's"}, {"b", "x"}}},
        {"flow lists of texts", "a: [x, 'y',, \"z\", true]\nb: []\n",
         {{"a", {"x", "y", "z", "true"}}, {"b", nlohmann::json::array()}}},
        {"a flow map stays text", "a: {b: c}\n", {{"a", "{b: c}"}}},
        {"a list at its key's column", "matches:\n- trigger: a\n", {{"matches", ""}, {"- trigger", "a"}}},
        {"escapes of unicode", "a: \"\\u00e9\\x41\\U0001F600\\N\\_\\uZZZZ\"\n", {{"a", "\u00e9A\U0001F600\u0085\u00a0uZZZZ"}}},
        {"folded text keeps two spaces for an empty line", "a: >\n  one\n\n  two\n", {{"a", "one  two\n"}}},
        {"tabs are not indentation", "a:\n\tb: c\n", {{"a", ""}, {"b", "c"}}},
    };
    for (const auto& c : cases) EXPECT_EQ(readYAML(c.text), c.value) << c.name;

    // Nesting far past any match file ends the reading instead of the stack.
    std::string deep;
    // Level i is indented by i spaces, so each key is nested in the one before. The check is for
    // the absence of an exception, not for a certain depth; asJSON recurses over the resulting
    // tree too, so the reader's limit also protects it.
    for (int i = 0; i < 3000; ++i) deep += std::string(static_cast<std::size_t>(i), ' ') + "k:\n";
    EXPECT_NO_THROW(readYAML(deep));
}

TEST(EspansoImport, TheFixtureBecomesItemsAndNotes) {
    auto converted = espanso(importFixture("match-base.yml"));
    // Seven items come out; :cat is not among them and shows up in the notes alone. {{output}} is
    // kept as it stands, which is what variablesNote reports.
    EXPECT_EQ(textsOf(converted.items), (std::vector<std::string>{
                                            "Best regards,\n\nFern\n", "Hi $0 there", "Today is ${1:today}", "{{output}}",
                                            "Dear ${1:name}, size ${2|b,a,c|}\n", "fixed", "fixed #123 today"}));
    EXPECT_EQ(converted.items[0].trigger, ":sig");
    EXPECT_EQ(converted.items[0].title, "Signature");
    EXPECT_EQ(converted.items[1].trigger, ":hi");
    // The text of a date blank shows just the word today; the format is kept in the blank's
    // details, already converted to a date pattern.
    EXPECT_EQ(converted.items[2].blanks, (Blanks{{"1", describedBlank(BlankKind::date, std::nullopt, "dd.MM.yyyy")}}));
    EXPECT_EQ(converted.items[4].blanks, (Blanks{{"1", describedBlank(BlankKind::paragraph, "name")},
                                                 {"2", describedBlank(std::nullopt, "size")}}));
    EXPECT_EQ(converted.items[6].trigger, ":quoted");
    EXPECT_EQ(converted.notes, (std::vector<std::string>{
                                   "Espanso matches with several triggers came in under the first: :hi, :hello.",
                                   variablesNote, "\xE2\x80\x9C:cat\xE2\x80\x9D is an image or a script and was left out."}));
}

TEST(EspansoImport, VariablesAndFormFields) {
    struct Case {
        const char* name;
        std::string yaml;
        std::string text;
        std::vector<std::string> notes;
    };
    // The fragments start at column four to line up with trigger in the match built below; another
    // indentation would change the structure. An echo puts its value into the text with the dollar
    // sign escaped, so "a$b" and "!" give "a\$b!". A declared form variable becomes a blank, while
    // a dotted name stays as text with a note. Unclosed markers are plain text and need no note.
    // Values given as a block are split into lines, and the empty line is dropped.
    const std::vector<Case> cases = {
        {"clipboard without a declaration", "    replace: \"{{clipboard}} and {{ clipboard }}\"\n", "${clipboard} and ${clipboard}", {}},
        {"undeclared variable", "    replace: \"{{nope}} costs $5\"\n", "{{nope}} costs \\$5", {variablesNote}},
        {"echo", "    replace: \"{{e}}!\"\n    vars:\n      - name: e\n        type: echo\n        params:\n          echo: \"a$b\"\n",
         "a\\$b!", {}},
        {"date without format", "    replace: \"{{d}}\"\n    vars:\n      - name: d\n        type: date\n", "${1:today}", {}},
        {"form variable", "    replace: \"{{form1.name}} {{f}}\"\n    vars:\n      - name: f\n        type: form\n",
         "{{form1.name}} ${1:f}", {variablesNote}},
        {"double brackets in a replace", "    replace: \"Hi [[who]]\"\n", "Hi ${1:who}", {}},
        {"unclosed markers", "    replace: \"a {{b and [[c\"\n", "a {{b and [[c", {}},
        {"choice values as lines", "    form: \"[[c]]\"\n    form_fields:\n      c:\n        type: choice\n        values: |\n          x\n\n          y\n",
         "${1|x,y|}", {}},
        {"choice without values", "    form: \"[[c]]\"\n    form_fields:\n      c:\n        type: choice\n        default: z\n", "${1:z}", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto converted = espanso("matches:\n  - trigger: \":t\"\n" + c.yaml);
        ASSERT_EQ(converted.items.size(), 1u);
        EXPECT_EQ(converted.items[0].text, c.text);
        EXPECT_EQ(converted.notes, c.notes);
    }
}

TEST(EspansoImport, AReadingThatStopsEarlySaysWhereAndThatLaterMatchesWereNotRead) {
    const std::string stopped = "Reading stopped at line 4, which fits no YAML structure; the matches after it were not read.";
    // A key deeper than the one before it: what came before is kept, the rest is named.
    auto converted = espanso("matches:\n  - trigger: \":a\"\n    replace: one\n      two: 2\n  - trigger: \":b\"\n"
                             "    replace: three\n");
    EXPECT_EQ(textsOf(converted.items), (std::vector<std::string>{"one"}));
    EXPECT_EQ(converted.notes, (std::vector<std::string>{stopped}));
    // Through the whole import too: the note reaches the report.
    auto report = read("matches:\n  - trigger: \":a\"\n    replace: one\n      two: 2\n", "base.yml", {}, moxel::test::importMoment());
    EXPECT_EQ(report.notes, (std::vector<std::string>{stopped}));

    // Blank lines and comments after the last match are not a stop.
    auto whole = espanso("matches:\n  - trigger: \":a\"\n    replace: one\n\n# the end\n   \n");
    EXPECT_TRUE(whole.notes.empty());
}

TEST(EspansoImport, FilesWithoutMatchesAreRefused) {
    // Both a missing matches key and one that holds no list are refused: with dashes in the key's
    // column, matches is read as an empty text, and "none" is a text too. A leading "---" line
    // also leads to refusal, although matches follow it.
    const std::vector<std::string> refused = {
        "matches:\n- trigger: \":a\"\n  replace: A\n",
        "- trigger: a\n",
        "---\nmatches:\n  - trigger: a\n    replace: b\n",
        "global_vars:\n  - name: x\n",
        "matches: none\n",
        "",
    };
    for (const auto& text : refused) {
        SCOPED_TRACE(text);
        // EXPECT_THROW alone would not check the message. ADD_FAILURE does not leave the loop, so
        // the remaining texts are still tried.
        try {
            espanso(text);
            ADD_FAILURE() << "no error";
        } catch (const ExtensionError& error) {
            EXPECT_EQ(error.text(), "This Espanso file has no matches.");
        }
    }
    // An empty list is still a list, so the file is accepted and gives neither items nor notes.
    auto empty = espanso("matches: []\n");
    EXPECT_TRUE(empty.items.empty());
    EXPECT_TRUE(empty.notes.empty());
}

TEST(EspansoImport, StrftimeFormatsBecomeDatePatterns) {
    // ICU reads bare letters as date fields, so literal letters go between apostrophes and an
    // apostrophe itself is doubled. Codes are taken from left to right: in "%%Y" the pair is used
    // up as one percent sign and Y is a literal letter, while "%%%d" leaves a %d over, which
    // becomes dd. A code without a counterpart, such as %Z, keeps its percent sign and has its
    // letter quoted.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"%d/%m/%Y", "dd/MM/yyyy"}, {"%B %e, %Y", "MMMM d, yyyy"}, {"%Z", "%'Z'"}, {"%%Y", "%'Y'"},
        {"%A %I:%M %p", "EEEE hh:mm a"}, {"day %j", "'day' D"}, {"100%", "100%"}, {"", ""},
        {"%H o'clock", "HH 'o''clock'"}, {"'%Y'", "''yyyy''"}, {"%%%d", "%dd"}, {"at%H", "'at'HH"},
    };
    for (const auto& [format, pattern] : cases) EXPECT_EQ(datePattern(format), pattern) << format;
}

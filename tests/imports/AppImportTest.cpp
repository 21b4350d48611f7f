// TextExpander (and its %-macros), Raycast and Alfred snippets.
#include <gtest/gtest.h>

#include "Errors/ExtensionError.h"
#include "Imports/PropertyList.h"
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

// The converter writes into the writer it is given; returning it lets a test look at the text, the
// blanks' details and the notes of a single run.
Writer macros(const std::string& text) {
    Writer writer;
    convertTextExpander(text, writer);
    return writer;
}

}  // namespace

TEST(PropertyListReader, ReadsXmlListsAndRefusesOthers) {
    // Text pieces inside one string are joined: the CDATA "<x>" followed by &#65; and &#x42; gives
    // "<x>AB". Dates and data stay as text, the data still in base64, and an empty key is kept as
    // a key.
    auto list = PropertyListReader::parse(
        "<?xml version=\"1.0\"?>\n<!-- c -->\n<plist version=\"1.0\"><dict><key>a</key><array><integer>-3</integer>"
        "<real>1.5</real><true/><false/><string/><string><![CDATA[<x>]]>&#65;&#x42;</string><date>2024-01-01T00:00:00Z</date>"
        "<dict/></array><key></key><data>AAE=</data></dict></plist>\n");
    ASSERT_TRUE(list);
    EXPECT_EQ(*list, nlohmann::json::parse(R"({"a":[-3,1.5,true,false,"","<x>AB","2024-01-01T00:00:00Z",{}],"":"AAE="})"));

    // Each entry breaks one rule: among them a binary header with no room for its trailer, tags
    // that do not match, a value without a key, an unknown entity, a null character and text after
    // the end.
    const std::vector<std::string> refused = {
        "bplist00\x01\x02",
        "<plist><string>a</plist>",
        "<plist><dict><string>no key</string></dict></plist>",
        "<plist><integer>1x</integer></plist>",
        "<plist><string>&bogus;</string></plist>",
        "<plist><string>&#0;</string></plist>",
        "<plist><string>a</string></plist> trailing",
        "{\"json\": true}",
        std::string("<plist>") + [] {
            std::string deep;
            // Every array is closed again, so the list is well formed and its depth of 300 is the
            // reason to refuse it.
            for (int i = 0; i < 300; ++i) deep += "<array>";
            for (int i = 0; i < 300; ++i) deep += "</array>";
            return deep;
        }() + "</plist>",
    };
    // The nested list runs to thousands of characters, so the message shows just the start.
    for (const auto& data : refused) EXPECT_FALSE(PropertyListReader::parse(data)) << data.substr(0, 60);
}

TEST(PropertyListReader, ReadsBinaryListsAsPythonWritesThem) {
    // The values are chosen to reach different encodings: integers of one, four and eight bytes, a
    // string outside ASCII with a surrogate pair, and one of 300 characters, whose length no
    // longer fits in the marker byte and follows as a separate integer.
    const std::string value = R"({"snippetsTE2": [{"abbreviation": ";sig", "label": "Sign \u00e9 \ud83d\ude00",
        "plainText": "Best,\nFern %|", "snippetType": 0}], "n": [-1, 255, 65536, 4294967296, 1.5, true, false],
        "nested": {"a": [[], {}], "long": ")" + std::string(300, 'x') + R"("}})";
    // The list is printed as hex because its raw bytes would not survive being written as text.
    std::string script =
        "import json, plistlib, sys\n"
        "value = json.load(open(sys.argv[1], encoding='utf-8'))\n"
        "sys.stdout.write(plistlib.dumps(value, fmt=plistlib.FMT_BINARY).hex())\n";
    std::string hex;
    ASSERT_TRUE(moxel::test::pythonOutput(script, value, hex));
    std::string data;
    // Two digits make one byte; the bound on i + 1 keeps the loop from reading half a pair.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) data += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    auto list = PropertyListReader::parse(data);
    ASSERT_TRUE(list);
    EXPECT_EQ(*list, nlohmann::json::parse(value));

    // The same bytes now go through the whole import, which must find the snippets under their key
    // and turn the cursor mark "%|" into "$0".
    auto report = read(data, "Binary.textexpander", {}, importMoment());
    EXPECT_EQ(report.source, Source::textExpander);
    ASSERT_EQ(report.templates.size(), 1u);
    EXPECT_EQ(report.templates[0].text, "Best,\nFern $0");

    // A binary list is read from its last 32 bytes, the trailer. Cutting 1 or 8 bytes shifts it,
    // and cutting 33 removes it together with the end of the offset table.
    for (std::size_t cut : {1u, 8u, 33u}) EXPECT_FALSE(PropertyListReader::parse(data.substr(0, data.size() - cut))) << cut;
}

TEST(PropertyListReader, BinaryListsThatLoopOrExplodeAreRefused) {
    // Object i is an array that holds object i + 1 twice; the last one holds the first.
    auto list = [](int objects, bool loop) {
        std::string data = "bplist00";
        std::vector<std::size_t> offsets;
        for (int i = 0; i < objects; ++i) {
            offsets.push_back(data.size());
            // The last object points back to the first when looping; otherwise the value is not
            // used, as that object is a plain true.
            char next = static_cast<char>(i + 1 < objects ? i + 1 : (loop ? 0 : i));
            data += i + 1 < objects || loop ? std::string{'\xA2', next, next} : std::string{'\x09'};
        }
        std::size_t table = data.size();
        for (auto offset : offsets) data += static_cast<char>(offset);
        // The trailer's numbers are big-endian, so setting the lowest byte is enough while they
        // stay small. Forty objects put the table at 8 + 39 * 3 + 1 = 126, which still fits in one
        // byte; a much longer list would not.
        std::string trailer(32, '\0');
        trailer[6] = 1;
        trailer[7] = 1;
        trailer[15] = static_cast<char>(objects);
        trailer[31] = static_cast<char>(table);
        return data + trailer;
    };
    // Sharing an object is allowed by itself: three objects unfold to four values.
    EXPECT_TRUE(PropertyListReader::parse(list(3, false)));
    EXPECT_EQ(*PropertyListReader::parse(list(2, false)), nlohmann::json::parse("[true, true]"));
    EXPECT_FALSE(PropertyListReader::parse(list(1, true)));
    // No loop here, but each of the 39 arrays doubles what lies below it, so fewer than 200 bytes
    // would unfold to 2^39 values.
    EXPECT_FALSE(PropertyListReader::parse(list(40, false)));
}

TEST(PropertyListReader, BinaryListsThatExpandPastTheirBoundAreRefused) {
    // An array of `references` references to one ASCII string of `length` bytes: each reference
    // is a copy of the string once read.
    auto shared = [](std::size_t length, std::size_t references) {
        std::string data = "bplist00";
        // A low half of 0x0F says that the count follows as an integer, and 0x13 marks one of
        // eight bytes, written highest byte first. One form thus serves every size in the table.
        auto sized = [&](unsigned char kind, uint64_t count) {
            data += static_cast<char>(kind | 0x0F);
            data += '\x13';
            for (int shift = 56; shift >= 0; shift -= 8) data += static_cast<char>(count >> shift);
        };
        const std::size_t arrayAt = data.size();
        sized(0xA0, references);
        // Every reference is the single byte 1, the string's place in the offset table; the array
        // itself is object 0, where reading starts.
        data.append(references, '\x01');
        const std::size_t stringAt = data.size();
        sized(0x50, length);
        data.append(length, 'x');
        const std::size_t table = data.size();
        std::string trailer(32, '\0');
        for (std::size_t offset : {arrayAt, stringAt})
            for (int shift = 56; shift >= 0; shift -= 8) data += static_cast<char>(offset >> shift);
        // Offsets are eight bytes wide here, unlike in the test above, because the long string
        // moves the table far past what one byte can hold.
        trailer[6] = 8;
        trailer[7] = 1;
        trailer[15] = 2;
        for (int i = 0; i < 8; ++i) trailer[static_cast<std::size_t>(24 + i)] = static_cast<char>(table >> (56 - 8 * i));
        return data + trailer;
    };
    struct Case {
        const char* name;
        std::size_t length;
        std::size_t references;
        bool read;
    };
    // What counts is the unfolded size: 1000 * 1000 is one million characters, while both refused
    // rows come to forty million, one from a file of about 41 KB and the other from about 400 KB.
    const std::vector<Case> cases = {
        {"shared references within the bound", 1000, 1000, true},
        {"a short string named many times", 1000, 40'000, false},
        {"a long string named a few times", 400'000, 100, false},
    };
    // The import must throw for all three rows, also for the one whose list the reader accepts.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string data = shared(c.length, c.references);
        auto list = PropertyListReader::parse(data);
        ASSERT_EQ(list.has_value(), c.read);
        if (list) EXPECT_EQ(*list, nlohmann::json(std::vector<std::string>(c.references, std::string(c.length, 'x'))));
        // The import refuses it under any name, a .json one without reading it as a list.
        for (const char* name : {"list.plist", "list.json"})
            EXPECT_THROW(read(data, name, {}, importMoment()), ExtensionError) << name;
    }
}

TEST(TextExpanderImport, MacrosBecomeBlanksSectionsAndFields) {
    struct Case {
        std::string text;
        std::string out;
        Blanks details;
    };
    // Date macros joined by mere separators become one blank, so "%d/%m/%Y" is a single
    // dd/MM/yyyy, while the word "at" splits a date from an hour. A separator with no macro after
    // it stays text, as in "%d. Done". Signs with a meaning in the output are escaped: "$" in
    // plain text and "}" inside a blank. A section never closed runs to the end, and a stray end
    // mark vanishes.
    const std::vector<Case> cases = {
        {"Thanks %|", "Thanks $0", {}},
        {"%clipboard and 5$", "${clipboard} and 5\\$", {}},
        {"%d/%m/%Y", "${1:today}", {{"1", describedBlank(BlankKind::date, std::nullopt, "dd/MM/yyyy")}}},
        {"%Y-%m-%d at %H", "${1:today} at ${2:today}",
         {{"1", describedBlank(BlankKind::date, std::nullopt, "yyyy-MM-dd")}, {"2", describedBlank(BlankKind::date, std::nullopt, "HH")}}},
        {"%d. Done", "${1:today}. Done", {{"1", describedBlank(BlankKind::date, std::nullopt, "dd")}}},
        {"%B %e, %Y", "${1:today}", {{"1", describedBlank(BlankKind::date, std::nullopt, "MMMM d, yyyy")}}},
        {"%fillpopup:name=Size:default=M:S:L%", "${1|M,S,L|}", {{"1", describedBlank(std::nullopt, "Size")}}},
        {"%filltext:name=Who:default=you% %fillarea:name=Body%", "${1:you} ${2:Body}",
         {{"1", describedBlank(std::nullopt, "Who")}, {"2", describedBlank(BlankKind::paragraph, "Body")}}},
        {"%fillpart:name=PS:default=no%P.S. {ok}%fillpartend% end", "${1:P.S. {ok\\}} end",
         {{"1", describedBlank(BlankKind::optional, "PS", std::nullopt, false)}}},
        {"%fillpart:name=PS%open to the end", "${1:open to the end}", {{"1", describedBlank(BlankKind::optional, "PS")}}},
        {"a%filltop%b", "ab", {}},
        {"Up 50%", "Up 50%", {}},
        {"%fillpartend%x", "x", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto writer = macros(c.text);
        EXPECT_EQ(writer.out, c.out);
        EXPECT_EQ(writer.details, c.details);
        // Nothing in the table may cause a note, not even the lone percent sign of "50%".
        EXPECT_TRUE(writer.notes.empty());
    }
}

TEST(TextExpanderImport, UnknownMacrosStayWithANotePerName) {
    // The text must come back unchanged. A macro runs from one percent sign to the next, so "10%
    // to 20%" is seen to hold one called " to 20". Notes go by the name before the colon, so the
    // two key macros share one.
    auto writer = macros("%key:tab% 10% to 20% %key:enter% %%");
    EXPECT_EQ(writer.out, "%key:tab% 10% to 20% %key:enter% %%");
    EXPECT_EQ(writer.notes, (std::vector<std::string>{
                                "Some TextExpander macros, such as %key%, have no match and were kept as text.",
                                "Some TextExpander macros, such as % to 20%, have no match and were kept as text.",
                                "Some TextExpander macros, such as %%, have no match and were kept as text."}));
}

TEST(TextExpanderImport, TheFixtureSkipsScriptsAndReadsContent) {
    auto report = read(importFixture("Snippets.textexpander"), "Work.textexpander", {}, importMoment());
    // The script snippet takes no place in the result, so the indexes below count the snippets
    // that were kept.
    ASSERT_EQ(report.templates.size(), 4u);
    EXPECT_EQ(report.templates[0].text, "Best,\nFern $0");
    EXPECT_EQ(report.templates[0].title, "Signature");
    EXPECT_EQ(report.templates[1].text, "${1:today} at ${2:today}");
    EXPECT_EQ(report.templates[2].text, "Size: ${1|M,S,L|}${2: PS: half off}");
    EXPECT_EQ(report.templates[3].text, "Name%key:tab%Email");
    EXPECT_EQ(report.templates[0].category, "TextExpander");
    // The literal is split after \x9C because a hex escape takes in all hex digits that follow,
    // and the "D" of "Deploy" is one. Notes on snippets left out come before those on macros.
    EXPECT_EQ(report.notes, (std::vector<std::string>{
                                "\xE2\x80\x9C" "Deploy\xE2\x80\x9D is a script snippet and was left out.",
                                "Some TextExpander macros, such as %key%, have no match and were kept as text."}));
}

TEST(TextExpanderImport, SnippetTypesAndMissingTexts) {
    // Type 2 is left out with a note, whereas a snippet without text is dropped silently. A type
    // given as 1.0 or as the string "7" must not stop the import.
    auto snippets = nlohmann::json::parse(R"([
        {"abbreviation": "a", "snippetType": 2, "plainText": "x"},
        {"abbreviation": "b", "snippetType": 1.0, "plainText": "rich"},
        {"abbreviation": "c", "snippetType": "7", "plainText": "typed as text"},
        {"abbreviation": "d"},
        {"plainText": "no abbreviation"}
    ])");
    auto converted = textExpander(snippets);
    EXPECT_EQ(textsOf(converted.items), (std::vector<std::string>{"rich", "typed as text", "no abbreviation"}));
    // A missing abbreviation is not a reason to drop a snippet; the trigger is left empty.
    EXPECT_EQ(converted.items[2].trigger, "");
    EXPECT_EQ(converted.notes, std::vector<std::string>{"\xE2\x80\x9C" "a\xE2\x80\x9D is a script snippet and was left out."});
}

TEST(RaycastImport, TheFixtureKeepsOrderAndNotes) {
    auto converted = raycast(nlohmann::json::parse(importFixture("raycast.json")));
    ASSERT_EQ(converted.items.size(), 3u);
    EXPECT_EQ(converted.items[0], (Item{"!greet", "Greeting", "Dear ${1|Formal,Casual|},$0",
                                        Blanks{{"1", describedBlank(std::nullopt, "Tone")}}}));
    // The dollar sign of a price is escaped, or "$5" would read as a blank.
    EXPECT_EQ(converted.items[1].text, "Price: \\$5 {snippet}");
    EXPECT_EQ(converted.items[2].trigger, "");
    EXPECT_EQ(converted.items[2].text, "Pasted: ${clipboard} on ${1:today}");
    EXPECT_EQ(converted.notes, std::vector<std::string>{
                                   "Some Raycast placeholders, such as {snippet}, have no match and were kept as text."});

    // The same data goes through the whole import. The trigger the converter left empty is now
    // filled from the title: "No keyword" becomes "no-keyword", and the change is reported as a
    // renaming.
    auto report = read(importFixture("raycast.json"), "raycast.json", {}, importMoment());
    EXPECT_EQ(report.skipped, (std::vector<Skip>{}));
    EXPECT_EQ(report.templates.size(), 3u);
    EXPECT_EQ(report.renamed.back(), (Rename{"No keyword", "no-keyword"}));
}

TEST(AlfredImport, FilesInOrderAndNotes) {
    // The broken file in the middle is passed over without a note and does not stop the one after
    // it.
    auto converted = alfred(std::vector<std::string>{
        R"({"alfredsnippet":{"snippet":"{weather} now","keyword":"w","uid":"1"}})",
        "{broken",
        R"({"alfredsnippet":{"snippet":"Hi {clipboard}","name":"Hi"}})",
    });
    ASSERT_EQ(converted.items.size(), 2u);
    EXPECT_EQ(converted.items[0], (Item{"w", std::nullopt, "{weather} now", std::nullopt}));
    // A missing keyword gives an empty trigger, but a missing name, as in the first item, gives no
    // title at all. The clipboard is not a numbered blank, so there are no details.
    EXPECT_EQ(converted.items[1], (Item{"", "Hi", "Hi ${clipboard}", std::nullopt}));
    EXPECT_EQ(converted.notes, std::vector<std::string>{
                                   "Some Alfred placeholders, such as {weather}, have no match and were kept as text."});
}

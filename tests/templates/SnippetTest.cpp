// The template language: the scanner's reading of every construct and of malformed markup,
// parsing into characters, stops and holes, rendering with answers, the editors' flat views and
// writers, asking for fields, the tab-stop walk, and the field schema with its value writers.
#include <gtest/gtest.h>

#include <chrono>

#include "Templates/Snippet.h"
#include "Templates/SnippetSession.h"
#include "Templates/TemplateFields.h"
#include "Text/TemplateText.h"
#include "templates/TemplateTestSupport.h"

using namespace moxel;
using moxel::test::PinnedMoment;
using moxel::test::sampleMoment;

namespace {

using ElementKind = Snippet::Element::Kind;

// Cuts the text into characters first, because the scanner walks characters and not bytes. Notes
// go to the caller's object when one is passed, and otherwise to a local that ends with the call,
// so a test that only wants the elements can leave the argument out.
std::vector<Snippet::Element> scanned(const std::string& text, Snippet::Notes* notes = nullptr) {
    auto chars = templatetext::characters(text);
    Snippet::Notes local;
    return Snippet::scan(chars, notes ? *notes : local);
}

// The elements in a short written form: characters run together, constructs in brackets.
std::string shape(const std::vector<Snippet::Element>& elements) {
    // Calls itself for the content of stops and of arms, so nesting in the source shows as nesting
    // of brackets in the result.
    std::string out;
    for (const auto& e : elements) {
        switch (e.kind) {
        case ElementKind::character: out += e.character; break;
        case ElementKind::stop:
            out += "[stop " + std::to_string(e.number);
            // Printed whenever content is set, even if it holds no elements, so a stop with empty
            // content still reads differently from a stop with none.
            if (e.content) out += " content:" + shape(*e.content);
            if (e.options) {
                out += " options:";
                // Angle brackets around each option keep an empty one visible and a comma inside
                // one apart from a separator: the options "a|b" and "c" print as <a|b><c>.
                for (const auto& o : *e.options) out += "<" + o + ">";
            }
            out += "]";
            break;
        // Only the name is printed. A field's options, choices and fallback are lost here, so a
        // test that cares about them has to look at the field itself.
        case ElementKind::field: out += "[field " + e.field.name + "]"; break;
        case ElementKind::when:
            out += "[when " + std::to_string(e.number);
            for (const auto& arm : e.arms) {
                out += " arm";
                for (const auto& c : arm.choices) out += "<" + c + ">";
                // The words of an arm are printed exactly as scanned, including the space after
                // the colon: "yes: Y" comes out as " arm<yes>: Y".
                out += ":" + shape(arm.content);
            }
            out += "]";
            break;
        }
    }
    return out;
}

// No values are passed, so the result shows what a snippet types from its own fallbacks and first
// options alone.
std::string typed(const std::string& text) { return Snippet::parse(text, {}, sampleMoment()).text(); }

}  // namespace

TEST(SnippetScanner, ReadsEveryConstruct) {
    struct Case {
        const char* text;
        const char* shape;
    };
    // What fails to form a construct must come back as its own characters, so no typed text is
    // lost: "${1|a,b}" has no bar before its brace and stays literal. A backslash is dropped
    // before "$" but kept before a lone "{" or at the end. Four digits or fewer make a number and
    // five do not, leading zeros fall away (007 is stop 7), and a section on 0 is literal. Inside
    // content a bare "$1" is plain text while "${2}" is a stop. "${1||}" has one empty option, not
    // none.
    const Case cases[] = {
        {"", ""},
        {"\\$1 x", "$1 x"},
        {"\\{x", "\\{x"},
        {"end\\", "end\\"},
        {"$12 and $12345 and $", "[stop 12] and $12345 and $"},
        {"${1:a $1 ${2}}", "[stop 1 content:a $1 [stop 2]]"},
        {"${1:a}b}", "[stop 1 content:a]b}"},
        {"${1|a\\|b,c|}", "[stop 1 options:<a|b><c>]"},
        {"${1|a,b}", "${1|a,b}"},
        {"${1||}", "[stop 1 options:<>]"},
        {"${1|a,,b|}", "[stop 1 options:<a><><b>]"},
        {"${2=yes: Y|no: N}", "[when 2 arm<yes>: Y arm<no>: N]"},
        {"${2=yes, no: Y}", "[when 2 arm<yes>< no>: Y]"},
        {"${2=yes}", "${2=yes}"},
        {"${0=a: x}", "${0=a: x}"},
        {"$007 ${00}", "[stop 7] [stop 0]"},
        {"${1st}", "${1st}"},
        {"${12345}", "${12345}"},
        {"${me.name|upper|a,b|}", "[field me.name]"},
        {"${date|\"a|b\"}", "[field date]"},
        {"${1x}", "${1x}"},
    };
    // The expectation does not end the loop on a failure, so the text is added to the message to
    // tell which row went wrong.
    for (const auto& c : cases) EXPECT_EQ(shape(scanned(c.text)), c.shape) << c.text;

    // The closing bar before the brace marks the last part as choices. They split at commas
    // without a backslash, so "a\,b,c" gives "a,b" and "c", and only "upper" is left as an option.
    auto field = scanned("${me.name|upper|a\\,b,c|}")[0].field;
    EXPECT_EQ(field.options, std::vector<std::string>{"upper"});
    EXPECT_EQ(field.choices, (std::vector<std::string>{"a,b", "c"}));
    // A bar between quotes does not split, and the quotes stay part of the option.
    EXPECT_EQ(scanned("${date|\"a|b\"}")[0].field.options, std::vector<std::string>{"\"a|b\""});
    // Spaces around an option are trimmed, while the fallback runs from the colon to the first
    // brace without a backslash: "Ned\}" gives "Ned}". Choices that were not written are absent,
    // not an empty list.
    EXPECT_EQ(scanned("${me.name| first :Ned\\}}")[0].field, Snippet::Field("me.name", {"first"}, std::nullopt, "Ned}"));
}

TEST(SnippetScanner, NotesMalformedSectionsAndUnknownFields) {
    struct Case {
        const char* text;
        // The kind of each broken section with the number it was written for, in the order noted.
        std::vector<std::pair<Snippet::BrokenKind, int64_t>> broken;
        std::vector<std::string> unknown;
    };
    using B = Snippet::BrokenKind;
    // A section closed by its brace before any colon has no words, and one that runs into the end
    // of the text has no end, even right after the colon. A section on 0 is noted as not a choice.
    // An unknown name is noted whatever its first character, unless that is a digit: "9lives"
    // leaves no note of either sort.
    const Case cases[] = {
        {"${2=yes}", {{B::noWords, 2}}, {}},
        {"${2=yes: Y", {{B::noEnd, 2}}, {}},
        {"${2=yes:", {{B::noEnd, 2}}, {}},
        {"${0=a: x}", {{B::notAChoice, 0}}, {}},
        {"${foo} and ${_x} and ${;y}", {}, {"foo", "_x", ";y"}},
        {"${9lives}", {}, {}},
    };
    for (const auto& c : cases) {
        Snippet::Notes notes;
        scanned(c.text, &notes);
        // Cut down to the pair of kind and number, the two parts of a note that the table states.
        std::vector<std::pair<B, int64_t>> broken;
        for (const auto& b : notes.broken) broken.emplace_back(b.kind, b.id);
        std::vector<std::string> unknown;
        for (const auto& u : notes.unknown) unknown.push_back(u.field.name);
        EXPECT_EQ(broken, c.broken) << c.text;
        EXPECT_EQ(unknown, c.unknown) << c.text;
    }
    // Names of 40 characters are read; 41 make the construct literal.
    std::string forty(40, 'a'), fortyOne(41, 'a');
    Snippet::Notes notes;
    scanned("${" + forty + "}", &notes);
    // Exactly one note shows that the name was read as a field and found unknown. Without this
    // half, the empty list for 41 characters would prove nothing about length.
    EXPECT_EQ(notes.unknown.size(), 1u);
    notes = {};
    scanned("${" + fortyOne + "}", &notes);
    EXPECT_TRUE(notes.unknown.empty());
}

// Deep nesting fails where it would overflow the stack, and crafted nesting that fails at the
// end does not cost time exponential in its depth (each construct is read once per depth).
TEST(SnippetScanner, BoundsNestingDepthAndWork) {
    // Every opening has its closing brace, so the depth is the only thing that can stop the
    // scanner from reading all 5000 levels.
    std::string deep;
    for (int i = 0; i < 5000; ++i) deep += "${1:";
    deep += "x";
    for (int i = 0; i < 5000; ++i) deep += "}";
    auto elements = scanned(deep);
    ASSERT_FALSE(elements.empty());
    int depth = 0;
    const std::vector<Snippet::Element>* level = &elements;
    // Follows the first element of each level down for as long as it is a stop with content,
    // counting one level for each step. The pointer leads into the scanned elements, which must
    // stay alive and unchanged during the walk.
    while (!level->empty() && level->front().kind == ElementKind::stop && level->front().content) {
        ++depth;
        level = &*level->front().content;
    }
    // Only an upper bound is checked, so the limit can change without touching this test, and how
    // the openings beyond it are read is left open.
    EXPECT_LE(depth, Snippet::maximumDepth);

    std::string unclosed;
    // Each of these 900 openings starts an arm that turns out to be unfinished only at the end of
    // the text. A reader that scanned the inner text again after each failure would repeat that
    // work at every level, and this test would not finish in useful time.
    for (int i = 0; i < 900; ++i) unclosed += "${1=a:";
    Snippet::Notes notes;
    auto literal = scanned(unclosed, &notes);
    // One opening is six characters, so 900 of them must give 5400 elements. A smaller number
    // would mean that some opening had been taken as a construct.
    EXPECT_EQ(literal.size(), templatetext::count(unclosed));
    // Each malformed section is noted once.
    EXPECT_LE(notes.broken.size(), 900u);
    EXPECT_TRUE(Snippet::choiceProblems(unclosed).size() >= 1);
}

TEST(Snippet, ParsesCharactersStopsAndHoles) {
    // The parse calls get their moment as an argument; the pin covers code that asks for the
    // shared one instead.
    PinnedMoment pinned;
    auto s = Snippet::parse("", {}, sampleMoment());
    EXPECT_TRUE(s.characters.empty());
    // A text without "$0" gets a last stop at its end, so the list has an entry even for an empty
    // text.
    EXPECT_EQ(s.stops, (std::vector<OffsetRange>{{0, 0}}));

    s = Snippet::parse("Hello", {}, sampleMoment());
    EXPECT_EQ(s.stops, (std::vector<OffsetRange>{{5, 5}}));
    // The stop added at the end does not make a text count as having constructs.
    EXPECT_TRUE(s.isPlain());

    s = Snippet::parse("Dear ${1:name},$0 thanks", {}, sampleMoment());
    EXPECT_EQ(s.text(), "Dear name, thanks");
    // "Dear " is 5 characters, so the blank covers 5 to 9, and the comma puts the caret stop at
    // 10. That stop comes last in the list even though more text follows it.
    EXPECT_EQ(s.stops, (std::vector<OffsetRange>{{5, 9}, {10, 10}}));
    ASSERT_EQ(s.holes.size(), 1u);
    EXPECT_EQ(s.holes[0].fallback, "name");
    EXPECT_FALSE(s.holes[0].content);

    s = Snippet::parse("${1:a ${2:b}}", {}, sampleMoment());
    EXPECT_EQ(s.text(), "a b");
    // A blank that holds another blank is not a stop of its own: only the inner one, 2 to 3, and
    // the end at 3 are listed. Its hole has content, where the plain word "name" above gave only a
    // fallback.
    EXPECT_EQ(s.stops, (std::vector<OffsetRange>{{2, 3}, {3, 3}}));
    EXPECT_TRUE(s.holes[0].content);

    // A choice starts out as its first option, and that picks the arm. The space after the colon
    // belongs to the arm, hence "yes Y".
    EXPECT_EQ(typed("${1|yes,no|}${1=yes: Y|no: N}"), "yes Y");
    // No blank 1 stands in this text, so the section alone makes the hole. It takes its options
    // from the arms and its fallback from the first of them, is marked as not placed, and adds no
    // stop, leaving only the one at the end.
    s = Snippet::parse("${1=a: A|b: B}", {}, sampleMoment());
    EXPECT_EQ(s.text(), " A");
    ASSERT_EQ(s.holes.size(), 1u);
    EXPECT_EQ(s.holes[0].fallback, "a");
    EXPECT_EQ(s.holes[0].options, (std::vector<std::string>{"a", "b"}));
    EXPECT_FALSE(s.holes[0].placed);
    EXPECT_EQ(s.stops.size(), 1u);

    // An empty blank matches no arm, so the section types nothing.
    EXPECT_EQ(typed("${1}${1=x: X}"), "");
    // A repeated blank does not borrow words from another place: the bare "${1}" stays empty. In
    // the next case each place shows its own words, and the hole keeps the first, "x".
    EXPECT_EQ(typed("${1:x} and ${1}"), "x and ");
    s = Snippet::parse("${1:x} and ${1:y}", {}, sampleMoment());
    EXPECT_EQ(s.text(), "x and y");
    EXPECT_EQ(s.holes[0].fallback, "x");

    s = Snippet::parse("a$0b$0c", {}, sampleMoment());
    // With several "$0" the first one holds the caret, here after the "a". The second leaves no
    // text behind.
    EXPECT_EQ(s.stops.back(), (OffsetRange{1, 1}));
    s = Snippet::parse("one\r\ntwo\rthree", {}, sampleMoment());
    // Both CR LF and a lone CR become a single line feed. The text is not plain even though it
    // holds no construct.
    EXPECT_EQ(s.text(), "one\ntwo\nthree");
    EXPECT_FALSE(s.isPlain());
    // Lines are trimmed, empty ones dropped and the others joined by one space.
    EXPECT_EQ(Snippet::parse("a\n\n  b  \nc", {}, sampleMoment()).oneLine(), "a b c");

    s = Snippet::parse("Hi ${me.first}, it is ${date|long}.", {{"me.name", "Ned Farrow"}, {"me.first", "Ned"}},
                       sampleMoment());
    EXPECT_EQ(s.text(), "Hi Ned, it is 17 October 2026.");
    // Lists the fields the text uses, in order and without their options. The value given for
    // "me.name" does not appear, because the text never names it.
    EXPECT_EQ(s.variables, (std::vector<std::string>{"me.first", "date"}));
}

TEST(Snippet, RendersWithAnswers) {
    auto parse = [](const std::string& t) { return Snippet::parse(t, {}, sampleMoment()); };
    auto r = parse("\xF0\x9F\x98\x80").render({}, {}, {});
    // The caret is counted in UTF-16 units. A character of four UTF-8 bytes takes two of them, so
    // it stands at 2 after a single character.
    EXPECT_EQ(r.caret, 2);
    r = parse("Dear ${1:name},$0").render({{1, "all"}}, {}, {});
    // The caret follows the length of the answer: 5 + 3 + 1 = 9 here, and 10 below with the
    // four-letter fallback.
    EXPECT_EQ(r, (Snippet::Rendered{"Dear all,", 9}));
    r = parse("Dear ${1:name},$0").render({}, {}, {});
    EXPECT_EQ(r, (Snippet::Rendered{"Dear name,", 10}));
    // The second argument can switch a blank off. It then types nothing, even though an answer for
    // it is there.
    EXPECT_EQ(parse("a${1:b}c").render({{1, "x"}}, {{1, false}}, {}).text, "ac");
    auto nested = parse("${1:a ${2}}");
    EXPECT_EQ(nested.render({}, {}, {}).text, "a ");
    // An answer to the outer blank replaces everything inside it. Marked true in the second
    // argument, as in the next case, the content is kept instead and the inner answer is used, so
    // "v" does not show.
    EXPECT_EQ(nested.render({{1, "v"}}, {}, {}).text, "v");
    EXPECT_EQ(nested.render({{1, "v"}, {2, "w"}}, {{1, true}}, {}).text, "a w");
    auto section = parse("${1|yes,no|}: ${1=yes:Y|no:N}");
    EXPECT_EQ(section.render({}, {}, {}).text, "yes: Y");
    // The third argument chooses the arms directly. They are typed in the order of the text and
    // not of the list, and spaces around a choice are ignored, so "no" and " yes " give "YN". The
    // choice blank in front still types "yes".
    EXPECT_EQ(section.render({}, {}, {{1, {"no", " yes "}}}).text, "yes: YN");
    // An empty list switches off every arm, unlike having no entry for the section, which leaves
    // the choice to the blank's value.
    EXPECT_EQ(section.render({}, {}, {{1, {}}}).text, "yes: ");
    // Lengths are added up over all places of a blank: two times "ab" is 4. The space between them
    // is not counted.
    EXPECT_EQ(parse("${1} ${1}").typedLengths({{1, "ab"}}, {}, {}), (std::map<int64_t, int64_t>{{1, 4}}));

    // The call below takes no moment, so any it needs has to come from the shared source.
    PinnedMoment pinned;
    auto parts = Snippet::typedParts("Hi ${1=a:A|b:B} there");
    ASSERT_EQ(parts.size(), 1u);
    // The first arm is typed and joined to the text on both sides, so no seam is left where the
    // section stood.
    EXPECT_EQ(parts[0].text, "Hi A there");
}

TEST(Snippet, ListsTokensPartsAndWritesThem) {
    auto tokens = Snippet::tokens("${1:Dear ${2}}");
    ASSERT_EQ(tokens.size(), 1u);
    // Only the outermost blank is a token. Its fallback is the content written flat, to which the
    // empty inner blank adds nothing.
    EXPECT_EQ(tokens[0].fallback, "Dear ");
    EXPECT_TRUE(Snippet::tokens("plain").empty());
    EXPECT_TRUE(Snippet::values("plain").empty());
    EXPECT_EQ(Snippet::parts("plain").size(), 1u);
    EXPECT_TRUE(Snippet::parts("").empty());

    // A CR LF counts as one character and two UTF-16 units.
    tokens = Snippet::tokens("a\r\n${1}");
    // The letter and the line break take three units, and the four units of "${1}" end at 7.
    EXPECT_EQ(tokens[0].range, (OffsetRange{3, 7}));

    tokens = Snippet::tokens("${2=a:x ${3}|b:y}");
    std::vector<Snippet::Token::Kind> kinds;
    for (const auto& t : tokens) kinds.push_back(t.kind);
    using K = Snippet::Token::Kind;
    // A section is spread into a flat run: its opening, the tokens inside its arms, one token
    // where each further arm starts, and the end. An editor can replace each piece without
    // touching the words between.
    EXPECT_EQ(kinds, (std::vector<K>{K::when, K::blank, K::orWhen, K::end}));
    // The end token covers just the closing brace.
    EXPECT_EQ(tokens.back().range.upper - tokens.back().range.lower, 1);

    auto caretParts = Snippet::parts("a${0:x}b");
    ASSERT_EQ(caretParts.size(), 1u);
    // The words inside "${0:x}" are ordinary text, and the caret does not split the text into two
    // parts.
    EXPECT_EQ(caretParts[0].text, "axb");
    EXPECT_EQ(Snippet::tokens("$0")[0].kind, K::caret);

    // Both bars are written even without options, so the source is still read as a choice and not
    // as a bare blank.
    EXPECT_EQ(Snippet::Token::choice(3, {}).source(), "${3||}");
    // Without the backslash the brace inside the words would end the blank after "a".
    EXPECT_EQ(Snippet::Token::blank(1, "a}b").source(), "${1:a\\}b}");
    // The source of this token stops at the colon, because the words, the other arms and the
    // closing brace belong to other tokens. The comma inside "a,b" gets a backslash so that it
    // does not split the choice in two.
    EXPECT_EQ(Snippet::Token::when(2, {"a,b", "c"}, true).source(), "${2=a\\,b,c:");
    // A colon outside quotes would start the fallback, so the writer puts "a:b" in quotes while
    // "upper" needs none.
    EXPECT_EQ(Snippet::Field("me.name", {"upper", "a:b"}, std::nullopt, "x}").source(),
              "${me.name|upper|\"a:b\":x\\}}");
    // An option that already has its quotes is not quoted a second time.
    EXPECT_EQ(Snippet::Field("date", {"\"d MMM\""}).source(), "${date|\"d MMM\"}");
    EXPECT_EQ(Snippet::Field("me.role", {}, std::vector<std::string>{"A,B", "C"}).source(), "${me.role|A\\,B,C|}");
}

TEST(Snippet, AsksForFieldsWithoutValues) {
    PinnedMoment pinned;
    auto asking = Snippet::asking("Hi ${them.first}, ${me.name|first} here.", {}, sampleMoment());
    // Each field without a value becomes a blank, numbered from 900 in the order of the text, with
    // a label as its words.
    EXPECT_EQ(asking.source, "Hi ${900:Their first name}, ${901:Your name} here.");
    EXPECT_EQ(asking.blanks.at(900).reason, Snippet::Asked::Reason::missing);
    // Only the second blank is listed as something to ask and keep, by its key without the prefix.
    // The other person's name is a blank for this use alone.
    EXPECT_EQ(asking.asks(), (std::map<int64_t, std::string>{{901, "name"}}));
    asking = Snippet::asking("Hi ${them.first}, ${me.name|first} here.", {{"me.name", "Ned Farrow"}}, sampleMoment());
    // A field that has a value stays as written, with its options, and takes no number.
    EXPECT_EQ(asking.source, "Hi ${900:Their first name}, ${me.name|first} here.");

    struct Case {
        const char* text;
        SnippetValues values;
        const char* source;
    };
    // A value outside the choices is put in front of them, and one already among them is not
    // repeated. "check" turns a field into a blank even when it has a value, which becomes the
    // words. Fields written alike share a number, while different options get a number each.
    // Numbers start at 900, or just above a higher one in use: 950 leads to 951, but 3 still leads
    // to 900. "${clipboard}" is left alone.
    const Case cases[] = {
        {"${me.role|Manager,Lead|}", {{"me.role", "Head of Support"}}, "${900|Head of Support,Manager,Lead|}"},
        {"${me.role|Manager,Lead|}", {{"me.role", "Manager"}}, "${900|Manager,Lead|}"},
        {"${me.role|x|}", {{"me.role", "A, B"}}, "${900|A\\, B,x|}"},
        {"${me.name|check}", {{"me.name", "Ned Farrow"}}, "${900:Ned Farrow}"},
        {"${me.name|check}", {}, "${900:Your name}"},
        {"${clipboard}", {}, "${clipboard}"},
        {"${me.name} ${me.name}", {}, "${900:Your name} ${900:Your name}"},
        {"${me.name} ${me.name|first}", {}, "${900:Your name} ${901:Your name}"},
        {"${950:x} ${me.name}", {}, "${950:x} ${951:Your name}"},
        {"${3:x} ${me.name}", {}, "${3:x} ${900:Your name}"},
        {"${1:${me.name}}", {}, "${1:${900:Your name}}"},
    };
    for (const auto& c : cases) EXPECT_EQ(Snippet::asking(c.text, c.values, sampleMoment()).source, c.source) << c.text;
    EXPECT_TRUE(Snippet::asking("${them.first}", {}, sampleMoment()).asks().empty());
}

TEST(SnippetSession, WalksStopsAsTheHostDoes) {
    auto session = SnippetSession::start(Snippet::parse("Hi ${1:name}, see you ${2:today}.", {}, sampleMoment()));
    ASSERT_TRUE(session);
    // Stops are counted in the typed text "Hi name, see you today.", not in the source: 3 to 7,
    // then 17 to 22, then the end at 23.
    EXPECT_EQ(session->stops, (std::vector<OffsetRange>{{3, 7}, {17, 22}, {23, 23}}));
    // The walk starts with the caret behind the whole text, where it stands after an insertion.
    EXPECT_EQ(session->hostSelection(), (SnippetSession::Selection{23, 0}));
    // Until the first step forward no blank is current, so typing, deleting and stepping back are
    // all refused.
    EXPECT_FALSE(session->type(""));
    EXPECT_FALSE(session->backspace());
    EXPECT_FALSE(session->move(false));
    // The step is given both as a place and as a distance: select 4 units from 3, which is 20 back
    // from the caret at 23.
    EXPECT_EQ(session->move(true), (SnippetSession::Move{3, 4, false, -20, 4, false}));
    EXPECT_TRUE(session->type("all"));
    // Typing replaces the selected "name". Three characters for four move all that follows by one:
    // 17 becomes 16 and 23 becomes 22.
    EXPECT_EQ(session->stops, (std::vector<OffsetRange>{{3, 6}, {16, 21}, {22, 22}}));
    EXPECT_EQ(session->caret, 6);
    // The distance runs from the caret at 6 to 16. In the next step it runs from the end of the
    // selection, 21 to 22, which gives 1.
    EXPECT_EQ(session->move(true), (SnippetSession::Move{16, 5, false, 10, 5, false}));
    EXPECT_EQ(session->move(true), (SnippetSession::Move{22, 0, true, 1, 0, true}));
    // A step beyond the last stop still returns a move, marked as finished.
    EXPECT_EQ(session->move(true)->finished, true);

    // With no stop but the end there is nothing to walk, so no session starts.
    EXPECT_FALSE(SnippetSession::start(Snippet::parse("plain", {}, sampleMoment())));

    // UTF-16 locations and character shifts.
    session = SnippetSession::start(Snippet::parse("\xF0\x9F\x91\x8D ${1:x}", {}, sampleMoment()));
    auto move = session->move(true);
    // The host is given UTF-16 units, 2 + 1 = 3, while the session's own stops count characters, 1
    // + 1 = 2. Mixing the two would select the wrong text after such a character.
    EXPECT_EQ(move->location, 3);
    EXPECT_EQ(session->stops[0].lower, 2);

    // Control text and special keys are refused and change nothing.
    auto before = *session;
    for (const char* text : {"a\nb", "\t", "\xEF\x9C\x80"}) {
        EXPECT_FALSE(session->type(text));
        EXPECT_EQ(*session, before);
    }
    EXPECT_TRUE(session->backspace());
    // The first call removed the selected "x" and the blank is now empty. Another must not reach
    // the space before it.
    EXPECT_FALSE(session->backspace());
    EXPECT_TRUE(session->type("yz"));
    EXPECT_EQ(session->stops[0], (OffsetRange{2, 4}));
}

// Blanks numbered out of their order in the text, or "$0" before a blank: an edit moves the
// stops that stand after it in the text, never those before it, and no stop leaves the text.
TEST(SnippetSession, EditsNeverMoveAStopBeforeTheText) {
    auto session = SnippetSession::start(Snippet::parse("${2:bb} ${1:a}$0", {}, sampleMoment()));
    ASSERT_TRUE(session);
    // Stops are listed by number and not by place, so blank 1 at 3 to 4 comes before blank 2 at 0
    // to 2.
    EXPECT_EQ(session->stops, (std::vector<OffsetRange>{{3, 4}, {0, 2}, {4, 4}}));
    session->move(true);
    EXPECT_TRUE(session->backspace());  // empties "a"
    // Only what stands behind the edit moves: the end goes from 4 to 3, while blank 2 keeps 0 to
    // 2. Shifting every later entry of the list instead would push blank 2 below 0.
    EXPECT_EQ(session->stops, (std::vector<OffsetRange>{{3, 3}, {0, 2}, {3, 3}}));
    session->move(true);  // to "bb"
    EXPECT_TRUE(session->backspace());
    for (const auto& stop : session->stops) {
        EXPECT_GE(stop.lower, 0);
        EXPECT_LE(stop.upper, static_cast<int64_t>(session->body.size()));
    }
    // Emptying "bb" takes two characters from everything behind it, so 3 becomes 1 and just the
    // space is left.
    EXPECT_EQ(session->stops, (std::vector<OffsetRange>{{1, 1}, {0, 0}, {1, 1}}));

    session = SnippetSession::start(Snippet::parse("$0 then ${1:word}", {}, sampleMoment()));
    session->move(true);
    EXPECT_TRUE(session->type("x"));
    // The caret stop at the start does not move, though "word" after it became one letter.
    EXPECT_EQ(session->stops.back(), (OffsetRange{0, 0}));
}

TEST(TemplateFields, CarriesTheSchema) {
    const auto& schema = TemplateFields::list();
    // These counts are fixed here, so a change to the schema's lists has to change them too.
    EXPECT_EQ(schema.version, 1);
    EXPECT_EQ(schema.groups.size(), 5u);
    EXPECT_EQ(schema.kinds.size(), 5u);
    EXPECT_EQ(schema.options.size(), 1u);
    EXPECT_EQ(schema.fields.size(), 23u);
    EXPECT_EQ(TemplateFields::decode(schema.encoded()), schema);

    // A listed field has its own label and options. The ones looked up next are not in the list
    // and are made from their key on request.
    auto name = schema.field("me.name");
    EXPECT_EQ(name->label, "Your name");
    EXPECT_EQ(name->options.size(), 6u);
    auto pronouns = schema.field("me.pronouns");
    ASSERT_TRUE(pronouns);
    EXPECT_EQ(pronouns->label, "Your pronouns");
    EXPECT_EQ(pronouns->short_, "Pronouns");
    EXPECT_EQ(pronouns->symbol, "person");
    EXPECT_EQ(pronouns->kind, TemplateField::Kind::words);
    EXPECT_EQ(pronouns->empty, TemplateField::Empty::askOnce);
    // This lookup sees only the schema's own list, so it finds nothing where field() builds an
    // entry.
    EXPECT_FALSE(schema.listed("me.pronouns"));
    auto vat = schema.field("company.vat-number");
    // Hyphens become spaces and only the first letter is raised, so "vat-number" gives "Vat
    // number" and not capitals throughout. The prefix sets what an empty value does: nothing for
    // the company, ask once for "me.".
    EXPECT_EQ(vat->label, "Company vat number");
    EXPECT_EQ(vat->short_, "Vat number");
    EXPECT_EQ(vat->empty, TemplateField::Empty::nothing);
    EXPECT_EQ(schema.field("me.a-b-c")->label, "Your a b c");
    EXPECT_EQ(schema.field("me.x")->short_, "X");
    // Some of these prefixes take no keys beyond the listed ones, as "them.email" shows. Others
    // fail on the key, which may not be empty, start with a digit or hyphen, or hold capitals or
    // underscores. Names are compared exactly, including case and spaces.
    for (const char* absent : {"them.email", "when.zone", "doing.mail", "me.", "me.Pronouns", "me.2nd-line", "me.-x",
                               "me.first_name", "Me.name", "dates", "Date", " date"})
        EXPECT_FALSE(schema.field(absent)) << absent;
    // A key of 31 characters is the longest taken.
    EXPECT_TRUE(schema.field("me." + std::string(31, 'a')));
    EXPECT_FALSE(schema.field("me." + std::string(32, 'a')));
    for (const char* key : {"a", "vat-number", "x--y", "a1"}) EXPECT_TRUE(TemplateFields::isOwnKey(key)) << key;
    // Matched whole: a trailing line break does not pass.
    for (const char* key : {"", "A", "1a", "a_b", "\xC3\xA9", "a\n", "a\r\n"}) EXPECT_FALSE(TemplateFields::isOwnKey(key)) << key;
    EXPECT_TRUE(schema.kind(TemplateField::Kind::time)->options.empty());
    EXPECT_EQ(schema.group("them")->prefix, "them.");
    EXPECT_FALSE(schema.group("you"));

    EXPECT_THROW(TemplateFields::decode(R"({"about":"a","version":"1","sample":{}})"), std::runtime_error);
    // The document is parsed afresh before each change, so that each throw below has a single
    // cause: first a missing member, then an unknown kind.
    auto document = nlohmann::json::parse(schema.encoded());
    document["fields"][0].erase("symbol");
    EXPECT_THROW(TemplateFields::decode(document.dump()), std::runtime_error);
    document = nlohmann::json::parse(schema.encoded());
    document["fields"][0]["kind"] = "number";
    EXPECT_THROW(TemplateFields::decode(document.dump()), std::runtime_error);
    document = nlohmann::json::parse(schema.encoded());
    document["fields"][0]["needs"] = nlohmann::json::object();
    document["extra"] = 1;
    // Members added to a valid document do not make it fail.
    EXPECT_NO_THROW(TemplateFields::decode(document.dump()));
}

// Every option example of the schema is what the value writers make for the sample.
TEST(TemplateFields, ExamplesMatchTheWriters) {
    PinnedMoment pinned;
    SnippetValues sample;
    // Each field's value is its own example, so every option below is tried on the text its
    // example was made from. The moment passed to the writers matches the pinned one.
    for (const auto& f : TemplateFields::list().fields) sample[f.name] = f.example;
    using moxel::test::withoutCommas;
    for (const auto& f : TemplateFields::list().fields) {
        // A field without a value turns into "?", which fails the comparison with the field's name
        // in the message.
        EXPECT_EQ(withoutCommas(Snippet::Field(f.name).value(sample, sampleMoment()).value_or("?")), withoutCommas(f.example))
            << f.name;
        for (const auto& e : f.options)
            EXPECT_EQ(withoutCommas(Snippet::Field(f.name, {e.option}).value(sample, sampleMoment()).value_or("?")),
                      withoutCommas(e.example))
                << f.name << " | " << e.option;
    }
}

TEST(TemplateFields, WritesOptionsInOrder) {
    PinnedMoment pinned;
    const auto& schema = TemplateFields::list();
    const auto& name = *schema.listed("me.name");
    const auto& role = *schema.listed("me.role");
    struct Case {
        const TemplateField* field;
        const char* text;
        std::vector<std::string> options;
        const char* written;
    };
    // Options work from left to right on the result so far: "first" then "upper" gives "NED", and
    // "initials" then "lower" gives "nf". Their names ignore case. One that the field does not
    // take leaves the text alone, as "first line" does for a name. "one line" joins with a comma,
    // but with just a space after "Hello!". "first line" skips blank lines and trims, so it finds
    // "First" in the third line, and it gives an empty text when all lines are blank.
    const Case cases[] = {
        {&name, "Ned Farrow", {}, "Ned Farrow"},
        {&name, "Ned Farrow", {"full"}, "Ned Farrow"},
        {&name, "Ned Farrow", {"first", "upper"}, "NED"},
        {&name, "Ned Farrow", {"upper", "initials"}, "NF"},
        {&name, "Ned Farrow", {"initials", "lower"}, "nf"},
        {&name, "ned farrow", {"initials"}, "NF"},
        {&name, "Ned", {"first"}, "Ned"},
        {&name, "Ned Farrow", {"UPPER"}, "NED FARROW"},
        {&name, "Ned Farrow", {"first line"}, "Ned Farrow"},
        {&role, "Head of Support\nFernhill", {"one line"}, "Head of Support, Fernhill"},
        {&role, "Hello!\nWorld", {"one line"}, "Hello! World"},
        {&role, "\n   \n  First  \nsecond", {"first line"}, "First"},
        {&role, "\n\n", {"first line"}, ""},
        {&role, "Head of Support", {"first"}, "Head of Support"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.field->written(c.text, c.options, "en_GB"), c.written) << c.text;

    auto date = [](std::vector<std::string> options) { return TemplateField::date(options, sampleMoment()); };
    // An option that moves the day and one that sets the form work together: 17 October plus one
    // day, in the long form.
    EXPECT_EQ(date({"tomorrow", "long"}), "18 October 2026");
    // Of two forms the later one counts.
    EXPECT_EQ(date({"long", "short"}), "17/10/2026");
    EXPECT_EQ(moxel::test::withoutCommas(date({"\"\""})), "Saturday 17 October");
    // Day moves build on each other: from Saturday the 17th, next Monday is the 19th, and a week
    // more is the 26th.
    EXPECT_EQ(moxel::test::withoutCommas(date({"next Monday", "+1w"})), "Monday 26 October");
    SnippetMoment arabic = sampleMoment();
    arabic.locale = "ar_EG";
    // This form ignores the locale and keeps the same digits and order everywhere.
    EXPECT_EQ(TemplateField::date({"iso"}, arabic), "2026-10-17");
    auto time = [](std::vector<std::string> options) { return TemplateField::time(options, sampleMoment()); };
    // Unlike day moves, time offsets do not add up: the later one replaces the earlier, so 14:05
    // becomes 16:05 and not 16:35.
    EXPECT_EQ(time({"+30 minutes", "+2 hours"}), "16:05");
    // An offset that is too large is not read as one, so the time stays as it was.
    EXPECT_EQ(time({"+ 10001 minutes"}), "14:05");
    // A sign or "in" has to come first, the number must be whole and the unit written as a word or
    // "min".
    for (const char* option : {"+30 minutes", "in 2 hours", "- 15 min"}) EXPECT_TRUE(TemplateField::offset(option)) << option;
    for (const char* option : {"+30m", "+ 1.5 hours", "30 minutes", "+ 10001 minutes"})
        EXPECT_FALSE(TemplateField::offset(option)) << option;

    // A value of nothing but white space counts as no value, so typed() goes on to the fallback.
    // One with any text in it is kept whole, with its leading spaces.
    EXPECT_EQ(Snippet::Field("me.name").value({{"me.name", " \n "}}, sampleMoment()), std::nullopt);
    EXPECT_EQ(Snippet::Field("me.name", {}, std::nullopt, "you").typed({{"me.name", " \n "}}, sampleMoment()), "you");
    EXPECT_EQ(Snippet::Field("me.name").value({{"me.name", "  Ned"}}, sampleMoment()), "  Ned");

    // day() puts the day moves into words in the order they are written, so the two mixed cases
    // below read differently. With only a form, or for a time, there is nothing to say and the
    // result is empty.
    EXPECT_EQ(Snippet::Field("date", {"+30d"}).day(), "30 days from today");
    EXPECT_EQ(Snippet::Field("date", {"-1w"}).day(), "1 week ago");
    EXPECT_EQ(Snippet::Field("date", {"next Monday", "+1w"}).day(), "1 week after next Monday");
    EXPECT_EQ(Snippet::Field("date", {"+30d", "next Monday"}).day(), "next Monday after 30 days from today");
    EXPECT_EQ(Snippet::Field("date", {"long"}).day(), std::nullopt);
    EXPECT_EQ(Snippet::Field("time", {"+30 minutes"}).day(), std::nullopt);

    const auto& dateField = *schema.listed("date");
    const auto& timeField = *schema.listed("time");
    // Names of forms ignore case, and a quoted pattern and "check" are taken as well. A time takes
    // offsets but not the date's "long".
    for (const char* o : {"LONG", "tomorrow", "\"d MMM\"", "check"}) EXPECT_TRUE(dateField.takes(o)) << o;
    for (const char* o : {"+30 minutes", "in 2 hours"}) EXPECT_TRUE(timeField.takes(o)) << o;
    for (const char* o : {"+30m", "long"}) EXPECT_FALSE(timeField.takes(o)) << o;
    EXPECT_TRUE(name.takes("full"));
    EXPECT_TRUE(name.takes("upper"));
    // An option that belongs to longer texts is refused here, which is why it left the name
    // unchanged in the table above.
    EXPECT_FALSE(name.takes("first line"));
}

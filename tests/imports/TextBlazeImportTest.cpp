// Text Blaze exports: commands, settings, dates and shifts, notes, toggles and branches.
#include <gtest/gtest.h>

#include "Imports/TemplateImport.h"
#include "imports/ImportTestSupport.h"

using namespace moxel;
using namespace moxel::TemplateImport;
using moxel::test::describedBlank;
using moxel::test::importFixture;
using moxel::test::importMoment;
using moxel::test::textsOf;
using moxel::test::reportTriggers;
using BlankKind = moxel::Template::Blank::Kind;

namespace {

// Converts into a fresh writer and returns it, so numbers start at 1 for each text.
Writer blaze(const std::string& text) {
    Writer writer;
    convertTextBlaze(text, writer);
    return writer;
}

// The notes are compared word for word, so a change to the importer's wording has to be made in
// these constants too.
const char* const ordinalNote = "Text Blaze dates with an ordinal, such as 1st, are written with the number alone.";
const char* const textBlazeLanguageNote = "Text Blaze dates set to another language are written in your system\xE2\x80\x99s language.";
const char* const notesNote = "Text Blaze notes ({note}) aren\xE2\x80\x99t typed, so their words were left out.";

}  // namespace

TEST(TextBlazeImport, CommandsConvert) {
    // What one text must give. An unmatched command is listed by name alone, as {key}, or in full,
    // as with {time: LL; at=2024-01-01}, where a setting is what has no match.
    struct Case {
        std::string text;
        std::string out;
        Blanks details;
        std::vector<std::string> notes;
        std::vector<std::string> unmatched;
    };
    // Some rows worth tracing: the default B moves to the front of A; B; B's repeat and the empty
    // option vanish, which gives B,A,C. A toggle with an end becomes an optional section, and one
    // without an end becomes a yes/no choice with its default first. A time of day cannot shift by
    // a day, so that command is kept. A note hides its words, but a menu inside it still gets a
    // number, which a later if can follow. Braces around a default protect its semicolon.
    const std::vector<Case> cases = {
        {"Dear {formtext: name=Name; default=\"friend\"},", "Dear ${1:friend},", {{"1", describedBlank(std::nullopt, "Name")}}, {}, {}},
        {"{formparagraph: name=Body}", "${1:Body}", {{"1", describedBlank(BlankKind::paragraph, "Body")}}, {}, {}},
        {"{formmenu: default=B; A; B; ; C; name=Size}", "${1|B,A,C|}", {{"1", describedBlank(std::nullopt, "Size")}}, {}, {}},
        {"{formmenu: A; B; multiple=yes; name=Top}", "${1|A,B|}", {{"1", describedBlank(BlankKind::many, "Top")}}, {}, {}},
        {"{formdate: Do MMMM}", "${1:today}", {{"1", describedBlank(BlankKind::date, std::nullopt, "d MMMM")}}, {ordinalNote}, {}},
        {"{formdate}", "${1:today}", {{"1", describedBlank(BlankKind::date, std::nullopt, "long")}}, {}, {}},
        {"{formdate: LT}", "{formdate: LT}", {}, {}, {"{formdate: LT}"}},
        {"{time: YYYY-MM-DD; shift=+1D}", "${date|\"yyyy-MM-dd\"|+1d}", {}, {}, {}},
        {"{time: HH:mm; shift=+90m}", "${time|+90 minutes|\"HH:mm\"}", {}, {}, {}},
        {"{time: Do; locale=fr}", "${date|\"d\"}", {}, {ordinalNote, textBlazeLanguageNote}, {}},
        {"{time: LL; at=2024-01-01}", "{time: LL; at=2024-01-01}", {}, {}, {"{time: LL; at=2024-01-01}"}},
        {"{time: HH:mm; shift=+1D}", "{time: HH:mm; shift=+1D}", {}, {}, {"{time: HH:mm; shift=+1D}"}},
        {"{time}", "{time}", {}, {}, {"{time}"}},
        {"{formtoggle: name=Extra}more{endformtoggle}", "${1:more}", {{"1", describedBlank(BlankKind::optional, "Extra")}}, {}, {}},
        {"{formtoggle: name=Extra; default=No}x{endformtoggle}", "${1:x}",
         {{"1", describedBlank(BlankKind::optional, "Extra", std::nullopt, false)}}, {}, {}},
        {"{formtoggle: name=Extra; default=no}", "${1|no,yes|}", {{"1", describedBlank(std::nullopt, "Extra")}}, {}, {}},
        {"{formtoggle: name=Extra}", "${1|yes,no|}", {{"1", describedBlank(std::nullopt, "Extra")}}, {}, {}},
        {"a{endformtoggle}b", "ab", {}, {}, {}},
        {"{clipboard}{cursor}", "${clipboard}$0", {}, {}, {}},
        {"{Clipboard: upper} {key: enter}", "{Clipboard: upper} {key: enter}", {}, {}, {"{clipboard}", "{key}"}},
        {"{formtext: name=Name} {=Name} {= `Name` }", "${1:Name} ${1:Name} ${1:Name}", {{"1", describedBlank(std::nullopt, "Name")}}, {}, {}},
        {"{formmenu: S; M; name=Size}{=Size}", "${1|S,M|}${1|S,M|}", {{"1", describedBlank(std::nullopt, "Size")}}, {}, {}},
        {"{=a+b}", "{=a+b}", {}, {}, {"{=a+b}"}},
        {"\\{not a command\\} {1} { x} {unclosed", "{not a command} {1} { x} {unclosed", {}, {}, {}},
        {"{note}hidden{formmenu: S; M; name=Size}{endnote}shown", "shown", {}, {notesNote}, {}},
        {"{note}{formmenu: S; M; name=Size}{endnote}{if: Size == \"S\"}s{endif}", "${1=S:s}",
         {{"1", describedBlank(std::nullopt, "Size")}}, {}, {}},
        {"{note}open", "{note}open", {}, {}, {"{note}"}},
        {"{endnote}", "{endnote}", {}, {}, {"{endnote}"}},
        {"{formtext: name=\"a;b\"; default={x; y}} $", "${1:{x; y\\}} \\$", {{"1", describedBlank(std::nullopt, "a;b")}}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // A new writer for each row, so notes and numbers do not carry over.
        auto writer = blaze(c.text);
        EXPECT_EQ(writer.out, c.out);
        EXPECT_EQ(writer.details, c.details);
        EXPECT_EQ(writer.notes, c.notes);
        EXPECT_EQ(writer.unmatched, c.unmatched);
    }
}

TEST(TextBlazeImport, BranchesOnMenus) {
    // The condition names S and M, so the else branch follows L, the option left over.
    auto writer = blaze("{formmenu: S; M; L; name=Size}{if: Size == \"S\" or Size == \"M\"}small{else}large{endif}");
    EXPECT_EQ(writer.out, "${1|S,M,L|}${1=S,M:small|L:large}");
    // There is no menu to follow, so the if, else and endif marks are all kept as text; conditions
    // lists the opening one.
    auto unknown = blaze("{if: n > 3}big{else}small{endif}");
    EXPECT_EQ(unknown.out, "{if: n > 3}big{else}small{endif}");
    EXPECT_EQ(unknown.conditions, std::vector<std::string>{"{if: n > 3}"});
    // A menu that allows several picks has no single answer to follow, so even a plain comparison
    // on it is left as text.
    auto many = blaze("{formmenu: S; M; multiple=yes; name=Size}{if: Size == \"S\"}s{endif}");
    EXPECT_EQ(many.conditions, std::vector<std::string>{"{if: Size == \"S\"}"});
}

TEST(TextBlazeImport, ConditionsSettingsAndTokens) {
    // The menus known so far, from name to options. A condition can be followed only when its name
    // is found here.
    const Menus menus = {{"Size", {"S", "M"}}, {"Big size", {"L"}}};
    // One equals sign or two mean the same, and the setting after the semicolon does not disturb
    // the condition.
    EXPECT_EQ(textBlazeCondition("Size = \"S\" or Size==\"M\"; trim=yes", menus), Condition::when("Size", {"S", "M"}));
    // Backquotes allow a name with a space; they are not part of the name.
    EXPECT_EQ(textBlazeCondition("`Big size` == \"L\"", menus), Condition::when("Big size", {"L"}));
    // One part that names no known menu makes the whole condition unknown, although its first part
    // could be followed.
    EXPECT_EQ(textBlazeCondition("Size == \"S\" or Other == \"M\"", menus), Condition::unknown());
    EXPECT_EQ(textBlazeCondition("Missing == \"S\"", menus), Condition::unknown());
    EXPECT_EQ(textBlazeCondition("Size <> \"S\"", menus), Condition::unknown());

    // Semicolons split the settings, but not inside quotes or braces. "x==y" is not a name with a
    // value, and "Bad Key!" is no valid name, so both stay positional. Quotes come off and their
    // escapes are undone, braces stay, and the empty setting is dropped.
    auto settings = textBlazeSettings(" A ; name = Size ; x==y ; \"say \\\"hi\\\"\" ; {a;b} ;; Bad Key! = 1 ");
    EXPECT_EQ(settings.positional, (std::vector<std::string>{"A", "x==y", "say \"hi\"", "{a;b}", "Bad Key! = 1"}));
    EXPECT_EQ(settings.named, (std::map<std::string, std::string>{{"name", "Size"}}));

    // Skips the inner pair and the brace in quotes, at positions 5 and 8, and finds the one at 12.
    EXPECT_EQ(closingBrace("{a {b} \"}\" c}", 0), 12u);
    // The escaped quote does not end the quoted part, so the brace after it is still inside quotes
    // and nothing closes the command.
    EXPECT_EQ(closingBrace("{a \"\\\"}\"", 0), std::nullopt);
    // A token is either plain words or a mark with its name, its settings and its source text.
    EXPECT_EQ(textBlazeTokens("Hi {cursor}!"),
              (std::vector<Token>{Token::words("Hi "), Token::markOf("cursor", "", "{cursor}"), Token::words("!")}));
    // The name is trimmed and put in lower case for matching, while the source keeps its spelling,
    // which lets a command without a match be kept as it was typed.
    EXPECT_EQ(textBlazeTokens("{FormText : name=A}"),
              (std::vector<Token>{Token::markOf("formtext", "name=A", "{FormText : name=A}")}));
}

TEST(TextBlazeImport, HtmlBecomesPlainText) {
    // The end of the paragraph and the br each give a line break. The escaped b tag survives as
    // words, so tags must be removed before entities are decoded.
    EXPECT_EQ(plainText("<p>Hi&nbsp;&amp;&lt;b&gt;</p><br/>Bye"), "Hi &<b>\n\nBye");
    // Tag names match in any case. Entities are decoded once: &amp;lt; becomes &lt; and must not
    // go on to become a bare bracket. The line break at the end is trimmed.
    EXPECT_EQ(plainText("<DIV>a</DIV><li>b</LI><BR >&quot;&#39;&apos;&amp;lt;\n"), "a\nb\n\n\"''&lt;");
}

TEST(TextBlazeImport, TheFixture) {
    // Calls the Text Blaze step directly with the folders, without the work that read adds around
    // it.
    auto converted = textBlaze(nlohmann::json::parse(importFixture("textblaze.json"))["folders"]);
    // An item with empty text is still in the list at this stage.
    EXPECT_EQ(textsOf(converted.items), (std::vector<std::string>{
                                            "Dear ${1:friend},",
                                            "${1|B,A,C|}${1=A:small|B:medium|C:large}",
                                            "Hi &<b>\n\nBye",
                                            "${date|\"yyyy-MM-dd\"|+1d} {time: LL; at=2024-01-01} {key: enter}",
                                            "",
                                        }));
    // The slash is still part of the trigger here; the test below shows that read returns "/kept"
    // as "kept".
    EXPECT_EQ(converted.items[1].trigger, "/order");
    EXPECT_EQ(converted.items[1].title, "Order");
    EXPECT_EQ(converted.notes,
              (std::vector<std::string>{
                  "Text Blaze\xE2\x80\x99s styling, such as bold, links and pictures, came in as plain words.",
                  "Some Text Blaze commands have no match in Amber Moxel, so they were kept as text: {time: LL; "
                  "at=2024-01-01}, {key}.",
              }));
}

TEST(TextBlazeImport, SnippetsWithoutTextAreNamedAmongTheOnesNotImported) {
    // Neither "text" nor "html", an "html" of only tags, and a "text" that is not a string.
    const auto folders = nlohmann::json::parse(R"({"folders": [{"snippets": [
        {"name": "Nothing", "shortcut": "/none"}, {"shortcut": "/tags", "type": "html", "html": "<p></p>"},
        {"name": "Number", "shortcut": "/n", "text": 5}, {"name": "Kept", "shortcut": "/kept", "text": "Hi"}]}]})");
    auto report = TemplateImport::read(folders.dump(), "blaze.json", {}, importMoment());
    EXPECT_EQ(reportTriggers(report), std::vector<std::string>{"kept"});
    // A skip is named by the snippet's name, or by its shortcut, slash included, when it has no
    // name.
    EXPECT_EQ(report.skipped, (std::vector<Skip>{{"Nothing", "it has no text"},
                                                 {"/tags", "it has no text"},
                                                 {"Number", "it has no text"}}));
}

TEST(TextBlazeDates, FormatsBecomeLooks) {
    // The look has three states: text is the expected look, nullopt means the format was read but
    // has no look to match, and an empty string stands for a format that gives no result at all.
    struct Case {
        std::string format;
        std::optional<std::string> look;
        bool time;
        bool ordinal;
    };
    // Words in square brackets become quoted text, with an apostrophe inside doubled, and the bare
    // T of a date and time is quoted too. LT counts as a time of day although no look matches it,
    // and a zone such as ZZ sets that flag as well.
    const std::vector<Case> cases = {
        {"dddd, MMMM Do YYYY", "\"EEEE, MMMM d yyyy\"", false, true},
        {"h:mm A", "\"h:mm a\"", true, false},
        {"[Week] w", "\"'Week' w\"", false, false},
        {"[It's] YYYY", "\"'It''s' yyyy\"", false, false},
        {"YYYY-MM-DDTHH:mm", "\"yyyy-MM-dd'T'HH:mm\"", true, false},
        {" LL ", "long", false, false},
        {"L", "short", false, false},
        {"LT", std::nullopt, true, false},
        {"DDDD [x] ZZ", "\"DDD 'x' xx\"", true, false},
        {"[Ufo", "\"['U''f''o'\"", false, false},
        {"[]", "", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        auto look = momentLook(c.format);
        // The empty string is a marker of this table, so it is checked apart and never compared
        // with a real look.
        if (c.look && c.look->empty()) {
            EXPECT_FALSE(look);
            continue;
        }
        // Stops the test before the result is dereferenced.
        ASSERT_TRUE(look);
        EXPECT_EQ(look->look, c.look);
        EXPECT_EQ(look->timeOfDay, c.time);
        EXPECT_EQ(look->ordinal, c.ordinal);
    }
    // One piece that cannot be matched refuses the whole format, as Qo does after a good YYYY.
    for (const char* refused : {"Mo", "YYYY Qo", "do", "X", "LLL", "\""}) EXPECT_FALSE(momentLook(refused)) << refused;
}

TEST(TextBlazeDates, ShiftsBecomeOffsets) {
    using Result = std::optional<Shift>;
    // Nullopt means the shift is refused as a whole, while Shift{} means there is none. A quarter
    // becomes three months. Skipping both weekend days, in either order and case, turns days into
    // business days; skipping another day, or skipping with weeks, is refused. Hours, minutes and
    // seconds add up: -60 + 30 + 2 is -28 minutes. A sign is required, five digits are too many,
    // and a digit outside ASCII is refused; its literal is split because D would be read as part
    // of the hex escape.
    const std::vector<std::pair<std::optional<std::string>, Result>> cases = {
        {"+1D +2h", Shift{{"+1d"}, 120}},
        {"-1M", Shift{{"-1m"}, std::nullopt}},
        {"+1Q", Shift{{"+3m"}, std::nullopt}},
        {">M", Shift{{"end of month"}, std::nullopt}},
        {"+2D(skip=SAT,SUN)", Shift{{"+2bd"}, std::nullopt}},
        {"+2D(skip=sun, sat)", Shift{{"+2bd"}, std::nullopt}},
        {"+03D -1W +1Y", Shift{{"+3d", "-1w", "+1y"}, std::nullopt}},
        {"-1h +30m +120s", Shift{{}, -60 + 30 + 2}},
        {"", Shift{}},
        {std::nullopt, Shift{}},
        {"+2D(skip=MON)", std::nullopt},
        {"+1W(skip=SAT,SUN)", std::nullopt},
        {"+30s", std::nullopt},
        {"+1D junk", std::nullopt},
        {"1D", std::nullopt},
        {"+12345D", std::nullopt},
        {"+\xD9\xA3" "D", std::nullopt},
        {"+1D(skip=SAT,SUN", std::nullopt},
    };
    // A missing setting and an empty one give the same result, so the message tells them apart.
    for (const auto& [setting, result] : cases) EXPECT_EQ(textBlazeShift(setting), result) << setting.value_or("(none)");
}

// The editor's badged text: template text to badges and back over real texts (the library's
// packs and every import fixture), the badge cells and their flags, escapes inside optional
// parts, the reading for the line guesser and the spacing rule for a new badge.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "Imports/TemplateImport.h"
#include "TemplateEditing/BadgeChip.h"
#include "TemplateEditing/BadgedText.h"
#include "Templates/TemplateFields.h"
#include "Templates/TemplatePack.h"
#include "support/SourceTree.h"
#include "templateeditor/DrawnBadges.h"

using namespace moxel;
namespace fs = std::filesystem;
using moxel::editortest::drawn;

namespace {

// Binary mode keeps line endings as they are in the file, which matters because the round trip
// compares texts exactly. A file that cannot be opened reads as an empty text.
std::string fixtureText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// Every template text the program ships or imports from the fixtures, named by where it came from.
std::vector<std::pair<std::string, std::string>> realTexts() {
    std::vector<std::pair<std::string, std::string>> out;
    fs::path root = test::sourceDir();
    for (auto folder : {root / "resources" / "Templates", root / "tests" / "library" / "fixtures"}) {
        // A missing folder is passed over in silence, so the minimum count in the round-trip test
        // is what notices when too few texts were found.
        if (!fs::is_directory(folder)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            if (entry.path().extension() != ".json") continue;
            // The catch sits inside the loop, so one JSON file that is not a pack is skipped and
            // the others are still read.
            try {
                auto pack = TemplatePack::decode(fixtureText(entry.path()));
                for (const auto& t : pack.templates) out.emplace_back(entry.path().filename().string() + " " + t.trigger, t.text);
            } catch (const std::exception&) {
                // not a pack
            }
        }
    }
    for (const auto& entry : fs::directory_iterator(root / "tests" / "imports" / "data")) {
        try {
            // The date handed to the importer is fixed, so it does not vary with the day of the
            // run.
            auto report = TemplateImport::read(fixtureText(entry.path()), entry.path().filename().string(), {},
                                               dateFromSeconds(1792242300));
            for (const auto& t : report.templates) out.emplace_back(entry.path().filename().string() + " " + t.trigger, t.text);
        } catch (const std::exception&) {
            // a fixture only its own converter reads
        }
    }
    return out;
}

// Null means either that no badge stands at the index or that the badge there is of another cell
// type; the tests check for null where they need to tell.
template <class Cell> const Cell* cellAt(const BadgedText& text, int64_t index) {
    auto badge = text.badge(index);
    return badge ? std::get_if<Cell>(badge) : nullptr;
}

}  // namespace

TEST(BadgedText, RoundTripsEveryShippedAndImportedTemplate) {
    auto texts = realTexts();
    // Both minimums keep the loop from passing on nothing: at least 20 texts must be found, and at
    // least 10 of them must contain a badge.
    ASSERT_GE(texts.size(), 20u);
    std::size_t withBadges = 0;
    for (const auto& [where, text] : texts) {
        auto badged = BlankEditor::badged(text);
        withBadges += badged.badges().empty() ? 0 : 1;
        EXPECT_EQ(BlankEditor::source(badged), text) << where;
    }
    EXPECT_GE(withBadges, 10u);
}

TEST(BadgedText, MakesOneBadgePerTokenAndField) {
    EXPECT_TRUE(BlankEditor::badged("").empty());
    EXPECT_EQ(BlankEditor::source(BadgedText()), "");

    // A badge takes one unit however long its written form is, so after the five units of "Dear "
    // it stands at 5 and the comma at 6.
    auto dear = BlankEditor::badged("Dear ${1},");
    EXPECT_EQ(drawn(dear), "Dear [${1}],");
    ASSERT_NE(cellAt<BadgeCell>(dear, 5), nullptr);
    EXPECT_EQ(cellAt<BadgeCell>(dear, 5)->token.kind, Snippet::Token::Kind::blank);

    // Three kinds of cell come out: a numbered token is a BadgeCell, a field the schema has is a
    // ValueCell, and a name it lacks is an UnknownCell. With one space between them they stand at
    // 0, 2 and 4.
    auto mixed = BlankEditor::badged("${2|yes,no|} ${me.name} ${nosuch}");
    EXPECT_EQ(drawn(mixed), "[${2|yes,no|}] [${me.name}] [${nosuch}]");
    EXPECT_EQ(cellAt<BadgeCell>(mixed, 0)->token.kind, Snippet::Token::Kind::choice);
    EXPECT_NE(cellAt<ValueCell>(mixed, 2), nullptr);
    EXPECT_NE(cellAt<UnknownCell>(mixed, 4), nullptr);

    // Offsets are UTF-16 units: a character beyond the BMP takes two.
    auto emoji = BlankEditor::badged("\U0001F600 ${1}");
    // Two units for the emoji, one for the space and one for the badge make 4, which puts the
    // badge at 3.
    EXPECT_EQ(emoji.length(), 4);
    EXPECT_NE(cellAt<BadgeCell>(emoji, 3), nullptr);
    EXPECT_EQ(BlankEditor::source(emoji), "\U0001F600 ${1}");
}

TEST(BadgedText, FlagsMarksInAChoiceProblemAndFieldsWithWrongOptions) {
    // The optional part asks for "c", which choice 1 does not offer. Only marks may carry the flag
    // for that; the choice itself and the plain blank must stay unflagged.
    auto marks = BlankEditor::badged("${1|a,b|} ${1=c:x|a:y} ${2}");
    int flaggedMarks = 0;
    for (const auto& [at, badge] : marks.badges()) {
        auto cell = std::get_if<BadgeCell>(&badge);
        ASSERT_NE(cell, nullptr);
        if (!cell->token.marks()) EXPECT_FALSE(cell->flagged) << cell->written;
        flaggedMarks += cell->flagged ? 1 : 0;
    }
    EXPECT_GT(flaggedMarks, 0);

    // The flag depends on the option, not the field: the same field is flagged with an option it
    // does not have and left alone with "first".
    auto fields = BlankEditor::badged("${me.name|nosuchoption} ${me.name|first}");
    EXPECT_TRUE(cellAt<ValueCell>(fields, 0)->flagged);
    EXPECT_FALSE(cellAt<ValueCell>(fields, 2)->flagged);
}

TEST(BadgedText, UnescapesOnlyInsideOptionalParts) {
    // Inside an arm a bar or closing brace would end the words, so the source has a backslash
    // before each. The badged text shows them bare, and source() puts the backslashes back.
    auto inside = BlankEditor::badged("${1|yes,no|}${1=yes:a\\|b\\}c|no:d}");
    EXPECT_EQ(drawn(inside), "[${1|yes,no|}][${1=yes:]a|b}c[|no:]d[}]");
    EXPECT_EQ(BlankEditor::source(inside), "${1|yes,no|}${1=yes:a\\|b\\}c|no:d}");

    // Outside an optional part a bar means nothing special, so the backslash is ordinary text and
    // stays visible.
    auto outside = BlankEditor::badged("a\\|b ${1}");
    EXPECT_EQ(drawn(outside), "a\\|b [${1}]");
    EXPECT_EQ(BlankEditor::source(outside), "a\\|b ${1}");

    // Text typed into an arm is escaped on the way out.
    auto typed = BlankEditor::words(3, {"yes", "no"});
    // The two numbers are the bounds of the range, not a start and a length: 1 to 1 is empty, so
    // the words go in between the first mark and the second and no badge is lost.
    typed.replace(1, 1, BadgedText::plain(std::string_view("x|y}")));
    EXPECT_EQ(BlankEditor::source(typed), "${3=yes:x\\|y\\}|no:}");

    struct Case {
        std::string text, unescaped, escaped;
    };
    // Only a bar or a closing brace is escaped. In the second row the two backslashes before the
    // bar form a pair, so unescaping leaves the text alone, while escaping adds a third backslash
    // for the bar. In the third row a dollar sign and a trailing backslash pass through both ways
    // unchanged.
    const Case cases[] = {
        {"a\\|b", "a|b", "a\\|b"},
        {"\\\\|", "\\\\|", "\\\\\\|"},
        {"\\$1\\", "\\$1\\", "\\$1\\"},
        {"}", "}", "\\}"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BlankEditor::unescaped(c.text), c.unescaped) << c.text;
        EXPECT_EQ(BlankEditor::escaped(c.text), c.escaped) << c.text;
    }
}

TEST(BadgedText, WritesABareStopInBracesBeforeATypedDigit) {
    auto caret = BlankEditor::badged("$0");
    // Written as "$0" and then "7", the text would read back as another number, so source() adds
    // braces when a digit follows. The same goes for "$1" before "5" below.
    caret.append(u"7");
    EXPECT_EQ(BlankEditor::source(caret), "${0}7");
    auto stop = BlankEditor::badged("$1 x");
    stop.replace(1, 1, BadgedText::plain(std::u16string_view(u"5")));
    EXPECT_EQ(BlankEditor::source(stop), "${1}5 x");
    // A stop already written with braces needs nothing more and keeps its form.
    auto braced = BlankEditor::badged("${1}");
    braced.append(u"7");
    EXPECT_EQ(BlankEditor::source(braced), "${1}7");
}

TEST(BadgedText, AnOverlappingChipStaysText) {
    // What the scanner reports never overlaps; should two chips ever overlap, the later one
    // stays text and nothing is cut or read twice.
    for (const std::string text : {"${1:${me.name}}", "${1=a:${me.name|first}|b:${2}}", "${1:${nosuch}}",
                                   "${me.name${2}", "${1|a,${me.first}|}"}) {
        auto chips = BlankEditor::chips(text);
        int64_t end = 0;
        // Walking the chips in order, each must begin at or after the end of the one before it,
        // which proves both their sorting and that none overlap.
        for (const auto& chip : chips) {
            EXPECT_GE(chip.range.lower, end) << text;
            end = chip.range.upper;
        }
        EXPECT_EQ(BlankEditor::source(BlankEditor::badged(text)), text);
    }
    const std::string text = "ab${1}${2}cd";
    auto blank = [](int64_t id, int64_t from, int64_t to, std::string written) {
        return BlankEditor::Chip{{from, to}, BadgeCell{Snippet::Token::blank(id, ""), std::move(written), false}};
    };
    // The text is 12 units long. The chip from 4 to 10 begins before the first one ends at 6, so
    // it is dropped; the one from 6 to 10 only touches that end and is kept. The last reaches 14,
    // past the end of the text, and is dropped too.
    auto overlapping = BlankEditor::badged(text, {blank(1, 2, 6, "${1}"), blank(9, 4, 10, "1}${2}"), blank(2, 6, 10, "${2}"),
                                                  blank(3, 11, 14, "past")});
    EXPECT_EQ(drawn(overlapping), "ab[${1}][${2}]cd");
    EXPECT_EQ(BlankEditor::source(overlapping), text);
}

TEST(BadgedText, ReadsBadgesAsWordsForTheLineGuesser) {
    // Each badge is read as the words a person would expect: a field by its label, a named blank
    // by its name, a choice by its words joined with " / " without the empty one, and an unnamed
    // blank by its number. The caret and the marks read as nothing, which leaves "xy" from the two
    // arms, and an unknown name stays as written.
    auto text = BlankEditor::badged("Hi ${me.first}, ${1:your order} ${2|a,,b|} ${3}$0 ${nosuch}${4|a,b|}${4=a:x|b:y}");
    EXPECT_EQ(BlankEditor::reading(text), "Hi your first name, your order a / b Blank 3 ${nosuch}a / bxy");
    // The limit of 28 includes the ellipsis, so 40 letters are cut to 27 and the mark. A choice
    // without words falls back to its number, and a line break in a name becomes a space.
    EXPECT_EQ(BlankBadge::title(Snippet::Token::blank(1, std::string(40, 'x')), 28), std::string(27, 'x') + "\u2026");
    EXPECT_EQ(BlankBadge::title(Snippet::Token::choice(2, {}), 28), "Choice 2");
    EXPECT_EQ(BlankBadge::title(Snippet::Token::blank(1, "two\nlines"), 28), "two lines");
}

TEST(BadgedText, SpacesAroundANewBadge) {
    struct Case {
        std::u16string text;
        int64_t at;
        BlankEditor::Spaces spaces;
    };
    // The pair says whether a space is wanted before and after the badge. Text edges, existing
    // spaces and opening brackets or quotes want none, and neither does a comma that follows. In
    // the last row the object replacement character stands for a badge, which wants a space just
    // as a word does.
    const Case cases[] = {
        {u"word", 4, {true, false}},
        {u"(", 1, {false, false}},
        {u"a ", 2, {false, false}},
        {u"", 0, {false, false}},
        {u"x,", 1, {true, false}},
        {u"ax", 1, {true, true}},
        {u"a\U0001F600", 1, {true, true}},
        {u"\u201c", 1, {false, false}},
        {u"end.", 4, {true, false}},
        {u"\uFFFCx", 1, {true, true}},
    };
    // Both ends of the replaced range are the same, so each row asks about a bare caret.
    for (const auto& c : cases) EXPECT_EQ(BlankEditor::spaces(c.at, c.at, c.text), c.spaces) << utf8(c.text) << " @" << c.at;
}

TEST(BadgedText, WordsThatFollowAChoice) {
    // Every word gets its own mark, the first opening the part and the later ones beginning with a
    // bar, and one end mark closes it. No words leave just that end mark.
    auto words = BlankEditor::words(3, {"yes", "no"});
    EXPECT_EQ(drawn(words), "[${3=yes:][|no:][}]");
    EXPECT_EQ(drawn(BlankEditor::words(3, {})), "[}]");
    EXPECT_EQ(BlankEditor::source(words), "${3=yes:|no:}");
}

TEST(BadgedText, ReplacingKeepsBadgesBesideTheEdit) {
    auto text = BlankEditor::badged("${1} and ${2}");
    // " and " fills units 1 to 5 and the upper bound is exclusive, so 1 to 6 swaps exactly those
    // words and the second badge moves from 6 to 4.
    text.replace(1, 6, BadgedText::plain(std::u16string_view(u" & ")));
    EXPECT_EQ(drawn(text), "[${1}] & [${2}]");
    EXPECT_EQ(drawn(text.slice(1, 5)), " & [${2}]");
    // Replacing a badge's single unit with an empty text removes the whole badge, written form and
    // all.
    text.replace(0, 1, BadgedText());
    EXPECT_EQ(BlankEditor::source(text), " & ${2}");
}

TEST(BadgeChip, WordsSymbolsStylesAndSpokenLabels) {
    // The offsets in the rows count units of the badged text: the optional part's marks stand at
    // 8, 10 and 12 with one letter between them, so the field after the space is at 14.
    auto badged = BlankEditor::badged("${1} ${2:your name} ${3|tea,coffee|} $0 ${3=tea:x|coffee:y} ${me.first|check} ${nosuch} "
                                      "${4|,|}");
    struct Case {
        int64_t at;
        BadgeChip chip;
        std::string spoken;
    };
    // A choice's chip shows only its first word while the spoken label reads them all. When the
    // words are all empty, as in choice 4, the chip says "choice" and the label falls back to the
    // title with the number.
    const Case cases[] = {
        {0, {"Blank 1", std::nullopt, BadgeChip::Style::plain, std::nullopt}, "Blank, Blank 1"},
        {2, {"your name", std::nullopt, BadgeChip::Style::plain, std::nullopt}, "Blank, your name"},
        {4, {"tea", "list.bullet", BadgeChip::Style::plain, std::nullopt}, "Choice of tea / coffee"},
        {6, {"Caret", "text.cursor", BadgeChip::Style::dashed, std::nullopt}, "Where the caret ends"},
        {14, {"Your first name", TemplateFields::list().field("me.first")->symbol, BadgeChip::Style::plain, std::nullopt},
         "Your first name"},
        {16, {"nosuch", std::nullopt, BadgeChip::Style::outlined, std::nullopt}, "nosuch, not a field Moxel knows"},
        {18, {"choice", "list.bullet", BadgeChip::Style::plain, std::nullopt}, "Choice of Choice 4"},
    };
    for (const auto& c : cases) {
        auto badge = badged.badge(c.at);
        ASSERT_NE(badge, nullptr) << c.at;
        EXPECT_EQ(BadgeChip::of(*badge), c.chip) << c.at;
        EXPECT_EQ(BadgeChip::spoken(*badge), c.spoken) << c.at;
    }
    // An end mark has nothing to write on its chip, so its meaning is carried by the spoken label
    // alone.
    auto end = badged.badge(12);
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(BadgeChip::of(*end).words, "");
    EXPECT_EQ(BadgeChip::spoken(*end), "End of the words that follow choice 3");
    EXPECT_EQ(BadgeChip::room(*end), 6);

    // A side gets no margin next to a space, a line break or the edge of the text. Between two
    // adjacent badges the left one gives up its margin and the right one keeps its own, so the gap
    // is counted once.
    EXPECT_EQ(BadgeChip::margins(u'a', u'b', 2), (BadgeChip::Margins{2, 2}));
    EXPECT_EQ(BadgeChip::margins(u' ', u'\n', 2), (BadgeChip::Margins{0, 0}));
    EXPECT_EQ(BadgeChip::margins(std::nullopt, u'\uFFFC', 6), (BadgeChip::Margins{0, 0}));
    EXPECT_EQ(BadgeChip::margins(u'\uFFFC', u'.', 6), (BadgeChip::Margins{6, 6}));
}

// How template texts read outside the editor: pieces with chips for blanks, choices, fields and
// section marks, markup by line, one-line and list forms, words that keep chips with their
// punctuation, field chips, and the shared cache of readings.
#include <gtest/gtest.h>

#include <thread>

#include "Templates/FieldPicker.h"
#include "Templates/TemplateReading.h"
#include "TemplatesWindow/TemplateParagraphs.h"

using namespace moxel;
using P = ReadingPiece;
using Pieces = TemplateReading::Pieces;

namespace {

// Writes pieces as one string to compare. Each piece leaves at least its quotation marks, so an
// empty result means no pieces at all; the paragraph cases rely on that for their empty lines. A
// chip's symbol and aside are written whenever they are set, so an unexpected one fails the
// comparison too.
std::string piecesText(const Pieces& pieces) {
    std::string out;
    for (const auto& p : pieces) {
        if (!out.empty()) out += " | ";
        switch (p.kind) {
        case P::Kind::text: out += "«" + p.text + "»"; break;
        case P::Kind::marked: out += "marked" + std::to_string(p.marks.rawValue) + "«" + p.text + "»"; break;
        case P::Kind::chip:
            out += "chip«" + p.text + "»";
            if (p.symbol) out += "(" + *p.symbol + ")";
            if (p.aside) out += "[" + *p.aside + "]";
            break;
        }
    }
    return out;
}

}  // namespace

// A flat reading turns line breaks into spaces and each pair of spaces into one, in a single pass.
// In the Dear team case the two breaks end as one space, while the three spaces before "you" end
// as two, since what a replacement leaves is not looked at again.
TEST(TemplateReading, PiecesOfTextsWithBlanksChoicesMarksAndMarkup) {
    struct Case {
        const char* name;
        std::string text;
        bool flat;
        std::string pieces;
    };
    const Case cases[] = {
        {"blank with a default and a choice", "Hi ${1:there},\nthanks for ${2|the call,the email|}.", false,
         "«Hi » | chip«there» | «,\nthanks for » | chip«the call»(list.bullet) | «.»"},
        {"the same, flat", "Hi ${1:there},\nthanks for ${2|the call,the email|}.", true,
         "«Hi » | chip«there» | «, thanks for » | chip«the call»(list.bullet) | «.»"},
        {"a blank without words reads by number", "Dear ${3}", false, "«Dear » | chip«blank 3»"},
        {"a blank of only line breaks too", "${2:\n\n}", false, "chip«blank 2»"},
        {"line breaks fold and two spaces become one in one pass", "Dear team,\n\nSee   you", true,
         "«Dear team, See  you»"},
        {"after a mark a word gets a space, punctuation none", "${1=formal:Dear|casual:Hey}, friend", false,
         "chip«If formal»(arrow.triangle.branch) | « Dear » | chip«If casual»(arrow.triangle.branch) | « Hey » | "
         "chip«»(arrow.triangle.merge) | «, friend»"},
        {"bold markup rebuilds its line", "Say **thanks** to ${1:them}", false,
         "«Say » | marked1«thanks» | « to » | chip«them»"},
        {"a code fence line drops out with one line break", "One\n```\nTwo", false, "«One» | «\n» | «Two»"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(piecesText(TemplateReading::pieces(c.text, c.flat)), c.pieces);
    }
}

TEST(TemplateReading, MarkWordsLabelsAndShortForms) {
    auto arm = [](std::vector<std::string> words) { return Snippet::Token::when(1, std::move(words), true); };
    EXPECT_EQ(TemplateReading::mark(arm({})), "If");
    EXPECT_EQ(TemplateReading::mark(arm({"formal"})), "If formal");
    // The empty word is left out, the line break inside a word becomes a space, and "or" stands
    // only before the last word.
    EXPECT_EQ(TemplateReading::mark(arm({"a", "", "b\nc", "d"})), "If a, b c or d");
    EXPECT_EQ(TemplateReading::mark(Snippet::Token::end(1)), "");

    EXPECT_EQ(TemplateReading::label("clipboard"), "what you copied");
    EXPECT_EQ(TemplateReading::label("screen"), "what\u2019s on screen");
    EXPECT_EQ(TemplateReading::label("Unknown.Thing"), "unknown.Thing") << "only the first letter is lowered";

    struct Case {
        std::optional<std::string> title;
        std::string text;
        std::string listLabel;
        std::string oneLine;
    };
    // An empty title counts as none, and the label is then the first line with text in it,
    // trimmed. A text of line breaks alone has no such line and is its own label. In the second
    // case the two spaces and the break after "there" make three spaces, which the single pass
    // turns into two.
    const Case cases[] = {
        {std::string("Invoice"), "Hello", "Invoice", "Hello"},
        {std::string(""), "\n\n  Hello ${1:there}  \nsecond", "Hello there", "Hello there  second"},
        {std::nullopt, "\n\n", "\n\n", ""},
        {std::nullopt, "  Thanks,\n${1|a,b|}  ", "Thanks,", "Thanks, a"},
    };
    for (const auto& c : cases) {
        Template t;
        t.title = c.title;
        t.text = c.text;
        EXPECT_EQ(TemplateReading::listLabel(t), c.listLabel) << c.text;
        EXPECT_EQ(TemplateReading::oneLine(c.text), c.oneLine) << c.text;
    }
}

TEST(TemplateReading, WordsKeepAChipWithTheTextWrittenAgainstIt) {
    // Words part at the spaces of text pieces only, so the chip "the call" stays whole though it
    // has a space inside. The comma and the full stop stand directly against their chips and go
    // with them.
    auto words = TemplateReading::words(TemplateReading::pieces("  Hi ${1:there},  thanks for ${2|the call,x|}.  ", true));
    std::vector<std::string> described;
    for (const auto& word : words) described.push_back(piecesText(word));
    EXPECT_EQ(described, (std::vector<std::string>{"«Hi»", "chip«there» | «,»", "«thanks»", "«for»",
                                                   "chip«the call»(list.bullet) | «.»"}));
    EXPECT_TRUE(TemplateReading::words({}).empty());
}

// The reading page's paragraphs: split at every line feed of the text pieces, an empty line left
// as an empty paragraph, chips and marked pieces kept whole where they stand.
TEST(TemplateParagraphs, SplitAtLineBreaksKeepingEmptyLines) {
    // There is one paragraph more than there are line feeds: a text that ends in one gets an empty
    // last paragraph, and an empty text still gives a single empty one.
    struct Case {
        const char* text;
        std::vector<std::string> paragraphs;
    } cases[] = {
        {"Hi ${1:there},\n\nthanks", {"«Hi » | chip«there» | «,»", "", "«thanks»"}},
        {"a\n\nb", {"«a»", "", "«b»"}},
        {"ends\n", {"«ends»", ""}},
        {"", {""}},
        {"\n", {"", ""}},
        {"one **bold** two\nx", {"«one » | marked1«bold» | « two»", "«x»"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> got;
        for (const auto& paragraph : TemplateParagraphs::paragraphs(c.text)) got.push_back(piecesText(paragraph));
        EXPECT_EQ(got, c.paragraphs) << c.text;
    }
}

TEST(TemplateReadingPicker, ChipWordsAndTheirAside) {
    struct Case {
        Snippet::Field field;
        std::string words;
        std::optional<std::string> aside;
    };
    const std::string longest = "a very long default that goes on";
    // No default gives no aside, while an empty default is told apart from it and reads "or
    // nothing". Where a field has both a list of options and a default, the first option is the
    // aside, its line break made a space.
    const Case cases[] = {
        {Snippet::Field("nosuchfield"), "nosuchfield", std::nullopt},
        {Snippet::Field("nosuchfield", {}, std::nullopt, std::string("")), "nosuchfield", std::string("or nothing")},
        {Snippet::Field("nosuchfield", {}, std::nullopt, longest), "nosuchfield",
         std::string("or a very long default tha\u2026")},
        {Snippet::Field("nosuchfield", {}, std::vector<std::string>{"Sir\nor Madam", "x"}, std::string("y")), "nosuchfield",
         std::string("or Sir or Madam")},
    };
    for (const auto& c : cases) {
        auto chip = FieldPicker::chip(c.field);
        EXPECT_EQ(chip.words, c.words) << c.field.source();
        EXPECT_EQ(chip.aside, c.aside) << c.field.source();
    }
    EXPECT_EQ(FieldPicker::shortened(std::string(24, 'x')), std::string(24, 'x'));
    // At most 24 characters are left, the ellipsis among them: 25 are cut to 23 and the ellipsis,
    // just as the long default above ends after "tha".
    EXPECT_EQ(FieldPicker::shortened(std::string(25, 'x')), std::string(23, 'x') + "\u2026");
}

TEST(TemplateReadingCache, KeepsReadingsPerTextAndLetsTheLeastRecentGoPastItsLimit) {
    auto first = TemplateReadingCache::entry("Dear ${1:you}, see${2:x} ${3}");
    EXPECT_EQ(first->blankCount, 3);
    EXPECT_TRUE(first->joins) << "blank 2 touches the word before it";
    EXPECT_EQ(first->oneLine, "Dear you, seex blank 3");
    // The same address shows that the second call found the kept reading and did not make an equal
    // one.
    EXPECT_EQ(TemplateReadingCache::entry("Dear ${1:you}, see${2:x} ${3}").get(), first.get());

    // Many threads at once, past the limit: the cache stays within it and answers equal entries.
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            // The thread's number is part of the text, so the four threads ask for 3200 different
            // texts with no repeats among them.
            for (int i = 0; i < 800; ++i) TemplateReadingCache::entry("text " + std::to_string(t) + " " + std::to_string(i));
        });
    for (auto& thread : threads) thread.join();
    EXPECT_LE(TemplateReadingCache::size(), TemplateReadingCache::limit);
    // Compared by content and not by address, because the first reading may have been dropped to
    // make room and then made anew.
    auto again = TemplateReadingCache::entry("Dear ${1:you}, see${2:x} ${3}");
    EXPECT_EQ(*again, *first);
}

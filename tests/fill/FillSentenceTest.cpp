// The fill card's sentence: paragraphs and words of template text, the live blank with its
// caret, guess or name, capsules for the other blanks, switched parts, and markup marks.
#include <gtest/gtest.h>

#include "FillEngine/FillSentence.h"
#include "templates/TemplateTestSupport.h"

using namespace moxel;
using moxel::test::sampleMoment;

namespace {

using SentenceItem = FillSentence::Item;
using SentenceBlankKind = Template::Blank::Kind;

// Gives each look the word that appears after the colon in a drawn capsule. The switch has no
// default branch, so a value outside the listed looks falls through to the "?" at the end.
std::string lookName(FillSentence::Look look) {
    switch (look) {
    case FillSentence::Look::done: return "done";
    case FillSentence::Look::todo: return "todo";
    case FillSentence::Look::reading: return "reading";
    case FillSentence::Look::echo: return "echo";
    case FillSentence::Look::off: return "off";
    }
    return "?";
}

// Words joined by spaces, paragraphs by " / "; items: plain text as is, ~struck, ?guess,
// <placeholder>, *marked*, [capsule:look], | for the caret, > for the Tab hint.
std::string drawn(const FillSentence& sentence) {
    // Separators are written before each paragraph and word except the first. An empty paragraph
    // therefore still leaves its mark: "A $1\n\nB" has three paragraphs with nothing in the middle
    // one, and draws as "A ... /  / B" with two spaces between the slashes.
    std::string out;
    for (std::size_t p = 0; p < sentence.paragraphs.size(); ++p) {
        if (p) out += " / ";
        const auto& paragraph = sentence.paragraphs[p];
        for (std::size_t w = 0; w < paragraph.size(); ++w) {
            if (w) out += " ";
            for (const auto& item : paragraph[w]) {
                switch (item.kind) {
                case SentenceItem::Kind::text:
                    switch (item.style) {
                    case FillSentence::Style::plain: out += item.text; break;
                    case FillSentence::Style::struck: out += "~" + item.text; break;
                    case FillSentence::Style::guess: out += "?" + item.text; break;
                    case FillSentence::Style::placeholder: out += "<" + item.text + ">"; break;
                    }
                    break;
                case SentenceItem::Kind::marked: out += "*" + item.text + "*"; break;
                case SentenceItem::Kind::capsule:
                    // A symbol is added after the look only if there is one, and ":x" marks a
                    // capsule that has no index. The second use of a blank draws as "[x:echo:x]",
                    // where the last x is this mark and the first is the blank's name.
                    out += "[" + item.text + ":" + lookName(item.look) + (item.symbol ? ":" + *item.symbol : "") +
                           (item.index ? "" : ":x") + "]";
                    break;
                case SentenceItem::Kind::cursor: out += "|"; break;
                case SentenceItem::Kind::tab: out += ">"; break;
                }
            }
        }
    }
    return out;
}

// Every sentence gets an origin with the id "t", and reading is off unless asked for. Text without
// blanks gives no session, so the throw stops the test before an empty optional is dereferenced.
FillSession makeSentence(const std::string& text, std::map<int64_t, Template::Blank> blanks = {}, bool reading = false) {
    auto s = FillSession::make(Snippet::parse(text, {}, sampleMoment()), {}, {}, reading,
                               FillOrigin("t", {}, std::move(blanks), std::nullopt));
    if (!s) throw std::runtime_error("no session");
    return *s;
}

// Leaving out the second argument keeps the switch unset, which is a different input from false:
// the SwitchedParts test draws an unset part as on.
Template::Blank blankOfKind(SentenceBlankKind type, std::optional<bool> on = std::nullopt) {
    Template::Blank b;
    b.type = type;
    b.on = on;
    return b;
}

// Builds a new FillSentence on each call, so a test can edit the session and draw it again to see
// the new state.
std::string drawn(const FillSession& s) { return drawn(FillSentence(s, sampleMoment())); }

}  // namespace

TEST(FillSentence, ParagraphsWordsAndBlanks) {
    // In the first case the caret stands before the guess and the Tab hint after it, which gives
    // "|?name>". A blank with no default shows its name as a placeholder instead. In the code
    // fence case the whole line draws as an empty paragraph, so the live blank 1 does not appear
    // at all.
    struct Case {
        const char* name;
        std::string text;
        std::string drawn;
    } cases[] = {
        {"one line", "Hi ${1:name}, thanks ${2:friend}", "Hi |?name>, thanks [friend:todo]"},
        {"line break at the end", "Hi $1\n", "Hi |<blank 1> / "},
        {"blank line", "A $1\n\nB", "A |<blank 1> /  / B"},
        {"spaces in a row", "a   b $1", "a b |<blank 1>"},
        {"a blank used twice", "${1:x} and ${1:x}", "|?x> and [x:echo:x]"},
        {"code fence line", "```$1\nafter $2", " / after [blank 2:todo]"},
        {"bold template text", "**Due** $1", "*Due* |<blank 1>"},
    };
    for (const auto& c : cases) EXPECT_EQ(drawn(makeSentence(c.text)), c.drawn) << c.name;
}

TEST(FillSentence, LiveBlankShowsTypedWordsOrGuess) {
    auto guessed = makeSentence("Dear ${1:name}");
    guessed.apply({{1, "Ann\nLee"}}, {}, {});
    EXPECT_EQ(drawn(guessed), "Dear |?Ann Lee>");  // one item, line feeds as spaces

    auto s = makeSentence("Dear ${1:name} ${2:x}");
    s.type("**Jo** Lee");
    EXPECT_EQ(drawn(s), "Dear **Jo** Lee| [x:todo]");  // typed words never read as markup
    s.tab(true);
    EXPECT_EQ(drawn(s), "Dear [**Jo** Lee:done] |?x>");
    // The second blank holds only its default here, so one backspace clears the whole of it and
    // the blank falls back to its placeholder, "<x>".
    s.backspace();
    EXPECT_EQ(drawn(s), "Dear [**Jo** Lee:done] |<x>");
}

TEST(FillSentence, CapsuleLooksWhileReading) {
    // Blank 3 is optional, so its capsule has a symbol and no text, and the part's own text "c"
    // follows in the same word without a space.
    auto s = makeSentence("$1 ${2:b} ${3:c}", {{3, blankOfKind(SentenceBlankKind::optional)}}, true);
    s.focus(1);
    EXPECT_EQ(drawn(s), "[blank 1:done] |?b> [:todo:checkmark.square.fill]c");
}

TEST(FillSentence, SwitchedParts) {
    auto on = makeSentence("Hi $1${2: PS from ${3:me}}", {{2, blankOfKind(SentenceBlankKind::optional)}});
    EXPECT_EQ(drawn(on), "Hi |<blank 1>[:todo:checkmark.square.fill] PS from [me:todo]");
    auto off = makeSentence("Hi $1${2: PS from ${3:me}}", {{2, blankOfKind(SentenceBlankKind::optional, false)}});
    EXPECT_EQ(drawn(off), "Hi |<blank 1>[:todo:square] ~PS ~from [me:off]");

    auto chosen = makeSentence("${1|yes,no|} ${1=yes: Call ${3}|no: Write}", {});
    EXPECT_EQ(drawn(chosen), "|?yes> Call [blank 3:todo]");
    // Blank 2 is written nowhere else, so it is drawn at the start of the section it decides. In
    // the case above, blank 1 has its own place and the section adds no second capsule.
    auto decider = makeSentence("${2=yes: Call ${3}|no: Write} end", {});
    EXPECT_EQ(drawn(decider), "|?yes> Call [blank 3:todo] end");
}

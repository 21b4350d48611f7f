// Asking a model to fill blanks: what the prompts show and ask, how replies are read, which
// guesses the writer's texts bear out, which stay uncertain, and where each was found.
#include <gtest/gtest.h>

#include "FillEngine/FillInference.h"
#include "templates/TemplateTestSupport.h"

using namespace moxel;
using moxel::test::sampleMoment;
namespace FI = moxel::FillInference;

namespace {

using InferenceBlankKind = Template::Blank::Kind;
using FillSource = FillSession::Source;

Snippet parsed(const std::string& text) { return Snippet::parse(text, {}, sampleMoment()); }

// An absent type leaves the blank untyped, and an absent `on` is not the same as false: an
// optional part without it is shown to the model, one with false is left out along with the blanks
// inside it.
Template::Blank blank(std::optional<InferenceBlankKind> type, std::optional<std::string> hint = std::nullopt,
                      std::optional<bool> on = std::nullopt) {
    Template::Blank b;
    b.type = type;
    b.hint = std::move(hint);
    b.on = on;
    return b;
}

// The four texts go in the order note, after, screen, clipboard; with the last three empty, a
// guess can find its support only in the note.
FillContext withNote(std::string note) { return FillContext{std::move(note), {}, {}, {}}; }

std::vector<int64_t> askedNumbers(const Snippet& s, const FI::Blanks& blanks, const std::set<int64_t>& skipping = {}) {
    std::vector<int64_t> out;
    for (const auto& hole : FI::asked(s, blanks, skipping)) out.push_back(hole.id);
    return out;
}

}  // namespace

TEST(FillContext, BoundedTrimsAndCutsEachText) {
    std::string longNote, longScreen;
    for (int i = 0; i < 2000; ++i) {
        longNote += static_cast<char>('a' + i % 26);
        longScreen += static_cast<char>('a' + i % 26);
    }
    FillContext context{"  " + longNote + "\n", std::string(1300, 'f'), longScreen, "\xC3\xA9" + std::string(400, 'c')};
    FillContext cut = context.bounded();
    EXPECT_EQ(cut.note, longNote.substr(1300));
    EXPECT_EQ(cut.after, std::string(1200, 'f'));
    EXPECT_EQ(cut.screen, longScreen.substr(0, 1500));
    // The é and 299 letters make 300 characters but 301 bytes; a limit counted in bytes would end
    // one letter sooner.
    EXPECT_EQ(cut.clipboard, "\xC3\xA9" + std::string(299, 'c'));
    // The bounded texts are a copy: the context keeps its note whole and untrimmed, and the note
    // comes first among its sources.
    EXPECT_EQ(context.sources().front(), "  " + longNote + "\n");
}

TEST(FillPrompt, NothingToAskGivesNoPrompt) {
    struct Case {
        const char* name;
        std::string text;
        FI::Blanks blanks;
        std::set<int64_t> skipping;
        FillContext context;
    } cases[] = {
        {"empty texts", "Hi $1", {}, {}, FillContext{" \n", "\t", "", "  "}},
        {"all optional", "${1:a} ${2:b}", {{1, blank(InferenceBlankKind::optional)}, {2, blank(InferenceBlankKind::optional)}}, {},
         withNote("x")},
        {"all skipped", "$1 $2", {}, {1, 2}, withNote("x")},
        {"inside a part that starts off", "${1:see ${2} and ${3:more ${4}}}", {{1, blank(InferenceBlankKind::optional, {}, false)}},
         {}, withNote("x")},
    };
    // A prompt needs a text to read and a blank to ask about, and each case lacks one of them. A
    // part that starts off takes with it the blanks nested deeper too: 4 sits inside 3, which sits
    // inside 1.
    for (const auto& c : cases) {
        EXPECT_FALSE(FI::prompt(parsed(c.text), c.context, c.blanks, c.skipping, false)) << c.name;
    }
    EXPECT_TRUE(FI::prompt(parsed("Hi $1"), "note"));
}

TEST(FillPrompt, TemplateAsShownToTheModel) {
    struct Case {
        const char* name;
        std::string text;
        FI::Blanks blanks;
        std::set<int64_t> skipping;
        std::string shown;
        std::vector<int64_t> asked;
    } cases[] = {
        {"skipped blank shows its words", "Hi $1 from ${2:the team}$0.", {}, {2}, "Hi [1] from the team.", {1}},
        {"optional part on shows inline", "Hi $1${2:, see you at ${3}}!", {{2, blank(InferenceBlankKind::optional)}}, {},
         "Hi [1], see you at [3]!", {1, 3}},
        {"optional part off shows nothing", "Hi $1${2:, see you at ${3}}!",
         {{2, blank(InferenceBlankKind::optional, {}, false)}}, {}, "Hi [1]!", {1}},
        {"section chosen by an unwritten blank", "A ${4=x: one|y: two} B", {}, {}, "A [4] B", {4}},
        {"section chosen by a written blank", "A ${4=x: one|y: two} B ${4|x,y|}", {}, {}, "A  B [4]", {4}},
    };
    for (const auto& c : cases) {
        // Where blank 4 is also written out elsewhere, the section shows nothing, which leaves the
        // two spaces in "A  B [4]", and 4 is asked about once. Otherwise the section's own place
        // shows [4].
        auto s = parsed(c.text);
        EXPECT_EQ(FI::shown(s, c.blanks, c.skipping), c.shown) << c.name;
        EXPECT_EQ(askedNumbers(s, c.blanks, c.skipping), c.asked) << c.name;
    }
}

TEST(FillPrompt, OneLinePerAskedBlank) {
    auto lineOf = [](const std::string& text, FI::Blanks blanks, bool outline) {
        std::string m = FI::message(parsed(text), withNote("n"), blanks, {}, outline);
        // The list of blanks ends the message, so what follows the 8 characters of "Blanks:" and
        // its line break is the one line for the one blank in each case.
        return m.substr(m.find("Blanks:\n") + 8);
    };
    struct Case {
        const char* name;
        std::string text;
        FI::Blanks blanks;
        bool outline;
        std::string line;
    } cases[] = {
        {"outline", "${3:the agenda}", {}, true, "3: words, meaning the agenda"},
        {"not an outline", "${3:the agenda}", {}, false, "3: words in place of \u201Cthe agenda\u201D"},
        {"options with a hint", "${3|a,b|}", {{3, blank(std::nullopt, "the size")}}, false,
         "3: choose one of a | b, meaning the size"},
        {"many", "${3|a,b|}", {{3, blank(InferenceBlankKind::many)}}, false, "3: one or more of a | b"},
        {"date", "${4:tomorrow}", {{4, blank(InferenceBlankKind::date)}}, false, "4: a date in place of \u201Ctomorrow\u201D"},
        {"hint", "${1:x}", {{1, blank(InferenceBlankKind::number, "the count")}}, false, "1: a number, meaning the count"},
        {"paragraph, no words", "$2", {{2, blank(InferenceBlankKind::paragraph)}}, false, "2: a sentence or two"},
    };
    // A hint takes the place of the template's words: ${1:x} with a hint gives "meaning the count"
    // and does not mention x. In an outline those words are themselves given as a meaning.
    for (const auto& c : cases) EXPECT_EQ(lineOf(c.text, c.blanks, c.outline), c.line) << c.name;
}

TEST(FillPrompt, FirstWorkedExchangeIsRebuiltByTheMessage) {
    // The first example is what this function makes of its own note and template.
    auto s = parsed("Hi ${1:everyone}, sorry I'm late for ${2:the meeting}. I'll be there in "
                    "${3|10 minutes,30 minutes,an hour|}. Thanks, ${4:Jonas}");
    FillContext context = withNote("Noemi \u2014\n\nTraffic is bad, I'll be about 20 minutes behind for the budget review.");
    auto p = FI::prompt(s, context, {}, {}, false);
    ASSERT_TRUE(p);
    // Holds the stored example to the code: a change to how the message is worded or laid out
    // fails here until the example is changed with it, so the model is not shown two forms at
    // once.
    EXPECT_EQ(p->user, FI::fillExamples()[0].user);
    EXPECT_EQ(p->system, FI::fillInstructions());
    EXPECT_EQ(p->examples.size(), 3u);
    EXPECT_FALSE(p->shape);
}

TEST(FillPrompt, CheckClaims) {
    auto s = parsed("Hi ${1:there}, invoice ${2:1001} is ${3|paid,late|}, from ${4}");
    FI::Blanks blanks{{1, blank(std::nullopt, "their first name")}, {4, blank(std::nullopt, "the sender")}};
    // Of five guesses two become claims. Blank 1, hinted as a first name, blank 3, a choice from
    // options, and 9, which is not in the template, are left out; 2 is claimed by the words it
    // replaces and 4 by its hint.
    auto p = FI::checkPrompt({{1, "Teodor"}, {2, "2214"}, {3, "late"}, {4, "Ivo"}, {9, "x"}}, s, withNote("n"), blanks);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->user, "<note>n</note>\n\n<template>Hi [1], invoice [2] is [3], from [4]</template>\n\nClaims:\n"
                       "2: \u201C2214\u201D is words in place of \u201C1001\u201D\n4: \u201CIvo\u201D is the sender");
    EXPECT_FALSE(FI::checkPrompt({{1, "Teodor"}, {3, "paid"}}, s, withNote("n"), blanks));
    auto unnamed = FI::checkPrompt({{5, "x"}}, parsed("$5"), withNote("n"), {});
    ASSERT_TRUE(unnamed);
    EXPECT_NE(unnamed->user.find("5: \u201Cx\u201D is what goes in blank 5"), std::string::npos);
}

TEST(FillReply, LinesReadIntoValues) {
    auto s = parsed("Hi ${1:there}, about ${2:the meeting} in ${3|20 minutes,an hour|} ${5=a: x|b: y}");
    struct Case {
        // Lines for one blank are tried in turn and the first usable one wins: "?" and "Unknown"
        // are passed over, and Otto comes too late after Noemi.
        const char* reply;
        FI::Guesses values;
    } cases[] = {
        {"[2]: the budget review", {{2, "the budget review"}}},
        {"2) the budget review", {{2, "the budget review"}}},
        {"2. the budget review", {{2, "the budget review"}}},
        {"#2 = the budget review", {{2, "the budget review"}}},
        {"Blank 2: x\ntwo: x", {}},
        {"3: \u201C20 minutes\u201D", {{3, "20 minutes"}}},
        {"3: 20 MINUTES", {{3, "20 minutes"}}},
        {"3: half an hour", {{3, "half an hour"}}},
        {"5: c", {}},  // not placed: only its options
        {"5: A", {{5, "a"}}},
        {"1: ?\r\n1: Unknown\u20281: Noemi ?\n1: [name]\n1: Noemi\n1: Otto", {{1, "Noemi"}}},
        {"2: the meeting\n2: The Meeting", {}},
        {"4: stray\n7: none", {}},
    };
    // A line has to start with the number, bare, in brackets or after #; "Blank 2:" and "two:" are
    // passed over. A matched option comes back in the list's own spelling. An answer outside the
    // list is kept for 3 but not for 5, whose answer has to pick a section.
    for (const auto& c : cases) EXPECT_EQ(FI::parse(c.reply, s, {}), c.values) << c.reply;

    auto hinted = parsed("${1:x}");
    EXPECT_EQ(FI::parse("1: The Invoice Number", hinted, {{1, blank(std::nullopt, "the invoice number")}}),
              FI::Guesses{});
    // 80 characters is the last length taken for this untyped blank; an answer of 81 is dropped
    // whole, not shortened.
    std::string eighty(80, 'w'), eightyOne(81, 'w');
    EXPECT_EQ(FI::parse("1: " + eighty, hinted, {}), (FI::Guesses{{1, eighty}}));
    EXPECT_EQ(FI::parse("1: " + eightyOne, hinted, {}), FI::Guesses{});
}

TEST(FillReply, CheckReplyRefusals) {
    struct Case {
        const char* reply;
        std::set<int64_t> refused;
    } cases[] = {
        {"2: No", {2}}, {"2: no.", {2}}, {"2: not sure", {2}}, {"[2]: none", {2}},
        {"2: yes", {}}, {"2 no", {}},   {"2:", {}},            {"x: no\n7: NO", {7}},
    };
    // "2 no" lacks the colon and "2:" the word, so neither refuses its guess. A line that cannot
    // be read does not stop the ones after it, as the refusal of 7 shows.
    for (const auto& c : cases) EXPECT_EQ(FI::refused(c.reply), c.refused) << c.reply;
}

TEST(FillReply, BareForms) {
    EXPECT_EQ(FI::bare("The  Meeting"), "meeting");
    // A leading "the" or "their" is dropped so that wordings can be compared, but not when it is
    // the only word, which would leave nothing.
    EXPECT_EQ(FI::bare("the"), "the");
    EXPECT_EQ(FI::bare("Their first name"), "first name");
}

TEST(FillGrounding, GuessTests) {
    struct Case {
        const char* name;
        std::string text;
        // The hint changes the test: for a first name "Teodor" passes and "teodor" does not,
        // though the screen has the same letters for both.
        FI::Blanks blanks;
        FillContext context;
        FI::Guesses guesses;
        FI::Guesses kept;
    } cases[] = {
        {"first option needs no mention", "${1|10 minutes,30 minutes|}", {}, withNote("soon"), {{1, "10 minutes"}},
         {{1, "10 minutes"}}},
        {"other option needs a mention", "${1|10 minutes,30 minutes|}", {}, withNote("soon"), {{1, "30 minutes"}}, {}},
        {"other option by number", "${1|10 minutes,30 minutes|}", {}, withNote("in 30"), {{1, "30 minutes"}},
         {{1, "30 minutes"}}},
        {"fallback repeated", "about ${2:the meeting}", {}, withNote("Budget talk"), {{2, "the meeting"}}, {}},
        {"fallback that the texts say", "about ${2:the meeting}", {}, withNote("see you at the meeting"),
         {{2, "the meeting"}}, {{2, "the meeting"}}},
        {"one template word", "Sorry I am late, ${1:x}", {}, withNote("running behind"), {{1, "sorry"}}, {}},
        {"number on screen", "invoice $1", {}, FillContext{"", "", "Invoice 2214", ""}, {{1, "2214"}},
         {{1, "2214"}}},
        {"number not on screen", "invoice $1", {}, FillContext{"", "", "Invoice 2241", ""}, {{1, "2214"}}, {}},
        {"e-mail in any case", "write to $1", {}, withNote("mail NOEMI@example.com"), {{1, "noemi@example.COM"}},
         {{1, "noemi@example.COM"}}},
        {"e-mail made up", "write to $1", {}, withNote("mail noemi at work"), {{1, "noemi@example.com"}}, {}},
        {"phone made up", "$1", {}, withNote("please call me"), {{1, "call 555-0100"}}, {}},
        {"first name on screen", "Hi $1", {{1, blank(std::nullopt, "their first name")}},
         FillContext{"", "", "Teodor Lund", ""}, {{1, "Teodor"}}, {{1, "Teodor"}}},
        {"lower-case name", "Hi $1", {{1, blank(std::nullopt, "their first name")}},
         FillContext{"", "", "Teodor Lund", ""}, {{1, "teodor"}}, {}},
        {"hint restated", "Hi $1", {{1, blank(std::nullopt, "their first name")}},
         FillContext{"", "", "first name Teodor", ""}, {{1, "first name"}}, {}},
        {"padded with the hint", "No. $1", {{1, blank(std::nullopt, "the invoice number")}}, withNote("#2214"),
         {{1, "invoice 2214"}}, {}},
        {"short common words", "$1", {}, withNote("it is ok that one"), {{1, "it is ok"}, {2, "that one"}}, {}},
        {"capital after a full stop", "$1", {}, withNote("thanks"), {{1, "Thanks. Teodor"}}, {{1, "Thanks. Teodor"}}},
        {"capital inside a sentence", "$1", {}, withNote("thanks"), {{1, "Thanks Teodor"}}, {}},
    };
    for (const auto& c : cases) {
        // Numbers must match whole, so 2241 on the screen does not bear out 2214. Being in the
        // texts is not always enough: "it is ok" is dropped though the note says it. A capital
        // inside a sentence needs support from the texts and one after a full stop does not, so
        // "Thanks. Teodor" stays and "Thanks Teodor" goes.
        EXPECT_EQ(FI::grounded(c.guesses, parsed(c.text), c.context, c.blanks), c.kept) << c.name;
    }
}

TEST(FillGrounding, RepeatedAnswersGoToTheBlankAboutThem) {
    FillContext context = withNote("the budget review went well");
    // Blank 3 shares "review" with the answer and blank 1's "topic" shares nothing, so 3 keeps it
    // although 1 comes first.
    auto s = parsed("${1:topic} then ${2:x} and ${3:the review}");
    EXPECT_EQ(FI::grounded({{1, "budget review"}, {3, "budget review"}}, s, context, {}),
              (FI::Guesses{{3, "budget review"}}));
    // With no such link the first blank keeps the answer.
    auto neither = parsed("${1:topic} and ${3:other}");
    EXPECT_EQ(FI::grounded({{1, "budget review"}, {3, "budget review"}}, neither, context, {}),
              (FI::Guesses{{1, "budget review"}}));
    // Choices are exempt: two lists may both hold the same option and both keep it.
    auto choices = parsed("${1|now,later|} and ${2|now,soon|}");
    EXPECT_EQ(FI::grounded({{1, "now"}, {2, "now"}}, choices, withNote("now"), {}),
              (FI::Guesses{{1, "now"}, {2, "now"}}));
}

TEST(FillGrounding, Helpers) {
    struct NameCase {
        const char* guess;
        bool name;
    } names[] = {{"Teodor", true},  {"Noemi Varga", true}, {"Ludwig van Beethoven", true}, {"O'Neil", true},
                 {"noemi", false},  {"the team", false},   {"ACME", false},                {"(Teodor)", false},
                 {"Anna Maria de la Cruz", false}, {"\u674E\u5A1C", true}};
    // A small word may stand between capitalized ones, but the five-word name is turned down, and
    // so are all capitals. A script without capitals is not refused for lacking them.
    for (const auto& c : names) EXPECT_EQ(FI::readsAsName(c.guess), c.name) << c.guess;

    EXPECT_EQ(FI::meaningful("Re: the budget review, 2214 with Teodor"),
              (std::vector<std::string>{"budget", "review", "teodor"}));
    EXPECT_TRUE(FI::madeOfGiven("3pm", "at 3 today"));
    EXPECT_TRUE(FI::madeOfGiven("\u00A345.00", "costs 45 or 00"));
    EXPECT_FALSE(FI::madeOfGiven("quarterly planning offsite", "planning"));
    EXPECT_TRUE(FI::restates("first name", "their first name"));
    EXPECT_FALSE(FI::restates("first name 2", "their first name"));
    EXPECT_TRUE(FI::mentions("ok", "it is ok"));
    EXPECT_FALSE(FI::mentions("ok", "okay"));
    EXPECT_EQ(FillGrounding::ungrounded("Call Teodor at 10:30", {"teodor said 10:30"}), std::vector<std::string>{});
    // The result is grouped by kind, e-mail address, then number, then name, and not in text
    // order. "Call" opens the sentence, so its capital does not make it a name.
    EXPECT_EQ(FillGrounding::ungrounded("Call Teodor at 10:30 or a@b.io", {"x"}),
              (std::vector<std::string>{"a@b.io", "10:30", "Teodor"}));
}

TEST(FillCertainty, UncertainGuesses) {
    auto s = parsed("${1:a} ${2:b} ${3|Budget,Other|} ${4:name}");
    FI::Blanks blanks{{4, blank(std::nullopt, "their name")}};
    FillContext context = withNote("Budget review meeting");
    struct Case {
        const char* name;
        FI::Guesses guesses;
        bool offerScreen;
        FillContext context;
        std::set<int64_t> unsure;
    } cases[] = {
        {"fragment of a longer guess", {{1, "Budget"}, {2, "Budget review meeting"}}, false, context, {1}},
        {"same size never", {{1, "Budget talk"}, {2, "Budget review"}}, false, context, {}},
        {"choice answer escapes fragments", {{3, "Budget"}, {2, "Budget review meeting"}}, false, context, {}},
        {"name blank never a fragment", {{4, "Budget"}, {2, "Budget review meeting"}}, false, context, {}},
        {"name blank never offered for the screen", {{4, "Otto"}}, true, FillContext{"", "", "Otto Lund", ""}, {}},
        {"screen guesses offered", {{3, "Budget"}, {1, "review"}}, true, FillContext{"", "", "Budget review", ""},
         {1, 3}},
        {"screen guesses filled", {{3, "Budget"}, {1, "review"}}, false, FillContext{"", "", "Budget review", ""}, {}},
    };
    // A guess is a fragment when a longer one holds it, as "Budget review meeting" holds "Budget";
    // two guesses of two words each do not count. Guesses found on the screen are doubted only
    // when they are to be offered, and then a chosen option is too, but not a name.
    for (const auto& c : cases) EXPECT_EQ(FI::unsure(c.guesses, s, c.context, blanks, c.offerScreen), c.unsure) << c.name;
    EXPECT_TRUE(FI::offersScreenGuesses().count("derure-8b-q1"));
}

TEST(FillCertainty, SourcesOfGuesses) {
    struct Case {
        const char* name;
        FillContext context;
        std::string guess;
        FillSource source;
    } cases[] = {
        {"note before screen", FillContext{"Noemi", "", "noemi", ""}, "Noemi", FillSource::note},
        {"clipboard only", FillContext{"", "", "", "ACME Ltd"}, "acme ltd", FillSource::clipboard},
        {"field", FillContext{"", "see Teodor", "", ""}, "Teodor", FillSource::field},
        {"more pieces win", FillContext{"budget", "", "budget review", ""}, "the budget review", FillSource::screen},
        {"a tie goes to the earlier", FillContext{"budget", "", "review", ""}, "the budget review", FillSource::note},
        {"nowhere", FillContext{"x", "", "y", ""}, "zz qq", FillSource::note},
    };
    for (const auto& c : cases) {
        // The text holding more of the guess wins: the screen has both "budget" and "review", the
        // note only one. When they hold equally much, the note goes before the screen. A guess
        // found nowhere is put down to the note, so at(1) finds an entry there too.
        EXPECT_EQ(FI::sources({{1, c.guess}}, c.context).at(1), c.source) << c.name;
    }
}

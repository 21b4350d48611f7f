// Slash commands and typed expansions before the caret, writing tones, the library's uses,
// notices and model replies of commands, and the native text detectors.
#include <gtest/gtest.h>

#include "Extensions/CommandResult.h"
#include "Extensions/ExtensionUses.h"
#include "Extensions/SlashText.h"
#include "Extensions/WritingTone.h"
#include "Platform/SpellChecking.h"
#include "Selection/InlineFinding.h"

using namespace moxel;

TEST(SlashCommands, FinishedAndTyped) {
    // Here before is the text up to the caret, command is what match finds, and query is the name
    // typing reports while the caret still touches it. Once a space or arguments follow the name,
    // query is empty but a command can still match.
    struct Case {
        const char* before;
        std::optional<SlashCommand> command;
        std::optional<std::string> query;
    };
    const std::vector<Case> cases = {
        {"/", std::nullopt, ""},
        {"  /Translate   to French ", SlashCommand{"translate", "to French", 25}, std::nullopt},
        {"I said /shout hi", SlashCommand{"shout", "hi", 9}, std::nullopt},
        {"I said /shout", SlashCommand{"shout", "", 6}, "shout"},
        {"a/b", std::nullopt, std::nullopt},
        {"/tr\tx", std::nullopt, std::nullopt},
        {"//", SlashCommand{"/", "", 2}, "/"},
        {"// buy milk", SlashCommand{"/", "buy milk", 11}, std::nullopt},
        {"///", SlashCommand{"/", "/", 3}, std::nullopt},
        {";sig", SlashCommand{"~sig", "", 4}, "~sig"},
        {";sig  ", SlashCommand{"~sig", "", 6}, std::nullopt},
        {"(;sig", SlashCommand{"~sig", "", 4}, "~sig"},
        {"/=", SlashCommand{"=", "", 2}, "="},
        {"/=12*3", SlashCommand{"=", "12*3", 6}, std::nullopt},
        {"first line\n/go on", SlashCommand{"go", "on", 6}, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SlashCommand::match(c.before, ";"), c.command) << c.before;
        EXPECT_EQ(SlashCommand::typing(c.before, ";"), c.query) << c.before;
    }
    // The sign must not follow a letter directly, though an opening bracket before it is fine, as
    // in the table.
    EXPECT_FALSE(SlashCommand::match("x;sig", ";") && SlashCommand::match("x;sig", ";")->name == "~sig");
    // An empty sign turns typed expansions off instead of matching everywhere.
    EXPECT_FALSE(SlashCommand::match(";sig", ""));
    // A name of 41 letters is too long to be a command.
    EXPECT_FALSE(SlashCommand::match("/" + std::string(41, 'a'), ";"));
    // Ranges are start and length, at most one per line here, each running to the end of its line.
    // "/shout now" starts at 8 and is 10 long; "/ty" starts at 25 and is 3 long.
    EXPECT_EQ(SlashCommand::latentRanges("one\nsee /shout now\nthree /ty", ";"),
              (std::vector<UTF16Range>{{8, 10}, {25, 3}}));
}

TEST(TypedExpansions, MatchFitAndRows) {
    Abbreviation::Table table = {{"brb", "be right back"}, {"ty", "Thanks very much"}};
    // The trigger must end right at the caret. After "see you " the text is inserted as it stands
    // in the table.
    auto match = Abbreviation::match("see you brb", table);
    ASSERT_TRUE(match);
    EXPECT_EQ(match->trigger, "brb");
    EXPECT_EQ(match->text, "be right back");
    // One space after the trigger is enough to stop the match, and so is a difference in case.
    EXPECT_FALSE(Abbreviation::match("brb ", table));
    EXPECT_FALSE(Abbreviation::match("BRB", table));
    // At the very start of the text the expansion gets a capital, though the table has it in lower
    // case.
    EXPECT_EQ(Abbreviation::match("brb", table)->text, "Be right back");
    // Fitting works both ways: a capital is added after the end of a sentence and taken away in
    // the middle of one.
    EXPECT_EQ(Abbreviation::fitted("thanks very much", "Hello. "), "Thanks very much");
    EXPECT_EQ(Abbreviation::fitted("Thanks very much", "ok "), "thanks very much");

    // BRB and brb differ only in case, "b r b" contains spaces, and two texts begin with an empty
    // line. Each one tests a rule of the rows below.
    Abbreviation::Table cased = {{"BRB", "shouted"}, {"b r b", "x"}, {"brb", "quiet"}, {"blank", "\n  \nSecond"},
                                 {"lead", "\nFirst"}, {"named", "text"}};
    // With no lower case trigger in the table, the name still finds BRB. The reverse fails on the
    // next line: an upper case name finds nothing, even where BRB is listed.
    EXPECT_EQ(Abbreviation::slashText("~brb", {{"BRB", "shouted"}}), "shouted");
    EXPECT_FALSE(Abbreviation::slashText("~BRB", cased));
    // The second argument gives titles by trigger, so named shows "Titled" instead of its text.
    auto rows = Abbreviation::slashEntries(cased, {{"named", "Titled"}});
    std::vector<std::pair<std::string, std::string>> seen;
    for (const auto& row : rows) seen.emplace_back(row.name, row.title);
    // The two spellings of brb share one row, with the text of the lower case one, and the trigger
    // with spaces has no row. The title of lead skips its empty first line, while blank, whose
    // second line holds only spaces, keeps its whole text.
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, std::string>>{
                        {"~brb", "quiet"}, {"~blank", "\n  \nSecond"}, {"~lead", "First"}, {"~named", "Titled"}}));
    // The modifier is a code point of its own after the hand, and is returned without the hand or
    // the exclamation mark.
    EXPECT_EQ(SkinTone::modifier("\U0001F44B\U0001F3FD!"), "\U0001F3FD");
    EXPECT_EQ(SkinTone::modifier("plain"), "");
}

TEST(WritingTones, VoicesAndChoices) {
    // The built-in Friendly adds no instruction. The lookup minds case, so "friendly" is treated
    // like a tone of the user's own and gets a sentence made from its name.
    EXPECT_FALSE(WritingTone::voice("Friendly"));
    EXPECT_EQ(WritingTone::voice("friendly"), "Use a friendly tone: friendly.");
    // Executive has a description of its own, where an unknown tone such as Cheerful just repeats
    // its name in lower case.
    EXPECT_EQ(WritingTone::voice("Executive"), "Use a executive tone: brisk and decisive.");
    EXPECT_EQ(WritingTone::voice("Cheerful"), "Use a cheerful tone: cheerful.");
    // The built-in tones come first. Added ones are compared without case, so FORMAL adds nothing
    // and the first spelling of Playful is kept.
    EXPECT_EQ(WritingTone::all({"FORMAL", "Playful", "playful"}),
              (std::vector<std::string>{"Friendly", "Formal", "Direct", "Executive", "Playful"}));
}

TEST(ExtensionUsesFile, ReadsExamplesAndNetworkSentences) {
    // Three kinds of use: one typed in the middle of a sentence, one that marks text, and one
    // whose result is empty because it shows in the menu bar. The unknown key "extra" is accepted.
    auto uses = ExtensionUses::decode(R"({"team.tool": {"uses": [
        {"where": "Mail", "title": "Translate", "text": "Dear team, [[/tr fr Hello => Bonjour]] and thanks"},
        {"where": "Notes", "title": "Mark", "text": "x", "mark": true},
        {"where": "Bar", "title": "Timer", "text": "[[/x => ]]", "menubar": "5:00"}],
      "network": {"asks": "the rates service at rates.example.com", "sends": "the two currency codes"},
      "extra": 1}})");
    const ExtensionUses& tool = uses.at("team.tool");
    auto parts = tool.uses[0].parts();
    ASSERT_TRUE(parts);
    // The parts are the text before, what is typed, what replaces it, and the text after. The
    // brackets and the arrow are dropped, but the spaces outside the brackets stay.
    EXPECT_EQ(*parts, (ExtensionUse::Parts{"Dear team, ", "/tr fr Hello", "Bonjour", " and thanks"}));
    EXPECT_FALSE(tool.uses[1].isTyped());
    EXPECT_TRUE(tool.uses[2].isTyped());
    // Nothing after the arrow is allowed and gives an empty result; nothing before it, as in the
    // next check, gives no parts at all.
    EXPECT_EQ(tool.uses[2].parts(), (ExtensionUse::Parts{"", "/x", "", ""}));
    EXPECT_FALSE(ExtensionUse::partsOf("[[ => b]]"));
    // Only the first bracketed example is split. A second one stays in the text after it, brackets
    // included.
    EXPECT_EQ(ExtensionUse::partsOf("a [[/x => y]] b [[/z => w]] c")->after, " b [[/z => w]] c");
    EXPECT_EQ(tool.network->sentence("Currency"),
              "Currency asks the rates service at rates.example.com, sending the two currency codes.");
    // Neither host equals the rates.example.com of the sentence: one lies below it and the other
    // above it. The pair is still accepted, while an unrelated host is not.
    EXPECT_TRUE(tool.network->names({"api.rates.example.com", "example.com"}));
    EXPECT_FALSE(tool.network->names({"other.org"}));
    // A use without "where" makes the whole decoding throw, unlike the extra key above, which sits
    // beside the uses.
    EXPECT_THROW(ExtensionUses::decode(R"({"a.b": {"uses": [{"place": "x", "title": "t", "text": "x"}]}})"),
                 std::runtime_error);
    // The written JSON is wrapped under its key again and must decode to an equal value, so toJSON
    // and decode have to change together.
    EXPECT_EQ(ExtensionUses::decode(tool.toJSON().dump().insert(0, "{\"team.tool\":").append("}")).at("team.tool"), tool);
}

TEST(CommandRecords, DelaysPreviewsAndCleanReplies) {
    // Up to 99 of a unit stay in that unit unless they divide evenly: 99 seconds, but 60 is 1
    // minute and 100 is 1 minute 40 seconds. From an hour on, seconds are rounded to the nearest
    // minute first: 3629 gives 60 minutes, so 1 hour, and 3630 gives 61 minutes. Likewise 5969 is
    // 99 minutes and 5970 is 1 hour 40 minutes. There are no days.
    const std::vector<std::pair<int64_t, std::string>> spans = {
        {0, "0 seconds"},    {1, "1 second"},     {59, "59 seconds"},  {60, "1 minute"},
        {61, "61 seconds"},  {99, "99 seconds"},  {100, "1 minute 40 seconds"}, {120, "2 minutes"},
        {3599, "59 minutes 59 seconds"}, {3600, "1 hour"}, {3629, "1 hour"}, {3630, "61 minutes"},
        {5969, "99 minutes"}, {5970, "1 hour 40 minutes"}, {7200, "2 hours"}, {90000, "25 hours"}};
    for (const auto& [seconds, words] : spans) EXPECT_EQ(ExtensionNotice::span(seconds), words) << seconds;
    ExtensionNotice tea{"Tea", "Steep it", "cup", 300, std::nullopt, std::nullopt};
    EXPECT_EQ(tea.preview(), "Tea in 5 minutes: Steep it");
    // A clock time takes the place of the delay, although the 300 seconds are still set.
    tea.time = "16:00";
    EXPECT_EQ(tea.preview(), "Tea at 16:00: Steep it");
    // A body that only repeats the delay is left out, so the preview does not say 5 minutes twice.
    EXPECT_EQ((ExtensionNotice{"Tea", "5 minutes", "cup", 300, std::nullopt, std::nullopt}).preview(), "Tea in 5 minutes");
    // With no delay and no body, neither "in" nor a colon is added, and the value in the last
    // field does not show.
    EXPECT_EQ((ExtensionNotice{"Tea", "", "cup", 0, std::nullopt, "09:00"}).preview(), "Tea");

    // Each reply wraps the wanted text in something a model tends to add: a code fence, quotes, an
    // opening phrase or label lines. Only the outer pair of quotes goes, so 'Hi' keeps its own. A
    // lone fence leaves nothing.
    const std::vector<std::pair<std::string, std::string>> replies = {
        {"```text\nHello\n```", "Hello"},
        {"\u201cHello\u201d", "Hello"},
        {"\"'Hi'\"", "'Hi'"},
        {"Sure, here it is:\nHello", "Hello"},
        {"Here is the text: Hello", "Hello"},
        {"Note:\nTopic: x\nLength: short\n\nBody", "Body"},
        {"```", ""},
        {"", ""},
    };
    for (const auto& [reply, clean] : replies) EXPECT_EQ(ModelAsk::prose(reply, false), clean) << reply;
    // With true, single line breaks become blank lines, but only in a reply that has no blank line
    // yet. The next reply already has one, so its single break stays.
    EXPECT_EQ(ModelAsk::prose("a\nb", true), "a\n\nb");
    EXPECT_EQ(ModelAsk::prose("a\n\nb\nc", true), "a\n\nb\nc");
    CommandResult result;
    result.notices = {tea, tea, tea};
    // noting appends without dropping equal notices, so three become four.
    EXPECT_EQ(result.noting(tea).notices.size(), 4u);
}

TEST(TextDetectors, RepetitionsAndPassiveVoice) {
    auto repeats = RepetitionDetector().findings("The garden garden");
    ASSERT_EQ(repeats.size(), 1u);
    // The finding sits on the second occurrence: "The " is 4 characters, the first garden ends at
    // 10 and the second runs from 11 to 17.
    EXPECT_EQ(repeats[0].id(), "repetition:11:17");
    EXPECT_EQ(repeats[0].message, "\u2018garden\u2019 repeats nearby.");
    // Not every repeated word is reported: "the" and "with" give nothing, even side by side.
    EXPECT_TRUE(RepetitionDetector().findings("The the cat").empty());
    EXPECT_TRUE(RepetitionDetector().findings("with with").empty());
    // Words are compared without case, and the message uses the lower case form.
    EXPECT_EQ(RepetitionDetector().findings("Apple pie and apple tart")[0].message, "\u2018apple\u2019 repeats nearby.");
    // Five words between the two still count as nearby. A sixth, as in the next check, puts them
    // too far apart.
    EXPECT_EQ(RepetitionDetector().findings("word alpha bravo charlie delta echoes word").size(), 1u);
    EXPECT_TRUE(RepetitionDetector().findings("word alpha bravo charlie delta echoes foxtrot word").empty());
    auto passive = PassiveVoiceDetector().findings("The report was written by Sam.");
    ASSERT_EQ(passive.size(), 1u);
    // The range covers "was written", from 11 to 22, without the subject or "by Sam". A form of
    // "to be" followed by an adjective, as in "were happy", is not reported.
    EXPECT_EQ(passive[0].lower, 11);
    EXPECT_EQ(passive[0].upper, 22);
    EXPECT_TRUE(PassiveVoiceDetector().findings("They were happy").empty());

    // Five fixes go in and three are kept. Moving by 10 shifts both ends, 4 to 14 and 9 to 19, so
    // the id changes with the position.
    InlineFinding made = InlineFinding::make(InlineFinding::Kind::spelling, 4, 9, "x", {"a", "b", "c", "d", "e"},
                                             std::nullopt, true, true, std::nullopt);
    EXPECT_EQ(made.fixes.size(), 3u);
    EXPECT_EQ(made.moved(10).id(), "spelling:14:19");
    EXPECT_FALSE(InlineFinding::make(InlineFinding::Kind::custom, 0, 1, "x", {}, std::nullopt, true, true, std::nullopt).apply);
    EXPECT_FALSE(InlineFinding::kindOf("Spelling"));
    EXPECT_EQ(InlineFinding::kindOf("passiveVoice"), InlineFinding::Kind::passiveVoice);
    // Positions count UTF-16 units: the emoji takes two and the space one, so "hi" starts at 3.
    // The dash and the number are not words.
    auto words = TextFacts::words("\U0001F600 hi - 42");
    ASSERT_EQ(words.size(), 1u);
    EXPECT_EQ(words[0].start, 3);
}

namespace {

// A checker whose spelling and grammar answers are set by the test; nothing stands for a
// checker that did not answer in time.
struct SetChecker : moxel::SpellChecking {
    // An empty list and nothing mean different things: the list says the checker looked and found
    // no mistakes. Both members start as nothing, so a new checker is silent until a test sets
    // them.
    std::optional<std::vector<moxel::TextSpan>> spelling, grammatical;
    std::optional<std::vector<moxel::TextSpan>> proofread(const std::string&) override { return spelling; }
    std::optional<std::vector<moxel::TextSpan>> grammar(const std::string&) override { return grammatical; }
    bool isSpelled(const std::string&, const std::string&) override { return true; }
};

// The length is fixed at 2 because the tests compare kind and start alone.
moxel::TextSpan found(const char* kind, std::int64_t start) {
    moxel::TextSpan span;
    span.kind = kind;
    span.start = start;
    span.end = start + 2;
    return span;
}

// Turns the spans into short strings such as "grammar@8", so one comparison checks kind, place and
// order, and a failure prints readable values.
std::vector<std::string> kindsAndStarts(const std::vector<moxel::TextSpan>& spans) {
    std::vector<std::string> out;
    for (const auto& s : spans) out.push_back(s.kind + "@" + std::to_string(s.start));
    return out;
}

}  // namespace

// A script's proofreading gets the checker's spelling and grammar findings together, in text
// order; when either part did not answer, the whole answer is nothing (the line is unanswered).
TEST(TextFacts, ProofreadingHoldsSpellingAndGrammarInTextOrder) {
    namespace TextFacts = moxel::TextFacts;
    SetChecker checker;
    // The grammar finding lies between the two spelling ones, so just joining the lists would give
    // 0, 20, 8 and fail. The places are made up: 20 is past the end of the 18 character text.
    checker.spelling = std::vector<moxel::TextSpan>{found("spelling", 0), found("spelling", 20)};
    checker.grammatical = std::vector<moxel::TextSpan>{found("grammar", 8)};
    auto both = TextFacts::proofread("Thes is a sentense", &checker);
    ASSERT_TRUE(both);
    EXPECT_EQ(kindsAndStarts(*both), (std::vector<std::string>{"spelling@0", "grammar@8", "spelling@20"}));

    struct Case {
        const char* name;
        bool spellingAnswers;
        bool grammarAnswers;
    };
    const Case silent[] = {{"spelling silent", false, true}, {"grammar silent", true, false}};
    for (const Case& c : silent) {
        // A new checker for each case keeps the answers of the last one out. The part that answers
        // gives an empty list, so the silent part alone has to make the whole answer nothing.
        SetChecker partial;
        if (c.spellingAnswers) partial.spelling = std::vector<moxel::TextSpan>{};
        if (c.grammarAnswers) partial.grammatical = std::vector<moxel::TextSpan>{};
        EXPECT_FALSE(TextFacts::proofread("text", &partial)) << c.name;
    }
    // No checker at all counts as no answer, not as a text without mistakes.
    EXPECT_FALSE(TextFacts::proofread("text", nullptr));
}

// The Spelling & Grammar card's rules: the marks and summary from the checker's options, the
// sample's marks and caption, the option groups, the accepted words and the own-spelling note.
#include <gtest/gtest.h>

#include <QProcess>

#include "SettingsTab/SpellingPage.h"

namespace moxel {
namespace {

using Setting = ExtensionPackage::Setting;

TEST(WritingCheck, UnderlineChoiceGivesTheMarksAndTheSummaryNamesWhatIsDone) {
    using enum InlineFinding::Kind;
    // The choice is matched letter for letter: "spelling only" in lower case marks nothing, just
    // as no choice does. In the summary fixing comes before marking, and with both the second part
    // follows a middle dot in lower case. The caption for fixing is the same with or without
    // marks.
    struct Case {
        std::optional<std::string> underline;
        bool fix;
        WritingCheck::Kinds kinds;
        const char* summary;
        const char* caption;
    } cases[] = {
        {"Spelling only", false, {spelling}, "Marks spelling", "Typos are marked, not fixed. Point at a mark to see why."},
        {"Grammar only", false, {grammar}, "Marks grammar", "Typos are marked, not fixed. Point at a mark to see why."},
        {std::nullopt, false, {}, "Off", "Moxel leaves your writing as you type it."},
        {"spelling only", false, {}, "Off", "Moxel leaves your writing as you type it."},
        {std::nullopt, true, {}, "Fixes typos",
         "In every app, teh becomes the as you finish the word. Point at a mark to see why."},
        {"Spelling and grammar", true, {spelling, grammar}, "Fixes typos \u00B7 marks spelling and grammar",
         "In every app, teh becomes the as you finish the word. Point at a mark to see why."},
    };
    for (const Case& c : cases) {
        const std::string name = c.underline.value_or("(none)") + (c.fix ? " +fix" : "");
        EXPECT_EQ(WritingCheck::marks(c.underline), c.kinds) << name;
        EXPECT_EQ(WritingCheck::summary(c.fix, c.underline), c.summary) << name;
        // The caption is asked with the row's expected kinds, not with what marks() returned, so a
        // mistake in marks() doesn't show up here as well.
        EXPECT_EQ(SpellingSample::caption(c.fix, c.kinds), c.caption) << name;
    }
    // Values of another kind count as absent.
    std::map<std::string, SettingValue> values{{"underline", SettingValue::flag(true)}, {"fix", SettingValue::text("on")}};
    // A flag where text belongs reads as no choice, and the text "on" where a flag belongs reads
    // as false; neither is converted.
    EXPECT_EQ(WritingCheck::underline(values), std::nullopt);
    EXPECT_FALSE(WritingCheck::fix(values));
    values = {{"underline", SettingValue::text("Grammar only")}, {"fix", SettingValue::flag(true)}};
    EXPECT_EQ(WritingCheck::underline(values), "Grammar only");
    EXPECT_TRUE(WritingCheck::fix(values));
}

TEST(SpellingSample, MarksTheFirstTehAndHasInTableOrder) {
    using enum InlineFinding::Kind;
    const std::u16string sentence = u"Thanks for teh update. I has sent the rest.";
    // The kinds are given grammar first, yet the spelling mark must come first: the order is the
    // sample's own, not the caller's.
    auto both = SpellingSample::marks({grammar, spelling});
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[0].kind, spelling);
    // The upper end is exclusive. "teh" starts at 11 and ends at 14, "has" at 25 and 28; the
    // scratchpad's marks of the same sentence are expected at the same starts, 11 and 25.
    EXPECT_EQ(sentence.substr(both[0].lower, both[0].upper - both[0].lower), u"teh");
    EXPECT_EQ(both[0].fixes, std::vector<std::string>{"the"});
    EXPECT_EQ(both[1].kind, grammar);
    EXPECT_EQ(sentence.substr(both[1].lower, both[1].upper - both[1].lower), u"has");
    EXPECT_EQ(both[1].fixes, std::vector<std::string>{"have"});
    // A sample's mark only shows a fix: it has no action to run and no message.
    EXPECT_FALSE(both[0].apply);
    EXPECT_TRUE(both[0].message.empty());
    EXPECT_EQ(SpellingSample::marks({grammar}).size(), 1u);
    EXPECT_TRUE(SpellingSample::marks({}).empty());
}

// The id doubles as the title, and a heading left out stays absent, which the grouping treats
// differently from a named one.
Setting setting(const char* id, Setting::Kind kind, std::optional<std::string> heading = std::nullopt) {
    Setting s;
    s.id = id;
    s.title = id;
    s.type = kind;
    s.heading = std::move(heading);
    return s;
}

TEST(SpellingSettings, GroupsFollowHeadingsInOrderOfFirstSettingAndLeaveOutInfoAndCommandGroups) {
    ExtensionPackage package;
    EXPECT_TRUE(SpellingSettings::groups(package).empty());
    Setting ofCommand = setting("command", Setting::Kind::toggle);
    // A setting with a group of its own belongs to a command and gets no place on the page, not
    // even under "Options".
    ofCommand.group = "/fix";
    Setting conditional = setting("when", Setting::Kind::toggle, "Typos");
    // The condition isn't weighed when grouping: the setting is listed although nothing here gives
    // "underline" the value "Never".
    conditional.when = Setting::Condition{"underline", "Never"};
    package.settings = std::vector<Setting>{setting("fix", Setting::Kind::toggle, "Typos"),
                                            setting("underline", Setting::Kind::choice),
                                            setting("about", Setting::Kind::info, "Typos"),
                                            ofCommand,
                                            conditional,
                                            setting("accepted", Setting::Kind::list)};
    // In order: "fix" opens Typos, "underline" has no heading and opens Options, "about" and
    // "command" are passed over, "when" joins Typos although Options was opened in between, and
    // "accepted" joins Options.
    auto groups = SpellingSettings::groups(package);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].name, "Typos");
    ASSERT_EQ(groups[0].settings.size(), 2u);
    EXPECT_EQ(groups[0].settings[1].id, "when");
    EXPECT_EQ(groups[1].name, "Options");
    ASSERT_EQ(groups[1].settings.size(), 2u);
    EXPECT_EQ(groups[1].settings[0].id, "underline");
    EXPECT_EQ(groups[1].settings[1].id, "accepted");
}

TEST(SpellingSettings, AddedWordsComeFirstOnceInAnyCaseAndRemovalTakesTheExactSpelling) {
    const SettingValue::Rows rows{{{"word", "Moxel"}}, {{"other", "kept"}}, {{"word", "moxel"}}, {{"word", "Moxel"}}};
    // Reading the words skips the row without the key but keeps the order, the letter case and the
    // duplicates; only adding looks for a word that is already there.
    EXPECT_EQ(SpellingSettings::words(rows, "word"), (std::vector<std::string>{"Moxel", "moxel", "Moxel"}));
    // Present in another case, padded with spaces: nothing.
    EXPECT_EQ(SpellingSettings::added(rows, "word", "  MOXEL \n"), std::nullopt);
    EXPECT_EQ(SpellingSettings::added(rows, "word", "   "), std::nullopt);
    EXPECT_EQ(SpellingSettings::added(rows, "word", std::string(61, 'a')), std::nullopt);
    // The limit is inclusive: sixty characters go in, and the sixty-one above are refused.
    auto sixty = SpellingSettings::added({}, "word", std::string(60, 'a'));
    ASSERT_TRUE(sixty);
    EXPECT_EQ(sixty->size(), 1u);
    // Sixty characters, each of two code points.
    std::string accented;
    // The accent is a combining mark, so the word has 120 code points and 180 bytes. It passes
    // only if the length is counted in characters as a reader sees them.
    for (int i = 0; i < 60; ++i) accented += "e\u0301";
    EXPECT_TRUE(SpellingSettings::added({}, "word", accented));
    // The result is the whole new list, with the trimmed word ahead of the old rows. An empty
    // result means that nothing is to be stored.
    auto more = SpellingSettings::added({{{"word", "teh"}}}, "word", " Quenta ");
    ASSERT_TRUE(more);
    EXPECT_EQ(*more, (SettingValue::Rows{{{"word", "Quenta"}}, {{"word", "teh"}}}));
    // Only the exact spelling goes, every row of it; rows of another shape stay.
    EXPECT_EQ(SpellingSettings::removed(rows, "word", "Moxel"), (SettingValue::Rows{{{"other", "kept"}}, {{"word", "moxel"}}}));
}

TEST(SpellingSettings, OwnSpellingNoteNamesOneAppTwiceOrListsSeveral) {
    // With no such app there is no note at all, so the text is empty and not a sentence without a
    // name.
    EXPECT_EQ(SpellingSettings::ownDetail({}), "");
    EXPECT_EQ(SpellingSettings::ownDetail({"Writer"}),
              "Writer checks spelling with a checker of its own, so Moxel’s marks and typo fixes are off there. "
              "To have both, open Writer’s info in Apps.");
    EXPECT_EQ(SpellingSettings::ownDetail({"Mail", "Writer"}),
              "Mail and Writer check spelling with checkers of their own, so Moxel’s marks and typo fixes are off "
              "there. To have both in one of them, open its info in Apps.");
    // Numbers in names are compared by value: plain character order would put "App 10" before "App
    // 9", since "1" sorts before "9".
    EXPECT_EQ(SpellingSettings::sortedNames({"writer", "App 10", "App 9", "Mail"}),
              (std::vector<std::string>{"App 9", "App 10", "Mail", "writer"}));
}

// The list of three names as Babel's English list pattern writes it.
TEST(SpellingSettings, ListOfThreeNamesReadsAsBabelWritesIt) {
    QProcess python;
    python.start("/usr/bin/python3", {"-c", "from babel.lists import format_list; "
                                   "print(format_list(['Mail', 'Notes', 'Writer'], locale='en'))"});
    // A missing interpreter, a missing module (Python then exits with an error) and a run over
    // thirty seconds all end in a skip, not a failure.
    if (!python.waitForFinished(30000) || python.exitCode() != 0) GTEST_SKIP() << "python3-babel is not installed";
    const std::string expected = QString::fromUtf8(python.readAllStandardOutput()).trimmed().toStdString();
    const std::string detail = SpellingSettings::ownDetail({"Mail", "Notes", "Writer"});
    // Only the start of the note is compared, as the names are followed by the rest of the
    // sentence.
    EXPECT_EQ(detail.substr(0, expected.size()), expected);
    // Babel's answer is pinned as well, with its comma before "and", so a change in its data is
    // seen as such.
    EXPECT_EQ(expected, "Mail, Notes, and Writer");
}

}  // namespace
}  // namespace moxel

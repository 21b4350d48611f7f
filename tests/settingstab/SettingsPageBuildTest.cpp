// The Settings tab's numbers and words without a view: cards built on the first frame, what
// going to a section does, the section in view from the cards' tops, the bottom padding, the
// search, the Model row's status, the rules for a new tone, the counters and the summaries.
#include <gtest/gtest.h>

#include <QString>
#include <fstream>
#include <sstream>

#include "Keys/AcceptKey.h"
#include "Kit/SettingsSummary.h"
#include "SettingsTab/CardModels.h"
#include "SettingsTab/SettingsPageBuild.h"
#include "Suggestion/SuggestionDraft.h"
#include "Text/TemplateText.h"

namespace moxel {
namespace {

using enum SettingsSection;
namespace Build = SettingsPageBuild;
using MoveKind = Build::Move::Kind;

// Runs the plain functions behind the Settings tab over tables of inputs and compares their
// numbers and words, with no scene or window. The page tests share this list, which stands for a
// page with its cards in order. Expected build counts are places in it counted from one, so moving
// a section changes them. The company section is not in it and serves below as one the page lacks.
// The tests of the cards' words and rules use tables of their own, and the character test also
// needs Unicode's data file on the machine.
const std::vector<SettingsSection> all{status, suggestions, spelling, model, keyboard, apps, privacy, appIcon, general, about};

TEST(SettingsPageBuild, FirstFrameHoldsTheCardsUpToTheShownSectionAndAtLeastTwo) {
    struct Case {
        SettingsSection shown;
        int built;
    } cases[] = {{status, 2}, {suggestions, 2}, {spelling, 3}, {general, 9}, {about, 10},
                 // A section the page does not have counts as the first.
                 {company, 2}};
    for (const Case& c : cases) EXPECT_EQ(Build::initialBuilt(all, c.shown), c.built) << int(c.shown);
    // The minimum of two holds even for a page of one card, so the result can exceed the number of
    // cards. shownCards, tested below, limits a built count to the cards there are.
    EXPECT_EQ(Build::initialBuilt({status}, status), 2);
}

// The number in a move is the built count to have afterwards. Going to about with 3 built needs
// all 10, so the cards are built before the scroll. Going to general, the ninth, with 10 built
// keeps 10: the count does not shrink. While prewarming, the count stays at 2 although about is
// tenth.
TEST(SettingsPageBuild, GoingToASectionBuildsUpToItFirstWhenItsCardIsMissing) {
    struct Case {
        SettingsSection to;
        int built;
        bool prewarming;
        Build::Move move;
    } cases[] = {
        {suggestions, 2, false, {MoveKind::scroll, 2}},
        {spelling, 2, false, {MoveKind::buildThenScroll, 3}},
        {about, 3, false, {MoveKind::buildThenScroll, 10}},
        {general, 10, false, {MoveKind::scroll, 10}},
        // Off screen every card exists: scroll at once.
        {about, 2, true, {MoveKind::scroll, 2}},
        // Not on the page: nothing.
        {company, 2, false, {MoveKind::none, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(Build::goTo(all, c.to, c.built, c.prewarming), c.move) << int(c.to);
}

// Walks the page's order and keeps the last card whose top is at most 40, falling back to the
// first section when none is. Scrolled far down, spelling at -100 qualifies and model at 500 does
// not, so spelling is current. The limit itself counts: 40 qualifies, 40.5 does not.
TEST(SettingsPageBuild, TheSectionInViewIsTheLastCardWithin40PointsOfTheTop) {
    struct Case {
        const char* name;
        std::map<SettingsSection, double> tops;
        std::optional<SettingsSection> current;
    } cases[] = {
        {"nothing reported", {}, status},
        {"first card below the threshold", {{status, 60}, {suggestions, 700}}, status},
        {"first at the top", {{status, 30}, {suggestions, 700}}, status},
        {"second exactly at 40", {{status, -600}, {suggestions, 40}}, suggestions},
        {"second just past 40", {{status, -600}, {suggestions, 40.5}}, status},
        {"scrolled far down", {{status, -3000}, {suggestions, -2000}, {spelling, -100}, {model, 500}}, spelling},
        {"cards without a top skipped", {{status, -900}, {general, 20}}, general},
        {"tops of sections not on the page ignored", {{status, 100}, {company, 0}}, status},
    };
    for (const Case& c : cases) EXPECT_EQ(Build::current(all, c.tops), c.current) << c.name;
    // A page without sections has no first one to fall back on, so the result is empty even though
    // a top was reported.
    EXPECT_EQ(Build::current({}, {{status, 0}}), std::nullopt);
}

// The padding is the viewport's height less the last card's, but at least 44. A card of 300 in 700
// needs 400; one of 680 would need 20 and gets 44. The last two cases sit on the edge: 744 - 700
// is exactly 44, and 745 - 700 is the first whole step above it.
TEST(SettingsPageBuild, BottomPaddingLetsTheLastCardReachTheTop) {
    struct Case {
        double viewport, last, padding;
    } cases[] = {{700, 300, 400}, {700, 680, 44}, {700, 900, 44}, {0, 0, 44}, {744, 700, 44}, {745, 700, 45}};
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(Build::bottomPadding(c.viewport, c.last), c.padding);
}

// The built count is held between 0 and the number of cards, so 14 of 10 gives 10 and -1 gives 0.
// Prewarming ignores the built count and shows all ten.
TEST(SettingsPageBuild, CardsShownAreTheBuiltOnesOrAllWhilePrewarming) {
    EXPECT_EQ(Build::shownCards(10, 2, false), 2);
    EXPECT_EQ(Build::shownCards(10, 14, false), 10);
    EXPECT_EQ(Build::shownCards(10, -1, false), 0);
    EXPECT_EQ(Build::shownCards(10, 2, true), 10);
}

// Loading is tested first, then not ready, then paused, and the latency last. A paused model that
// is not ready therefore reads "Not ready yet", and a latency of 80 left from earlier is not shown
// until the model is ready.
TEST(StatusCardWords, ModelRowStatusLoadingFirstPausedOnlyOnceReady) {
    struct Case {
        bool loading, ready, paused;
        std::optional<int> latency;
        const char* text;
    } cases[] = {
        {true, true, true, 120, "Loading\u2026"},
        {true, false, false, std::nullopt, "Loading\u2026"},
        {false, true, true, 120, "Paused"},
        {false, false, true, std::nullopt, "Not ready yet"},
        {false, false, false, 80, "Not ready yet"},
        {false, true, false, std::nullopt, "Writing your suggestions"},
        {false, true, false, 212, "Writing your suggestions, in 212 ms"},
    };
    for (const Case& c : cases) EXPECT_EQ(modelStatusText(c.loading, c.ready, c.paused, c.latency), c.text) << c.text;
}

TEST(SuggestionCardRules, ANewToneIsTrimmedOneToThirtyCharactersAndNotOfferedYet) {
    // Cafe is offered without its accent and Sérieux with one, so the cases can try both
    // directions: adding an accent to an offered name and leaving one out.
    const std::vector<std::string> offered{"Friendly", "Formal", "Direct", "Executive", "Sarcastic", "Cafe",
                                           "S\u00e9rieux"};
    struct Case {
        const char* typed;
        // The trimmed tone, or empty when it is refused. Trimming comes before the other checks,
        // so " FORMAL " is refused as Formal. The alphabet plus four digits is exactly 30 and
        // passes; a fifth digit makes 31. Thirty é are 60 bytes in UTF-8 and still pass. An E
        // followed by a combining accent must match é, so the comparison has to treat composed and
        // decomposed forms as equal as well as ignore case.
        std::optional<std::string> added;
    } cases[] = {
        {"Gentle", "Gentle"},
        {"  Gentle \n", "Gentle"},
        {"friendly", std::nullopt},
        {" FORMAL ", std::nullopt},
        {"sarcastic", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"abcdefghijklmnopqrstuvwxyz1234", "abcdefghijklmnopqrstuvwxyz1234"},
        {"abcdefghijklmnopqrstuvwxyz12345", std::nullopt},
        // Characters, not bytes: 30 accented letters fit, 10 flags too.
        {"\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9"
         "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9",
         "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9"
         "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9"},
        {"\U0001F1EB\U0001F1F7\U0001F1EB\U0001F1F7", "\U0001F1EB\U0001F1F7\U0001F1EB\U0001F1F7"},
        // Letter case is all that is set aside: an accent makes another name, the same letters
        // written decomposed do not.
        {"Caf\u00e9", "Caf\u00e9"},
        {"CAFE", std::nullopt},
        {"S\u00e9rieuse", "S\u00e9rieuse"},
        {"Serieux", "Serieux"},
        {"SE\u0301RIEUX", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(addableTone(c.typed, offered), c.added) << c.typed;
}

// A tone's length limit counts what a reader sees as one character: Unicode's own grapheme break
// cases, split and counted.
TEST(SuggestionCardRules, ToneLengthCountsCharactersAsUnicodeBreaksThem) {
    std::ifstream cases("/usr/share/unicode/auxiliary/GraphemeBreakTest.txt");
    ASSERT_TRUE(cases) << "unicode-data is not installed";
    std::string line;
    int checked = 0;
    while (std::getline(cases, line)) {
        // Cuts the trailing remark. Without a '#', find returns npos and substr keeps the whole
        // line.
        line = line.substr(0, line.find('#'));
        // Each test case has at least one ÷, so a line without any is a remark or blank and is not
        // counted.
        if (line.find("\u00F7") == std::string::npos) continue;
        std::istringstream words(line);
        std::string word, text;
        // In the file ÷ marks a break, × marks none, and the code points between them are
        // hexadecimal. The list starts with one empty piece for the first code point to go into.
        std::vector<std::string> expected{""};
        while (words >> word) {
            if (word == "\u00F7") {
                // A line opens with ÷, and this check keeps that mark from adding a second empty
                // piece. For "÷ 0020 × 0308 ÷" both code points join the first piece, and the
                // closing mark adds an empty one that is removed after the loop.
                if (!expected.back().empty()) expected.emplace_back();
            } else if (word != "\u00D7") {
                const char32_t code = char32_t(std::stoul(word, nullptr, 16));
                // Going through UCS-4 lets code points above U+FFFF, such as emoji, become correct
                // UTF-8; a single QChar could not hold them.
                const std::string utf8 = QString::fromUcs4(&code, 1).toStdString();
                text += utf8;
                expected.back() += utf8;
            }
        }
        if (expected.back().empty()) expected.pop_back();
        std::vector<std::string> got;
        for (auto piece : templatetext::characters(text)) got.emplace_back(piece);
        EXPECT_EQ(got, expected) << line;
        EXPECT_EQ(templatetext::count(text), expected.size()) << line;
        ++checked;
    }
    // Guards against a file that opens but yields few or no cases, which would otherwise pass with
    // almost nothing compared.
    EXPECT_GT(checked, 500);
}

// The path is tidied before it is compared with the home folder, so "/home/ada/../bob/Sync" counts
// as bob's folder and starts at the top. The comparison goes by whole folder names, which keeps
// adam apart from ada. A slash at the end of either path makes no difference, and an empty home
// matches nothing.
TEST(GeneralCardWords, SyncedFolderLineStartsAtHomeOrAtTheTop) {
    struct Case {
        const char* folder;
        const char* home;
        const char* line;
    } cases[] = {
        {"/home/ada/Documents/Amber Moxel", "/home/ada", "Home \u203A Documents \u203A Amber Moxel"},
        {"/home/ada/Sync/", "/home/ada", "Home \u203A Sync"},
        {"/home/ada", "/home/ada", "Home"},
        {"/home/ada/a/../Sync", "/home/ada/", "Home \u203A Sync"},
        // A neighbour whose name starts like the home folder is not below it.
        {"/home/adam/Sync", "/home/ada", "home \u203A adam \u203A Sync"},
        {"/home/ada/../bob/Sync", "/home/ada", "home \u203A bob \u203A Sync"},
        {"/media/usb/Templates", "/home/ada", "media \u203A usb \u203A Templates"},
        {"/srv/Sync", "", "srv \u203A Sync"},
    };
    for (const Case& c : cases) EXPECT_EQ(syncedFolderLine(c.folder, c.home), c.line) << c.folder;
}

TEST(GeneralCardWords, CountersSinceOpeningShowContextOnlyOnceARequestCarriedIt) {
    SuggestionStats fresh;
    const std::vector<std::pair<std::string, std::string>> first{{"0", "Suggestions shown"},
                                                                 {"0", "Requests to the model"},
                                                                 {"None yet", "Last response"},
                                                                 {"0", "Slower than 500 ms"}};
    EXPECT_EQ(sinceOpenedFigures(fresh), first);

    SuggestionStats busy;
    busy.displayed = 12;
    busy.modelRequests = 30;
    busy.deadlineMisses = 2;
    busy.lastLatency = 184;
    busy.lastContextCharacters = 400;
    busy.lastFollowingCharacters = 20;
    busy.lastClipboardCharacters = 5;
    busy.lastNearbyCharacters = 1;
    auto figures = sinceOpenedFigures(busy);
    // An assertion, because the lines below read places 2 and 4 of the list.
    ASSERT_EQ(figures.size(), 5u);
    EXPECT_EQ(figures[2].first, "184 ms");
    // The sum of the four parts: 400 before the cursor's following text, 20 following, 5 copied
    // and 1 nearby make 426. Following text counts in the sum but cannot bring up the figure by
    // itself, as the next case shows.
    EXPECT_EQ(figures[4], (std::pair<std::string, std::string>{"426", "Characters of context in the last request"}));

    // Following text alone is no context.
    SuggestionStats following;
    following.lastFollowingCharacters = 50;
    EXPECT_EQ(sinceOpenedFigures(following).size(), 4u);
}

// An accept key is compared by its key code and modifiers; its label is ignored, so 48 labelled
// "Tab" equals 48 labelled with the arrow. The same label on code 36 is a different key.
TEST(KeyboardCardRules, ResetShowsOnlyForAKeyThatPressesSomethingElse) {
    const AcceptKey tab(48, 0, "\u21E5");
    struct Case {
        AcceptKey key;
        bool differs;
    } cases[] = {
        {tab, false},
        {AcceptKey(48, 0, "Tab"), false},  // another label only
        {AcceptKey(36, 0, "\u21E5"), true},
        {AcceptKey(48, KeyFlag::shift, "\u21E7\u21E5"), true},
    };
    for (const Case& c : cases) EXPECT_EQ(differsFromDefault(c.key, tab), c.differs) << c.key.label;
    const KeyShortcut slash(44, KeyFlag::control | KeyFlag::command, "/");
    EXPECT_FALSE(differsFromDefault(slash, slash));
    // Unlike an accept key, a shortcut with the same code and modifiers but another character
    // counts as different.
    EXPECT_TRUE(differsFromDefault(KeyShortcut(44, KeyFlag::control | KeyFlag::command, "?"), slash));
    EXPECT_TRUE(differsFromDefault(KeyShortcut(44, KeyFlag::control, "/"), slash));
}

// A recipient decides first, and the Ollama flag matters only when there is none. That is why
// "Ollama Cloud" with the flag set still gets the cloud symbol and title.
TEST(PrivacyCardWords, DestinationNamesWhoGetsTheWriting) {
    struct Case {
        std::optional<std::string> recipient;
        bool ollama;
        const char* symbol;
        const char* title;
        const char* name;
    } cases[] = {
        {"Anthropic", false, "cloud", "Suggestions come from Anthropic", "Anthropic"},
        // Ollama Cloud is a remote recipient: the cloud rules apply.
        {"Ollama Cloud", true, "cloud", "Suggestions come from Ollama Cloud", "Ollama Cloud"},
        {std::nullopt, true, "desktopcomputer", "Suggestions come from Ollama on this computer", "Ollama"},
        {std::nullopt, false, "desktopcomputer", "Suggestions are made on this computer", "This computer"},
    };
    for (const Case& c : cases) {
        const WritingDestination d = writingDestination(c.recipient, c.ollama);
        EXPECT_EQ(d.symbol, c.symbol) << c.title;
        EXPECT_EQ(d.title, c.title);
        EXPECT_EQ(d.name, c.name);
    }
    EXPECT_EQ(writingDestination("Anthropic", false).detail,
              "Text near your cursor is sent to Anthropic from the apps you allow in Apps, and from the scratchpad "
              "once you allow it in Models. Its data policies apply.");
}

// The lowering needs both the exact text "This computer" and writing that stays local. A capital C
// in "Computer" is enough to leave the name untouched, and so is the remote form.
TEST(PrivacyCardWords, WritingFlowSaysWhereTheWritingStaysOrGoes) {
    struct Case {
        const char* name;
        bool remote;
        const char* label;
    } cases[] = {
        {"This computer", false, "Your writing stays on this computer"},
        {"Ollama", false, "Your writing stays on Ollama"},
        // Only the local name is lowered; every other name is read as it is.
        {"This computer", true, "Your writing is sent to This computer"},
        {"Ollama Cloud", true, "Your writing is sent to Ollama Cloud"},
        {"This Computer", false, "Your writing stays on This Computer"},
    };
    for (const Case& c : cases) EXPECT_EQ(writingFlowLabel(c.name, c.remote), c.label) << c.name;
}

// The note is put together from two independent sentences, one for each switch, joined by a space
// when both are on. With both off it is empty, and when nothing is remote it is empty whatever the
// switches say. Without a recipient's name, "A cloud model" takes its place.
TEST(PrivacyCardWords, ContextNoteOnlyWhileTextLeavesTheMachine) {
    struct Case {
        bool remote;
        std::optional<std::string> recipient;
        bool clipboard, nearby;
        const char* note;
    } cases[] = {
        {true, "Mistral", true, true,
         "Copied text is sent to Mistral along with your writing. The text around the field stays on this computer: "
         "Mistral doesn\u2019t get it."},
        {true, "Mistral", false, true, "The text around the field stays on this computer: Mistral doesn\u2019t get it."},
        {true, std::nullopt, true, false, "Copied text is sent to A cloud model along with your writing."},
        {true, "Mistral", false, false, ""},
        {false, std::nullopt, true, true, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(contextNote(c.remote, c.recipient, c.clipboard, c.nearby), c.note) << c.note;
}

// Without a tone the separating dot goes too, so the line ends after "ahead". Lowering has to work
// beyond ASCII: É becomes é.
TEST(SettingsSummaryWords, SuggestionsLineNamesTheWordsAheadAndTheToneInLowerCase) {
    struct Case {
        SuggestionPhrase phrase;
        std::optional<std::string> tone;
        const char* text;
    } cases[] = {
        {SuggestionPhrase::three, "Friendly", "3 words ahead \u00B7 friendly tone"},
        {SuggestionPhrase::four, "Formal", "4 words ahead \u00B7 formal tone"},
        {SuggestionPhrase::six, "EXECUTIVE", "6 words ahead \u00B7 executive tone"},
        {SuggestionPhrase::paragraph, "Direct", "A paragraph ahead \u00B7 direct tone"},
        {SuggestionPhrase::five, std::nullopt, "5 words ahead"},
        {SuggestionPhrase::four, "\u00C9l\u00E9gant", "4 words ahead \u00B7 \u00E9l\u00E9gant tone"},
    };
    for (const Case& c : cases) EXPECT_EQ(SettingsSummary::suggestions(c.phrase, c.tone), c.text) << c.text;
}

}  // namespace
}  // namespace moxel

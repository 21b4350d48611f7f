// The Home finder: the index it builds, how it ranks, completes and places what the writer types,
// the examples for when nothing matches, and what choosing an entry does in a real app model.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "App/AppModel.h"
#include "Overview/HomeFind.h"
#include "Platform/MemoryPreferences.h"
#include "Settings/SettingRows.h"
#include "Shell/Composition/DesktopServices.h"
#include "support/QtTestApp.h"
#include "App/AppModelOptions.h"
#include "Kit/SettingsSummary.h"
#include "Platform/Perf.h"
#include "Platform/Log.h"

namespace moxel {
namespace {

using Kind = HomeFind::Entry::Kind;

// Shared input whose details the expected results below rely on: an extension identifier, a
// phrasebook and an app each occur twice, one template has no title, and the uses are 2, 9 and 0.
// It names no company and no sharing; tests that need them add them to their copy.
HomeFind::Sources sources() {
    HomeFind::Sources s;
    s.hasOwnTemplates = true;
    s.templates = {{"t-thanks", "thanks", "Thank you note", 2}, {"t-addr", "addr", "Home address", 9},
                   {"t-sig", "sig", std::nullopt, 0}};
    s.sections = {SettingsSection::status, SettingsSection::suggestions, SettingsSection::keyboard,
                  SettingsSection::privacy, SettingsSection::general};
    s.extensions = {{"ext.shorten", "Shorten"}, {"ext.tone", "Tone fixer"}, {"ext.shorten", "Shorten (library)"}};
    s.phrasebooks = {"Legal", "Medical", "Legal"};
    s.apps = {"Keyboard Maestro", "TextEdit", "TextEdit"};
    return s;
}

std::vector<std::string> titles(const std::vector<HomeFind::Entry>& entries) {
    std::vector<std::string> out;
    for (const auto& e : entries) out.push_back(e.title);
    return out;
}

TEST(HomeFind, TheIndexHoldsEveryKindOnceInItsOrder) {
    HomeFind find = HomeFind::build(sources());
    const auto& e = find.entries();
    ASSERT_GE(e.size(), 5u);
    // The size check above must stop the test first, since begin() + 5 is invalid on a shorter
    // list.
    EXPECT_EQ(titles({e.begin(), e.begin() + 5}),
              (std::vector<std::string>{"apps where Moxel suggests", "new template", "export templates for iPhone and iPad",
                                        "change a key", "choose a model"}));
    // A template gives its trigger and, when it has one, its title, both with its uses.
    auto thanks = std::count_if(e.begin(), e.end(), [](const auto& x) { return x.shortcut == std::optional<std::string>("thanks"); });
    // "thanks" and "Thank you note" are two entries that carry the same shortcut. The template
    // "sig" has no title and so gives one.
    EXPECT_EQ(thanks, 2);
    auto sig = std::count_if(e.begin(), e.end(), [](const auto& x) { return x.shortcut == std::optional<std::string>("sig"); });
    EXPECT_EQ(sig, 1);
    // One extension per identifier, the installed name first; phrasebooks and apps once each.
    auto count = [&](const std::string& title) { return std::count_if(e.begin(), e.end(), [&](const auto& x) { return x.title == title; }); };
    EXPECT_EQ(count("Shorten"), 1);
    EXPECT_EQ(count("Shorten (library)"), 0);
    EXPECT_EQ(count("Legal"), 1);
    EXPECT_EQ(count("TextEdit"), 1);
    // Without own templates there is nothing to export; with a company, sharing comes first.
    auto s = sources();
    // The templates stay in the list; the flag alone takes the export action away.
    s.hasOwnTemplates = false;
    s.sharing = std::make_pair(std::string("Acme"), Destination{MainTab::templates, std::nullopt, std::nullopt, TemplatesRoute{}});
    HomeFind other = HomeFind::build(s);
    EXPECT_EQ(other.entries().front().title, "share a template with Acme");
    EXPECT_EQ(std::count_if(other.entries().begin(), other.entries().end(),
                            [](const auto& x) { return x.title == "export templates for iPhone and iPad"; }),
              0);
}

// The finder's settings rows are the declared rows, each under its own section, with the titles
// the rows have always had (in their order).
TEST(HomeFind, EverySettingsRowComesFromItsDeclarationAndLandsOnItsSection) {
    using enum SettingsSection;
    // The company rows are written out for "Acme", the name passed when they are listed. An empty
    // list asks nothing of its section here; the App icon rows are checked in a test of their own.
    const std::map<SettingsSection, std::vector<std::string>> shown = {
        {status, {"Is Moxel working?", "Accessibility", "Screen reading", "Notifications"}},
        {company, {"Team templates", "Team template counts", "What\u2019s sent", "Count this computer",
                   "Set by Acme IT", "Admin page", "How team templates work"}},
        {suggestions, {"Suggestions", "Words ahead", "Context in long documents", "Tone", "Add a tone",
                       "Suggestion text color", "Suggestion text opacity", "Tab hint"}},
        {spelling, {"Fix typos", "Underline", "Words in capitals", "Words with numbers", "Links and email addresses",
                    "Words to accept", "Apps that check spelling themselves", "Spelling", "Grammar", "Typos",
                    "Autocorrect"}},
        {model, {"Quenta", "Keep models up to date"}},
        {keyboard, {"Accept the next word", "Accept the whole suggestion", "Accept punctuation separately",
                    "Emoji list", "Emoji trigger", "Skin tone", "Actions on selected text", "Ask for a suggestion",
                    "Dismiss a suggestion"}},
        {apps, {}},
        {privacy, {"Where your writing goes", "Use copied text as context", "Use the text around the field as context",
                   "Remembered values", "Extensions from other people"}},
        {appIcon, {}},
        {general, {"Start when you log in", "Show in the task bar", "Appearance", "Since Amber Moxel opened",
                   "Type templates with", "Template prefix", "Keep templates in a synced folder"}},
        {about, {"Check for updates", "Check for updates automatically"}},
    };
    // In their order; a row added since may come between them.
    for (const auto& [section, rows] : shown) {
        const auto listed = HomeFind::settingsRows(section, std::string("Acme"));
        auto at = listed.begin();
        for (const auto& row : rows) {
            // Each search starts at the previous match, so order counts: with A, X, B listed, A
            // then B is found, but B then A runs to the end and fails. The match itself isn't
            // stepped over, so a title written twice in a row would be satisfied by one entry.
            at = std::find(at, listed.end(), row);
            ASSERT_NE(at, listed.end()) << "\"" << row << "\" is missing or out of order in section " << int(section);
        }
    }
    // Without a company the title falls back to "your company". The index is fixed, so unlike the
    // loop above this fails when a row is added before the fifth.
    EXPECT_EQ(HomeFind::settingsRows(company, std::nullopt)[4], "Set by your company IT");

    HomeFind::Sources s;
    for (const auto& [section, rows] : shown) s.sections.push_back(section);
    s.company = "Acme";
    // Each entry of a section that is not the section's own title is a declared row's title or
    // other name, and opens that row's section.
    std::multimap<std::string, SettingsSection> declared;
    // A multimap, because one title may be declared in more than one section. The titles are made
    // for "Acme" and must use the same company name as the sources, or the company rows won't
    // match.
    for (const auto& d : SettingRows::all()) {
        declared.emplace(d.row.titleFor("Acme"), d.row.section);
        for (const auto& name : d.row.otherNames()) declared.emplace(name, d.row.section);
    }
    // The App icon section's rows are its figures, declared with the icons.
    for (const auto& figure : HomeFind::settingsRows(appIcon, std::nullopt)) declared.emplace(figure, appIcon);
    std::size_t rows = 0;
    std::set<SettingsSection> titled;
    const HomeFind find = HomeFind::settings(s);
    for (const auto& e : find.entries()) {
        if (e.kind != Kind::setting) continue;
        ASSERT_TRUE(e.target.destination.settings.has_value()) << e.title;
        const SettingsSection lands = *e.target.destination.settings;
        // Each section's own title comes first.
        if (titled.insert(lands).second) {
            EXPECT_EQ(e.title, SettingsSections::title(lands));
            continue;
        }
        ++rows;
        auto [from, to] = declared.equal_range(e.title);
        // An undeclared title gives an empty range, for which any_of is false, so an unknown entry
        // fails just like one that opens the wrong section.
        EXPECT_TRUE(std::any_of(from, to, [&](const auto& d) { return d.second == lands; }))
            << e.title << " opens section " << int(lands) << ", not its declared one";
    }
    // The loop checks only entries that exist. The count also notices a declared title or other
    // name that gave no entry.
    EXPECT_EQ(rows, declared.size());
    // A setting's row is found by the setting's name, with its key.
    const auto* tabHint = SettingRows::named("tabHint");
    ASSERT_NE(tabHint, nullptr);
    EXPECT_STREQ(tabHint->key, "tabHint");
    EXPECT_EQ(tabHint->row.section, suggestions);
    EXPECT_EQ(SettingRows::named("globeSeen"), nullptr);  // stored, but shown nowhere
}

// The App icon section lists its figures, once each, with the variant of a figure that has
// variants: "ninja" or "sunglasses" lands on the section in the finder and the settings search.
TEST(HomeFind, TheAppIconSectionListsItsFigures) {
    const auto rows = HomeFind::settingsRows(SettingsSection::appIcon, std::nullopt);
    for (const char* row : {"Standard", "Ninja", "Kimono", "Black suit, glasses", "Black suit, sunglasses"})
        EXPECT_EQ(std::count(rows.begin(), rows.end(), std::string(row)), 1) << row;
    HomeFind::Sources s = sources();
    s.sections.push_back(SettingsSection::appIcon);
    const Destination appIcon{MainTab::settings, SettingsSection::appIcon, std::nullopt, std::nullopt};
    // The full index also holds templates, apps and extensions, yet the figure must come first
    // there as well as in the settings-only index.
    for (const HomeFind& find : {HomeFind::build(s), HomeFind::settings(s)}) {
        for (const char* query : {"ninja", "sunglasses", "kimono"}) {
            auto r = find.results(query);
            ASSERT_FALSE(r.empty()) << query;
            EXPECT_EQ(r.front().entry.target, HomeFind::Target::go(appIcon)) << query;
            EXPECT_EQ(r.front().place, "Settings \u203A App icon") << query;
        }
    }
}

// A build of the finder's index and each ranking it computes are timed as the signposts
// "HomeFind.index" and "HomeFind.rank"; a text ranked again, and the settings-only index, are not.
TEST(HomeFind, BuildsAndRankingsAreSignposts) {
    std::vector<std::string> names;
    // The sink keeps a reference to the local list of names, so it has to be taken out before the
    // test returns. Messages of other areas are ignored.
    Log::setSink([&](Log::Level, std::string_view area, std::string_view message) {
        if (area != "SIGNPOST") return;
        for (const char* name : {"HomeFind.index", "HomeFind.rank"})
            if (message.find(name) != std::string_view::npos) names.push_back(name);
    });
    Perf::setEnabled(true);
    const HomeFind find = HomeFind::build(sources());
    // The sizes taken after each step cut the list into parts: up to afterBuild came from the
    // build, from there to afterRank from the ranking, and anything later from the settings index.
    const std::size_t afterBuild = names.size();
    find.results("key");
    const std::size_t afterRank = names.size();
    find.best("key");  // ranked already: no second interval
    EXPECT_EQ(names.size(), afterRank);
    HomeFind::settings(sources());
    const std::size_t afterSettings = names.size();
    // Both settings are global to the process, so they are put back here, before other tests can
    // run with them. Only EXPECT checks are used, so nothing returns early and skips this.
    Perf::setEnabled(false);
    Log::setSink({});
    EXPECT_GT(afterBuild, 0u);
    // all_of also holds for an empty range, which is why the check before it asks for at least one
    // name.
    EXPECT_TRUE(std::all_of(names.begin(), names.begin() + long(afterBuild), [](const auto& n) { return n == "HomeFind.index"; }));
    EXPECT_GT(afterRank, afterBuild);
    EXPECT_TRUE(std::all_of(names.begin() + long(afterBuild), names.begin() + long(afterRank),
                            [](const auto& n) { return n == "HomeFind.rank"; }));
    // Equal sizes mean that building the settings index added no name at all.
    EXPECT_EQ(afterSettings, afterRank);
}

// The words a writer uses for a place find it, in the finder and in the settings search alike:
// "dark" finds the appearance, "slash" and "command" the extensions that bring slash commands,
// "keys" the Keyboard section.
TEST(HomeFind, TheWordsAWriterUsesFindTheirPlaces) {
    struct Case {
        const char* query;
        const char* title;
        Destination place;
        bool inSettings;  // the settings search finds it too
    };
    const Destination general{MainTab::settings, SettingsSection::general, std::nullopt, std::nullopt};
    const Destination keyboard{MainTab::settings, SettingsSection::keyboard, std::nullopt, std::nullopt};
    // This place is on the add-ons tab, outside Settings, so the settings search must find nothing
    // for the words that lead here.
    const Destination extensions{MainTab::addOns, std::nullopt, AddOnsSection::extensions, std::nullopt};
    const std::vector<Case> cases = {
        {"dark", "Dark mode", general, true},     {"light mode", "Light mode", general, true},
        {"theme", "Theme", general, true},        {"slash", "slash commands", extensions, false},
        {"command", "slash commands", extensions, false}, {"/commands", "slash commands", extensions, false},
        {"keys", "Keys and shortcuts", keyboard, true}, {"shortcut", "Keys and shortcuts", keyboard, true},
    };
    HomeFind find = HomeFind::build(sources());
    HomeFind settings = HomeFind::settings(sources());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        auto best = find.best(c.query);
        ASSERT_TRUE(best.has_value());
        EXPECT_EQ(best->title, c.title);
        EXPECT_EQ(best->target, HomeFind::Target::go(c.place));
        auto inSettings = settings.best(c.query);
        EXPECT_EQ(inSettings.has_value(), c.inSettings);
        // Compared only when a result is both present and expected, so a mismatch is reported once
        // by the line above and an empty optional is never read.
        if (inSettings && c.inSettings) EXPECT_EQ(inSettings->target, HomeFind::Target::go(c.place));
    }
}

TEST(HomeFind, NormalisingDropsLeadingSpacesSemicolonsAndSlashes) {
    // Only the start is trimmed: "key " keeps its last space and "a;b" its semicolon. A no-break
    // space counts as a space, and a text made up of these characters alone becomes empty.
    const std::pair<const char*, const char*> cases[] = {
        {"  ;/key", "key"}, {"key ", "key "}, {" ;; / ", ""}, {"", ""}, {"a;b", "a;b"}, {"\u00A0key", "key"},
    };
    for (const auto& [raw, normal] : cases) EXPECT_EQ(HomeFind::normalized(raw), normal) << raw;
    HomeFind find = HomeFind::build(sources());
    // ranked() normalises its input itself, so callers may pass the raw text. What normalises to
    // nothing matches nothing, rather than everything.
    EXPECT_EQ(titles(find.ranked("  ;/key")), titles(find.ranked("key")));
    EXPECT_TRUE(find.ranked(" ;/ ").empty());
}

TEST(HomeFind, ScoresPrefixThenWordThenAnywhere) {
    // The scores are 3 for the start of the title, 2 for the start of a later word, 1 for any
    // other place and 0 for no match or an empty query. Case, accents and the shape of the
    // apostrophe don't matter. "t st" scores 1 because the t after the apostrophe in "don’t"
    // doesn't start a word.
    const std::tuple<const char*, const char*, int> cases[] = {
        {"Keyboard", "key", 3}, {"Change a key", "key", 2}, {"Monkeys", "key", 1}, {"Tone", "key", 0},
        {"Caf\u00E9 notes", "CAFE", 3}, {"don\u2019t stop", "don't", 3}, {"don\u2019t stop", "sto", 2}, {"don\u2019t stop", "t st", 1},
        {"Anything", "", 0},
    };
    for (const auto& [title, query, score] : cases) EXPECT_EQ(HomeFind::match(title, query), score) << title << " / " << query;
}

TEST(HomeFind, RanksByScoreKindUseLengthAndName) {
    HomeFind::Sources s;
    s.templates = {{"a", "keynote", std::nullopt, 1}, {"b", "keys", std::nullopt, 5}, {"c", "keyring", std::nullopt, 5}};
    s.sections = {SettingsSection::keyboard};
    s.apps = {"Keyboard Maestro", "Keychain"};
    s.extensions = {{"x", "Key finder"}};
    HomeFind find = HomeFind::build(s);
    // The score decides first, so "change a key", with 2, comes last. Among those with 3,
    // templates lead: "keys" and "keyring" have 5 uses each and the shorter wins, while "keynote"
    // has 1 use and follows although it is as long as "keyring".
    EXPECT_EQ(titles(find.ranked("key")),
              (std::vector<std::string>{"keys", "keyring", "keynote", "Keyboard", "Keys and shortcuts", "Key finder",
                                        "Keychain", "Keyboard Maestro", "change a key"}))
        << "templates (uses, then length) < the section's entries (shorter first) < add-on < apps; word matches after";
}

TEST(HomeFind, TypingOnScoresOnlyTheEarlierMatchesAndAskingAgainRanksNothing) {
    HomeFind find = HomeFind::build(sources());
    // A second index that never sees the shorter texts, so its ranking of "key" can be compared
    // with the one reached by typing on.
    HomeFind fresh = HomeFind::build(sources());
    const auto all = find.entries().size();
    find.ranked("k");
    EXPECT_EQ(find.lastScored(), all);
    // The text is unchanged, so the kept ranking is returned and the counter stays at 1.
    const auto afterK = find.ranked("k").size();  // asked again: nothing ranked
    EXPECT_EQ(find.rankings(), 1);
    find.ranked("ke");
    // A title that contains "ke" also contains "k", so scoring only the matches of "k" loses
    // nothing.
    EXPECT_EQ(find.lastScored(), afterK);
    auto key = find.ranked("key");
    EXPECT_LT(find.lastScored(), all);
    // The matches of "key" aren't enough for "ke": "Keep templates in a synced folder" matches the
    // shorter text but was dropped for the longer one.
    find.ranked("ke");  // going back scores every entry again
    EXPECT_EQ(find.lastScored(), all);
    // Narrowing step by step must give the same titles in the same order as ranking "key" from
    // scratch.
    EXPECT_EQ(titles(key), titles(fresh.ranked("key")));
    // best then results for one text rank once; another text ranks again.
    const int before = find.rankings();
    find.best("Sec");
    find.results("Sec");
    EXPECT_EQ(find.rankings(), before + 1);
    // The kept ranking is looked up by the exact text, case included, so "sec" after "Sec" ranks
    // again although both match the same titles.
    find.results("sec");
    EXPECT_EQ(find.rankings(), before + 2);
}

TEST(HomeFind, GuessCompletesTheFirstPrefixMatchInItsOwnCase) {
    HomeFind find = HomeFind::build(sources());
    // The guess is the rest of the title after the typed letters: "sec" leaves "urity & Privacy"
    // of "Security & Privacy". Leading characters that normalising drops don't count, so "  ;tex"
    // leaves "tEdit".
    struct Case {
        const char* typed;
        std::optional<std::string> guess;
    } cases[] = {
        {"sec", std::string("urity & Privacy")},
        {"gen", std::string("eral")},
        {"keyboard", std::nullopt},  // the section itself, whole
        {"  ;tex", std::string("tEdit")},
        {"", std::nullopt},
        {"zzz", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(find.guess(c.typed), c.guess) << c.typed;
    // This form of guess() takes one entry and no index. The target has no bearing on the result,
    // so any will do.
    HomeFind::Entry security{"Security & Privacy", Kind::setting, HomeFind::Target::newTemplate()};
    EXPECT_EQ(HomeFind::guess(security, "sec"), std::optional<std::string>("urity & Privacy"));
    EXPECT_EQ(HomeFind::guess(security, "Security & Privacy"), std::nullopt);
}

TEST(HomeFind, ResultsSayWhereEachLivesAndListATemplateOnce) {
    HomeFind find = HomeFind::build(sources());
    auto than = find.results("than");
    ASSERT_FALSE(than.empty());
    EXPECT_EQ(than.front().entry.title, "thanks");  // the shorter of its two entries
    EXPECT_EQ(than.front().place, "");
    // Both entries of this template match "than" with equal uses. The ranking keeps both, but the
    // results drop the second one with the same shortcut.
    EXPECT_EQ(std::count_if(than.begin(), than.end(), [](const auto& r) { return r.entry.shortcut == std::optional<std::string>("thanks"); }), 1);
    // A section's own entry lives in "Settings", while a row inside it names the section too, as
    // in "Settings › Keyboard". The other kinds give the name of their kind.
    struct Case {
        const char* query;
        const char* title;
        const char* place;
    } cases[] = {
        {"keyboard", "Keyboard", "Settings"},
        {"emoji", "Emoji list", "Settings \u203A Keyboard"},
        {"new templ", "new template", "Action"},
        {"legal", "Legal", "Phrasebook"},
        {"shorten", "Shorten", "Extension"},
        {"textedit", "TextEdit", "App"},
    };
    for (const auto& c : cases) {
        auto r = find.results(c.query);
        ASSERT_FALSE(r.empty()) << c.query;
        EXPECT_EQ(r.front().entry.title, c.title) << c.query;
        EXPECT_EQ(r.front().place, c.place) << c.query;
    }
    // At most forty.
    HomeFind::Sources many;
    // All 55 names start with "Writer", so every one matches and only the limit can shorten the
    // list.
    for (int i = 0; i < 55; ++i) many.apps.push_back("Writer " + std::to_string(i));
    EXPECT_EQ(HomeFind::build(many).results("writer").size(), HomeFind::resultLimit);
}

TEST(HomeFind, HighlightsThePrefixTheWordOrTheFirstPlace) {
    // A range is a start and a length. In "Change a key" the word starts after nine characters, so
    // it is {9, 3}. The emoji takes two UTF-16 units and the space one, so "Keys" starts at 3.
    struct Case {
        const char* title;
        const char* query;
        std::optional<std::pair<int, int>> range;
    } cases[] = {
        {"Keyboard", "key", std::pair{0, 3}},
        {"Change a key", "KEY", std::pair{9, 3}},
        {"Monkeys", "key", std::pair{3, 3}},
        {"Caf\u00E9 notes", "cafe", std::pair{0, 4}},
        {"\U0001F600 Keys", "keys", std::pair{3, 4}},  // UTF-16 units
        {"don\u2019t stop", "don't", std::nullopt},  // matches, but apostrophes are not made alike here
        {"Keyboard", " ", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(HomeFind::matchedRange(c.title, c.query), c.range) << c.title << " / " << c.query;
}

TEST(HomeFind, SearchedAndExamplesFollowWhatTheIndexHolds) {
    HomeFind find = HomeFind::build(sources());
    // Phrasebooks are in the index, but this list doesn't mention them.
    EXPECT_EQ(find.searched(), (std::vector<std::string>{"templates", "Settings", "extensions", "apps"}));
    // One example for each kind: "addr" is the template with the most uses, 9, and "Keyboard" is
    // chosen although other sections stand before it. The phrasebook comes fourth, so it appears
    // only when four are asked for.
    EXPECT_EQ(titles(find.examples(3)), (std::vector<std::string>{"addr", "Keyboard", "Keyboard Maestro"}));
    EXPECT_EQ(titles(find.examples(4)), (std::vector<std::string>{"addr", "Keyboard", "Keyboard Maestro", "Legal"}));
    HomeFind::Sources bare;
    bare.sections = {SettingsSection::status, SettingsSection::keyboard};
    bare.phrasebooks = {"Legal"};
    HomeFind onlyPhrases = HomeFind::build(bare);
    // No extension was given here, yet "extensions" is still named; templates and apps drop out
    // when there are none.
    EXPECT_EQ(onlyPhrases.searched(), (std::vector<std::string>{"Settings", "extensions"}));
    // Three are asked for but only two kinds can give one, so the list is shorter, and the
    // phrasebook moves up into the free place.
    EXPECT_EQ(titles(onlyPhrases.examples(3)), (std::vector<std::string>{"Keyboard", "Legal"}));
}

TEST(HomeFind, OpeningCarriesOutTheTargetInTheAppModel) {
    testing::qtApp();
    AppModelOptions options;
    // Preferences are held in memory, so the test neither reads nor changes stored settings.
    options.preferences = std::make_shared<MemoryPreferences>();
    options.runningUnderTests = true;
    addDesktopServices(options);
    AppModel model(std::move(options));
    // The sources come from the model itself, so this also runs the path from a real model to an
    // index.
    HomeFind find = HomeFind::build(HomeFind::sourcesOf(model));
    auto key = find.best("change a key");
    ASSERT_TRUE(key);
    HomeFind::open(key->target, model);
    EXPECT_EQ(model.tab(), MainTab::settings);
    EXPECT_EQ(model.settingsSection, std::optional(SettingsSection::keyboard));
    std::set<std::string> ids;
    // Opened twice to show that each new template gets an identifier of its own; a reused one
    // would leave the set with a single element.
    for (int i = 0; i < 2; ++i) {
        HomeFind::open(HomeFind::Target::newTemplate(), model);
        ASSERT_TRUE(model.templateProposal);
        EXPECT_EQ(model.tab(), MainTab::templates);
        // A copy, because the next round opens another proposal in the model. The line below then
        // requires an identifier without capital letters.
        const std::string id = model.templateProposal->id;
        EXPECT_EQ(id, QString::fromStdString(id).toLower().toStdString());
        ids.insert(id);
    }
    EXPECT_EQ(ids.size(), 2u);
}

}  // namespace
}  // namespace moxel

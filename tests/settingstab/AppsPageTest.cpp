// The Apps section's rules: an application's state line and notes from its records, the list
// after the search in groups, and the preview band's tiles and sentence.
#include <gtest/gtest.h>

#include <functional>

#include "SettingsTab/AppsPage.h"

namespace moxel {
namespace {

// Sets only the identifier and the name; the rest keeps its defaults. The tests lean on those
// defaults: an untouched entry counts as on, with a readable screen and nothing shown yet, so each
// row states only what differs.
AppEntry::Facts facts(const std::string& name) {
    AppEntry::Facts f;
    f.id = "org.example." + name;
    f.name = name;
    return f;
}

// The rows fix the precedence. Off wins over everything, and an editor that needs enabling wins
// even over working. A switched editor or an unreadable screen asks for setup only while the app
// is not working: editorConfigured alone gives the restart line, and with working added it gives
// Works.
TEST(AppEntry, FirstRuleThatHoldsGivesTheStateAndOnlyWorkingStatesNameTheirOwnSpelling) {
    struct Case {
        const char* what;
        std::function<void(AppEntry::Facts&)> set;
        const char* status;
        // True where the user still has a step to take. An app whose text can't be read offers no
        // such step, so it stays false there, as it does for Off.
        bool setup;
    } cases[] = {
        {"nothing yet", [](auto&) {}, "No suggestions shown yet", false},
        {"off beats setup", [](auto& f) { f.off = true; f.needsEnabling = true; f.ownSpelling = true; }, "Off", false},
        {"editor off", [](auto& f) { f.needsEnabling = true; f.working = true; }, "Turn on accessibility mode", true},
        {"editor switched", [](auto& f) { f.editorConfigured = true; }, "Restart Writer to finish setup", true},
        {"switched and working", [](auto& f) { f.editorConfigured = true; f.working = true; }, "Works", false},
        {"no screen, not working", [](auto& f) { f.screenRecording = false; }, "Allow screen reading", true},
        {"no screen, reopen", [](auto& f) { f.screenRecording = false; f.screenNeedsReopen = true; },
         "Reopen Amber Moxel to read the screen", true},
        {"no screen but working", [](auto& f) { f.screenRecording = false; f.working = true; }, "Works", false},
        {"read from the screen", [](auto& f) { f.working = true; f.canvas = true; }, "Works, read from the screen", false},
        {"stuck", [](auto& f) { f.unreadable = true; }, "Can't read its text", false},
        {"own spelling", [](auto& f) { f.working = true; f.ownSpelling = true; }, "Works · checks its own spelling", false},
        {"own spelling and ours", [](auto& f) { f.working = true; f.ownSpelling = true; f.moxelSpelling = true; },
         "Works · checks its own spelling, and Moxel’s is on too", false},
        {"setup never gets the suffix", [](auto& f) { f.needsEnabling = true; f.ownSpelling = true; },
         "Turn on accessibility mode", true},
    };
    for (const Case& c : cases) {
        // Built afresh for each row, so no flag carries over. The name matters, since the restart
        // line contains it.
        AppEntry::Facts f = facts("Writer");
        c.set(f);
        const AppEntry e = AppEntry::make(f);
        EXPECT_EQ(e.status, c.status) << c.what;
        EXPECT_EQ(e.setup, c.setup) << c.what;
    }
}

// The button is decided apart from the state line: an app that is off but read from the screen
// still offers it, while one that works without the screen does not. Once permission is given and
// only a restart is missing, the text changes from asking to reopening.
TEST(AppEntry, ScreenButtonReopensOnceTheScreenMayBeReadAndAsksBefore) {
    struct Case {
        const char* what;
        std::function<void(AppEntry::Facts&)> set;
        const char* button;
    } cases[] = {
        {"screen readable", [](auto&) {}, ""},
        {"not yet allowed", [](auto& f) { f.screenRecording = false; }, "Allow screen reading"},
        {"allowed, waiting for a fresh start", [](auto& f) { f.screenRecording = false; f.screenNeedsReopen = true; },
         "Reopen Now"},
        {"read from the screen, off", [](auto& f) { f.screenRecording = false; f.canvas = true; f.off = true; },
         "Allow screen reading"},
        {"working without the screen", [](auto& f) { f.screenRecording = false; f.working = true; }, ""},
    };
    for (const Case& c : cases) {
        AppEntry::Facts f = facts("Writer");
        c.set(f);
        EXPECT_EQ(AppEntry::make(f).screenButton, c.button) << c.what;
    }
}

// Four flags give four notes in a fixed order: editor setup, reading from the screen, spelling,
// signature. Being off replaces the state line but removes none of them.
TEST(AppEntry, NotesComeInTheirOrderAndStayWhenTheAppIsOff) {
    AppEntry::Facts f = facts("Writer");
    f.off = true;
    f.needsEnabling = true;
    f.canvas = true;
    f.ownSpelling = true;
    f.richSignature = true;
    AppEntry e = AppEntry::make(f);
    // ASSERT rather than EXPECT, because the lines below index the notes and would read past the
    // end of a shorter list.
    ASSERT_EQ(e.notes.size(), 4u);
    // Searching backwards from position 0 can match only at the start, so this is a prefix check
    // that leaves the rest of the note free to change.
    EXPECT_EQ(e.notes[0].rfind("Writer shares its editor text", 0), 0u);
    EXPECT_EQ(e.notes[1], "Writer draws its own text, so the cursor and font are read from the screen as you type. "
                          "This needs screen reading.");
    EXPECT_EQ(e.notes[2], AppEntry::spellingNote("Writer", false));
    EXPECT_EQ(e.notes[3].rfind("Your signature is pasted in Writer", 0), 0u);

    // Stuck without the screen: the lined-up note, then the stuck note.
    f = facts("Writer");
    // The facts were just replaced, so canvas is false again. That is why the first note speaks of
    // lining up with the text and not of an app that draws its own.
    f.unreadable = true;
    f.screenRecording = false;
    e = AppEntry::make(f);
    ASSERT_EQ(e.notes.size(), 2u);
    EXPECT_EQ(e.notes[0], "Suggestions in Writer are lined up with its text and font on screen, which needs screen reading.");
    EXPECT_EQ(e.notes[1].rfind("Writer doesn't share its text", 0), 0u);
    EXPECT_EQ(AppEntry::spellingNote("Writer", true),
              "Writer checks spelling and grammar itself. Moxel’s marks and typo fixes are on here too, as you asked.");
    EXPECT_TRUE(AppEntry::make(facts("Plain")).notes.empty());
}

std::vector<std::string> appNames(const AppsList::Group& group) {
    std::vector<std::string> out;
    for (const auto& e : group.entries) out.push_back(e.name);
    return out;
}

// Sorting ignores letter case and reads digits as numbers, so app 2 comes before App 10. A plain
// byte comparison would put App 10 first, both for its capital and because 1 sorts before 2.
TEST(AppsList, SearchMatchesNameOrIdentifierAsTypedAndGroupsSortedAsFilesAre) {
    std::vector<AppEntry> entries;
    // Every app starts as working, which puts it in the middle group unless the optional callback
    // changes that. The callback runs after the defaults so that it can override them, and is
    // tested first because calling an empty std::function throws.
    auto add = [&](const std::string& name, const std::string& id, std::function<void(AppEntry::Facts&)> set = {}) {
        AppEntry::Facts f = facts(name);
        f.id = id;
        f.working = true;
        if (set) set(f);
        entries.push_back(AppEntry::make(f));
    };
    add("App 10", "com.maker.ten");
    add("app 2", "com.maker.two");
    add("Mail", "org.mail");
    add("Writer", "org.writer", [](auto& f) { f.off = true; });
    // Still marked as working, yet it belongs under Needs setup, since needsEnabling comes first.
    add("Code", "org.code", [](auto& f) { f.needsEnabling = true; });

    auto groups = AppsList::groups(entries, "");
    // An empty search keeps all five apps: one needing setup, three working, one off, in that
    // order of groups.
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].title, "Needs setup");
    EXPECT_EQ(appNames(groups[1]), (std::vector<std::string>{"app 2", "App 10", "Mail"}));
    EXPECT_EQ(groups[2].title, "Off");
    // A maker's prefix finds its apps by identifier; letter case aside.
    groups = AppsList::groups(entries, "COM.MAKER");
    // Groups left without a match are dropped, not returned empty, so indexes into the result
    // depend on the search.
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(appNames(groups[0]), (std::vector<std::string>{"app 2", "App 10"}));
    // The text is taken as typed: a trailing space must be there.
    EXPECT_TRUE(AppsList::groups(entries, "Mail ").empty());
    // Counts groups, not apps: both app 2 and App 10 match with the space inside their names, and
    // both are in the same group.
    EXPECT_EQ(AppsList::groups(entries, "app ").size(), 1u);
    EXPECT_TRUE(AppsList::groups(entries, "nothing").empty());
}

// Seven apps go in and six tiles come out. The five that are on come first, sorted by name, which
// moves Zed from the front to fifth. The two that are off follow in the same order, so Alpha takes
// the sixth tile and Off one is left out.
TEST(AppsPreview, TilesPutTheAppsOnFirstAndTheSentenceCountsThisLaunch) {
    std::vector<AppEntry> entries;
    for (const char* name : {"Zed", "Alpha", "Off one", "B", "C", "D", "E"}) {
        AppEntry::Facts f = facts(name);
        f.off = std::string(name) == "Off one" || std::string(name) == "Alpha";
        entries.push_back(AppEntry::make(f));
    }
    std::vector<std::string> order;
    for (const auto& e : AppsPreview::tiles(entries)) order.push_back(e.name);
    EXPECT_EQ(order, (std::vector<std::string>{"B", "C", "D", "E", "Zed", "Alpha"}));
    // The arguments are the number of apps that are on and the names of those that are off. A
    // single app that is off is named, while two or more are only counted; none of either kind
    // gives a sentence of its own.
    EXPECT_EQ(AppsPreview::sentence(0, {}), "None met yet");
    EXPECT_EQ(AppsPreview::sentence(1, {}), "On in 1 app");
    EXPECT_EQ(AppsPreview::sentence(0, {"Mail"}), "On in 0 apps, off in Mail");
    EXPECT_EQ(AppsPreview::sentence(4, {"Mail", "Writer"}), "On in 4 apps, off in 2");
}

}  // namespace
}  // namespace moxel

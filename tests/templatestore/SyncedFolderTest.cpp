// The synced folder: moving the files in and out, merging with another computer's copy,
// refreshing, folding the conflict copies that sync tools leave (Syncthing, Dropbox, Nextcloud
// and numbered copies), deletions that stay deleted, merges cut to what a pack may hold, and
// the folder watch that refreshes soon after the sync tool writes.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "TemplateStore/ClockTimers.h"
#include "TemplateStore/FolderWatch.h"
#include "TemplateStore/SyncedFolder.h"
#include "TemplateStore/TemplateFiles.h"
#include "support/ThreadNames.h"
#include "templatestore/StoreRig.h"

using namespace moxel;
using namespace moxel::test;
namespace fs = std::filesystem;

namespace {

Template stampedTemplate(const std::string& trigger, const std::string& text, const std::string& updated) {
    Template t = makeTemplate(trigger, text);
    t.updated = updated;
    return t;
}

void setModified(const fs::path& file, int secondsAgo) {
    fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::seconds(secondsAgo));
}

}  // namespace

TEST(SyncedFolder, MovesInMergingWithAnotherComputersCopy) {
    PinnedMoment pinned;
    StoreRig rig;
    fs::path cloud = rig.folder.path() / "Nextcloud" / "Amber Moxel";
    Template shared = stampedTemplate("sig", "local older", "2026-01-01T00:00:00Z");
    Template there = shared;
    there.text = "cloud newer";
    there.updated = "2026-02-01T00:00:00Z";
    writeText(rig.storage() / "MyTemplates.json",
              TemplatePack::mine({shared, makeTemplate("local-only", "l")}, std::nullopt).encoded());
    writeText(cloud / "MyTemplates.json", TemplatePack::mine({there, makeTemplate("cloud-only", "c")}, std::nullopt).encoded());
    setModified(rig.storage() / "MyTemplates.json", 10);
    writeText(rig.storage() / "Me.json", R"({"values":{"name":"Local Ned"}})");
    writeText(cloud / "Me.json", R"({"values":{"name":"Cloud Ned"}})");
    writeText(rig.storage() / "Templates" / "library.local.json", makePack("library.local", "L", {makeTemplate("l1", "x")}).encoded());
    writeText(cloud / "Templates" / "library.cloud.json", makePack("library.cloud", "C", {makeTemplate("c1", "x")}).encoded());
    writeText(cloud / "TemplateState.json", R"({"sources":{"library.cloud":"library","library.local":"community"},"fromLibrary":["library.cloud"],"disabled":["x","a"]})");
    auto& store = rig.loaded();
    auto sources = store.sources();

    EXPECT_FALSE(store.setInICloud(true));
    EXPECT_EQ(rig.errors.back(), "Choose a synced folder first.");
    ASSERT_TRUE(store.setInICloud(true, cloud.string()));
    EXPECT_TRUE(store.inICloud());
    EXPECT_EQ(store.root(), cloud);
    EXPECT_EQ(rig.preferences->string("templatesCloudFolder"), cloud.string());
    EXPECT_TRUE(rig.preferences->boolValue("templatesInICloud"));
    // The cloud file is newer, so it is the base; the local-only template survives.
    EXPECT_EQ(triggersOf(store.mine()), (std::vector<std::string>{"sig", "cloud-only", "local-only"}));
    EXPECT_EQ(store.mine().templates[0].text, "cloud newer");
    EXPECT_EQ(store.me().value("name"), "Cloud Ned");
    EXPECT_EQ(store.packs().size(), 2u);
    EXPECT_EQ(store.sources().at("library.local"), TemplateSource::community);
    auto state = pythonReads({{cloud / "MyTemplates.json", true},
                              {cloud / "Me.json", true},
                              {cloud / "Templates" / "library.local.json", true},
                              {cloud / "Templates" / "library.cloud.json", true},
                              {cloud / "TemplateState.json", false}});
    ASSERT_TRUE(state);
    EXPECT_NE(std::string(state.message()).find("\"disabled\": [\"a\", \"x\"]"), std::string::npos) << state.message();
    // Already there: a second call with another folder changes nothing.
    EXPECT_TRUE(store.setInICloud(true, (rig.folder.path() / "elsewhere").string()));
    EXPECT_EQ(store.cloudFolder(), cloud.string());

    // Back to this computer: everything is copied back and unlearned packs pruned.
    writeText(rig.storage() / "Templates" / "library.stale.json", makePack("library.stale", "S", {makeTemplate("s", "x")}).encoded());
    writeText(rig.storage() / "Templates" / "notes.txt", "kept");
    ASSERT_TRUE(store.setInICloud(false));
    EXPECT_EQ(store.root(), rig.storage());
    EXPECT_FALSE(fs::exists(rig.storage() / "Templates" / "library.stale.json"));
    EXPECT_TRUE(fs::exists(rig.storage() / "Templates" / "notes.txt"));
    EXPECT_EQ(triggersOf(store.mine()), (std::vector<std::string>{"sig", "cloud-only", "local-only"}));
    EXPECT_TRUE(fs::exists(cloud / "MyTemplates.json"));
    (void)sources;
}

// A pack learned while the files are in the synced folder keeps its records: the state file
// written before the reload names it, so the reload does not drop them.
TEST(SyncedFolder, APackLearnedThereKeepsItsRecords) {
    PinnedMoment pinned;
    StoreRig rig;
    fs::path cloud = rig.folder.path() / "Nextcloud" / "Amber Moxel";
    auto& store = rig.loaded();
    ASSERT_TRUE(store.setInICloud(true, cloud.string()));
    std::vector<Template> twenty;
    for (int i = 0; i < 20; ++i) twenty.push_back(makeTemplate("t" + std::to_string(i), "x"));
    const std::string full = makePack("library.kit", "Kit", twenty).encoded();
    store.install(full, TemplateSource::library, {TemplateStore::PartKind::templates, {twenty[0].id, twenty[1].id}});
    ASSERT_EQ(store.packs().size(), 1u);
    EXPECT_EQ(store.partial(), (std::map<std::string, int64_t>{{"library.kit", 20}}));
    EXPECT_EQ(store.untaught(store.packs()[0]), 18);
    EXPECT_EQ(store.sources().at("library.kit"), TemplateSource::library);
    store.load();
    EXPECT_EQ(store.untaught(store.packs()[0]), 18);
    auto state = TemplateSync::State::decode(fileText(cloud / "TemplateState.json"));
    ASSERT_TRUE(state);
    EXPECT_EQ(state->partial, (std::map<std::string, int64_t>{{"library.kit", 20}}));
    EXPECT_EQ(state->sources.at("library.kit"), TemplateSource::library);
    // Unlearned, it leaves the file.
    store.remove("library.kit");
    state = TemplateSync::State::decode(fileText(cloud / "TemplateState.json"));
    ASSERT_TRUE(state);
    EXPECT_TRUE(state->partial.empty());
    EXPECT_FALSE(state->sources.count("library.kit"));
}

TEST(SyncedFolder, ReportsAFailedMove) {
    PinnedMoment pinned;
    StoreRig rig;
    fs::path cloud = rig.folder.path() / "Sync";
    writeText(rig.storage() / "Templates" / "a.one.json", makePack("a.one", "A", {makeTemplate("a", "x")}).encoded());
    writeText(rig.storage() / "Templates" / "b.two.json", makePack("b.two", "B", {makeTemplate("b", "x")}).encoded());
    writeText(rig.storage() / "Templates" / "c.three.json", makePack("c.three", "C", {makeTemplate("c", "x")}).encoded());
    fs::create_directories(cloud / "Templates" / "c.three.json");  // a folder where the file must go
    auto& store = rig.loaded();
    EXPECT_FALSE(store.setInICloud(true, cloud.string()));
    EXPECT_EQ(rig.errors.back(), "Could not write to the synced folder.");
    EXPECT_FALSE(store.inICloud());
    EXPECT_TRUE(fs::exists(cloud / "Templates" / "a.one.json"));
    EXPECT_TRUE(fs::exists(cloud / "MyTemplates.json"));
    EXPECT_FALSE(rig.preferences->boolValue("templatesInICloud"));
}

// Files of another computer's that do not read are kept whole, and the user is told, before
// the merged files are written over them.
TEST(SyncedFolder, KeepsDamagedFilesOfTheFolderAside) {
    PinnedMoment pinned;
    StoreRig rig;
    fs::path cloud = rig.folder.path() / "Sync";
    const std::string damagedPack = "{\"schemaVersion\": 2, \"templ";
    const std::string damagedMe = "{\"values\": {\"name\": \"Ned";
    writeText(cloud / "MyTemplates.json", damagedPack);
    writeText(cloud / "Me.json", damagedMe);
    writeText(rig.storage() / "Me.json", R"({"values":{"name":"Local Ned"}})");
    auto& store = rig.loaded();
    ASSERT_TRUE(store.save(makeTemplate("sig", "Thanks"), std::nullopt));

    ASSERT_TRUE(store.setInICloud(true, cloud.string()));
    EXPECT_EQ(store.root(), cloud);
    EXPECT_EQ(fileText(cloud / "MyTemplates.json.corrupt"), damagedPack);
    EXPECT_EQ(fileText(cloud / "Me.json.corrupt"), damagedMe);
    EXPECT_EQ(rig.errors, (std::vector<std::string>{
                              "MyTemplates.json in the synced folder could not be read. It is kept beside it as "
                              "MyTemplates.json.corrupt.",
                              "Me.json in the synced folder could not be read. It is kept beside it as Me.json.corrupt.",
                          }));
    // This computer's templates and details take the damaged files' places.
    EXPECT_EQ(triggersOf(store.mine()), std::vector<std::string>{"sig"});
    EXPECT_EQ(store.me().value("name"), "Local Ned");
    EXPECT_TRUE(pythonReads({{cloud / "MyTemplates.json", true}, {cloud / "Me.json", true}}));
}

TEST(SyncedFolder, MovesIntoASubfolderOfAFolderOfTheUsersFiles) {
    PinnedMoment pinned;
    StoreRig rig;
    const fs::path home = rig.folder.path() / "home";
    writeText(home / "Templates" / "Letter.odt", "the user's own file template");
    writeText(home / "Sync" / "holiday.jpg", "a photo");
    writeText(home / "Nextcloud" / "Amber Moxel" / "MyTemplates.json", "{}");
    writeText(home / "Nextcloud" / "notes.txt", "notes");
    writeText(home / "Dropbox" / "MyTemplates.json", "{}");
    writeText(home / "Dropbox" / "notes.txt", "kept by an older version beside the templates");
    writeText(home / "Shared" / "MyTemplates 2.json", "{}");
    writeText(home / "Shared" / ".ambermoxel.lock", "");
    writeText(home / "Shared" / "Templates" / "library.a.json", "{}");
    fs::create_directories(home / "Empty");
    struct Case {
        fs::path picked;
        fs::path used;
    };
    const std::vector<Case> cases = {
        {home, home / "Amber Moxel"},
        {home / "", home / "Amber Moxel"},
        {rig.folder.path(), rig.folder.path() / "Amber Moxel"},  // above the home folder
        {"/", "/Amber Moxel"},
        {home / "Templates", home / "Templates" / "Amber Moxel"},
        {home / "Sync", home / "Sync" / "Amber Moxel"},
        {home / "Nextcloud", home / "Nextcloud" / "Amber Moxel"},
        {home / "Dropbox", home / "Dropbox"},  // the templates are there already
        {home / "Shared", home / "Shared"},    // nothing but the store's own files
        {home / "Empty", home / "Empty"},
        {home / "New", home / "New"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(syncedfolder::target(c.picked, home), c.used) << c.picked;

    // Picking a folder of the user's files moves the templates into its subfolder; the user's
    // files stay as they were.
    const char* kept = std::getenv("HOME");
    const std::string before = kept ? kept : "";
    ::setenv("HOME", home.c_str(), 1);
    auto& store = rig.loaded();
    ASSERT_TRUE(store.save(makeTemplate("sig", "Thanks"), std::nullopt));
    const bool moved = store.setInICloud(true, home.string());
    if (kept) ::setenv("HOME", before.c_str(), 1);
    else ::unsetenv("HOME");
    ASSERT_TRUE(moved);
    EXPECT_EQ(store.root(), home / "Amber Moxel");
    EXPECT_EQ(store.cloudFolder(), (home / "Amber Moxel").string());
    EXPECT_EQ(rig.preferences->string("templatesCloudFolder"), (home / "Amber Moxel").string());
    EXPECT_FALSE(fs::exists(home / "MyTemplates.json"));
    EXPECT_EQ(TemplateFiles::list(home / "Templates"), std::vector<fs::path>{home / "Templates" / "Letter.odt"});
    EXPECT_TRUE(fs::exists(home / "Amber Moxel" / "MyTemplates.json"));
}

TEST(SyncedFolder, RefreshesAndFoldsConflictCopies) {
    PinnedMoment pinned;
    StoreRig rig;
    fs::path cloud = rig.folder.path() / "Dropbox";
    auto& store = rig.loaded();
    ASSERT_TRUE(store.save(makeTemplate("sig", "Thanks"), std::nullopt));
    ASSERT_TRUE(store.setInICloud(true, cloud.string()));

    // Another computer rewrote the own pack: a refresh reads it and tells of the edit.
    int edits = rig.edits;
    writeText(cloud / "MyTemplates.json",
              TemplatePack::mine({store.mine().templates[0], makeTemplate("remote", "from afar")}, std::nullopt).encoded());
    store.refreshFromCloud();
    EXPECT_EQ(triggersOf(store.mine()), (std::vector<std::string>{"sig", "remote"}));
    EXPECT_EQ(rig.edits, edits + 1);
    store.refreshFromCloud();
    EXPECT_EQ(rig.edits, edits + 1);

    auto copy = [&](const std::string& name, const std::string& trigger) {
        writeText(cloud / name, TemplatePack::mine({makeTemplate(trigger, "from " + name)}, std::nullopt).encoded());
    };
    copy("MyTemplates.sync-conflict-20261017-140500-ABCDEFG.json", "syncthing");
    copy("MyTemplates (Ned's conflicted copy 2026-10-17).json", "dropbox");
    copy("MyTemplates (conflicted copy 2026-10-17 140500).json", "nextcloud");
    copy("MyTemplates 2.json", "numbered");
    writeText(cloud / "MyTemplates (broken).json", "not a pack");
    copy("MyTemplates2.json", "no-space");
    copy("MyTemplates 2.txt", "text-file");
    store.refreshFromCloud();
    EXPECT_EQ(triggersOf(store.mine()),
              (std::vector<std::string>{"sig", "remote", "dropbox", "nextcloud", "numbered", "syncthing"}));
    for (const auto& file : TemplateFiles::list(cloud)) EXPECT_FALSE(TemplateStore::isConflictCopy(file.filename().string())) << file;
    EXPECT_TRUE(fs::exists(cloud / "MyTemplates2.json"));
    EXPECT_TRUE(fs::exists(cloud / "MyTemplates 2.txt"));
    EXPECT_TRUE(pythonReads(cloud / "MyTemplates.json"));

    // The synced folder gone: nothing happens.
    fs::remove_all(cloud);
    edits = rig.edits;
    store.refreshFromCloud();
    EXPECT_EQ(rig.edits, edits);
    EXPECT_EQ(store.mine().templates.size(), 6u);
}

// A template deleted here is not brought back by a conflict copy or another computer's older
// copy that still holds it; deletions made elsewhere travel in the synced state.
TEST(SyncedFolder, DeletionsStayDeleted) {
    PinnedMoment pinned;
    StoreRig rig;
    fs::path cloud = rig.folder.path() / "Syncthing";
    auto& store = rig.loaded();
    ASSERT_TRUE(store.save(makeTemplate("keep", "k"), std::nullopt));
    ASSERT_TRUE(store.save(makeTemplate("gone", "g"), std::nullopt));
    ASSERT_TRUE(store.setInICloud(true, cloud.string()));
    TemplatePack before = store.mine();
    rig.wall += std::chrono::minutes(5);
    store.deleteTemplate("gone");
    writeText(cloud / "MyTemplates.sync-conflict-20261017-141000-XYZ.json", before.encoded());
    store.refreshFromCloud();
    EXPECT_EQ(triggersOf(store.mine()), std::vector<std::string>{"keep"});
    auto state = TemplateSync::State::decode(fileText(cloud / "TemplateState.json"));
    ASSERT_TRUE(state);
    EXPECT_TRUE(state->deleted.count(before.templates[1].id));

    // Another computer deleted "keep": its state says so, and its conflict copy of an older own
    // pack does not bring the template back here.
    TemplatePack older = store.mine();
    auto remote = *state;
    remote.deleted[older.templates[0].id] = "2026-10-17T13:20:00Z";
    writeText(cloud / "TemplateState.json", remote.encoded());
    writeText(cloud / "MyTemplates.json", TemplatePack::mine({}, std::nullopt).encoded());
    writeText(cloud / "MyTemplates 2.json", older.encoded());
    store.refreshFromCloud();
    EXPECT_TRUE(store.mine().templates.empty());
    EXPECT_FALSE(fs::exists(cloud / "MyTemplates 2.json"));
}

// A merge never writes an own pack the reader refuses: what does not fit is left out and said.
TEST(SyncedFolder, ConflictCopiesNeverOverfillThePack) {
    PinnedMoment pinned;
    StoreRig rig;
    fs::path cloud = rig.folder.path() / "Sync";
    std::vector<Template> mine, theirs;
    for (int i = 0; i < 295; ++i) mine.push_back(makeTemplate("m" + std::to_string(i), "x"));
    for (int i = 0; i < 10; ++i) theirs.push_back(makeTemplate("t" + std::to_string(i), "y"));
    writeText(rig.storage() / "MyTemplates.json", TemplatePack::mine(mine, std::nullopt).encoded());
    auto& store = rig.loaded();
    ASSERT_TRUE(store.setInICloud(true, cloud.string()));
    writeText(cloud / "MyTemplates (conflicted copy).json", TemplatePack::mine(theirs, std::nullopt).encoded());
    store.refreshFromCloud();
    EXPECT_EQ(store.mine().templates.size(), 300u);
    ASSERT_FALSE(rig.errors.empty());
    EXPECT_EQ(rig.errors.back().rfind("You can keep up to 300 templates of your own, so these from another copy were left out: ", 0), 0u);
    EXPECT_NO_THROW(TemplatePack::decode(fileText(cloud / "MyTemplates.json")));

    // An own pack that does not read is left with its copies for a later refresh.
    writeText(cloud / "MyTemplates.json", "half a file");
    writeText(cloud / "MyTemplates 3.json", TemplatePack::mine(theirs, std::nullopt).encoded());
    store.refreshFromCloud();
    EXPECT_TRUE(fs::exists(cloud / "MyTemplates 3.json"));
    EXPECT_EQ(fileText(cloud / "MyTemplates.json"), "half a file");
}

TEST(SyncedFolder, WatchesTheFolderAndRefreshesSoonAfter) {
    PinnedMoment pinned;
    StoreRig rig;
    fs::path cloud = rig.folder.path() / "Sync";
    writeText(cloud / "MyTemplates.json", TemplatePack::mine({}, std::nullopt).encoded());
    rig.preferences->set(PreferenceValue(true), "templatesInICloud");
    rig.preferences->set(PreferenceValue(cloud.string()), "templatesCloudFolder");
    rig.make([](TemplateStore::Dependencies& d) { d.watch = makeFolderWatch(); });
    rig.started();
    EXPECT_EQ(rig.store->root(), cloud);
    int edits = rig.edits;
    writeText(cloud / "MyTemplates.json",
              TemplatePack::mine({makeTemplate("arrived", "x")}, std::nullopt).encoded());
    rig.queue->runNext();  // the watch's notice
    rig.queue->drain();
    rig.clock->advance(duration(1.0));
    rig.queue->runNext();  // the refresh a second later
    rig.queue->drain();
    EXPECT_EQ(triggersOf(rig.store->mine()), std::vector<std::string>{"arrived"});
    EXPECT_GT(rig.edits, edits);
    rig.store->stop();
}

TEST(ClockTimers, RunOnTheClockThroughTheQueue) {
    auto clock = std::make_shared<ManualClock>();
    auto queue = std::make_shared<ManualMainQueue>();
    ClockTimers timers(clock, queue);
    std::vector<std::string> fired;
    timers.after(30, [&] { fired.push_back("once"); });
    auto repeat = timers.after(10, [&] { fired.push_back("every"); }, 10.0);
    clock->advance(duration(10));
    queue->runNext();
    EXPECT_EQ(fired, std::vector<std::string>{"every"});
    clock->advance(duration(20));
    queue->runNext();
    queue->runNext();
    queue->drain();
    EXPECT_EQ(fired.size(), 3u);
    timers.cancel(repeat);
    clock->advance(duration(100));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    queue->drain();
    EXPECT_EQ(fired.size(), 3u);
    timers.stop();
}

// Every set of timers on one clock and queue shares one worker, which starts with the first wait
// of any of them and ends with the last set; a set's stop drops its own waits only.
TEST(ClockTimers, SetsOnOneClockShareAWorkerStartedWithTheFirstWait) {
    auto clock = std::make_shared<ManualClock>();
    auto queue = std::make_shared<ManualMainQueue>();
    const int before = threadsNamed("clock timers");
    const int threads = threadCount();
    {
        auto a = std::make_unique<ClockTimers>(clock, queue);
        auto b = std::make_unique<ClockTimers>(clock, queue);
        EXPECT_EQ(threadCount(), threads);
        std::vector<std::string> fired;
        a->after(5, [&] { fired.push_back("a"); }, 5.0);
        b->after(5, [&] { fired.push_back("b"); });
        clock->waitForSleepers(1);
        EXPECT_EQ(threadsNamed("clock timers"), before + 1);
        EXPECT_EQ(a->waiting(), 1u);
        EXPECT_EQ(b->waiting(), 1u);

        b->stop();
        EXPECT_EQ(b->waiting(), 0u);
        EXPECT_EQ(b->after(1, [&] { fired.push_back("late"); }), 0u);  // a stopped set waits no more
        clock->advance(duration(5));
        queue->runNext();
        queue->drain();
        EXPECT_EQ(fired, std::vector<std::string>{"a"});
        EXPECT_EQ(a->waiting(), 1u);  // it repeats

        // Timers on another clock have a worker of their own.
        auto otherClock = std::make_shared<ManualClock>();
        ClockTimers other(otherClock, queue);
        other.after(1, [] {});
        otherClock->waitForSleepers(1);
        EXPECT_EQ(threadsNamed("clock timers"), before + 2);
    }
    EXPECT_EQ(threadsNamed("clock timers"), before);
}

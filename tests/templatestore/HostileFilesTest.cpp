// Hostile input in the template folders: giant sparse files, files whose size says less than
// they hold, more conflict copies than a refresh should read, copies that are no pack, and links
// planted at the names the store writes. Nothing is read past its bound, nothing is written
// through a link, and nothing the user had is lost.
#include <gtest/gtest.h>
#include <unistd.h>

#include "TemplateStore/TemplateFiles.h"
#include "templatestore/HostileFiles.h"
#include "templatestore/StoreRig.h"

using namespace moxel;
using namespace moxel::test;
namespace fs = std::filesystem;

namespace {

// Far more than the small files of a folder, far less than a giant.
constexpr uint64_t smallReads = 4'000'000;

bool isLink(const fs::path& path) {
    std::error_code error;
    return fs::is_symlink(fs::symlink_status(path, error));
}

}  // namespace

TEST(HostileTemplateFiles, ReadNothingPastTheLimit) {
    TemporaryFolder folder;
    fs::path exact = folder.path() / "exact.json", over = folder.path() / "over.json", huge = folder.path() / "huge.json";
    writeText(exact, std::string(TemplateFiles::packLimit, 'x'));
    writeText(over, std::string(TemplateFiles::packLimit + 1, 'x'));
    sparseFile(huge, giant);
    struct Case {
        const char* name;
        fs::path file;
        std::size_t limit;
        std::optional<std::size_t> bytes;
        bool tooLarge;
    };
    const Case cases[] = {
        {"exactly the limit", exact, TemplateFiles::packLimit, TemplateFiles::packLimit, false},
        {"one byte past it", over, TemplateFiles::packLimit, std::nullopt, true},
        {"a giant sparse file", huge, TemplateFiles::packLimit, std::nullopt, true},
        // Its size says 0 yet it holds more than 16 bytes: the read itself stops.
        {"a file larger than its size says", "/proc/self/maps", 16, std::nullopt, true},
        {"missing", folder.path() / "missing.json", TemplateFiles::packLimit, std::nullopt, false},
        {"a folder", folder.path(), TemplateFiles::packLimit, std::nullopt, false},
    };
    for (const auto& c : cases) {
        auto before = bytesReadSoFar();
        auto got = TemplateFiles::readAtMost(c.file, c.limit);
        auto after = bytesReadSoFar();
        EXPECT_EQ(got.tooLarge, c.tooLarge) << c.name;
        EXPECT_EQ(got.data ? std::optional<std::size_t>(got.data->size()) : std::nullopt, c.bytes) << c.name;
        if (before && after) EXPECT_LE(*after - *before, c.limit + 1 + countReads) << c.name;
    }
}

// A sync tool's copy of 64 MiB, copies that are no pack or another pack: none is read past the
// pack limit, none is deleted unmerged, none is read again at the next refresh.
TEST(HostileSyncedFolder, CopiesThatCannotBeFoldedAreSetAsideUnread) {
    if (!bytesReadSoFar()) GTEST_SKIP() << "no read count in /proc/self/io";
    PinnedMoment pinned;
    StoreRig rig;
    fs::path cloud = rig.folder.path() / "Sync";
    auto& store = rig.loaded();
    ASSERT_TRUE(store.save(makeTemplate("sig", "Thanks"), std::nullopt));
    ASSERT_TRUE(store.setInICloud(true, cloud.string()));
    sparseFile(cloud / "MyTemplates 2.json", giant);
    writeText(cloud / "MyTemplates (broken).json", "not a pack");
    std::string other = makePack("library.other", "Other", {makeTemplate("lib", "x")}).encoded();
    writeText(cloud / "MyTemplates (another pack).json", other);
    writeText(cloud / "MyTemplates 3.json", TemplatePack::mine({makeTemplate("numbered", "n")}, std::nullopt).encoded());

    auto before = bytesReadSoFar();
    store.refreshFromCloud();
    EXPECT_LT(*bytesReadSoFar() - *before, smallReads);
    EXPECT_EQ(triggersOf(store.mine()), (std::vector<std::string>{"sig", "numbered"}));
    for (const auto& file : TemplateFiles::list(cloud)) EXPECT_FALSE(TemplateStore::isConflictCopy(file.filename().string())) << file;
    EXPECT_EQ(fs::file_size(cloud / "MyTemplates 2.json.corrupt"), giant);
    EXPECT_EQ(fileText(cloud / "MyTemplates (broken).json.corrupt"), "not a pack");
    EXPECT_EQ(fileText(cloud / "MyTemplates (another pack).json.corrupt"), other);

    before = bytesReadSoFar();
    store.refreshFromCloud();
    EXPECT_LT(*bytesReadSoFar() - *before, smallReads);
    EXPECT_FALSE(fs::exists(cloud / "MyTemplates 2.json.corrupt.2"));
    EXPECT_EQ(triggersOf(store.mine()), (std::vector<std::string>{"sig", "numbered"}));
}

TEST(HostileSyncedFolder, ReadsAFewConflictCopiesPerRefresh) {
    PinnedMoment pinned;
    StoreRig rig;
    fs::path cloud = rig.folder.path() / "Sync";
    auto& store = rig.loaded();
    ASSERT_TRUE(store.setInICloud(true, cloud.string()));
    const std::size_t copies = TemplateStore::conflictCopiesPerRefresh + 4;
    for (std::size_t i = 0; i < copies; ++i) {
        std::string n = std::to_string(i + 2);
        writeText(cloud / ("MyTemplates " + n + ".json"),
                  TemplatePack::mine({makeTemplate("c" + n, "x")}, std::nullopt).encoded());
    }
    auto left = [&] {
        std::size_t count = 0;
        for (const auto& file : TemplateFiles::list(cloud)) count += TemplateStore::isConflictCopy(file.filename().string());
        return count;
    };
    store.refreshFromCloud();
    EXPECT_EQ(left(), 4u);
    EXPECT_EQ(store.mine().templates.size(), TemplateStore::conflictCopiesPerRefresh);
    store.refreshFromCloud();
    EXPECT_EQ(left(), 0u);
    EXPECT_EQ(store.mine().templates.size(), copies);
}

// A giant own pack or details file is moved aside whole, not read or copied; the store starts
// empty and writes new files beside it.
TEST(HostileSyncedFolder, GiantOwnFilesAreMovedAsideUnread) {
    if (!bytesReadSoFar()) GTEST_SKIP() << "no read count in /proc/self/io";
    PinnedMoment pinned;
    StoreRig rig;
    sparseFile(rig.storage() / "MyTemplates.json", giant);
    sparseFile(rig.storage() / "Me.json", TemplateFiles::recordLimit + 1);
    writeText(rig.storage() / "Templates" / "a.pack.json", makePack("a.pack", "A", {makeTemplate("a", "x")}).encoded());
    sparseFile(rig.storage() / "Templates" / "b.pack.json", giant);
    auto before = bytesReadSoFar();
    auto& store = rig.loaded();
    EXPECT_LT(*bytesReadSoFar() - *before, smallReads);
    EXPECT_TRUE(store.mine().templates.empty());
    EXPECT_TRUE(store.me().values.empty());
    ASSERT_EQ(store.packs().size(), 1u);
    EXPECT_EQ(fs::file_size(rig.storage() / "MyTemplates.json.corrupt"), giant);
    EXPECT_EQ(fs::file_size(rig.storage() / "Me.json.corrupt"), TemplateFiles::recordLimit + 1);
    ASSERT_TRUE(store.save(makeTemplate("sig", "Thanks"), std::nullopt));
    EXPECT_EQ(triggersOf(TemplatePack::decode(fileText(rig.storage() / "MyTemplates.json"))), std::vector<std::string>{"sig"});
    EXPECT_EQ(fs::file_size(rig.storage() / "MyTemplates.json.corrupt"), giant);
}

// A version history past the bound is never read, so it is not written over either.
TEST(HostileSyncedFolder, AGiantHistoryIsLeftAsItIs) {
    PinnedMoment pinned;
    StoreRig rig;
    auto& store = rig.loaded();
    ASSERT_TRUE(store.save(makeTemplate("sig", "Thanks"), std::nullopt));
    sparseFile(rig.storage() / "TemplateHistory.json", TemplateFiles::recordLimit + 1);
    Template edited = store.mine().templates[0];
    edited.text = "Thanks again";
    ASSERT_TRUE(store.update(edited, true));
    EXPECT_EQ(store.mine().templates[0].text, "Thanks again");
    EXPECT_EQ(fs::file_size(rig.storage() / "TemplateHistory.json"), TemplateFiles::recordLimit + 1);
}

// Links planted at every temporary name a write of this process could once have used, and at
// the lock's name: the store writes its own files and nothing through the links.
TEST(HostileSyncedFolder, WritesNeverFollowPlantedLinks) {
    PinnedMoment pinned;
    StoreRig rig;
    fs::path victim = rig.folder.path() / "victim.txt", lockTarget = rig.folder.path() / "planted-lock";
    writeText(victim, "precious");
    fs::create_directories(rig.storage());
    for (int n = 0; n < 1000; ++n) {
        for (const char* name : {"MyTemplates.json", "TemplateHistory.json", "Me.json"}) {
            fs::create_symlink(victim, rig.storage() / ("." + std::string(name) + ".tmp-" + std::to_string(::getpid()) +
                                                        "-" + std::to_string(n)));
        }
    }
    fs::create_symlink(lockTarget, rig.storage() / TemplateFiles::lockName);
    auto& store = rig.loaded();
    ASSERT_TRUE(store.save(makeTemplate("sig", "Thanks"), std::nullopt));
    ASSERT_TRUE(store.saveMe(MeProfile(std::map<std::string, std::string>{{"name", "Ned Farrow"}})));
    EXPECT_EQ(fileText(victim), "precious");
    EXPECT_FALSE(fs::exists(lockTarget));
    EXPECT_TRUE(isLink(rig.storage() / TemplateFiles::lockName));
    EXPECT_FALSE(isLink(rig.storage() / "MyTemplates.json"));
    EXPECT_EQ(triggersOf(TemplatePack::decode(fileText(rig.storage() / "MyTemplates.json"))), std::vector<std::string>{"sig"});
    EXPECT_EQ(MeProfile::decode(fileText(rig.storage() / "Me.json")).value("name"), "Ned Farrow");
    std::size_t links = 0;
    for (const auto& entry : fs::directory_iterator(rig.storage())) links += isLink(entry.path());
    EXPECT_EQ(links, 3001u);
}

// A link planted at a file the store keeps aside when it does not read: the link itself is
// moved aside, and what it points at is neither copied into the folder nor changed.
TEST(HostileSyncedFolder, DamagedFilesThatAreLinksAreNotCopied) {
    for (const char* name : {"MyTemplates.json", "Me.json", "TemplateHistory.json"}) {
        SCOPED_TRACE(name);
        PinnedMoment pinned;
        StoreRig rig;
        fs::path victim = rig.folder.path() / "victim.txt";
        writeText(victim, "precious");
        writeText(rig.storage() / "MyTemplates.json", TemplatePack::mine({makeTemplate("sig", "Thanks")}, std::nullopt).encoded());
        fs::remove(rig.storage() / name);
        fs::create_symlink(victim, rig.storage() / name);
        auto& store = rig.loaded();
        if (std::string(name) != "MyTemplates.json") ASSERT_TRUE(store.save(makeTemplate("sig", "Thanks again"), std::string("sig")));
        EXPECT_EQ(fileText(victim), "precious");
        for (const auto& entry : fs::directory_iterator(rig.storage())) {
            if (isLink(entry.path()) || !fs::is_regular_file(entry.path())) continue;
            EXPECT_EQ(fileText(entry.path()).find("precious"), std::string::npos) << entry.path().filename();
        }
        EXPECT_TRUE(isLink(rig.storage() / (std::string(name) + ".corrupt")));
    }
}

// An own pack or details file that is there but cannot be read (here a link to a file whose
// every read fails) is moved aside before a save can replace it unseen.
TEST(HostileSyncedFolder, FilesThatCannotBeReadAreMovedAsideBeforeASave) {
    for (const char* name : {"MyTemplates.json", "Me.json"}) {
        SCOPED_TRACE(name);
        PinnedMoment pinned;
        StoreRig rig;
        fs::create_directories(rig.storage());
        fs::create_symlink("/proc/self/mem", rig.storage() / name);
        auto& store = rig.loaded();
        EXPECT_TRUE(isLink(rig.storage() / (std::string(name) + ".corrupt")));
        EXPECT_FALSE(fs::exists(fs::symlink_status(rig.storage() / name)));
        ASSERT_TRUE(store.save(makeTemplate("sig", "Thanks"), std::nullopt));
        EXPECT_TRUE(store.saveMe(MeProfile(std::map<std::string, std::string>{{"name", "Ned Farrow"}})));
        EXPECT_TRUE(isLink(rig.storage() / (std::string(name) + ".corrupt")));
        EXPECT_FALSE(isLink(rig.storage() / name));
    }
}

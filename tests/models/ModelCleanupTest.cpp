/*
 * Checks the room a download needs, which build on disk is the newest, and what may be deleted
 * from the hub folder: superseded builds, and leftovers that no model in use names. Each test lays
 * blobs, partial files and snapshot links under hub_, calls ModelCleanup, then looks at the answer
 * and at what is still on disk. Free space and folder listings can be passed in as functions, so
 * unknown space and unreadable folders are tested without a real disk in that state. Cases in a
 * table share one hub folder, so their loops empty it before laying the next case.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "HubLayout.h"
#include "HubTestSupport.h"
#include "Models/BuiltInModel.h"
#include "Models/ModelCleanup.h"
#include "Models/ModelFiles.h"

namespace fs = std::filesystem;

namespace moxel {
namespace {

using namespace test::layout;
using Leftover = ModelCleanup::Leftover;
using LeftoverKind = ModelCleanup::Leftover::Kind;

const std::string own = "larkspindle/cleanup-test";
// The folder name is "models--" and the repository with its slash turned into "--". It is written
// out by hand, so it has to change together with the repository above.
const std::string ownFolder = "models--larkspindle--cleanup-test";

const BuiltInModel& catalogRow(const std::string& id) {
    for (const BuiltInModel& row : BuiltInModel::catalog())
        if (row.id == id) return row;
    // Throwing makes a renamed catalogue id fail the test with the id in its message, instead of
    // handing back a reference to nothing.
    throw std::logic_error("no catalogue row " + id);
}

// A model in the maker's own folder with a pinned part of another owner.
BuiltInModel modelWithPart() {
    // The main file has 1000 bytes and the part 400, so a full download is 1400, the figure the
    // room tests start from.
    BuiltInModel model = file("main", own, 'a', 1000);
    model.pinnedParts = std::vector<BuiltInModel>{file("part", "someone/part-repo", 'b', 400)};
    return model;
}

// A model without parts whose current build is `current` and whose earlier builds follow.
BuiltInModel withEarlier(BuiltInModel current, const std::vector<BuiltInModel>& earlier) {
    // The model is taken by value, so the caller's copy keeps its own list. The order given here
    // is the order of age, newest first, that newest() and removeSuperseded() go by.
    for (const BuiltInModel& each : earlier) current.earlier.push_back(buildOf(each));
    return current;
}

// Adds nothing to the shared fixture; it gives these tests a suite name of their own.
class ModelCleanupTest : public test::HubFolderTest {};

// Counting and room -------------------------------------------------------------------------

TEST_F(ModelCleanupTest, BytesToFetchAndRoomOverTheModelAndItsPart) {
    // `lay` puts a state on disk and `toFetch` is what must still come for it.
    struct Case {
        const char* what;
        std::function<void(const BuiltInModel&, const fs::path&)> lay;
        int64_t toFetch;
    };
    // What is missing is summed file by file. With 200 bytes of the part, 1000 + (400 - 200) =
    // 1200 remain; with the main file installed and 100 bytes of the part, 300. A partial file of
    // 5000 bytes for a file of 1000 counts as 0 missing, not as -4000, which leaves the 400 of the
    // part.
    const std::vector<Case> cases = {
        {"nothing on disk", [](auto&, auto&) {}, 1400},
        {"half the part, nothing of the main file",
         [](const BuiltInModel& m, const fs::path& hub) { partial(m.files()[1], hub, 200); }, 1200},
        {"main installed, part partly",
         [](const BuiltInModel& m, const fs::path& hub) {
             install(m.files()[0], hub);
             partial(m.files()[1], hub, 100);
         },
         300},
        {"a partial file longer than the file counts as nothing left",
         [](const BuiltInModel& m, const fs::path& hub) { partial(m.files()[0], hub, 5000); }, 400},
        {"everything installed", [](const BuiltInModel& m, const fs::path& hub) { installAll(m, hub); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one hub folder, so files of the case before would be counted as already
        // fetched.
        fs::remove_all(hub_);
        fs::create_directories(hub_);
        BuiltInModel model = modelWithPart();
        c.lay(model, hub_);
        EXPECT_EQ(ModelCleanup::bytesToFetch(model, hub_), c.toFetch);
        ModelCleanup::Room room = ModelCleanup::room(model, hub_, [](const fs::path&) { return std::nullopt; });
        // The headroom is added even when nothing is missing: with everything installed the need
        // is still 200'000'000. Written as a number here and as ModelFiles::spareBytes in the next
        // test, so changing the constant means changing this line.
        EXPECT_EQ(room.needed, c.toFetch + 200'000'000);
    }
}

TEST_F(ModelCleanupTest, RoomFitsAgainstTheFreeSpaceOrWhenItIsUnknown) {
    BuiltInModel model = modelWithPart();
    fs::create_directories(hub_);
    // That is 200'001'400 bytes: exactly that much fits, and one byte less does not.
    const int64_t needed = 1400 + ModelFiles::spareBytes;
    struct Case {
        std::optional<int64_t> free;
        bool fits;
    };
    // Unknown free space counts as fitting, whereas a known 0 does not; the two must not be folded
    // together.
    for (const Case& c : std::vector<Case>{{std::nullopt, true},
                                           {needed, true},
                                           {needed - 1, false},
                                           {0, false},
                                           {int64_t{1} << 50, true}}) {
        SCOPED_TRACE(c.free ? std::to_string(*c.free) : "unknown");
        ModelCleanup::Room room = ModelCleanup::room(model, hub_, [&](const fs::path&) { return c.free; });
        // The whole answer is compared, so the free space must come back as it was given, unknown
        // included.
        EXPECT_EQ(room, (ModelCleanup::Room{needed, c.free, c.fits}));
    }
}

TEST_F(ModelCleanupTest, RoomAsksTheNearestExistingFolderThroughThePlatformDisk) {
    BuiltInModel model = modelWithPart();
    // None of these three folders exists, so the question has to climb to root_, the first one
    // that does. A download into a hub not created yet can be measured this way.
    fs::path missing = root_ / "not" / "yet" / "hub";
    disk_->setFree(5);
    ModelCleanup::Room room = ModelCleanup::room(model, missing);
    EXPECT_EQ(room.free, std::optional<int64_t>(5));
    EXPECT_FALSE(room.fits);
    // One question is enough; the missing folders on the way up are not put to the disk.
    ASSERT_EQ(disk_->asked().size(), 1u);
    EXPECT_EQ(disk_->asked()[0], root_);
}

// A disk whose lookup fails with an I/O error, to show that the exception does not leave room().
class ThrowingDisk final : public DiskSpace {
public:
    std::optional<int64_t> available(const fs::path& path) const override {
        throw fs::filesystem_error("no statvfs", path, std::make_error_code(std::errc::io_error));
    }
};

TEST_F(ModelCleanupTest, ADiskThatFailsOrIsAbsentNeverBlocks) {
    BuiltInModel model = modelWithPart();
    // Replaces the disk that room() asks when no function for the free space is passed.
    Platform::setDisk(std::make_shared<ThrowingDisk>());
    // The exception is caught and turned into an unknown free space, which then counts as fitting.
    EXPECT_EQ(ModelCleanup::room(model, hub_).free, std::nullopt);
    EXPECT_TRUE(ModelCleanup::room(model, hub_).fits);
    // With no disk set at all the answer is the same as for one that fails.
    Platform::setDisk(nullptr);
    EXPECT_TRUE(ModelCleanup::room(model, hub_).fits);
}

TEST_F(ModelCleanupTest, CountedFilesLeaveOutWhatTheInstalledBuildShares) {
    // Quenta Pro's earlier build shares the drafter part with the current one.
    const BuiltInModel& pro = catalogRow("quenta-pro-q4");
    std::vector<BuiltInModel> builds = pro.builds();
    ASSERT_EQ(builds.size(), 2u);
    const BuiltInModel& installed = builds[1];
    // Installing the earlier build brings its drafter too, the very file the current build needs.
    installAll(installed, hub_);
    // Half of the new main file is there, so both the fetched and the total figure can be told
    // apart from zero.
    partial(pro, hub_, pro.bytes / 2);

    // The drafter is left out because the installed build already has it; what remains is the main
    // file. Without an installed build both files count.
    std::vector<BuiltInModel> counted = ModelCleanup::countedFiles(pro, installed);
    ASSERT_EQ(counted.size(), 1u);
    EXPECT_EQ(counted[0].sha256, pro.sha256);
    EXPECT_EQ(ModelCleanup::countedFiles(pro, std::nullopt).size(), 2u);

    // The first figure is what is on disk, the second the whole. Counted against the installed
    // build, the drafter appears in neither; without one its bytes are added to both, because it
    // is complete on disk. A progress display would otherwise start part of the way along for a
    // file nobody had to fetch.
    EXPECT_EQ(ModelCleanup::downloadCount(pro, installed, hub_), (ModelCleanup::Count{pro.bytes / 2, pro.bytes}));
    const BuiltInModel& drafter = catalogRow("gemma-4-e2b-mtp");
    EXPECT_EQ(ModelCleanup::downloadCount(pro, std::nullopt, hub_),
              (ModelCleanup::Count{pro.bytes / 2 + drafter.bytes, pro.bytes + drafter.bytes}));
}

TEST_F(ModelCleanupTest, NewestPrefersACompleteBuildThatIsNotWithdrawn) {
    BuiltInModel current = file("m", own, 'c', 100);
    BuiltInModel first = file("m", own, 'd', 90);
    BuiltInModel second = file("m", own, 'e', 80);
    struct Case {
        const char* what;
        std::vector<const BuiltInModel*> complete;
        bool currentWithdrawn;
        std::optional<std::string> answer;
    };
    // The builds are tried from the current one to the oldest, and a complete one that is not
    // withdrawn wins. A withdrawn build is answered when no other is complete, so a user who has
    // just that one still has a model.
    const std::vector<Case> cases = {
        {"nothing complete", {}, false, std::nullopt},
        {"current complete", {&current, &first}, false, current.sha256},
        {"current withdrawn, an earlier complete", {&current, &second}, true, second.sha256},
        {"only the withdrawn build complete", {&current}, true, current.sha256},
        {"earlier builds in order", {&first, &second}, false, first.sha256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The folder is not created again here, so the case with nothing complete also runs
        // against a hub that does not exist.
        fs::remove_all(hub_);
        BuiltInModel model = withEarlier(current, {first, second});
        // The model is built anew for each case, so this mark does not carry over to the next.
        if (c.currentWithdrawn) model.withdrawn.insert(current.sha256);
        for (const BuiltInModel* each : c.complete) install(*each, hub_);
        std::optional<BuiltInModel> newest = ModelCleanup::newest(model, hub_);
        EXPECT_EQ(newest ? std::optional<std::string>(newest->sha256) : std::nullopt, c.answer);
    }
}

// Superseded builds -------------------------------------------------------------------------

TEST_F(ModelCleanupTest, RemoveSupersededDeletesTheOlderBuildsOnly) {
    BuiltInModel current = file("m", own, 'c', 100);
    BuiltInModel first = file("m", own, 'd', 90);
    BuiltInModel second = file("m", own, 'e', 80);
    BuiltInModel model = withEarlier(current, {first, second});
    // Just one of the two earlier builds is withdrawn, so the case for withdrawn builds has
    // something to spare.
    model.withdrawn.insert(second.sha256);

    struct Case {
        const char* what;
        const BuiltInModel* keeping;
        bool onlyWithdrawn;
        std::vector<std::string> deleted;
    };
    // Older means further down the list than the build being kept. Keeping `first` deletes
    // `second` but leaves the current build, which is newer; keeping `second`, the last, deletes
    // nothing.
    const std::vector<Case> cases = {
        {"keeping the current build", &current, false, {first.sha256, second.sha256}},
        {"keeping the current build, withdrawn ones only", &current, true, {second.sha256}},
        {"keeping an earlier build spares the newer ones", &first, false, {second.sha256}},
        {"keeping the last build", &second, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(hub_);
        for (const BuiltInModel* each : {&current, &first, &second}) install(*each, hub_);
        BuiltInModel keeping = *c.keeping;
        std::vector<BuiltInModel> deleted = ModelCleanup::removeSuperseded(model, keeping, c.onlyWithdrawn, hub_);
        std::vector<std::string> digests;
        for (const BuiltInModel& each : deleted) digests.push_back(each.sha256);
        // Compared as lists, so the order of the answer counts too: newest of the deleted builds
        // first.
        EXPECT_EQ(digests, c.deleted);
        for (const BuiltInModel* each : {&current, &first, &second}) {
            bool gone = std::find(c.deleted.begin(), c.deleted.end(), each->sha256) != c.deleted.end();
            // Looks at the disk both ways: a blob named in the answer is gone, and one not named
            // is still there.
            EXPECT_EQ(itemAt(ModelFiles::blobPath(*each, hub_)), !gone) << each->sha256;
        }
    }
}

TEST_F(ModelCleanupTest, RemoveSupersededOfAnUnknownBuildDeletesNothing) {
    BuiltInModel current = file("m", own, 'c', 100);
    BuiltInModel first = file("m", own, 'd', 90);
    BuiltInModel model = withEarlier(current, {first});
    install(current, hub_);
    install(first, hub_);
    // This digest is neither the current build nor an earlier one. With no place in the list
    // nothing can be called older than it, so nothing may go.
    EXPECT_TRUE(ModelCleanup::removeSuperseded(model, file("m", own, '9', 10), false, hub_).empty());
    EXPECT_TRUE(itemAt(ModelFiles::blobPath(first, hub_)));
}

TEST_F(ModelCleanupTest, RemoveSupersededSparesSharedBlobsAndOtherOwnersFolders) {
    // An earlier build with the same blob as the current one, one in another owner's folder,
    // a duplicate, one absent, and one present only as a dangling snapshot link.
    BuiltInModel current = file("m", own, 'c', 100);
    BuiltInModel sameBlob = current;
    // Another revision with the same digest, and so the same blob: deleting this build would take
    // the current one's file with it.
    sameBlob.revision = std::string(40, '1');
    BuiltInModel foreign = file("m", "someone/m-gguf", 'f', 70);
    BuiltInModel old = file("m", own, 'd', 90);
    BuiltInModel absent = file("m", own, '7', 60);
    BuiltInModel dangling = file("m", own, '8', 50);
    // `old` is listed twice on purpose; it must be deleted and reported once.
    BuiltInModel model = withEarlier(current, {sameBlob, foreign, old, old, absent, dangling});

    install(current, hub_);
    install(foreign, hub_);
    install(old, hub_);
    install(dangling, hub_);
    // Takes the blob away and leaves its snapshot link pointing at nothing, which still has to be
    // cleared.
    fs::remove(ModelFiles::blobPath(dangling, hub_));

    std::vector<BuiltInModel> deleted = ModelCleanup::removeSuperseded(model, current, false, hub_);
    // Two remain: the old build, and the one that is just a dangling link. The absent build is not
    // reported, since there was nothing to delete.
    ASSERT_EQ(deleted.size(), 2u);
    EXPECT_EQ(deleted[0].sha256, old.sha256);
    EXPECT_EQ(deleted[1].sha256, dangling.sha256);
    EXPECT_TRUE(ModelFiles::isInstalled(current, hub_));
    // Superseded, yet kept: its folder belongs to another owner, and other tools may use the file.
    EXPECT_TRUE(ModelFiles::isInstalled(foreign, hub_));
    EXPECT_FALSE(itemAt(ModelFiles::blobPath(old, hub_)));
}

TEST_F(ModelCleanupTest, RemoveSupersededKeepsTheDrafterTheCurrentBuildShares) {
    const BuiltInModel& pro = catalogRow("quenta-pro-q4");
    std::vector<BuiltInModel> builds = pro.builds();
    installAll(builds[0], hub_);
    installAll(builds[1], hub_);
    std::vector<BuiltInModel> deleted = ModelCleanup::removeSuperseded(pro, pro, false, hub_);
    ASSERT_EQ(deleted.size(), 1u);
    EXPECT_EQ(deleted[0].sha256, builds[1].sha256);
    // The drafter belongs to the older build as well, but the kept build names it, so just the
    // older main file goes.
    EXPECT_TRUE(ModelFiles::isInstalled(builds[1].files()[1], hub_));  // the drafter
    EXPECT_TRUE(ModelFiles::isInstalled(pro, hub_));
}

// Leftovers ---------------------------------------------------------------------------------

TEST_F(ModelCleanupTest, LeftoversOfRetiredAndEarlierBuildsAreNamedAndFlagged) {
    const BuiltInModel& retired = BuiltInModel::retired().at(0);
    const BuiltInModel& pro = catalogRow("quenta-pro-q4");
    BuiltInModel earlierPro = pro.builds().at(1);
    BuiltInModel foreignCurrent = file("tool", "someone/tool-gguf", 'c', 300);
    BuiltInModel foreignOld = file("tool", "someone/tool-gguf", 'd', 200);
    BuiltInModel foreign = withEarlier(foreignCurrent, {foreignOld});

    // The last argument is the size on disk. The sizes 10, 20 and 30 are chosen to fix the order
    // expected below, largest first, and show that the size reported is the one found on disk, not
    // the one the model states.
    install(retired, hub_, 10);
    install(earlierPro, hub_, 20);
    partial(foreignOld, hub_, 30);
    install(foreignCurrent, hub_);

    // Three are found of the four laid: the current build of a model that is passed in is in use.
    std::vector<Leftover> found = ModelCleanup::leftovers({pro, foreign}, {}, hub_);
    ASSERT_EQ(found.size(), 3u);
    // A partial file counts as a leftover too, with the bytes that have arrived. shared() is true
    // here because the folder is another owner's; the build in the maker's own folder below is not
    // shared.
    EXPECT_EQ(found[0], (Leftover{"tool name", LeftoverKind::earlierBuild, "models--someone--tool-gguf", foreignOld.sha256, 30}));
    EXPECT_TRUE(found[0].shared());
    EXPECT_EQ(found[1], (Leftover{pro.name, LeftoverKind::earlierBuild, "models--larkspindle--quenta-pro", earlierPro.sha256, 20}));
    EXPECT_FALSE(found[1].shared());
    // The id is the folder and the digest joined by a slash, so the same digest in two folders
    // gives two leftovers.
    EXPECT_EQ(found[1].id(), "models--larkspindle--quenta-pro/" + earlierPro.sha256);
    EXPECT_EQ(found[2], (Leftover{retired.name, LeftoverKind::retired, ModelFiles::folderName(retired), retired.sha256, 10}));
    EXPECT_TRUE(found[2].shared());

    // What a model of `among` or a build in use names is not left over.
    BuiltInModel retiredInUse = retired;
    // The id differs from the retired row's, so it is the file that protects it, not the name.
    // With the earlier Pro build also in use, just the foreign old build is left.
    retiredInUse.id = "back";
    EXPECT_EQ(ModelCleanup::leftovers({pro, foreign, retiredInUse}, {earlierPro}, hub_).size(), 1u);
}

TEST_F(ModelCleanupTest, UnrecognisedBlobsOnlyInOwnFoldersUnderDigestNames) {
    const BuiltInModel& pro = catalogRow("quenta-pro-q4");
    // Three folders: one of a known model, one of the same owner that no model names, and one of
    // another owner.
    fs::path proBlobs = hub_ / "models--larkspindle--quenta-pro" / "blobs";
    fs::path goneBlobs = hub_ / "models--larkspindle--gone" / "blobs";
    fs::path foreignBlobs = hub_ / "models--someone--else" / "blobs";
    // Complete and partial file of one digest make one leftover, with the 40 bytes of the complete
    // blob and not the sum of 45.
    sparse(proBlobs / digest('a'), 40);
    sparse(proBlobs / (digest('a') + ".incomplete"), 5);  // same digest: one leftover
    sparse(proBlobs / (digest('b') + ".incomplete"), 7);
    // This name and the next three are no blob names: upper case, an unknown suffix, plain text,
    // and 63 characters in place of 64. Files under such names are left alone.
    sparse(proBlobs / std::string(64, 'A'), 9);  // upper case
    sparse(proBlobs / (digest('c') + ".part"), 9);
    sparse(proBlobs / "notes.txt", 9);
    sparse(proBlobs / std::string(63, 'c'), 9);
    fs::create_symlink("nowhere", proBlobs / digest('d'));  // nothing at its target
    sparse(goneBlobs / digest('e'), 3);
    sparse(foreignBlobs / digest('f'), 100);  // never scanned

    std::vector<Leftover> found = ModelCleanup::leftovers({pro}, {}, hub_);
    // The folder without a model goes by its folder name, since there is no model name to show.
    std::vector<Leftover> expected = {
        {pro.name, LeftoverKind::unrecognised, "models--larkspindle--quenta-pro", digest('a'), 40},
        {pro.name, LeftoverKind::unrecognised, "models--larkspindle--quenta-pro", digest('b'), 7},
        {"models--larkspindle--gone", LeftoverKind::unrecognised, "models--larkspindle--gone", digest('e'), 3},
    };
    EXPECT_EQ(found, expected);

    // A hub that cannot be listed has no unrecognised files.
    auto unlistable = [](const fs::path&) -> std::optional<std::vector<std::string>> { return std::nullopt; };
    // A listing that fails is taken as nothing found, not as an error.
    EXPECT_TRUE(ModelCleanup::leftovers({pro}, {}, hub_, unlistable).empty());
}

TEST_F(ModelCleanupTest, LeftoversLargestFirstThenByIdDescending) {
    const int64_t gb = 1'000'000'000;
    fs::path a = hub_ / "models--larkspindle--a" / "blobs";
    fs::path b = hub_ / "models--larkspindle--b" / "blobs";
    // Two files have the same size, so their order has to come from the id: folder b goes before
    // folder a. The sizes also go past 32 bits.
    sparse(a / digest('1'), 3 * gb);
    sparse(b / digest('2'), 5 * gb);
    sparse(b / digest('3'), 3 * gb);
    // No models are passed: the folders are recognised by their owner's name alone.
    std::vector<Leftover> found = ModelCleanup::leftovers({}, {}, hub_);
    std::vector<std::string> ids;
    for (const Leftover& each : found) ids.push_back(each.id());
    EXPECT_EQ(ids, (std::vector<std::string>{"models--larkspindle--b/" + digest('2'), "models--larkspindle--b/" + digest('3'),
                                             "models--larkspindle--a/" + digest('1')}));
}

// Removing a leftover -----------------------------------------------------------------------

// Two files of one repository: `first` in two revisions (one beside a NOTICE), `second` beside
// a plain file in a third.
struct TwoFiles {
    // Members are initialised in the order they are declared, so `firstAgain` below copies a
    // finished `first`.
    BuiltInModel first = file("first", own, 'a', 10);
    BuiltInModel second = file("second", own, 'b', 20);
    BuiltInModel firstAgain = first;

    explicit TwoFiles(const fs::path& hub) {
        // Set before installing; with the same revision the second install would land in the same
        // snapshot folder.
        firstAgain.revision = std::string(40, '2');
        install(first, hub);
        install(firstAgain, hub);
        install(second, hub);
        // Once its link is gone this revision holds nothing but the notice, which must not keep
        // the folder alive. The config.json written next is a file that must.
        test::writeFile(ModelFiles::noticeFile(firstAgain, hub), "notice");
        test::writeFile(ModelFiles::snapshotPath(second, hub).parent_path() / "config.json", "{}");
        // A partial file beside the complete blob of the same digest, so removing has two files to
        // take.
        partial(first, hub, 3);
    }
    // Removing goes by folder and digest; the other fields are for display.
    Leftover leftover(const BuiltInModel& file) const {
        return {file.name, LeftoverKind::unrecognised, ownFolder, file.sha256, file.bytes};
    }
};

TEST_F(ModelCleanupTest, RemovingOneLeftoverTakesItsBlobLinksAndEmptiedRevisions) {
    TwoFiles files(hub_);
    // Takes the blob, the partial file and the links in both revisions, then the revision folders
    // left without real content.
    ModelCleanup::remove(files.leftover(files.first), hub_);
    EXPECT_FALSE(itemAt(ModelFiles::blobPath(files.first, hub_)));
    EXPECT_FALSE(itemAt(ModelFiles::partialPath(files.first, hub_)));
    EXPECT_FALSE(itemAt(ModelFiles::snapshotPath(files.first, hub_).parent_path()));
    EXPECT_FALSE(itemAt(ModelFiles::snapshotPath(files.firstAgain, hub_).parent_path()));  // held only NOTICE
    // The second file shares the repository but not the digest, so its blob, its link and its
    // neighbour stay.
    EXPECT_TRUE(ModelFiles::isInstalled(files.second, hub_));
    EXPECT_TRUE(itemAt(ModelFiles::snapshotPath(files.second, hub_).parent_path() / "config.json"));

    ModelCleanup::remove(files.leftover(files.second), hub_);
    // With the last blob gone the whole repository folder goes, config.json included, but the hub
    // folder itself stays.
    EXPECT_FALSE(itemAt(hub_ / ownFolder));
    EXPECT_TRUE(fs::is_directory(hub_));

    // Gone already: nothing to do, nothing thrown.
    EXPECT_NO_THROW(ModelCleanup::remove(files.leftover(files.second), hub_));
}

TEST_F(ModelCleanupTest, ALeftoverOutsideARepositoryFolderIsIgnored) {
    TwoFiles files(hub_);
    sparse(hub_ / digest('a'), 1);
    // The first name contains the real repository folder behind a "..", and digest 'a' is a blob
    // in it: were the path simply followed, `first` would be deleted. The rest point above the
    // hub, are no model folders, or are empty.
    for (const std::string& folder : {std::string("models--larkspindle--x/../") + ownFolder, std::string("..") ,
                                      std::string("models--.."), std::string("datasets--x"), std::string("")}) {
        SCOPED_TRACE(folder);
        EXPECT_NO_THROW(ModelCleanup::remove({"x", LeftoverKind::unrecognised, folder, digest('a'), 1}, hub_));
    }
    // The folder is right this time and the digest is not: upper case here, and next "../" plus 61
    // letters, which has the right length of 64 but is no digest.
    EXPECT_NO_THROW(ModelCleanup::remove({"x", LeftoverKind::unrecognised, ownFolder, std::string(64, 'A'), 1}, hub_));
    EXPECT_NO_THROW(ModelCleanup::remove({"x", LeftoverKind::unrecognised, ownFolder, "../" + std::string(61, 'a'), 1}, hub_));
    EXPECT_TRUE(ModelFiles::isInstalled(files.first, hub_));
    EXPECT_TRUE(ModelFiles::isInstalled(files.second, hub_));
    EXPECT_TRUE(itemAt(hub_ / digest('a')));
}

TEST_F(ModelCleanupTest, ABlobsFolderThatCannotBeListedKeepsTheRepository) {
    TwoFiles files(hub_);
    fs::path blobs = hub_ / ownFolder / "blobs";
    // Fails for the blobs folder alone and passes other folders to the real listing, so the links
    // are still found.
    auto blobsUnlistable = [&](const fs::path& folder) -> std::optional<std::vector<std::string>> {
        if (folder == blobs) return std::nullopt;
        return ModelCleanup::directoryListing(folder);
    };
    ModelCleanup::remove(files.leftover(files.first), hub_, blobsUnlistable);
    // The blob is deleted even so, because its path follows from the digest and needs no listing.
    EXPECT_FALSE(itemAt(ModelFiles::blobPath(files.first, hub_)));
    // Whether other blobs remain cannot be known, so the repository is kept; taking unreadable for
    // empty would delete the second file.
    EXPECT_TRUE(ModelFiles::isInstalled(files.second, hub_));
    EXPECT_TRUE(itemAt(ModelFiles::snapshotPath(files.second, hub_).parent_path() / "config.json"));
}

TEST_F(ModelCleanupTest, ABlobsFolderWithoutPermissionKeepsTheRepository) {
    // Root reads the folder whatever its mode, so the test would prove nothing.
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not stop the superuser";
    TwoFiles files(hub_);
    fs::path blobs = hub_ / ownFolder / "blobs";
    // Mode 0 forbids both listing the folder and reaching the files in it.
    ASSERT_EQ(::chmod(blobs.c_str(), 0), 0);
    EXPECT_NO_THROW(ModelCleanup::remove(files.leftover(files.first), hub_));
    ::chmod(blobs.c_str(), 0755);
    // The mode is put back first, because the blob cannot be looked up without it. The step before
    // uses EXPECT, which lets the test run on to that point even when it fails.
    EXPECT_TRUE(itemAt(ModelFiles::blobPath(files.second, hub_)));
    EXPECT_TRUE(ModelFiles::isInstalled(files.second, hub_));
}

}  // namespace
}  // namespace moxel

// The hub cache: where the hub lies, the layout, sizes, verification with stamps, notices and
// removal.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <csignal>

#include "HubTestSupport.h"

namespace fs = std::filesystem;

namespace moxel::test {
namespace {

// The environment and the home folder are passed in, so no case depends on the variables of the
// machine running the tests. HF_HUB_CACHE comes first, then HF_HOME, then the default folder under
// home.
TEST(ModelFilesHubFolder, FollowsTheHubVariables) {
    const fs::path home = "/home/writer";
    struct Case {
        ModelFiles::Environment environment;
        fs::path expected;
    };
    // An empty value counts as unset: an empty HF_HUB_CACHE with HF_HOME at /data/hf gives
    // /data/hf/hub. HF_HUB_CACHE names the hub itself, while HF_HOME gets "hub" appended, so "~"
    // there becomes /home/writer/hub.
    const std::vector<Case> cases = {
        {{}, "/home/writer/.cache/huggingface/hub"},
        {{{"HF_HUB_CACHE", "/data/hub"}, {"HF_HOME", "/data/hf"}}, "/data/hub"},
        {{{"HF_HUB_CACHE", "~/models"}}, "/home/writer/models"},
        {{{"HF_HUB_CACHE", ""}, {"HF_HOME", "/data/hf"}}, "/data/hf/hub"},
        {{{"HF_HUB_CACHE", ""}, {"HF_HOME", ""}}, "/home/writer/.cache/huggingface/hub"},
        {{{"HF_HOME", "~"}}, "/home/writer/hub"},
        {{{"HF_HOME", "~/hf"}}, "/home/writer/hf/hub"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ModelFiles::hubDirectory(c.environment, home), c.expected) << c.expected;
    }
}

// The process id in the folder name keeps test programs that run at the same time out of each
// other's hub. The next test starts this one in a child process by its full name, so a rename here
// needs the same change in the filter there.
TEST(ModelFilesHubFolder, TestProgramsUseAPrivateTemporaryHub) {
    EXPECT_TRUE(ModelFiles::underTests());
    EXPECT_EQ(ModelFiles::hub(),
              fs::temp_directory_path() / ("AmberMoxelTests-hub-" + std::to_string(::getpid())));
}

// Process ids are reused, so a folder named after this program's id may already hold files when it
// starts. The parent plays the ended program and plants a blob while the child is stopped.
TEST(ModelFilesHubFolder, WhatAnEndedProgramOfTheSameIdLeftIsNotInherited) {
    // A child stops at once; under its id goes what an ended program left; then it runs this
    // program afresh (same id) and asks for its hub.
    std::string self = fs::read_symlink("/proc/self/exe").string();
    // A filter that matches no test normally still lets the program exit with 0, so a stale name
    // here would not show in the exit status.
    std::string filter = "--gtest_filter=ModelFilesHubFolder.TestProgramsUseAPrivateTemporaryHub";
    // The arguments are prepared before the fork, which leaves the child nothing to allocate.
    // execv needs the closing null pointer.
    char* args[] = {self.data(), filter.data(), nullptr};
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child waits in raise until the parent sends SIGCONT. execv then replaces the program but
    // keeps the process id, which is what makes the planted folder its own. Exit code 127 is
    // reached if execv fails, and the status check below then fails.
    if (child == 0) {
        ::raise(SIGSTOP);
        ::execv(args[0], args);
        ::_exit(127);
    }
    int status = 0;
    // WUNTRACED makes waitpid return for a stopped child as well. Without it the parent would wait
    // for an end that cannot come, since the child is itself waiting for SIGCONT.
    ASSERT_EQ(::waitpid(child, &status, WUNTRACED), child);
    ASSERT_TRUE(WIFSTOPPED(status));
    // The path is built from the child's id, because hub() called here would answer with the
    // parent's.
    const fs::path stale = fs::temp_directory_path() / ("AmberMoxelTests-hub-" + std::to_string(child));
    const fs::path blob = stale / "models--larkspindle--gone-GGUF" / "blobs" / std::string(64, 'e');
    writeFile(blob, "left over");
    ::kill(child, SIGCONT);
    // This second wait returns when the child has ended, so the check on the blob cannot run ahead
    // of the child's cleaning.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // WEXITSTATUS has a meaning only after a normal exit, so WIFEXITED is asked first; a child
    // ended by a signal fails here too.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_FALSE(fs::exists(blob));
    // The overload with an error code does not throw, so a folder that is already gone or cannot
    // be removed does not fail the test.
    std::error_code error;
    fs::remove_all(stale, error);
}

// The expected paths are built from the model's repository, digest, revision and file name, under
// a hub this test does not create. Blob and partial file differ just by the ".incomplete" ending,
// so both lie in the same folder.
TEST(ModelFilesLayout, RepositoryFolderBlobSnapshotAndPartial) {
    BuiltInModel model = modelFor(HubFile::literal("abc"), "https://g.invalid/", "owner/name");
    const fs::path hub = "/hub";
    EXPECT_EQ(ModelFiles::folderName(model), "models--owner--name");
    EXPECT_EQ(ModelFiles::blobPath(model, hub), "/hub/models--owner--name/blobs/" + model.sha256);
    EXPECT_EQ(ModelFiles::partialPath(model, hub), "/hub/models--owner--name/blobs/" + model.sha256 + ".incomplete");
    EXPECT_EQ(ModelFiles::snapshotPath(model, hub),
              "/hub/models--owner--name/snapshots/" + model.revision + "/test-Q4_K_M.gguf");
    EXPECT_EQ(ModelFiles::noticeFile(model, hub), "/hub/models--owner--name/snapshots/" + model.revision + "/NOTICE");
    // Each slash is replaced, not just the first one: "a/b/c" gives "models--a--b--c".
    model.repository = "a/b/c";
    EXPECT_EQ(ModelFiles::folderName(model), "models--a--b--c");
    EXPECT_STREQ(ModelFiles::ownFolderPrefix, "models--larkspindle--");
}

// Both texts follow from the kind alone, and their wording is pinned here to the letter. A changed
// sentence or a new kind needs its row in this table.
TEST(ModelDownloadErrorText, DescriptionsAndBriefs) {
    using Kind = ModelDownloadError::Kind;
    struct Case {
        Kind kind;
        const char* description;
        const char* brief;
    };
    const Case cases[] = {
        {Kind::integrity, "The model did not pass its integrity check. Download it again.",
         "Failed its check, download again"},
        {Kind::diskSpace, "There is not enough free disk space for this model.", "Not enough disk space"},
        {Kind::unavailable, "The model could not be downloaded. Please try again.",
         "Couldn\u2019t download, try again"},
        {Kind::interrupted,
         "The connection was interrupted. What was downloaded is kept: resume to continue where it left off.",
         "Connection lost"},
        {Kind::hostNotFound,
         "The download server could not be found. Check that this computer is online, then try again.",
         "Can\u2019t find the download server"},
        {Kind::cannotConnect,
         "The download server could not be reached. Check that this computer is online, then try again.",
         "Can\u2019t reach the download server"},
    };
    for (const auto& c : cases) {
        ModelDownloadError error(c.kind);
        // what() returns a C string, so the characters are compared and not the pointers.
        EXPECT_STREQ(error.what(), c.description);
        EXPECT_EQ(error.brief(), c.brief);
        // Two errors built separately are equal when their kinds are, so callers can compare
        // against a freshly made one.
        EXPECT_EQ(error, ModelDownloadError(c.kind));
    }
    EXPECT_FALSE(ModelDownloadError(Kind::integrity) == ModelDownloadError(Kind::diskSpace));
}

// The tests share one generated file of 10'000 bytes and a model that describes it. Googletest
// builds a new fixture for each test, so a test starts without the members another one changed.
class ModelFilesCache : public HubFolderTest {
protected:
    // This must stay above model_: members are initialised in the order they are declared, and
    // modelFor reads content_.
    HubFile content_ = HubFile::generated(10'000, 3);
    BuiltInModel model_ = modelFor(content_);

    fs::path blob() const { return ModelFiles::blobPath(model_, hub_); }
    fs::path snapshot() const { return ModelFiles::snapshotPath(model_, hub_); }
    fs::path partial() const { return ModelFiles::partialPath(model_, hub_); }
    // The target is relative to the link's own folder, snapshots/<revision>: two steps up is the
    // repository folder, then blobs/<digest>. The blob need not exist, which lets tests make a
    // dangling link. A link that is already there makes create_symlink throw.
    void linkSnapshot() {
        fs::create_directories(snapshot().parent_path());
        fs::create_symlink(fs::path("../../blobs") / model_.sha256, snapshot());
    }
};

// A blob of the right size is enough without a snapshot link. It counts in full as kept bytes,
// while partialBytes stays 0 because it looks at the ".incomplete" file.
TEST_F(ModelFilesCache, CompleteBlobWithoutLinkIsFoundAndInstalled) {
    writeFile(blob(), content_.bytes());
    EXPECT_EQ(ModelFiles::url(model_, hub_), fs::canonical(blob()));
    EXPECT_TRUE(ModelFiles::isInstalled(model_, hub_));
    EXPECT_EQ(ModelFiles::partialBytes(model_, hub_), 0);
    EXPECT_EQ(ModelFiles::keptBytes(model_, hub_), model_.bytes);
}

TEST_F(ModelFilesCache, LinkedSnapshotResolvesToTheBlob) {
    writeFile(blob(), content_.bytes());
    linkSnapshot();
    EXPECT_EQ(ModelFiles::url(model_, hub_), fs::canonical(blob()));
    // byteCount follows the link and gives the blob's 10'000 bytes.
    EXPECT_EQ(ModelFiles::byteCount(snapshot()), model_.bytes);
    // The link itself is not the file's size.
    EXPECT_NE(ModelFiles::fileSize(snapshot()), model_.bytes);
}

TEST_F(ModelFilesCache, WrongSizeAndDanglingLinksAreNotInstalled) {
    // A link to a blob of the wrong size is not found.
    writeFile(blob(), content_.bytes(0, 500));
    linkSnapshot();
    // When no file of the right size is found, url answers with the snapshot path. A returned path
    // is therefore no proof that the model is there; isInstalled has to be asked. Here the blob
    // has 500 bytes in place of 10'000.
    EXPECT_EQ(ModelFiles::url(model_, hub_), snapshot());
    EXPECT_FALSE(ModelFiles::isInstalled(model_, hub_));

    // A link whose blob was deleted leads nowhere; the partial file is reported.
    fs::remove(blob());
    writeFile(partial(), content_.bytes(0, 4000));
    // A dangling link gives no value rather than 0, so it differs from an empty file.
    EXPECT_EQ(ModelFiles::byteCount(snapshot()), std::nullopt);
    EXPECT_FALSE(ModelFiles::isInstalled(model_, hub_));
    EXPECT_EQ(ModelFiles::partialBytes(model_, hub_), 4000);
    EXPECT_EQ(ModelFiles::keptBytes(model_, hub_), 4000);
}

// A partial file can be longer than the model it belongs to. partialBytes reports its raw 12'000
// bytes, while keptBytes is capped at the model's 10'000.
TEST_F(ModelFilesCache, KeptBytesNeverExceedTheFileAndAddUpOverFiles) {
    writeFile(partial(), std::string(12'000, 'x'));
    EXPECT_EQ(ModelFiles::partialBytes(model_, hub_), 12'000);
    EXPECT_EQ(ModelFiles::keptBytes(model_, hub_), 10'000);

    // The part has its own repository, so its blob lies in another folder of the same hub.
    HubFile other = HubFile::generated(3000, 4);
    BuiltInModel part = modelFor(other, "https://g.invalid/", "someone/part");
    writeFile(ModelFiles::blobPath(part, hub_), other.bytes());
    BuiltInModel missing = modelFor(HubFile::literal("zz"), "https://g.invalid/", "someone/none");
    BuiltInModel withParts = model_;
    withParts.pinnedParts = std::vector<BuiltInModel>{part, missing};
    // The capped 10'000 of the model, 3000 of the complete part and 0 of the missing one make
    // 13'000. Without the cap it would be 15'000.
    EXPECT_EQ(ModelFiles::downloadedBytes(withParts, hub_), 13'000);
    EXPECT_EQ(ModelFiles::downloadedBytes(missing, hub_), 0);
}

TEST_F(ModelFilesCache, VerifyChecksSizeThenDigest) {
    const fs::path file = root_ / "file.gguf";
    writeFile(file, content_.bytes());
    EXPECT_NO_THROW(ModelFiles::verify(file, model_.bytes, model_.sha256));

    std::string upper = model_.sha256;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::string altered = content_.bytes();
    // One flipped bit leaves the size at 10'000, so the digest alone can tell the files apart.
    altered[9000] ^= 1;
    const fs::path wrong = root_ / "wrong.gguf";
    writeFile(wrong, altered);

    struct Case {
        fs::path file;
        int64_t bytes;
        std::string digest;
    };
    const Case refused[] = {
        {wrong, model_.bytes, model_.sha256},   // same size, other content
        {file, model_.bytes + 1, model_.sha256},  // other size: not even read
        {file, model_.bytes, upper},            // digests compare case-sensitively
    };
    // The kind has to be checked as well as the type, so the exception is caught by hand.
    // ADD_FAILURE does not leave the loop, and the remaining cases still run.
    for (const auto& c : refused) {
        try {
            ModelFiles::verify(c.file, c.bytes, c.digest);
            ADD_FAILURE() << c.file << " passed";
        } catch (const ModelDownloadError& error) {
            EXPECT_EQ(error.kind(), ModelDownloadError::Kind::integrity);
        }
    }
    // A missing file is the file system's error, not an integrity failure.
    EXPECT_THROW(ModelFiles::verify(root_ / "missing.gguf", 1, model_.sha256), fs::filesystem_error);

    // File, size and digest are all right here, so nothing but the stop request can end the check.
    // It is reported as cancelled and not as an integrity failure, which would tell the user to
    // download a good file again.
    std::stop_source stop;
    stop.request_stop();
    try {
        ModelFiles::verify(file, model_.bytes, model_.sha256, stop.get_token());
        ADD_FAILURE() << "a cancelled check passed";
    } catch (const HTTPError& error) {
        EXPECT_EQ(error.kind(), HTTPError::Kind::cancelled);
    }
}

TEST_F(ModelFilesCache, VerifyHashesLargeFilesInChunks) {
    // The 17 extra bytes keep the size from being a multiple of 1 MiB. Read in chunks of that
    // size, the file takes three full reads and a last one of 17 bytes, which must be hashed
    // without leftovers of the chunk before.
    HubFile large = HubFile::generated(3 * 1'048'576 + 17, 9);
    const fs::path file = root_ / "large.gguf";
    writeFile(file, large.bytes());
    EXPECT_NO_THROW(ModelFiles::verify(file, large.size(), large.sha256()));
}

// The ASSERT leaves this helper and not the test that called it, and it needs the void return
// type.
void setModified(const fs::path& file, time_t seconds) {
    // The first entry is the access time, the second the modification time. Zero nanoseconds make
    // the time repeatable to the full precision a stamp can see.
    timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

// A stamp has four lines: canonical path, size, modification time and file number. Asked through
// the link, it describes the blob behind it.
TEST_F(ModelFilesCache, StampTextDescribesTheResolvedFile) {
    writeFile(blob(), content_.bytes());
    linkSnapshot();
    setModified(blob(), 1'700'000'000);
    struct stat info {};
    ASSERT_EQ(::stat(blob().c_str(), &info), 0);
    // The time is written as a decimal number, so a whole second ends in ".0".
    std::string expected = fs::canonical(blob()).string() + "\n10000\n1700000000.0\n" + std::to_string(info.st_ino);
    EXPECT_EQ(ModelFiles::stamp(snapshot()), expected);
    EXPECT_EQ(ModelFiles::stamp(root_ / "missing"), std::nullopt);

    timespec fraction[2] = {{1'700'000'000, 250'000'000}, {1'700'000'000, 250'000'000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, blob().c_str(), fraction, 0), 0);
    // 250'000'000 nanoseconds are written as ".25", without trailing zeros. The line breaks in the
    // search text make sure that the whole line matches.
    EXPECT_NE(ModelFiles::stamp(blob())->find("\n1700000000.25\n"), std::string::npos);
}

// verifyOnce hashes a file unless the stored stamp equals the file's present one, and stores a new
// stamp after a pass. The steps below change one part of the stamp at a time, so their order
// matters: each one builds on the file and stamp left by the one before.
TEST_F(ModelFilesCache, VerifyOnceSkipsAnUnchangedFileButNotAChangedOne) {
    const fs::path file = blob();
    writeFile(file, content_.bytes());
    setModified(file, 1'700'000'000);
    ModelFiles::verifyOnce(file, model_.bytes, model_.sha256, stamps_);
    // The stamp file is named after the expected digest; the path of the checked file is inside
    // it.
    const fs::path stampFile = stamps_ / (model_.sha256 + ".stamp");
    ASSERT_TRUE(fs::exists(stampFile));
    EXPECT_EQ(readFile(stampFile), ModelFiles::stamp(file));

    // Same size, time and file number: the stamp stands, so the altered content is not read.
    {
        // Opened without O_TRUNC and written in place, the file keeps its size and its file
        // number.
        int fd = ::open(file.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        char byte = 0;
        ASSERT_EQ(::pwrite(fd, &byte, 1, 5), 1);
        ::close(fd);
    }
    // The write moved the modification time, so it is set back to make the stamp match again.
    setModified(file, 1'700'000'000);
    EXPECT_NO_THROW(ModelFiles::verifyOnce(file, model_.bytes, model_.sha256, stamps_));

    // Touched: checked again in full.
    setModified(file, 1'700'000'001);
    // The later time merely causes the new hashing; what fails is byte 5, altered above.
    EXPECT_THROW(ModelFiles::verifyOnce(file, model_.bytes, model_.sha256, stamps_), ModelDownloadError);

    // A new file at the same path with the same size and time, but another file number: the
    // stamp left from the earlier file does not let it pass unhashed.
    setModified(file, 1'700'000'000);
    // The stored stamp is made to match the present file, so after the exchange below the file
    // number is the one thing that differs.
    writeFile(stampFile, *ModelFiles::stamp(file));
    std::string altered = content_.bytes();
    altered[5] ^= 0x20;
    const fs::path replacement = root_ / "replacement";
    writeFile(replacement, altered);
    // The replacement was written while the old file still existed, so the two cannot share a file
    // number. Deleting first and writing anew could reuse it. The rename then puts the new file at
    // the old path.
    fs::rename(replacement, file);
    setModified(file, 1'700'000'000);
    EXPECT_THROW(ModelFiles::verifyOnce(file, model_.bytes, model_.sha256, stamps_), ModelDownloadError);

    // With the right content back, the file passes and its new stamp takes the place of the
    // outdated one.
    writeFile(file, content_.bytes());
    ModelFiles::verifyOnce(file, model_.bytes, model_.sha256, stamps_);
    EXPECT_EQ(readFile(stampFile), ModelFiles::stamp(file));
}

TEST_F(ModelFilesCache, VerifyOnceRecordsAStampOnlyForAFileThatPasses) {
    // 9999 bytes and the "!" make 10'000, so the size check passes and the digest decides.
    writeFile(blob(), content_.bytes(0, 9999) + "!");
    EXPECT_THROW(ModelFiles::verifyOnce(blob(), model_.bytes, model_.sha256, stamps_), ModelDownloadError);
    // A stamp left by a failed check would let the next call accept the same bad file without
    // reading it.
    EXPECT_FALSE(fs::exists(stamps_ / (model_.sha256 + ".stamp")));
}

TEST_F(ModelFilesCache, NoticeIsWrittenBesideACompleteFileOnly) {
    int asked = 0;
    ModelFiles::NoticeText notice = [&](const BuiltInModel& model) -> std::optional<std::string> {
        ++asked;
        return "Notice for " + model.file + "\n";
    };
    const fs::path noticePath = ModelFiles::noticeFile(model_, hub_);

    writeFile(partial(), content_.bytes(0, 100));
    ModelFiles::writeNotice(model_, hub_, notice);
    EXPECT_FALSE(fs::exists(noticePath));

    // A complete blob without its link: the link is made and the notice written beside it.
    writeFile(blob(), content_.bytes());
    ModelFiles::writeNotice(model_, hub_, notice);
    EXPECT_EQ(readFile(noticePath), "Notice for test-Q4_K_M.gguf\n");
    EXPECT_EQ(ModelFiles::byteCount(snapshot()), model_.bytes);

    // No notice for the model: nothing written.
    fs::remove(noticePath);
    // An empty answer and an empty function both mean that there is no notice.
    ModelFiles::writeNotice(model_, hub_, [](const BuiltInModel&) { return std::optional<std::string>(); });
    ModelFiles::writeNotice(model_, hub_, nullptr);
    EXPECT_FALSE(fs::exists(noticePath));
    // The callback went to the first two calls, and both asked it. The text is thus requested even
    // while the model is incomplete, and just the writing is held back.
    EXPECT_EQ(asked, 2);
}

TEST_F(ModelFilesCache, RemoveDeletesTheFilesAndTheEmptiedRevisionFolder) {
    writeFile(blob(), content_.bytes());
    linkSnapshot();
    writeFile(partial(), "xx");
    writeFile(ModelFiles::noticeFile(model_, hub_), "notice");
    ModelFiles::remove(model_, hub_);
    // symlink_status looks at the link itself. A plain exists would follow it, and with the blob
    // gone it would report a link left behind as missing.
    EXPECT_FALSE(fs::exists(fs::symlink_status(snapshot())));
    EXPECT_FALSE(fs::exists(blob()));
    EXPECT_FALSE(fs::exists(partial()));
    EXPECT_FALSE(fs::exists(snapshot().parent_path()));
    // The blobs and snapshots folders stay; only the revision folder goes, once it is empty.
    EXPECT_TRUE(fs::exists(blob().parent_path()));
    EXPECT_TRUE(fs::exists(snapshot().parent_path().parent_path()));

    // Another file in the revision folder keeps it.
    writeFile(blob(), content_.bytes());
    linkSnapshot();
    writeFile(snapshot().parent_path() / "other.gguf", "x");
    ModelFiles::remove(model_, hub_);
    EXPECT_TRUE(fs::exists(snapshot().parent_path() / "other.gguf"));

    // A model never downloaded: nothing happens.
    BuiltInModel never = modelFor(HubFile::literal("never"), "https://g.invalid/", "larkspindle/never");
    EXPECT_NO_THROW(ModelFiles::remove(never, hub_));
}

}  // namespace
}  // namespace moxel::test

// Resumable verified downloads over the real libcurl transport against a stand-in hub and file
// store on loopback: redirects, ranges, cuts, wrong bytes, refusals, pauses and cancellation.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <thread>

#include "HubTestSupport.h"
#include "Linux/CurlFileTransfer.h"

namespace fs = std::filesystem;

namespace moxel::test {
namespace {

using Kind = ModelDownloadError::Kind;

class ModelDownload : public HubFolderTest {
protected:
    void SetUp() override {
        HubFolderTest::SetUp();
        // Pauses are recorded rather than waited for, so tests of growing pauses take no time and
        // can compare the exact lengths.
        clock_ = std::make_shared<RecordingClock>();
        options_.clock = clock_;
        options_.configuration.certificates = HubStandIn::certificates();
        // Without these two callbacks a request carries no Authorization header; tests about
        // tokens put their own in place.
        options_.configuration.token = nullptr;
        options_.configuration.forgetToken = nullptr;
    }

    // A gateway model served by `server` at its usual path.
    BuiltInModel serveModel(HubStandIn& server, const HubFile& content, HubStandIn::Behaviour usual = {}) {
        // The address is the gateway base, "m/", the digest and the file name. `usual` is the
        // answer to requests for which no once() answer is queued.
        BuiltInModel model = modelFor(content, server.url("/gw/"));
        server.serve(path(model), content, usual);
        return model;
    }
    static std::string path(const BuiltInModel& model) { return "/gw/m/" + model.sha256 + "/" + model.file; }

    // Runs a download; answers the error kind thrown, or nothing when it succeeded.
    std::optional<Kind> run(const BuiltInModel& model, std::stop_token stop = {}) {
        // Turns just ModelDownloadError into an answer. HTTPError from a cancelled download and
        // filesystem_error from a failing disk pass through, and the tests for those catch them
        // outside.
        try {
            ModelFiles::download(model, hub_, stamps_, options_,
                                 [this](double fraction) {
                                     {
                                         // The download may run on a worker thread while the test
                                         // waits in waitForProgress(), so the list is changed
                                         // under the lock. The lock ends before the notification,
                                         // so a woken waiter can take it at once.
                                         std::lock_guard lock(progressMutex_);
                                         progress_.push_back(fraction);
                                     }
                                     progressChanged_.notify_all();
                                 },
                                 stop);
            return std::nullopt;
        } catch (const ModelDownloadError& error) {
            return error.kind();
        }
    }

    // The whole state of a finished download: the blob with the right bytes, a link to it from the
    // snapshot, no partial file, and a stamp that matches the blob.
    void expectInPlace(const BuiltInModel& model, const HubFile& content) {
        const fs::path blob = ModelFiles::blobPath(model, hub_);
        // Compared as a bool, because EXPECT_EQ would print megabytes of data on a mismatch.
        EXPECT_TRUE(readFile(blob) == content.bytes()) << "the blob holds other bytes";
        // The link is relative, two levels up and into blobs, so the hub folder can be moved as a
        // whole.
        EXPECT_EQ(fs::read_symlink(ModelFiles::snapshotPath(model, hub_)), fs::path("../../blobs") / model.sha256);
        EXPECT_EQ(ModelFiles::url(model, hub_), fs::canonical(blob));
        EXPECT_FALSE(fs::exists(ModelFiles::partialPath(model, hub_)));
        EXPECT_EQ(readFile(stamps_ / (model.sha256 + ".stamp")), ModelFiles::stamp(blob));
    }

    // Answers a copy made under the lock, which the caller can read while more progress arrives.
    std::vector<double> progress() {
        std::lock_guard lock(progressMutex_);
        return progress_;
    }

    std::shared_ptr<RecordingClock> clock_;
    ModelFiles::DownloadOptions options_;
    // Blocks until progress reaches `fraction` (or a generous limit passes).
    bool waitForProgress(double fraction) {
        std::unique_lock lock(progressMutex_);
        // The condition is tested before waiting, so progress reported earlier is not missed. The
        // answer is false once the twenty seconds are over.
        return progressChanged_.wait_for(lock, std::chrono::seconds(20), [&] {
            return !progress_.empty() && progress_.back() >= fraction;
        });
    }

    std::mutex progressMutex_;
    std::condition_variable progressChanged_;
    std::vector<double> progress_;
};

TEST_F(ModelDownload, FreshDownloadIsVerifiedLinkedStampedAndReportsProgress) {
    HubStandIn gateway(HubStandIn::Security::tls);
    // Some bytes more than three whole MiB, so the last piece is a short one.
    HubFile content = HubFile::generated(3 * 1'048'576 + 123, 1);
    BuiltInModel model = serveModel(gateway, content);
    int noticed = 0;
    options_.notice = [&](const BuiltInModel&) {
        ++noticed;
        return std::optional<std::string>("notice\n");
    };

    EXPECT_EQ(run(model), std::nullopt);
    expectInPlace(model, content);
    EXPECT_EQ(readFile(ModelFiles::noticeFile(model, hub_)), "notice\n");
    // How often the notice is asked for is left open; that it is asked and written is what counts.
    EXPECT_GE(noticed, 1);

    auto requests = gateway.requests();
    ASSERT_EQ(requests.size(), 1u);
    // A compressed answer would upset both the byte offsets used for resuming and the progress, so
    // the plain bytes are asked for.
    EXPECT_EQ(requests[0].header("Accept-Encoding"), "identity");
    EXPECT_EQ(requests[0].header("Range"), std::nullopt);
    EXPECT_EQ(requests[0].header("Authorization"), std::nullopt);  // no token offered

    auto fractions = progress();
    ASSERT_GE(fractions.size(), 3u);
    EXPECT_EQ(fractions.front(), 0.0);
    EXPECT_EQ(fractions.back(), 1.0);
    // Progress is reported in steps of half a percent, about 200 for a file, however many pieces
    // arrive; the limit leaves room for the start and the end.
    EXPECT_LE(fractions.size(), 203u);
    // In a download without a restart, progress does not run backwards.
    EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));

    // The room was asked of the hub folder.
    ASSERT_FALSE(disk_->asked().empty());
    EXPECT_EQ(disk_->asked().front(), hub_);
}

TEST_F(ModelDownload, DefaultsTakeTheGatewayTokenAndTheModelNotice) {
    HubStandIn gateway;
    HubFile content = HubFile::generated(120'000, 20);
    BuiltInModel model = serveModel(gateway, content);
    // Takes the id of a catalogue model, so that there is a notice for it; the assertion on
    // ModelNotices::text() below depends on that.
    model.id = "quenta-1b-q4";
    gateway.serve("/gw/t", HubFile::literal(R"({"token":"from-gateway","expires":4102444800})"));

    // Called without options, unlike run(), so the token and the notice have to come from the
    // defaults.
    ModelFiles::download(model, hub_, stamps_, nullptr);
    expectInPlace(model, content);
    auto requests = gateway.requests();
    ASSERT_EQ(requests.size(), 2u);
    // The token is fetched from the gateway first and then sent along with the request for the
    // file.
    EXPECT_EQ(requests[0].path, "/gw/t");
    EXPECT_EQ(requests[1].header("Authorization"), "Bearer from-gateway");
    auto notice = ModelNotices::text(model);
    ASSERT_TRUE(notice.has_value());
    EXPECT_EQ(readFile(ModelFiles::noticeFile(model, hub_)), *notice);
}

TEST_F(ModelDownload, FileFoundInTheCacheIsNotDownloadedAgain) {
    HubStandIn gateway;
    HubFile content = HubFile::generated(200'000, 2);
    BuiltInModel model = serveModel(gateway, content);
    // As another hub tool lays it: the blob named by digest, the snapshot a relative link.
    writeFile(ModelFiles::blobPath(model, hub_), content.bytes());
    fs::create_directories(ModelFiles::snapshotPath(model, hub_).parent_path());
    fs::create_symlink(fs::path("../../blobs") / model.sha256, ModelFiles::snapshotPath(model, hub_));

    EXPECT_EQ(run(model), std::nullopt);
    EXPECT_EQ(gateway.requestCount(), 0u);
    // Not even the 0.0 of a starting download is reported when there is nothing to fetch.
    EXPECT_TRUE(progress().empty());
    EXPECT_NO_THROW(ModelFiles::verifyOnce(ModelFiles::url(model, hub_), model.bytes, model.sha256, stamps_));

    // A complete blob whose snapshot link is gone, or dangles: relinked, still no request.
    fs::remove(ModelFiles::snapshotPath(model, hub_));
    EXPECT_EQ(run(model), std::nullopt);
    fs::remove(ModelFiles::snapshotPath(model, hub_));
    // A dangling link does not exist for a check that follows links, yet it occupies the name, and
    // a new link cannot be made over it. It has to be removed first.
    fs::create_symlink("../../blobs/0000", ModelFiles::snapshotPath(model, hub_));
    EXPECT_EQ(run(model), std::nullopt);
    EXPECT_EQ(fs::read_symlink(ModelFiles::snapshotPath(model, hub_)), fs::path("../../blobs") / model.sha256);
    EXPECT_EQ(gateway.requestCount(), 0u);
}

TEST_F(ModelDownload, ResumesAfterACutWithoutPausing) {
    HubStandIn gateway;
    HubFile content = HubFile::generated(4 * 1'048'576, 3);
    BuiltInModel model = serveModel(gateway, content);
    // Queued answers are used up in order, and dropAfter counts the bytes of that one answer. The
    // first cut leaves 1'500'000 bytes and the second adds 1'000'000, so the third request starts
    // at 2'500'000.
    gateway.once(path(model), {.dropAfter = 1'500'000});
    gateway.once(path(model), {.dropAfter = 1'000'000});

    EXPECT_EQ(run(model), std::nullopt);
    expectInPlace(model, content);
    auto requests = gateway.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].header("Range"), std::nullopt);
    EXPECT_EQ(requests[1].header("Range"), "bytes=1500000-");
    EXPECT_EQ(requests[2].header("Range"), "bytes=2500000-");
    // Both cut transfers had added bytes, and a transfer that makes headway is followed by the
    // next without a pause.
    EXPECT_TRUE(clock_->pauses().empty());
}

TEST_F(ModelDownload, ResumesAPartialFileLeftByAnEarlierAttempt) {
    HubStandIn gateway;
    HubFile content = HubFile::generated(2 * 1'048'576, 4);
    BuiltInModel model = serveModel(gateway, content);
    writeFile(ModelFiles::partialPath(model, hub_), content.bytes(0, 700'000));
    // A file next to the blob under another suffix, which the download clears away.
    writeFile(ModelFiles::blobPath(model, hub_).string() + ".download", "stray");

    EXPECT_EQ(run(model), std::nullopt);
    expectInPlace(model, content);
    ASSERT_EQ(gateway.requestCount(), 1u);
    EXPECT_EQ(gateway.requests()[0].header("Range"), "bytes=700000-");
    // Progress starts from what is already on disk, here about a third, and not from 0.
    EXPECT_NEAR(progress().front(), 700'000.0 / content.size(), 1e-12);
    EXPECT_FALSE(fs::exists(ModelFiles::blobPath(model, hub_).string() + ".download"));
}

TEST_F(ModelDownload, APartialFileWithWrongBytesFailsItsCheckAfterResuming) {
    HubStandIn gateway;
    HubFile content = HubFile::generated(3 * 1'048'576, 21);
    BuiltInModel model = serveModel(gateway, content);
    std::string prefix = content.bytes(0, 1'200'000);
    // One bit is changed in the part that was there before. The bytes fetched afterwards are
    // right, so just a digest over the whole file, old part included, can notice it.
    prefix[1000] ^= 1;
    writeFile(ModelFiles::partialPath(model, hub_), prefix);

    EXPECT_EQ(run(model), Kind::integrity);
    ASSERT_EQ(gateway.requestCount(), 1u);
    EXPECT_EQ(gateway.requests()[0].header("Range"), "bytes=1200000-");
    // The partial file has to go: resuming it again would fail in the same way for ever.
    EXPECT_FALSE(fs::exists(ModelFiles::partialPath(model, hub_)));
    EXPECT_FALSE(fs::exists(ModelFiles::blobPath(model, hub_)));
}

TEST_F(ModelDownload, WrongBytesAreRefusedAndLeaveNoHalfFile) {
    HubStandIn gateway;
    HubFile content = HubFile::generated(1'048'576 + 5, 5);
    BuiltInModel model = serveModel(gateway, content);
    // The answer has the right length and one wrong byte, so the size check alone would let it
    // pass.
    gateway.once(path(model), {.corruptAt = 600'000});

    EXPECT_EQ(run(model), Kind::integrity);
    EXPECT_FALSE(fs::exists(ModelFiles::partialPath(model, hub_)));
    EXPECT_FALSE(fs::exists(ModelFiles::blobPath(model, hub_)));
    // A stamp would vouch for bytes that were never accepted.
    EXPECT_FALSE(fs::exists(stamps_ / (model.sha256 + ".stamp")));

    // The next call starts from nothing.
    EXPECT_EQ(run(model), std::nullopt);
    expectInPlace(model, content);
    // No Range header: nothing of the refused file was carried over.
    EXPECT_EQ(gateway.requests().back().header("Range"), std::nullopt);
}

TEST_F(ModelDownload, PartialFilesOfTheWholeSizeOrLongerNeedNoResume) {
    HubStandIn gateway;
    HubFile content = HubFile::generated(300'000, 6);
    BuiltInModel model = serveModel(gateway, content);

    // Exactly the file: verified and moved into place without a request.
    writeFile(ModelFiles::partialPath(model, hub_), content.bytes());
    EXPECT_EQ(run(model), std::nullopt);
    expectInPlace(model, content);
    EXPECT_EQ(gateway.requestCount(), 0u);

    // The whole size but other bytes: refused, and the partial file goes.
    HubFile other = HubFile::generated(300'000, 7);
    BuiltInModel second = serveModel(gateway, other);
    std::string wrong = other.bytes();
    // The right length with one bit changed, so the refusal comes from the digest.
    wrong[10] ^= 1;
    writeFile(ModelFiles::partialPath(second, hub_), wrong);
    EXPECT_EQ(run(second), Kind::integrity);
    EXPECT_FALSE(fs::exists(ModelFiles::partialPath(second, hub_)));

    // Longer than the file: deleted and fetched from the start.
    writeFile(ModelFiles::partialPath(second, hub_), other.bytes() + "extra");
    EXPECT_EQ(run(second), std::nullopt);
    expectInPlace(second, other);
    // Just the last run sent a request. The two before, one accepted and one refused, were settled
    // from the file on disk.
    ASSERT_EQ(gateway.requestCount(), 1u);
    EXPECT_EQ(gateway.requests()[0].header("Range"), std::nullopt);
}

TEST_F(ModelDownload, RoomForWhatIsMissingPlusHeadroom) {
    HubStandIn gateway;
    HubFile content = HubFile::generated(100'000, 8);
    BuiltInModel model = serveModel(gateway, content);
    writeFile(ModelFiles::partialPath(model, hub_), content.bytes(0, 40'000));
    // Of 100'000 bytes 40'000 are there, so 60'000 and the headroom are needed; asking for the
    // whole size would refuse a resume that fits.
    const int64_t needed = 60'000 + ModelFiles::spareBytes;
    struct Case {
        std::optional<int64_t> free;
        bool fits;
    };
    // Exactly enough goes ahead and one byte less is refused. Unknown free space goes ahead too.
    const Case cases[] = {{needed - 1, false}, {0, false}, {needed, true}, {std::nullopt, true}};
    for (const auto& c : cases) {
        disk_->setFree(c.free);
        // A case that fitted has left the finished blob, and with it the next run would have
        // nothing to download. Its partial file was used up as well and is laid again below.
        fs::remove(ModelFiles::blobPath(model, hub_));
        if (!fs::exists(ModelFiles::partialPath(model, hub_)))
            writeFile(ModelFiles::partialPath(model, hub_), content.bytes(0, 40'000));
        EXPECT_EQ(run(model), c.fits ? std::nullopt : std::optional<Kind>(Kind::diskSpace))
            << (c.free ? std::to_string(*c.free) : "unknown");
        // A refusal for lack of space keeps what is there, so the download can go on once space
        // has been freed.
        if (!c.fits) { EXPECT_EQ(fs::file_size(ModelFiles::partialPath(model, hub_)), 40'000u); }
    }
    // A free-space lookup that fails ends the download with its error; the partial file stays.
    disk_->setFailing(true);
    fs::remove(ModelFiles::blobPath(model, hub_));
    writeFile(ModelFiles::partialPath(model, hub_), content.bytes(0, 40'000));
    // An error from the lookup is not the same as an unknown answer. ModelCleanup::room() turns
    // such an error into unknown; here it leaves the download, and run() passes it on because it
    // is no ModelDownloadError.
    EXPECT_THROW(run(model), fs::filesystem_error);
    EXPECT_EQ(fs::file_size(ModelFiles::partialPath(model, hub_)), 40'000u);
    EXPECT_FALSE(fs::exists(ModelFiles::blobPath(model, hub_)));
    disk_->setFailing(false);
    disk_->setFree(std::nullopt);
    // With the lookup working again the kept 40'000 bytes are used, and the file ends up in place.
    EXPECT_EQ(run(model), std::nullopt);
    expectInPlace(model, content);
}

// Answers every request with the file's bytes from the start, as a 206 that needs no cut of the
// partial file first.
class WholeFileTransport final : public FileTransport {
public:
    explicit WholeFileTransport(HubFile content) : content_(std::move(content)) {}
    void run(const FileTransferRequest&, FileTransferDelegate& delegate, std::stop_token) override {
        const int64_t size = content_.size();
        // For 3'145'728 bytes the header reads "bytes 0-3145727/3145728", the last position being
        // one less than the size. A delegate that answers false wants no more, and the transport
        // must then stop by throwing.
        if (!delegate.response(206, {{"Content-Range", "bytes 0-" + std::to_string(size - 1) + "/" + std::to_string(size)}}))
            throw HTTPError(HTTPError::Kind::cancelled, "declined");
        const std::string bytes = content_.bytes();
        // Hands the bytes over in pieces of 65'536; the minimum keeps the last piece from reading
        // past the end of the string.
        for (size_t at = 0; at < bytes.size(); at += 65'536)
            if (!delegate.data(bytes.data() + at, std::min<size_t>(65'536, bytes.size() - at)))
                throw HTTPError(HTTPError::Kind::cancelled, "declined");
    }

private:
    HubFile content_;
};

TEST_F(ModelDownload, AFullDiskRemovesThePartialFile) {
    HubFile content = HubFile::generated(3 * 1'048'576, 42);
    BuiltInModel model = modelFor(content);
    // Replaces the network altogether, so what fails in this test is the writing.
    options_.configuration.transport = std::make_shared<WholeFileTransport>(content);
    // Every write to the partial file fails as on a full disk.
    const fs::path partial = ModelFiles::partialPath(model, hub_);
    fs::create_directories(partial.parent_path());
    // Writing to /dev/full reports a full disk. The download opens the partial path as usual and
    // reaches the device through the link.
    fs::create_symlink("/dev/full", partial);

    EXPECT_EQ(run(model), Kind::diskSpace);
    // symlink_status() looks at the link itself. Following it would find the device, which still
    // exists, and the check would fail even with the link gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(partial))) << "the partial file is gone";
    EXPECT_FALSE(fs::exists(ModelFiles::blobPath(model, hub_)));
    // Removing the partial file has to take the link and not what it points to.
    EXPECT_TRUE(fs::exists("/dev/full"));
}

TEST_F(ModelDownload, TransfersWithoutHeadwayPauseLongerThenGiveUp) {
    HubStandIn gateway;
    HubFile content = HubFile::generated(50'000, 9);
    // The usual answer is a refusal, so once the three queued answers are used up each further try
    // fails.
    BuiltInModel model = serveModel(gateway, content, {.status = 503});
    // Two failures, a transfer that adds bytes (the count starts again), then five more.
    gateway.once(path(model), {.status = 503});
    gateway.once(path(model), {.status = 429});
    gateway.once(path(model), {.dropAfter = 1000});
    std::vector<DownloadRetry> retries;
    options_.retrying = [&](const DownloadRetry& retry) { retries.push_back(retry); };

    EXPECT_EQ(run(model), Kind::interrupted);
    // The pause doubles with each failure in a row: 1, 2. The third transfer adds 1000 bytes,
    // which resets the count and needs no pause; then come 1, 2, 4, 8, and the fifth failure in a
    // row gives up without pausing.
    EXPECT_EQ(clock_->pauses(), (std::vector<double>{1, 2, 1, 2, 4, 8}));
    // Each pause is told before it starts: the try that comes next, of how many, and why.
    const std::string busy = "The server is busy";
    // The fields are the number of the next try, the number of tries, the pause in seconds and the
    // reason. After the first failure try 2 of 5 comes next, which is why the count starts at 2.
    EXPECT_EQ(retries, (std::vector<DownloadRetry>{{2, 5, 1, busy}, {3, 5, 2, busy}, {2, 5, 1, busy},
                                                   {3, 5, 2, busy}, {4, 5, 4, busy}, {5, 5, 8, busy}}));
    EXPECT_EQ(retries.front().sentence(), "The server is busy; trying again (2 of 5)\u2026");
    // Three queued answers and five failures after them.
    EXPECT_EQ(gateway.requestCount(), 8u);
    // What came is kept for the next call.
    EXPECT_EQ(fs::file_size(ModelFiles::partialPath(model, hub_)), 1000u);

    // The first pause is the delay set here, and the doubling starts from it.
    options_.retryDelay = 0.5;
    EXPECT_EQ(run(model), Kind::interrupted);
    auto pauses = clock_->pauses();
    // The clock has recorded both runs, so just the last four pauses belong to this one.
    EXPECT_EQ(std::vector<double>(pauses.end() - 4, pauses.end()), (std::vector<double>{0.5, 1, 2, 4}));
}

TEST_F(ModelDownload, AServerThatCannotBeFoundOrReachedFailsAtOnce) {
    // A bound socket that never listens: connections to its port are refused.
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(socket, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The port is left at 0, which lets the system choose a free one; getsockname() then tells
    // which. The socket stays open during the cases, so no other program can take the port and
    // answer.
    ASSERT_EQ(::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const std::string refused = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/gw/";

    struct Case {
        const char* name;
        std::string base;
        Kind kind;
    };
    // Names ending in .invalid are reserved and do not resolve, so the first case needs no
    // network.
    const Case cases[] = {
        {"unresolvable name", "https://hub.invalid/gw/", Kind::hostNotFound},
        {"refused port", refused, Kind::cannotConnect},
    };
    HubFile content = HubFile::generated(20'000, 12);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The clock is shared by both cases, so the number of pauses is compared with that before
        // the run.
        const size_t pausesBefore = clock_->pauses().size();
        BuiltInModel model = modelFor(content, c.base);
        EXPECT_EQ(run(model), c.kind);
        EXPECT_EQ(clock_->pauses().size(), pausesBefore) << "no pause before giving up";
    }
    ::close(socket);
}

TEST_F(ModelDownload, AnswersTheTransferCannotUse) {
    HubStandIn gateway;
    HubFile content = HubFile::generated(40'000, 10);
    struct Case {
        const char* name;
        HubStandIn::Behaviour behaviour;
    };
    // None of these answers would improve by asking again, unlike 503 or 429. A 416 with nothing
    // on disk belongs here too: there is no partial file that starting over could drop.
    const Case cases[] = {
        {"not found", {.status = 404}},
        {"forbidden", {.status = 403}},
        {"other success", {.status = 204}},
        {"restart with nothing on disk", {.status = 416}},
        {"redirect without a location", {.status = 307}},
    };
    for (const auto& c : cases) {
        BuiltInModel model = serveModel(gateway, content);
        // The good file is served as the usual answer, so a second try would succeed. The error
        // together with a single request shows that none was made.
        gateway.once(path(model), c.behaviour);
        size_t before = gateway.requestCount();
        EXPECT_EQ(run(model), Kind::unavailable) << c.name;
        EXPECT_EQ(gateway.requestCount(), before + 1) << c.name;
        EXPECT_TRUE(clock_->pauses().empty()) << c.name;
        // The partial file was created before the request and is still empty, so nothing of a
        // refused answer has been written into it.
        EXPECT_EQ(fs::file_size(ModelFiles::partialPath(model, hub_)), 0u) << c.name;
    }
}

TEST_F(ModelDownload, ResumedTransfersThatCannotContinueStartOverAtOnce) {
    HubStandIn gateway;
    HubFile content = HubFile::generated(600'000, 11);
    struct Case {
        const char* name;
        HubStandIn::Behaviour behaviour;
    };
    // The transfer asks for bytes from 250'000 on. An answer that starts at 5, or does not say in
    // a readable way where it starts, cannot be appended, since the bytes would land in the wrong
    // place.
    const Case cases[] = {
        {"range not satisfiable", {.status = 416}},
        {"content range at another byte", {.contentRange = "bytes 5-599999/600000"}},
        {"no content range", {.contentRange = ""}},
        {"content range not a number", {.contentRange = "bytes x-599999/600000"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BuiltInModel model = serveModel(gateway, content);
        // The content is the same in each case, so the blob of the case before would end the
        // download early.
        fs::remove(ModelFiles::blobPath(model, hub_));
        writeFile(ModelFiles::partialPath(model, hub_), content.bytes(0, 250'000));
        // Just the first answer is spoiled; the request that follows gets the file as usual.
        gateway.once(path(model), c.behaviour);
        size_t before = gateway.requestCount();
        EXPECT_EQ(run(model), std::nullopt);
        expectInPlace(model, content);
        auto requests = gateway.requests();
        ASSERT_EQ(requests.size(), before + 2);
        EXPECT_EQ(requests[before].header("Range"), "bytes=250000-");
        // No Range header means the 250'000 bytes were given up and the file is fetched from its
        // first byte.
        EXPECT_EQ(requests[before + 1].header("Range"), std::nullopt);
        EXPECT_TRUE(clock_->pauses().empty());
    }
}

TEST_F(ModelDownload, ServerIgnoringTheRangeRewritesTheFileFromTheStart) {
    HubStandIn gateway;
    HubFile content = HubFile::generated(500'000, 12);
    BuiltInModel model = serveModel(gateway, content, {.ignoreRange = true});
    // Were the answer appended to these bytes, the file would be 700'000 long. Bytes that cannot
    // belong to the file make sure that the old part is really overwritten.
    writeFile(ModelFiles::partialPath(model, hub_), std::string(200'000, 'x'));  // not this file's bytes

    EXPECT_EQ(run(model), std::nullopt);
    expectInPlace(model, content);
    ASSERT_EQ(gateway.requestCount(), 1u);
    EXPECT_EQ(gateway.requests()[0].header("Range"), "bytes=200000-");
    auto fractions = progress();
    // 200'000 of 500'000 bytes is 0.4, reported before the server's answer shows that the old
    // bytes are of no use.
    EXPECT_NEAR(fractions.front(), 0.4, 1e-12);
    EXPECT_LT(fractions[1], 0.4);  // progress starts again from the beginning
}

TEST_F(ModelDownload, RefusedTokenIsForgottenAndRenewed) {
    HubStandIn gateway(HubStandIn::Security::tls);
    HubFile content = HubFile::generated(80'000, 13);
    BuiltInModel model = serveModel(gateway, content);
    gateway.requireToken("fresh");
    std::vector<std::string> forgotten;
    std::vector<std::string> tokens = {"stale", "fresh"};
    size_t next = 0;
    options_.configuration.token = [&](const std::string& base) -> std::optional<std::string> {
        EXPECT_EQ(base, model.source.gatewayBase);
        // Gives "stale" on the first call and "fresh" from then on; the minimum keeps the index on
        // the last token however often it is asked.
        return tokens[std::min(next++, tokens.size() - 1)];
    };
    options_.configuration.forgetToken = [&](const std::string& base) { forgotten.push_back(base); };

    EXPECT_EQ(run(model), std::nullopt);
    expectInPlace(model, content);
    // The refused token is given back once, under its gateway's base. Without that a token store
    // would hand out the same one again.
    EXPECT_EQ(forgotten, std::vector<std::string>{model.source.gatewayBase});
    // The refusal counts as a transfer without headway, so one pause of the first length comes
    // before the new try.
    EXPECT_EQ(clock_->pauses(), std::vector<double>{1});
    auto requests = gateway.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].header("Authorization"), "Bearer stale");
    EXPECT_EQ(requests[1].header("Authorization"), "Bearer fresh");
}

TEST_F(ModelDownload, HubModelsGoWithoutCredentials) {
    HubStandIn hubServer(HubStandIn::Security::tls);
    HubFile content = HubFile::generated(70'000, 14);
    BuiltInModel model = modelFor(content);
    model.source = ModelSource::huggingFace();
    hubServer.serve("/owner/repo/resolve/main/f.gguf", content);
    options_.configuration.address = [&](const BuiltInModel&) { return hubServer.url("/owner/repo/resolve/main/f.gguf"); };
    int asked = 0;
    options_.configuration.token = [&](const std::string&) {
        ++asked;
        return std::optional<std::string>("secret");
    };
    EXPECT_EQ(run(model), std::nullopt);
    // The callback has a token to give, so a count of 0 shows that it was not even asked for a hub
    // model.
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(hubServer.requests().at(0).header("Authorization"), std::nullopt);
}

// The hub sends large files to its file store on another host.
TEST_F(ModelDownload, RedirectsAreFollowedOnlyToHttps) {
    HubFile content = HubFile::generated(1'048'576, 15);
    HubStandIn gateway(HubStandIn::Security::tls);
    HubStandIn otherHost(HubStandIn::Security::tls, "localhost");
    HubStandIn sameHost(HubStandIn::Security::tls, "127.0.0.1");
    HubStandIn plain(HubStandIn::Security::plain, "localhost");
    struct Case {
        const char* name;
        HubStandIn* store;
        bool followed;
        bool keepsAuthorization;
    };
    // A redirect to plain http is not followed. On another host the token is dropped, because it
    // is meant for the gateway; another port on the same host keeps it.
    const Case cases[] = {
        {"https on another host", &otherHost, true, false},
        {"https on the same host, another port", &sameHost, true, true},
        {"plain http", &plain, false, false},
    };
    options_.configuration.token = [](const std::string&) { return std::optional<std::string>("tok"); };
    int seed = 100;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // New bytes for each case give a new digest and so a new blob; otherwise the file of the
        // first case would be found in the hub folder and nothing fetched.
        HubFile file = HubFile::generated(content.size(), ++seed);
        c.store->serve("/store/" + file.sha256(), file);
        // A cut at the store, so the resumed request shows that the range goes along.
        c.store->once("/store/" + file.sha256(), {.dropAfter = 300'000});
        const std::string location = c.store->url("/store/" + file.sha256());
        // The size and digest announced beside the redirect are those of this file, so they give
        // no reason to stop.
        BuiltInModel model = serveModel(gateway, file,
                                        {.redirect = location,
                                         .headers = {{"X-Linked-Size", std::to_string(file.size())},
                                                     {"X-Linked-Etag", "\"" + file.sha256() + "\""}}});
        size_t before = c.store->requestCount();
        if (!c.followed) {
            EXPECT_EQ(run(model), Kind::unavailable);
            // The store saw no request at all: the redirect is judged before anything is sent
            // there.
            EXPECT_EQ(c.store->requestCount(), before);
            continue;
        }
        EXPECT_EQ(run(model), std::nullopt);
        expectInPlace(model, file);
        auto requests = c.store->requests();
        // Two requests reach the store, one before the cut and one after it.
        ASSERT_EQ(requests.size(), before + 2);
        for (size_t i = before; i < requests.size(); ++i) {
            EXPECT_EQ(requests[i].header("Accept-Encoding"), "identity");
            EXPECT_EQ(requests[i].header("Authorization"),
                      c.keepsAuthorization ? std::optional<std::string>("Bearer tok") : std::nullopt);
        }
        EXPECT_EQ(requests[before].header("Range"), std::nullopt);
        // The Range header is sent to the store as well; without it the store would start again
        // from the first byte.
        EXPECT_EQ(requests[before + 1].header("Range"), "bytes=300000-");
    }
}

TEST_F(ModelDownload, RelativeRedirectIsResolvedAgainstTheRequest) {
    HubStandIn gateway(HubStandIn::Security::tls);
    HubFile content = HubFile::generated(150'000, 22);
    gateway.serve("/files/blob", content);
    // The request path is /gw/m/, the digest and the file name. Three steps up from the folder of
    // the file lead to the root, so the target is /files/blob.
    BuiltInModel model = serveModel(gateway, content, {.redirect = "../../../files/blob"});
    options_.configuration.token = [](const std::string&) { return std::optional<std::string>("tok"); };

    EXPECT_EQ(run(model), std::nullopt);
    expectInPlace(model, content);
    auto requests = gateway.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].path, "/files/blob");
    // The target is on the same server, so the token stays with the request.
    EXPECT_EQ(requests[1].header("Authorization"), "Bearer tok");
}

TEST_F(ModelDownload, LinkedSizeOrDigestOfAnotherFileStopsBeforeFetching) {
    HubStandIn gateway(HubStandIn::Security::tls);
    HubStandIn store(HubStandIn::Security::tls, "localhost");
    HubFile content = HubFile::generated(90'000, 16);
    store.serve("/blob", content);
    const std::string otherDigest(64, 'a');
    struct Case {
        const char* name;
        HeaderList headers;
        bool fetched;
    };
    // The headers beside the redirect are compared with the model before the store is asked. The
    // quotes and the weak mark W/ are taken off the tag first, and a tag that is no digest is
    // ignored, as is a header that is missing. A size off by one byte is enough to stop.
    const Case cases[] = {
        {"both agree", {{"X-Linked-Size", "90000"}, {"X-Linked-Etag", "\"" + content.sha256() + "\""}}, true},
        {"weak tag agrees", {{"X-Linked-Etag", "W/\"" + content.sha256() + "\""}}, true},
        {"tag that is no digest", {{"X-Linked-Etag", "\"abc-3\""}}, true},
        {"other size", {{"X-Linked-Size", "90001"}, {"X-Linked-Etag", "\"" + content.sha256() + "\""}}, false},
        {"other digest", {{"X-Linked-Size", "90000"}, {"X-Linked-Etag", "\"" + otherDigest + "\""}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BuiltInModel model = serveModel(gateway, content, {.redirect = store.url("/blob"), .headers = c.headers});
        // The model is the same in each case, so a file fetched earlier has to go, or the next
        // case would not reach the store.
        fs::remove_all(hub_);
        size_t before = store.requestCount();
        EXPECT_EQ(run(model), c.fetched ? std::nullopt : std::optional<Kind>(Kind::unavailable));
        EXPECT_EQ(store.requestCount(), before + (c.fetched ? 1 : 0));
    }
}

TEST_F(ModelDownload, CancelledBeforeStartingSendsNothing) {
    HubStandIn gateway;
    HubFile content = HubFile::generated(10'000, 17);
    BuiltInModel model = serveModel(gateway, content);
    std::stop_source stop;
    stop.request_stop();
    // Cancelling is an HTTPError and not a ModelDownloadError, so run() lets it through.
    EXPECT_THROW(run(model, stop.get_token()), HTTPError);
    EXPECT_EQ(gateway.requestCount(), 0u);

    // The transfer itself, asked with a stop already requested, sends nothing either.
    fs::create_directories(ModelFiles::partialPath(model, hub_).parent_path());
    // fetch() is called directly here, so the partial file that a download would have prepared is
    // made by hand.
    writeFile(ModelFiles::partialPath(model, hub_), "");
    try {
        ModelTransfer::fetch(model, 0, ModelFiles::partialPath(model, hub_), options_.configuration, nullptr,
                             stop.get_token());
        // Reached when fetch() returns normally, which a stop requested beforehand must not allow.
        ADD_FAILURE() << "fetch ran";
    } catch (const HTTPError& error) {
        EXPECT_EQ(error.kind(), HTTPError::Kind::cancelled);
    }
    EXPECT_EQ(gateway.requestCount(), 0u);
}

TEST_F(ModelDownload, CancelledDuringATransferKeepsWhatArrived) {
    HubStandIn gateway;
    // Progress comes in steps of half a percent: the hold falls on a step's first byte, so the
    // step's report means every byte before the hold has arrived, however the stream was cut.
    HubFile content = HubFile::generated(2'000'000, 18);
    auto gate = std::make_shared<Gate>();
    // The server sends 600'000 bytes and then waits at the gate. Half a percent of 2'000'000 is
    // 10'000 bytes, so the hold falls exactly on step 60.
    BuiltInModel model = serveModel(gateway, content, {.holdAfter = 600'000, .gate = gate});
    std::stop_source stop;
    std::optional<HTTPError::Kind> thrown;
    std::thread worker([&] {
        try {
            // The answer of run() is not needed: had the download succeeded or failed in another
            // way, `thrown` would stay empty and the check below would fail.
            run(model, stop.get_token());
        } catch (const HTTPError& error) {
            thrown = error.kind();
        }
    });
    EXPECT_TRUE(gate->waitUntilReached());
    // Once the bytes before the hold are on disk, cancel.
    EXPECT_TRUE(waitForProgress(600'000.0 / static_cast<double>(content.size())));
    stop.request_stop();
    // Joining comes before opening the gate, so no further bytes can arrive while the download is
    // stopping. It also makes `thrown` readable without a lock. The stop has to end a transfer
    // that is waiting for data, or this would hang.
    worker.join();
    gate->open();
    EXPECT_EQ(thrown, HTTPError::Kind::cancelled);
    // All bytes from before the hold are kept, so a later call can go on from 600'000.
    EXPECT_EQ(fs::file_size(ModelFiles::partialPath(model, hub_)), 600'000u);
    EXPECT_FALSE(fs::exists(ModelFiles::blobPath(model, hub_)));
}

TEST_F(ModelDownload, CancelledDuringAPauseKeepsThePartialFile) {
    HubStandIn gateway;
    HubFile content = HubFile::generated(10'000, 19);
    BuiltInModel model = serveModel(gateway, content, {.status = 503});
    writeFile(ModelFiles::partialPath(model, hub_), content.bytes(0, 4000));
    // On this clock a pause does not end by itself, so the stop is certain to fall into it.
    auto clock = std::make_shared<ManualClock>();
    options_.clock = clock;
    std::stop_source stop;
    std::optional<HTTPError::Kind> thrown;
    std::thread worker([&] {
        try {
            run(model, stop.get_token());
        } catch (const HTTPError& error) {
            thrown = error.kind();
        }
    });
    // Returns once the download is in its pause; stopping sooner could hit the transfer instead.
    clock->waitForSleepers(1);
    stop.request_stop();
    worker.join();
    EXPECT_EQ(thrown, HTTPError::Kind::cancelled);
    // No second request: the stop ends the pause and the download with it, without one more try.
    EXPECT_EQ(gateway.requestCount(), 1u);
    // Neither the refused transfer nor the stop changed the 4000 bytes that were there.
    EXPECT_EQ(readFile(ModelFiles::partialPath(model, hub_)), content.bytes(0, 4000));
}

}  // namespace
}  // namespace moxel::test

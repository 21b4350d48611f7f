// Updates from a feed served on loopback, signed with the openssl command line: the newest build
// is found, downloaded, checked and staged, then swapped in for the installed one in a temporary
// install folder; a tampered or mis-sized download, or a signed build that is not the version
// the feed names or not newer, is refused and nothing stays staged; staging follows no link
// planted beside the install; an install of the package manager is only told about.
#include <gtest/gtest.h>

#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "Models/ModelTransfer.h"
#include "Platform/Base64.h"
#include "Updater/Updater.h"
#include "updater/UpdateDesk.h"

namespace fs = std::filesystem;

namespace moxel {
namespace {

using namespace moxel::testing;

// Takes one update through its full order: check reads the feed, download returns a staged folder,
// installStaged swaps that folder in, and relaunch starts the result. The installed version.txt is
// read between the steps, because it has to stay at 1.0 until installStaged runs.
TEST(Updater, FindsDownloadsChecksStagesAndSwapsInTheNewestBuild) {
    UpdateDesk desk;
    auto two = desk.build("2.0"), three = desk.build("2.1");
    // The signature and the length are both taken from the bytes that are served, so this feed is
    // consistent. 2.0 is listed before 2.1, so a check that took the first newer item would return
    // the wrong build.
    desk.feed({{"2.0", two, desk.sign(two), int64_t(two.size())}, {"2.1", three, desk.sign(three), int64_t(three.size())}});
    auto updater = desk.updater();
    EXPECT_EQ(updater.installMode(), Updater::Install::replace);
    auto found = updater.check();
    ASSERT_TRUE(found);
    EXPECT_EQ(found->version, "2.1");
    EXPECT_EQ(found->title, "Version 2.1");

    const fs::path staged = updater.download(*found);
    EXPECT_EQ(readFile(staged / "version.txt"), "2.1");
    EXPECT_EQ(readFile(desk.install / "version.txt"), "1.0") << "installed before the quit";

    // The swap uses up the staged folder: afterwards its path no longer exists and no hidden entry
    // is left beside the install.
    updater.installStaged(staged);
    EXPECT_EQ(readFile(desk.install / "version.txt"), "2.1");
    EXPECT_EQ(readFile(desk.install / "bin" / "ambermoxel"), "build 2.1");
    EXPECT_FALSE(fs::exists(staged)) << "the old build was left behind";
    EXPECT_EQ(hidden(desk.install.parent_path()), std::vector<std::string>{}) << "the staging folder was left behind";

    // The same feed is read by an updater that runs as 2.1. The newest item equals the running
    // version, and equal does not count as newer.
    EXPECT_FALSE(desk.updater("2.1").check()) << "an up-to-date copy found an update";

    // The new build starts, told to wait for this process.
    const fs::path said = desk.root / "relaunched.txt";
    // The installed program is replaced by a script that writes its arguments to a file, so the
    // test can see from outside how it was started.
    writeFile(desk.install / "bin" / "ambermoxel", "#!/bin/sh\necho \"$@\" > " + said.string() + "\n");
    // The script needs the execute permission, or it could not be started as a program.
    fs::permissions(desk.install / "bin" / "ambermoxel", fs::perms::owner_all);
    ASSERT_TRUE(updater.relaunch("bin/ambermoxel", 4321, {"--background"}));
    // The new process runs on its own, so its output is polled for: 400 tries of 25 ms give it
    // about 10 seconds before the comparison below fails.
    for (int i = 0; i < 400 && readFile(said).empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    // The process number comes first, behind its flag, and the caller's own arguments follow in
    // their order. The newline is the one echo adds.
    EXPECT_EQ(readFile(said), "--relaunch-after 4321 --background\n");
}

TEST(Updater, RefusesATamperedOrMisSizedDownloadBeforeWritingAnything) {
    UpdateDesk desk;
    auto good = desk.build("2.0");
    auto tampered = good;
    // Flips a single bit of the middle byte. The size stays the same, so the length check passes
    // and only the signature can show the change.
    tampered[tampered.size() / 2] ^= 0x20;
    // Each row breaks one thing and keeps the rest right, so no other check can hide the one under
    // test. The 64 bytes of 'x' are valid base64 with the length of an Ed25519 signature, but sign
    // nothing.
    struct Case {
        const char* name;
        std::string served;
        std::string signature;
        // The length the feed claims, kept apart from the size of what is served. In the last two
        // rows it is 10 bytes off while the signature is good, so the length alone has to cause
        // the refusal.
        int64_t length;
    } cases[] = {
        {"a byte changed", tampered, desk.sign(good), int64_t(tampered.size())},
        {"signed by another key", good, base64::encode(std::string(64, 'x')), int64_t(good.size())},
        {"no signature", good, "", int64_t(good.size())},
        {"longer than the feed says", good, desk.sign(good), int64_t(good.size()) - 10},
        {"shorter than the feed says", good, desk.sign(good), int64_t(good.size()) + 10},
    };
    // One desk serves all the rows, so anything a refused download left behind would also show up
    // in the rows after it.
    for (auto& c : cases) {
        desk.feed({{"2.0", c.served, c.signature, c.length}});
        auto updater = desk.updater();
        auto found = updater.check();
        // The check succeeds even for an item without a signature: it only picks a version, and
        // the refusal belongs to download.
        ASSERT_TRUE(found) << c.name;
        EXPECT_THROW(updater.download(*found), UpdateError) << c.name;
        EXPECT_EQ(hidden(desk.install.parent_path()), std::vector<std::string>{}) << c.name;
        EXPECT_EQ(readFile(desk.install / "version.txt"), "1.0") << c.name;
    }
}

// The message of the UpdateError that `work` throws, or "" when it throws none.
std::string refusal(const std::function<void()>& work) {
    // Only UpdateError is turned into a message. An exception of another type passes through and
    // fails the test, so an unrelated failure cannot be taken for a refusal.
    try {
        work();
    } catch (const UpdateError& error) {
        return error.what();
    }
    return "";
}

// The feed is not signed: the signed build's own facts decide which version it is.
TEST(Updater, RefusesASignedBuildThatIsNotTheVersionTheFeedNamesOrNotNewer) {
    // The version listed in the feed, the facts inside the archive and the running version are set
    // separately, so each row can make one of them disagree. In the first row the feed says 99.0
    // while the signed facts say 0.9.
    struct Case {
        const char* name;
        const char* listedAs;  // the feed's version
        std::string info;      // the build's facts file ("-": none)
        const char* running;
        // The exact message is compared, which shows that the row was refused for its own reason
        // and not by an earlier check.
        const char* says;
    } cases[] = {
        {"an old build listed as 99.0", "99.0", facts("0.9"), "1.0", "The update is not the version the feed names."},
        {"another build number", "2.0", facts("2.0", "7"), "1.0", "The update is not the version the feed names."},
        {"no facts", "2.0", "-", "1.0", "The update does not say which version it is."},
        {"facts that are not an object", "2.0", "[\"2.0\"]", "1.0", "The update does not say which version it is."},
        {"the running version again", "2.0", facts("2.0"), "2.0", "The update is not newer than the version in use."},
        {"an older version", "1.5", facts("1.5"), "2.0", "The update is not newer than the version in use."},
    };
    for (auto& c : cases) {
        UpdateDesk desk;
        const std::string bytes = desk.build(c.listedAs, "", c.info);
        // The signature and length are right in every row, so only the build's facts or the
        // running version are left to cause the refusal.
        desk.feed({{c.listedAs, bytes, desk.sign(bytes), int64_t(bytes.size())}});
        // As a check would hand it over, whatever the running version.
        const AppcastItem item = Appcast::parse(desk.files["/appcast.xml"]).at(0);
        auto updater = desk.updater(c.running);
        EXPECT_EQ(refusal([&] { updater.download(item); }), c.says) << c.name;
        EXPECT_EQ(hidden(desk.install.parent_path()), std::vector<std::string>{}) << c.name << ": left staged";
        EXPECT_EQ(readFile(desk.install / "version.txt"), "1.0") << c.name;
    }
}

// Serves the desk's files in small pieces and notes, halfway through the archive, what the
// staging root holds.
class PieceTransport final : public FileTransport {
public:
    // Only a reference is kept, so the desk must outlive the transport. Files are looked up when a
    // request arrives, not copied here.
    explicit PieceTransport(UpdateDesk& desk) : desk_(desk) {}
    // Plays the server's part: one response, then the body in order through data. A false from
    // either callback means the receiver wants no more, and the transfer ends there.
    void run(const FileTransferRequest& request, FileTransferDelegate& delegate, std::stop_token) override {
        // Cuts the desk's own address off the front of the URL. What remains, such as
        // "/appcast.xml", is the key into the desk's files.
        const std::string path = request.url.substr(desk_.url("").size());
        auto it = desk_.files.find(path);
        if (it == desk_.files.end()) return void(delegate.response(404, {}));
        if (!delegate.response(200, {})) return;
        const std::string& body = it->second;
        const std::size_t half = body.size() / 2, piece = 512;
        for (std::size_t at = 0; at < body.size(); at += piece) {
            // Rounding half down to a multiple of the piece size makes sure the loop meets it
            // exactly. For a body of 1300 bytes, half is 650 and becomes 512, so the look happens
            // after one piece has been delivered and before the second. The feed is left out
            // because it is not the archive being staged.
            if (at == half / piece * piece && path != "/appcast.xml") look(at);
            // The last piece may be shorter: 1300 bytes go out as 512, 512 and 276.
            if (!delegate.data(body.data() + at, std::min(piece, body.size() - at))) return;
        }
    }
    // The file that holds the bytes so far: its size and permissions, and its folder's.
    void look(std::size_t received) {
        // The name of the staging folder is not known here, so every hidden entry beside the
        // install is tried.
        for (auto& name : hidden(desk_.install.parent_path())) {
            const fs::path folder = desk_.install.parent_path() / name, file = folder / "update.tar.gz";
            std::error_code error;
            // The file counts only if its size equals the bytes handed over so far. Data still
            // held in memory would make it smaller and leave onDisk false. On an error the size
            // returned means nothing, so the error code is tested too.
            if (fs::file_size(file, error) != received || error) continue;
            onDisk = true;
            // symlink_status reads the entry itself and not what a link points to, so a link would
            // not pass with its target's permissions.
            filePermissions = fs::symlink_status(file).permissions();
            folderPermissions = fs::symlink_status(folder).permissions();
        }
    }
    bool onDisk = false;
    fs::perms filePermissions{}, folderPermissions{};

private:
    UpdateDesk& desk_;
};

TEST(Updater, TheDownloadGoesIntoAPrivateFileAsItComes) {
    UpdateDesk desk;
    const std::string bytes = desk.build("2.0", std::string(256 * 1024, 'x'));
    // The staging must be private and must be cleared away whether the signature fits or not. In
    // the second round the install already holds 2.0, but the updater is told it runs 1.0, so the
    // check still finds the update.
    for (bool signedWell : {true, false}) {
        // The bad signature is made with the desk's own signing over other content, so it is well
        // formed and fails only because the bytes differ.
        desk.feed({{"2.0", bytes, signedWell ? desk.sign(bytes) : desk.sign("other"), int64_t(bytes.size())}});
        auto transport = std::make_shared<PieceTransport>(desk);
        auto updater = desk.updater("1.0", transport);
        auto found = updater.check();
        ASSERT_TRUE(found);
        if (signedWell) {
            const fs::path staged = updater.download(*found);
            EXPECT_EQ(readFile(staged / "version.txt"), "2.0");
            updater.installStaged(staged);
            EXPECT_EQ(readFile(desk.install / "version.txt"), "2.0");
        } else {
            EXPECT_THROW(updater.download(*found), UpdateError);
        }
        EXPECT_TRUE(transport->onDisk) << "the bytes received so far were not in a file";
        // Read and write for the owner on the file, and full access for the owner on its folder:
        // no other user may open the archive or list the folder while the download is under way.
        EXPECT_EQ(transport->filePermissions, fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_EQ(transport->folderPermissions, fs::perms::owner_all);
        EXPECT_EQ(hidden(desk.install.parent_path()), std::vector<std::string>{});
    }
}

// Plain http only to loopback itself, not to a host whose name begins like it.
TEST(Updater, FetchesOnlyOverHttpsOrFromLoopback) {
    class Recording final : public FileTransport {
    public:
        void run(const FileTransferRequest& request, FileTransferDelegate&, std::stop_token) override {
            // The URL is noted before the throw, so a request that was started shows in the list
            // even if the updater handles the exception.
            urls.push_back(request.url);
            throw std::runtime_error("no request leaves the tests");
        }
        std::vector<std::string> urls;
    };
    UpdateDesk desk;
    auto transport = std::make_shared<Recording>();
    auto updater = desk.updater("1.0", transport);
    // The first host merely starts with the loopback address. In the next two, everything before
    // the "@" is user information, so the real host is example.invalid. The fourth is a plain
    // remote host, and the last has the right host but the wrong scheme.
    for (const char* url : {"http://127.0.0.1.example.invalid/a.tar.gz", "http://127.0.0.1@example.invalid/a.tar.gz",
                            "http://127.0.0.1:80@example.invalid/a.tar.gz",
                            "http://example.invalid/a.tar.gz", "ftp://127.0.0.1/a.tar.gz"}) {
        AppcastItem item{"2.0", "2.0", "2.0", url, 10, desk.sign("x")};
        EXPECT_EQ(refusal([&] { updater.download(item); }), "Updates come only over https.") << url;
    }
    // An empty list shows that the address is judged before the transport is used at all.
    EXPECT_EQ(transport->urls, std::vector<std::string>{});
    EXPECT_EQ(hidden(desk.install.parent_path()), std::vector<std::string>{});
}

// Names an earlier staging would have used, planted as links in the folder above the install.
TEST(Updater, StagingFollowsNoLinkPlantedBesideTheInstall) {
    UpdateDesk desk;
    const std::string bytes = desk.build("2.0");
    desk.feed({{"2.0", bytes, desk.sign(bytes), int64_t(bytes.size())}});
    // The victim folder lies outside the install's parent and is reachable from there only through
    // the planted links.
    const fs::path parent = desk.install.parent_path(), victim = desk.root / "victim";
    writeFile(victim / "keep.txt", "precious");
    // Two links lead to the folder and one to the file inside it, so unpacking, writing an archive
    // or clearing out an old staging folder through them would each change the victim.
    fs::create_directory_symlink(victim, parent / ".ambermoxel-update-2.0");
    fs::create_symlink(victim / "keep.txt", parent / ".ambermoxel-update-2.0.tar.gz");
    fs::create_directory_symlink(victim, parent / ".ambermoxel-update-incoming");
    auto updater = desk.updater();
    auto found = updater.check();
    ASSERT_TRUE(found);
    const fs::path staged = updater.download(*found);
    // Looked at once after the download and again after the install, since the clean-up that
    // follows the swap could also reach through a link.
    EXPECT_EQ(readFile(victim / "keep.txt"), "precious");
    updater.installStaged(staged);
    EXPECT_EQ(readFile(desk.install / "version.txt"), "2.0");
    EXPECT_EQ(readFile(victim / "keep.txt"), "precious");
    // Listing the folder catches files added to it, which the unchanged text of keep.txt would not
    // show.
    std::vector<std::string> kept;
    for (auto& entry : fs::directory_iterator(victim)) kept.push_back(entry.path().filename().string());
    EXPECT_EQ(kept, std::vector<std::string>{"keep.txt"});
}

TEST(Updater, AFailedInstallLeavesTheOldBuildWhole) {
    UpdateDesk desk;
    auto updater = desk.updater();
    // The staged folder does not exist, so the swap cannot finish. The old program must still be
    // in its place afterwards, not moved aside.
    EXPECT_THROW(updater.installStaged(desk.root / "nothing-staged"), UpdateError);
    EXPECT_EQ(readFile(desk.install / "bin" / "ambermoxel"), "old build");
    // An archive that does not unpack is refused and leaves nothing staged.
    const std::string junk = "not an archive at all";
    // The junk is properly signed and its length is right, so it passes those checks and fails
    // only when it is unpacked.
    desk.feed({{"2.0", junk, desk.sign(junk), int64_t(junk.size())}});
    auto found = updater.check();
    ASSERT_TRUE(found);
    EXPECT_THROW(updater.download(*found), UpdateError);
    EXPECT_EQ(hidden(desk.install.parent_path()), std::vector<std::string>{});
    EXPECT_EQ(readFile(desk.install / "version.txt"), "1.0");
}

// What the members of a signed archive declare in their headers is held against the limit
// before anything is unpacked: a member of zeros compresses to almost nothing.
TEST(Updater, RefusesASignedArchiveWhoseMembersDeclareMoreThanTheLimit) {
    // 262144 bytes. One member of 1048576 is over it; three of 102400 add up to 307200 and are
    // over it only together; two make 204800, which leaves room for the build's other members.
    const int64_t limit = 256 * 1024;
    struct Case {
        const char* name;
        std::vector<std::size_t> zeros;
        const char* says;
    } cases[] = {
        {"one member over the limit", {1024 * 1024}, "The update could not be unpacked."},
        {"members over the limit together", {100 * 1024, 100 * 1024, 100 * 1024}, "The update could not be unpacked."},
        {"members within the limit", {100 * 1024, 100 * 1024}, ""},
    };
    for (auto& c : cases) {
        UpdateDesk desk;
        const std::string bytes = desk.build("2.0", "", "", c.zeros);
        // Makes sure the compressed archive itself is under the limit, so a refusal can come only
        // from the sizes its members declare.
        ASSERT_LT(int64_t(bytes.size()), limit) << c.name;
        desk.feed({{"2.0", bytes, desk.sign(bytes), int64_t(bytes.size())}});
        const AppcastItem item = Appcast::parse(desk.files["/appcast.xml"]).at(0);
        auto updater = desk.updater("1.0", nullptr, limit);
        EXPECT_EQ(refusal([&] { updater.download(item); }), c.says) << c.name;
        // Checked for the refused rows only: the accepted build is rightly still staged, as
        // nothing installs it here.
        if (*c.says) EXPECT_EQ(hidden(desk.install.parent_path()), std::vector<std::string>{}) << c.name;
    }
}

TEST(Updater, AnInstallOfThePackageManagerIsOnlyToldAbout) {
    UpdateDesk desk;
    // Written in the form of a dpkg file list, one installed path to a line. The install path is
    // made canonical because the temporary folder may itself be reached through a link.
    writeFile(desk.root / "dpkg" / "ambermoxel.list", "/.\n" + fs::weakly_canonical(desk.install).string() + "/bin/ambermoxel\n");
    auto updater = desk.updater();
    EXPECT_EQ(updater.installMode(), Updater::Install::tellOnly);
    auto two = desk.build("2.0");
    desk.feed({{"2.0", two, desk.sign(two), int64_t(two.size())}});
    auto found = updater.check();
    ASSERT_TRUE(found) << "the new version is still told of";
    auto staged = updater.download(*found);
    // The download still works in this mode. It is the swap that refuses, so files owned by the
    // package manager stay as they are.
    EXPECT_THROW(updater.installStaged(staged), UpdateError);
    EXPECT_EQ(readFile(desk.install / "version.txt"), "1.0");
}

TEST(Updater, ReadsFeedsAndComparesVersions) {
    struct Case {
        const char* a;
        const char* b;
        // The sign expected of compareVersions(a, b). Parts are compared as numbers, so 1.10 is
        // above 1.9 and 2 is below 10. A missing part counts as zero, which makes 1.0 equal to
        // 1.0.0 and an empty version equal to 0.
        int order;
    } cases[] = {{"1.0", "1.0.0", 0}, {"1.10", "1.9", 1}, {"2", "10", -1}, {"1.0.1", "1.0", 1}, {"", "0", 0}};
    for (auto& c : cases) EXPECT_EQ(Appcast::compareVersions(c.a, c.b), c.order) << c.a << " vs " << c.b;

    auto items = Appcast::parse(R"(<rss><channel>
        <item><title><![CDATA[Fix & polish]]></title>
          <enclosure sparkle:version="41" sparkle:shortVersionString="1.4" url="https://example.invalid/a.tar.gz"
                     length="12" sparkle:edSignature="c2ln"/></item>
        <item><title>No enclosure</title></item>
      </channel></rss>)");
    // The item without an enclosure offers nothing to download and is dropped, so one of the two
    // remains.
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].title, "Fix & polish");
    EXPECT_EQ(items[0].version, "41");
    EXPECT_EQ(items[0].shortVersion, "1.4");
    EXPECT_EQ(items[0].length, 12);
    EXPECT_EQ(items[0].signature, "c2ln");
    // Text that is no feed raises an error, so it cannot be mistaken for a feed that has no
    // updates.
    EXPECT_THROW(Appcast::parse("{\"not\": \"xml\"}"), UpdateError);
}

// The running version is the shown one ("1.4"); a feed's build numbers ("sparkle:version") are
// not versions, so a plain build number never passes for a newer version.
TEST(Updater, ComparesTheRunningVersionWithTheShownVersions) {
    auto item = [](const char* build, const char* shown) {
        AppcastItem out;
        out.version = build;
        out.shortVersion = shown;
        return out;
    };
    struct Case {
        const char* name;
        // The order within a row matters: the newest item, such as 1.10 beside 1.5 and 1.6, stands
        // in the middle, so taking the first or the last would fail. Where the shown versions are
        // equal, the build number decides, and 163 wins over 161 and 162.
        std::vector<AppcastItem> items;
        const char* current;
        std::optional<std::string> found;  // the build number of the item found
    };
    const std::vector<Case> cases = {
        {"the running version's own build", {item("142", "1.4")}, "1.4", std::nullopt},
        {"an older version with a larger build number", {item("142", "1.3")}, "1.4", std::nullopt},
        {"a newer version", {item("150", "1.5")}, "1.4", "150"},
        {"the newest of several", {item("150", "1.5"), item("160", "1.10"), item("155", "1.6")}, "1.4", "160"},
        {"the later build of the newest version", {item("161", "1.6"), item("163", "1.6"), item("162", "1.6")}, "1.4", "163"},
        {"no shown version: the build number is the version", {item("2.0", "2.0")}, "1.4", "2.0"},
    };
    for (const auto& c : cases) {
        auto found = Appcast::newest(c.items, c.current);
        EXPECT_EQ(found ? std::optional<std::string>(found->version) : std::nullopt, c.found) << c.name;
    }
}

TEST(Updater, ReplacesAFeedsEntitiesInOnePass) {
    // Puts the same text into the title and into the enclosure's address, so both element text and
    // attribute values are decoded.
    auto feed = [](const std::string& text) {
        return "<rss><channel><item><title>" + text + "</title><enclosure url=\"https://example.invalid/?" + text +
               "\" length=\"1\"/></item></channel></rss>";
    };
    // What a replacement produces is not read again: "&amp;lt;" becomes "&lt;" and stops there,
    // where a second pass would make it "<". Unknown names and an entity without its semicolon
    // stay as written.
    struct Case {
        const char* text;
        const char* read;
    } cases[] = {
        {"&lt;b&gt; &quot;x&quot; &apos;y&apos; &amp;", "<b> \"x\" 'y' &"},
        {"&amp;lt;", "&lt;"},
        {"&amp;amp;", "&amp;"},
        {"a & b &unknown; &lt", "a & b &unknown; &lt"},
    };
    for (auto& c : cases) {
        auto items = Appcast::parse(feed(c.text));
        ASSERT_EQ(items.size(), 1u) << c.text;
        EXPECT_EQ(items[0].title, c.read) << c.text;
        EXPECT_EQ(items[0].url, std::string("https://example.invalid/?") + c.read) << c.text;
    }
    // Four times the largest feed, all entities: read in one pass (replacing them one at a
    // time takes minutes).
    const std::size_t count = 16 * 1024 * 1024 / 5;
    // "&amp;" is five characters long, so 16 MiB holds 3355443 of them, and the title must come
    // out as exactly that many ampersands.
    std::string many;
    many.reserve(count * 5);
    for (std::size_t i = 0; i < count; ++i) many += "&amp;";
    auto items = Appcast::parse(feed(many));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].title, std::string(count, '&'));
}

}  // namespace
}  // namespace moxel

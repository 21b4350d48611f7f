// Updates from a feed served on loopback, signed with the openssl command line: the newest build
// is found, downloaded, checked and staged, then swapped in for the installed one in a temporary
// install folder; a tampered or mis-sized download is refused before anything is written; an
// install of the package manager is only told about.
#include <gtest/gtest.h>

#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "Platform/Base64.h"
#include "Updater/Updater.h"
#include "updater/UpdateDesk.h"

namespace moxel {
namespace {

namespace fs = std::filesystem;
using namespace moxel::testing;

TEST(Updater, FindsDownloadsChecksStagesAndSwapsInTheNewestBuild) {
    UpdateDesk desk;
    auto two = desk.build("2.0"), three = desk.build("2.1");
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

    updater.installStaged(staged);
    EXPECT_EQ(readFile(desk.install / "version.txt"), "2.1");
    EXPECT_EQ(readFile(desk.install / "bin" / "ambermoxel"), "build 2.1");
    EXPECT_FALSE(fs::exists(staged)) << "the old build was left behind";

    EXPECT_FALSE(desk.updater("2.1").check()) << "an up-to-date copy found an update";

    // The new build starts, told to wait for this process.
    const fs::path said = desk.root / "relaunched.txt";
    writeFile(desk.install / "bin" / "ambermoxel", "#!/bin/sh\necho \"$@\" > " + said.string() + "\n");
    fs::permissions(desk.install / "bin" / "ambermoxel", fs::perms::owner_all);
    ASSERT_TRUE(updater.relaunch("bin/ambermoxel", 4321, {"--background"}));
    for (int i = 0; i < 400 && readFile(said).empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    EXPECT_EQ(readFile(said), "--relaunch-after 4321 --background\n");
}

TEST(Updater, RefusesATamperedOrMisSizedDownloadBeforeWritingAnything) {
    UpdateDesk desk;
    auto good = desk.build("2.0");
    auto tampered = good;
    tampered[tampered.size() / 2] ^= 0x20;
    struct Case {
        const char* name;
        std::string served;
        std::string signature;
        int64_t length;
    } cases[] = {
        {"a byte changed", tampered, desk.sign(good), int64_t(tampered.size())},
        {"signed by another key", good, base64::encode(std::string(64, 'x')), int64_t(good.size())},
        {"no signature", good, "", int64_t(good.size())},
        {"longer than the feed says", good, desk.sign(good), int64_t(good.size()) - 10},
        {"shorter than the feed says", good, desk.sign(good), int64_t(good.size()) + 10},
    };
    for (auto& c : cases) {
        desk.feed({{"2.0", c.served, c.signature, c.length}});
        auto updater = desk.updater();
        auto found = updater.check();
        ASSERT_TRUE(found) << c.name;
        EXPECT_THROW(updater.download(*found), UpdateError) << c.name;
        EXPECT_FALSE(fs::exists(updater.stagingFolder("2.0"))) << c.name;
        EXPECT_EQ(readFile(desk.install / "version.txt"), "1.0") << c.name;
    }
}

TEST(Updater, AFailedInstallLeavesTheOldBuildWhole) {
    UpdateDesk desk;
    auto updater = desk.updater();
    EXPECT_THROW(updater.installStaged(desk.root / "nothing-staged"), UpdateError);
    EXPECT_EQ(readFile(desk.install / "bin" / "ambermoxel"), "old build");
    // An archive that does not unpack is refused and leaves nothing staged.
    const std::string junk = "not an archive at all";
    desk.feed({{"2.0", junk, desk.sign(junk), int64_t(junk.size())}});
    auto found = updater.check();
    ASSERT_TRUE(found);
    EXPECT_THROW(updater.download(*found), UpdateError);
    EXPECT_FALSE(fs::exists(updater.stagingFolder("2.0")));
    EXPECT_EQ(readFile(desk.install / "version.txt"), "1.0");
}

TEST(Updater, AnInstallOfThePackageManagerIsOnlyToldAbout) {
    UpdateDesk desk;
    writeFile(desk.root / "dpkg" / "ambermoxel.list", "/.\n" + fs::weakly_canonical(desk.install).string() + "/bin/ambermoxel\n");
    auto updater = desk.updater();
    EXPECT_EQ(updater.installMode(), Updater::Install::tellOnly);
    auto two = desk.build("2.0");
    desk.feed({{"2.0", two, desk.sign(two), int64_t(two.size())}});
    auto found = updater.check();
    ASSERT_TRUE(found) << "the new version is still told of";
    auto staged = updater.download(*found);
    EXPECT_THROW(updater.installStaged(staged), UpdateError);
    EXPECT_EQ(readFile(desk.install / "version.txt"), "1.0");
}

TEST(Updater, ReadsFeedsAndComparesVersions) {
    struct Case {
        const char* a;
        const char* b;
        int order;
    } cases[] = {{"1.0", "1.0.0", 0}, {"1.10", "1.9", 1}, {"2", "10", -1}, {"1.0.1", "1.0", 1}, {"", "0", 0}};
    for (auto& c : cases) EXPECT_EQ(Appcast::compareVersions(c.a, c.b), c.order) << c.a << " vs " << c.b;

    auto items = Appcast::parse(R"(<rss><channel>
        <item><title><![CDATA[Fix & polish]]></title>
          <enclosure sparkle:version="41" sparkle:shortVersionString="1.4" url="https://example.invalid/a.tar.gz"
                     length="12" sparkle:edSignature="c2ln"/></item>
        <item><title>No enclosure</title></item>
      </channel></rss>)");
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].title, "Fix & polish");
    EXPECT_EQ(items[0].version, "41");
    EXPECT_EQ(items[0].shortVersion, "1.4");
    EXPECT_EQ(items[0].length, 12);
    EXPECT_EQ(items[0].signature, "c2ln");
    EXPECT_THROW(Appcast::parse("{\"not\": \"xml\"}"), UpdateError);
}

}  // namespace
}  // namespace moxel

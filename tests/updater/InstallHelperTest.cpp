// The install helper as pkexec runs it: as root, in a temporary tree with a stand-in for /etc, an
// install of the program with the helper in its libexec/ambermoxel/, the administrator's file
// naming the release key, and an archive in a folder of an unprivileged user. Only a signed,
// newer build goes in, only over the install the helper belongs to, unpacked by root; anything
// else leaves every folder as it was. Skipped without root.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "Platform/Base64.h"
#include "Updater/Updater.h"
#include "updater/UpdateDesk.h"
#include "support/SourceTree.h"

namespace fs = std::filesystem;

namespace moxel {
namespace {

using namespace moxel::testing;

// The archives and their folder are given to this non-root owner, so that the later check for uid
// 0 can tell files root unpacked from files the user owns.
constexpr uid_t user = 65534;

// The initialisers run in the order of declaration, and the order matters: the desk comes first
// because the others are made from it, and the signature follows the build it signs. Each desk
// starts with a correctly signed 2.0 ready to hand over.
struct HelperDesk {
    UpdateDesk desk;
    fs::path helper = desk.installHelper();
    fs::path home = desk.root / "home";
    fs::path etc = desk.root / "stand-in-etc";
    std::string good = desk.build("2.0");
    std::string signature = desk.sign(good);
    std::string said;

    // Giving files to another user needs root, so both tests skip before they make a desk.
    HelperDesk() {
        writeFile(etc / "passwd", "root:x:0:0:root:/root:/bin/sh\n");
        fs::create_directories(home);
        EXPECT_EQ(::chown(home.c_str(), user, user), 0);
    }
    // An archive in the user's folder, owned by the user.
    fs::path place(const std::string& bytes, const std::string& name = "update.tar.gz") {
        const fs::path file = home / name;
        writeFile(file, bytes);
        EXPECT_EQ(::chown(file.c_str(), user, user), 0);
        return file;
    }
    // Runs `program` with the words; answers its exit status and keeps what it said.
    int run(const std::vector<std::string>& words, const fs::path& program = {}) {
        // An empty `program` stands for the desk's own helper; another path runs a copy from
        // elsewhere with the same words.
        std::string command = (program.empty() ? helper : program).string();
        // Each word is put in single quotes so the shell passes it on whole: `a b` arrives as one
        // argument. A word must therefore hold no single quote itself, and the unquoted program
        // path no space.
        for (auto& w : words) command += " '" + w + "'";
        const fs::path err = desk.root / "helper-said.txt";
        const int status = shell(command + " 2>" + err.string());
        said = readFile(err);
        // An end other than a normal exit answers -1, which is also not 0; the message in `said`
        // tells a real refusal from a crash.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string installed() const { return readFile(desk.install / "version.txt"); }
};

TEST(InstallHelper, RefusesAnythingButASignedNewerBuildOverItsOwnInstall) {
    if (::geteuid() != 0) GTEST_SKIP() << "the install helper runs as root (pkexec): these tests need root";
    // The words are made by a function because they name paths inside the desk of their own case,
    // and because making them may first change that desk.
    struct Case {
        const char* name;
        std::function<std::vector<std::string>(HelperDesk&)> words;
        const char* says;
    } cases[] = {
        {"the user's folder swapped for a stand-in for /etc, as before",
         [](HelperDesk& d) { return std::vector<std::string>{d.home.string(), d.etc.string()}; }, "usage:"},
        {"a stand-in for /etc named as the install",
         [](HelperDesk& d) { return std::vector<std::string>{d.place(d.good).string(), d.signature, d.etc.string()}; },
         "This helper replaces only the Amber Moxel install it belongs to."},
        {"the archive changed after the program checked it",
         [](HelperDesk& d) {
             // Same version, other contents: the signature still belongs to the good build, so
             // only the signature check can catch this.
             std::string changed = d.desk.build("2.0", "another program");
             return std::vector<std::string>{d.place(changed).string(), d.signature, d.desk.install.string()};
         },
         "The update is not signed by Amber Moxel’s key."},
        {"a build signed by a key of the user's choosing",
         [](HelperDesk& d) {
             // The archive and its signature stay a matching pair; only the release key they are
             // checked against is now another one.
             d.desk.installHelper(base64::encode(std::string(32, 'k')));
             return std::vector<std::string>{d.place(d.good).string(), d.signature, d.desk.install.string()};
         },
         "The update is not signed by Amber Moxel’s key."},
        {"an administrator's file others may write",
         [](HelperDesk& d) {
             // The key in the file is unchanged. Being writable by others is enough for the file
             // to count as naming none.
             fs::permissions(d.desk.root / "etc" / "xdg" / "ambermoxel" / "managed.json", fs::perms::all);
             return std::vector<std::string>{d.place(d.good).string(), d.signature, d.desk.install.string()};
         },
         "The administrator has set no release key."},
        {"an old signed build",
         [](HelperDesk& d) {
             // Correctly signed, but 1.0 over an installed 1.0: an equal version is refused too,
             // not just a lower one.
             const std::string old = d.desk.build("1.0");
             return std::vector<std::string>{d.place(old).string(), d.desk.sign(old), d.desk.install.string()};
         },
         "The update is not newer than the installed build."},
        {"a link as the archive",
         [](HelperDesk& d) {
             // The link leads to the good archive with its right signature, so the link itself is
             // the sole reason to refuse.
             const fs::path link = d.home / "link.tar.gz";
             fs::create_symlink(d.place(d.good), link);
             return std::vector<std::string>{link.string(), d.signature, d.desk.install.string()};
         },
         "The update could not be read."},
        {"the install of the package manager",
         [](HelperDesk& d) {
             // The package list names a file inside the install by its resolved path, which marks
             // the whole install as the package manager's.
             writeFile(d.desk.root / "dpkg" / "ambermoxel.list", fs::weakly_canonical(d.desk.install).string() + "/bin/ambermoxel\n");
             return std::vector<std::string>{d.place(d.good).string(), d.signature, d.desk.install.string()};
         },
         "This helper replaces only the Amber Moxel install it belongs to."},
    };
    for (auto& c : cases) {
        // A fresh desk for each case keeps one case's changed key, permissions or package list
        // from causing the next one's refusal.
        HelperDesk d;
        const auto words = c.words(d);
        EXPECT_NE(d.run(words), 0) << c.name;
        // The message is compared as well as the status, since a case refused for some other
        // reason would otherwise pass.
        EXPECT_NE(d.said.find(c.says), std::string::npos) << c.name << ": " << d.said;
        EXPECT_EQ(d.installed(), "1.0") << c.name;
        EXPECT_EQ(readFile(d.etc / "passwd"), "root:x:0:0:root:/root:/bin/sh\n") << c.name;
        EXPECT_TRUE(fs::is_directory(d.home)) << c.name;
        // A refusal must also leave no hidden work folder beside the install.
        EXPECT_EQ(hidden(d.desk.install.parent_path()), std::vector<std::string>{}) << c.name;
    }
}

TEST(InstallHelper, UnpacksACheckedCopyAsRootAndSwapsItIn) {
    if (::geteuid() != 0) GTEST_SKIP() << "the install helper runs as root (pkexec): these tests need root";
    HelperDesk d;
    const fs::path archive = d.place(d.good);
    ASSERT_EQ(d.run({archive.string(), d.signature, d.desk.install.string()}), 0) << d.said;
    EXPECT_EQ(d.installed(), "2.0");
    struct stat about {};
    ASSERT_EQ(::stat((d.desk.install / "bin" / "ambermoxel").c_str(), &about), 0);
    EXPECT_EQ(about.st_uid, 0u) << "the new build belongs to the user who handed it over";
    EXPECT_EQ(hidden(d.desk.install.parent_path()), std::vector<std::string>{}) << "work left beside the install";
    EXPECT_EQ(readFile(archive), d.good);

    // The same helper outside an install of its own replaces nothing.
    HelperDesk again;
    // The copy sits at the same depth under `usr` as a real helper does under its install, but
    // `usr` holds no install.
    const fs::path stray = again.desk.root / "usr" / "libexec" / "ambermoxel" / "ambermoxel-update-install";
    fs::create_directories(stray.parent_path());
    fs::copy_file(again.helper, stray);
    const std::vector<std::string> words{again.place(again.good).string(), again.signature, again.desk.install.string()};
    EXPECT_NE(again.run(words, stray), 0);
    // Naming the tree the copy sits in does not help either.
    EXPECT_NE(again.run({words[0], words[1], (again.desk.root / "usr").string()}, stray), 0);
    EXPECT_NE(again.run(words, MOXEL_UPDATE_HELPER), 0) << "the helper of the build tree";
    EXPECT_EQ(again.installed(), "1.0");
}

}  // namespace
}  // namespace moxel

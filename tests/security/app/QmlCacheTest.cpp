// Qt's cache of the views it compiles: in a cache folder anyone may write to, another user can
// plant the program's folder there, or a link at its name to a folder of theirs, before the
// program first runs. The real program (its smoke test, which shows its window offscreen) keeps
// the compiled views out of both and says why it keeps them in memory; in a cache folder of its
// user's own they go in a private folder there.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "SecondUser.h"
#include "support/SourceTree.h"
#include "support/SpawnedProgram.h"

namespace fs = std::filesystem;

namespace moxel::test {
namespace {

// The program's smoke test with `cache` as its cache folder and private folders for the rest;
// what it wrote on standard error.
std::string smokeRun(const fs::path& cache, const fs::path& home) {
    for (const char* folder : {"home", "config", "data", "runtime"}) fs::create_directories(home / folder);
    fs::permissions(home / "runtime", fs::perms::owner_all);
    SpawnedProgram::Launch launch;
    launch.program = MOXEL_PROGRAM;
    launch.arguments = {"--smoke-test"};
    launch.errorFile = home / "stderr.txt";
    launch.environment = {
        {"HOME", (home / "home").string()},
        {"XDG_CONFIG_HOME", (home / "config").string()},
        {"XDG_DATA_HOME", (home / "data").string()},
        {"XDG_CACHE_HOME", cache.string()},
        {"XDG_RUNTIME_DIR", (home / "runtime").string()},
        {"QT_QPA_PLATFORM", "offscreen"},
        {"QT_QUICK_BACKEND", "software"},
        {"MOXEL_UNDER_TESTS", "1"},
        {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (home / "no-bus").string()},
        {"AT_SPI_BUS_ADDRESS", std::nullopt},
        {"DISPLAY", std::nullopt},
        {"WAYLAND_DISPLAY", std::nullopt},
        {"QML_DISK_CACHE_PATH", std::nullopt},
        {"QML_DISABLE_DISK_CACHE", std::nullopt},
    };
    SpawnedProgram program(launch);
    EXPECT_TRUE(program.started());
    const auto line = program.readLine(std::chrono::seconds(60));
    EXPECT_TRUE(line && line->find("smoke test passed") != std::string::npos) << line.value_or("<no line>");
    EXPECT_TRUE(program.stop(SIGTERM, std::chrono::seconds(60)).has_value());
    std::ifstream in(home / "stderr.txt");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every file below `folder`.
std::vector<fs::path> filesIn(const fs::path& folder) {
    std::vector<fs::path> found;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error))
        if (it->is_regular_file()) found.push_back(it->path());
    return found;
}

std::string listed(const std::vector<fs::path>& files) {
    std::string out;
    for (const auto& f : files) out += "\n  " + f.string();
    return out;
}

TEST(QmlCache, NotInAFolderOrThroughALinkAnotherUserPlantedInASharedCacheFolder) {
    MOXEL_NEEDS_SECOND_USER();
    for (const bool byLink : {false, true}) {
        SCOPED_TRACE(byLink ? "a link at the program's folder's name" : "the program's folder made by another user");
        SharedFolder cache(0777);
        SharedFolder theirs(0777);
        ASSERT_EQ(::chown(theirs.path().c_str(), secondUid, secondUid), 0);
        const fs::path planted = cache.path() / "ambermoxel";
        std::unique_ptr<SecondUser> link;
        fs::path watched = theirs.path();
        if (byLink) {
            link = std::make_unique<SecondUser>(std::vector<std::string>{"link", theirs.path().string(), planted.string()});
            ASSERT_TRUE(link->succeeded()) << link->ready;
        } else {
            ASSERT_EQ(::mkdir(planted.c_str(), 0777), 0);
            ASSERT_EQ(::chmod(planted.c_str(), 0777), 0);
            ASSERT_EQ(::chown(planted.c_str(), secondUid, secondUid), 0);
            watched = planted;
        }
        SharedFolder home(0700);
        const std::string errors = smokeRun(cache.path(), home.path());
        EXPECT_EQ(filesIn(watched), std::vector<fs::path>{}) << "compiled views went into the other user's folder:"
                                                               << listed(filesIn(watched));
        EXPECT_NE(errors.find("Compiled views are kept in memory only"), std::string::npos) << errors;
        if (link) link->received();
    }
}

TEST(QmlCache, InAPrivateFolderOfTheProgramsOwnCacheFolder) {
    SharedFolder cache(0755);
    SharedFolder home(0700);
    const std::string errors = smokeRun(cache.path(), home.path());
    const fs::path own = cache.path() / "ambermoxel", folder = own / "qmlcache";
    EXPECT_EQ(modeOf(own) & 0777, 0700u);
    EXPECT_EQ(modeOf(folder) & 0777, 0700u);
    const auto files = filesIn(folder);
    EXPECT_FALSE(files.empty()) << "no compiled views were kept" << errors;
    for (const auto& file : files) EXPECT_TRUE(file.extension() == ".qmlc" || file.extension() == ".jsc") << file;
    EXPECT_EQ(errors.find("Compiled views are kept in memory only"), std::string::npos) << errors;
}

}  // namespace
}  // namespace moxel::test

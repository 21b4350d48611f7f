// Whether a newer copy of the program waits for this process to end: the processes' command
// lines are read one after another, and a process may end while its line is read.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "Updater/SystemEnding.h"

namespace moxel {
namespace {

TEST(ReplacementWaiting, AProcessWhoseCommandLineCannotBeReadIsPassedOver) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("moxel-processes-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    // One process's line reads as a process that ended meanwhile does: the read fails (here a
    // folder in its place); another waits for 777; a third is something else.
    fs::create_directories(folder / "4242" / "cmdline");
    fs::create_directories(folder / "4343");
    fs::create_directories(folder / "4444");
    fs::create_directories(folder / "self");
    {
        std::ofstream(folder / "4343" / "cmdline", std::ios::binary) << std::string("ambermoxel\0--relaunch-after\0" "777\0", 32);
        std::ofstream(folder / "4444" / "cmdline", std::ios::binary) << std::string("sh\0-c\0true\0", 11);
    }
    struct Case {
        int pid;
        bool waiting;
    } cases[] = {{777, true}, {778, false}, {4343, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pid);
        EXPECT_EQ(replacementWaiting(c.pid, folder.string()), c.waiting);
    }
    fs::remove_all(folder);
}

}  // namespace
}  // namespace moxel

// A library link opened on the desktop while the program runs reaches the running copy: the
// shipped desktop entry is registered for the "ambermoxel" scheme in a private data folder,
// xdg-open starts a second copy with the address, and that copy hands it over and quits.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <thread>

#include "support/SpawnedProgram.h"
#include "support/SourceTree.h"

namespace moxel {
namespace {

std::string readText(const std::filesystem::path& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A private home for the program on this desktop: settings, data (with the desktop entry),
// caches and runtime folder of its own; the program draws offscreen.
struct LinkHome {
    std::filesystem::path root;
    LinkHome() {
        std::string pattern = (std::filesystem::temp_directory_path() / "moxel-links-XXXXXX").string();
        root = ::mkdtemp(pattern.data());
        for (const char* folder : {"home", "config", "data/applications", "cache", "runtime"})
            std::filesystem::create_directories(root / folder);
        std::filesystem::permissions(root / "runtime", std::filesystem::perms::owner_all);
    }
    ~LinkHome() {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    std::map<std::string, std::optional<std::string>> environment() const {
        return {
            {"HOME", (root / "home").string()},
            {"XDG_CONFIG_HOME", (root / "config").string()},
            {"XDG_DATA_HOME", (root / "data").string()},
            {"XDG_DATA_DIRS", (root / "data").string()},
            {"XDG_CACHE_HOME", (root / "cache").string()},
            {"XDG_RUNTIME_DIR", (root / "runtime").string()},
            {"XDG_CURRENT_DESKTOP", std::nullopt},
            {"DESKTOP_SESSION", std::nullopt},
            {"BROWSER", std::nullopt},
            {"QT_QPA_PLATFORM", "offscreen"},
            {"QT_QUICK_BACKEND", "software"},
            {"MOXEL_UNDER_TESTS", "1"},
        };
    }

    test::SpawnedProgram::Launch launch(std::string program, std::vector<std::string> arguments,
                                        const std::string& errors) const {
        test::SpawnedProgram::Launch launch;
        launch.program = std::move(program);
        launch.arguments = std::move(arguments);
        launch.errorFile = root / errors;
        launch.environment = environment();
        return launch;
    }

    // The shipped entry with its Exec line pointing at the built program.
    void installEntry() const {
        std::string entry = readText(std::filesystem::path(MOXEL_SOURCE_RESOURCES) / "app.ambermoxel.desktop");
        const std::string exec = "\nExec=ambermoxel ";
        size_t at = entry.find(exec);
        if (at != std::string::npos) entry.replace(at, exec.size(), std::string("\nExec=") + MOXEL_PROGRAM + " ");
        std::ofstream(root / "data/applications/app.ambermoxel.desktop") << entry;
    }

    std::filesystem::path lock() const { return root / "runtime" / "app.ambermoxel.lock"; }
    std::filesystem::path sockets() const { return root / "runtime" / "app.ambermoxel.links"; }
};

// Runs a tool to its end with the home's environment; its exit status.
std::optional<int> run(const LinkHome& home, const std::string& program, std::vector<std::string> arguments,
                       const std::string& errors, std::chrono::seconds limit) {
    test::SpawnedProgram tool(home.launch(program, std::move(arguments), errors));
    if (!tool.started()) return std::nullopt;
    for (auto deadline = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < deadline;) {
        if (!tool.running()) return tool.stop(SIGTERM, std::chrono::seconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return tool.stop(SIGKILL, std::chrono::seconds(5));
}

bool waitFor(const std::function<bool()>& condition, std::chrono::seconds limit) {
    for (auto deadline = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < deadline;) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return condition();
}

bool exitedCleanly(std::optional<int> status) { return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0; }

TEST(LibraryLinkDesktop, LinkOpenedWithXdgOpenReachesTheRunningCopy) {
    ASSERT_EQ(std::system("command -v xdg-open >/dev/null && command -v xdg-mime >/dev/null"), 0)
        << "xdg-utils is not installed";
    LinkHome home;
    home.installEntry();
    ASSERT_TRUE(exitedCleanly(run(home, "/usr/bin/xdg-mime",
                                  {"default", "app.ambermoxel.desktop", "x-scheme-handler/ambermoxel"}, "mime.txt",
                                  std::chrono::seconds(30))))
        << readText(home.root / "mime.txt");

    test::SpawnedProgram running(home.launch(MOXEL_PROGRAM, {}, "running.txt"));
    ASSERT_TRUE(running.started());
    ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(home.sockets()); }, std::chrono::seconds(60)))
        << readText(home.root / "running.txt");

    const std::string address = "ambermoxel://library/extensions/word-count";
    std::optional<int> opened = run(home, "/usr/bin/xdg-open", {address}, "opened.txt", std::chrono::seconds(60));
    EXPECT_TRUE(exitedCleanly(opened)) << readText(home.root / "opened.txt");
    EXPECT_TRUE(waitFor([&] { return readText(home.root / "running.txt").find("library link " + address) != std::string::npos; },
                        std::chrono::seconds(20)))
        << readText(home.root / "running.txt");

    // A start with the launch argument hands its link over the same way and leaves the first
    // copy running with the lock.
    const std::string pack = "ambermoxel://library/template-packs/sales?templates=intro";
    std::optional<int> second = run(home, MOXEL_PROGRAM, {"--library-link", pack}, "second.txt", std::chrono::seconds(60));
    EXPECT_TRUE(exitedCleanly(second)) << readText(home.root / "second.txt");
    EXPECT_TRUE(waitFor([&] { return readText(home.root / "running.txt").find("library link " + pack) != std::string::npos; },
                        std::chrono::seconds(20)))
        << readText(home.root / "running.txt");
    EXPECT_TRUE(running.running());
    EXPECT_TRUE(std::filesystem::exists(home.lock()));

    EXPECT_TRUE(exitedCleanly(running.stop(SIGTERM, std::chrono::seconds(60)))) << readText(home.root / "running.txt");
}

}  // namespace
}  // namespace moxel

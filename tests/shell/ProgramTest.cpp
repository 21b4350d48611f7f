#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/SpawnedProgram.h"
#include "support/SourceTree.h"

namespace moxel {
namespace {

// A private home for the program: its settings, caches, runtime folder and standard error, with
// no display and no session bus.
struct ProgramHome {
    std::filesystem::path root;
    ProgramHome() {
        std::string pattern = (std::filesystem::temp_directory_path() / "moxel-program-XXXXXX").string();
        root = ::mkdtemp(pattern.data());
        for (const char* folder : {"home", "config", "data", "cache", "runtime"})
            std::filesystem::create_directories(root / folder);
        std::filesystem::permissions(root / "runtime", std::filesystem::perms::owner_all);
    }
    ~ProgramHome() {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    std::filesystem::path lock() const { return root / "runtime" / "app.ambermoxel.lock"; }
    std::filesystem::path errors() const { return root / "stderr.txt"; }

    test::SpawnedProgram::Launch launch(std::vector<std::string> arguments,
                                        std::optional<std::string> latencyLog = std::nullopt) const {
        test::SpawnedProgram::Launch launch;
        launch.program = MOXEL_PROGRAM;
        launch.arguments = std::move(arguments);
        launch.errorFile = errors();
        launch.environment = {
            {"HOME", (root / "home").string()},
            {"XDG_CONFIG_HOME", (root / "config").string()},
            {"XDG_DATA_HOME", (root / "data").string()},
            {"XDG_CACHE_HOME", (root / "cache").string()},
            {"XDG_RUNTIME_DIR", (root / "runtime").string()},
            {"QT_QPA_PLATFORM", "offscreen"},
            {"QT_QUICK_BACKEND", "software"},
            {"MOXEL_UNDER_TESTS", "1"},
            {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (root / "no-bus").string()},
            {"AT_SPI_BUS_ADDRESS", std::nullopt},
            {"DISPLAY", std::nullopt},
            {"WAYLAND_DISPLAY", std::nullopt},
            {"MOXEL_LATENCY_LOG", latencyLog},
        };
        return launch;
    }

    std::string errorText() const {
        std::ifstream in(errors());
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

// Blocks until `file` exists (an inotify watch on its folder), at most `limitMs`.
bool waitForFile(const std::filesystem::path& file, int limitMs) {
    int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (watch < 0) return false;
    ::inotify_add_watch(watch, file.parent_path().c_str(), IN_CREATE | IN_MOVED_TO);
    bool found = std::filesystem::exists(file);
    int waitedMs = 0;
    while (!found && waitedMs < limitMs) {
        pollfd ready{watch, POLLIN, 0};
        ::poll(&ready, 1, 500);
        waitedMs += 500;
        char buffer[4096];
        while (::read(watch, buffer, sizeof buffer) > 0) {
        }
        found = std::filesystem::exists(file);
    }
    ::close(watch);
    return found;
}

bool exitedWith(std::optional<int> status, int code) {
    return status && WIFEXITED(*status) && WEXITSTATUS(*status) == code;
}

TEST(ShellProgram, SigtermQuitsInOrderAndLeavesNoLock) {
    ProgramHome home;
    // A latency log that can't be opened is no reason not to run.
    test::SpawnedProgram program(home.launch({}, (home.root / "missing" / "records.jsonl").string()));
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(waitForFile(home.lock(), 60000)) << home.errorText();
    auto status = program.stop(SIGTERM, std::chrono::seconds(60));
    ASSERT_TRUE(status) << home.errorText();
    EXPECT_TRUE(exitedWith(status, 0)) << test::describeStatus(*status) << "\n" << home.errorText();
    EXPECT_FALSE(std::filesystem::exists(home.lock()));
}

TEST(ShellProgram, SmokeTestLineComesOnceStartUpFinished) {
    ProgramHome home;
    const auto records = home.root / "records.jsonl";
    test::SpawnedProgram program(home.launch({"--smoke-test"}, records.string()));
    ASSERT_TRUE(program.started());
    auto line = program.readLine(std::chrono::seconds(60));
    EXPECT_TRUE(std::filesystem::exists(records));  // the recorder's log is open
    EXPECT_EQ(line, "Amber Moxel launch smoke test passed (arm64, native menu bar and main window).") << home.errorText();
    // It quits by itself soon after; a SIGTERM that comes first ends it the same orderly way.
    auto status = program.stop(SIGTERM, std::chrono::seconds(60));
    ASSERT_TRUE(status);
    EXPECT_TRUE(exitedWith(status, 0)) << test::describeStatus(*status) << "\n" << home.errorText();
    EXPECT_FALSE(std::filesystem::exists(home.lock()));
    EXPECT_EQ(home.errorText().find("MainWindow.qml"), std::string::npos) << home.errorText();
}

// What start-up does not need waits for its first use: from the end of a background start until
// the smoke test's own quit, neither libcurl (nor the TLS stack it brings), JavaScriptCore nor
// libcrypto is mapped into the program; and Qt Widgets never is (every window is Qt Quick, the
// status icon is drawn without it).
TEST(ShellProgram, AtRestTheWidgetsNetworkScriptAndCryptoLibrariesStayUnloaded) {
    ProgramHome home;
    test::SpawnedProgram program(home.launch({"--smoke-test", "--background"}));
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(program.readLine(std::chrono::seconds(60))) << home.errorText();
    const std::vector<std::string> libraries = {"/libcurl.so", "/libgnutls.so", "/libjavascriptcoregtk",
                                                "/libcrypto.so", "/libQt6Widgets.so"};
    const std::string maps = "/proc/" + std::to_string(program.pid()) + "/maps";
    std::set<std::string> mapped;
    int reads = 0;
    // Read until the program has quit (a process that has ended maps nothing).
    for (auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(60);
         std::chrono::steady_clock::now() < bound;) {
        std::ifstream in(maps);
        std::string line;
        bool any = false;
        while (std::getline(in, line)) {
            any = true;
            for (const std::string& library : libraries)
                if (line.find(library) != std::string::npos) mapped.insert(library);
        }
        if (!any) break;
        ++reads;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_GT(reads, 0) << "the program was gone before its mappings were read";
    for (const std::string& library : mapped) ADD_FAILURE() << library << " mapped at rest";
    auto status = program.stop(SIGTERM, std::chrono::seconds(60));
    ASSERT_TRUE(status) << home.errorText();
    EXPECT_TRUE(exitedWith(status, 0)) << test::describeStatus(*status) << "\n" << home.errorText();
}

TEST(ShellProgram, SecondCopyHandsItsStartOverAndQuits) {
    ProgramHome home;
    test::SpawnedProgram first(home.launch({}));
    ASSERT_TRUE(waitForFile(home.lock(), 60000)) << home.errorText();
    test::SpawnedProgram second(home.launch({"--smoke-test"}));
    // It waits for the first copy to go and, as it stays, quits without starting.
    auto secondStatus = second.stop(0, std::chrono::seconds(60));
    ASSERT_TRUE(secondStatus) << home.errorText();
    EXPECT_TRUE(exitedWith(secondStatus, 0)) << test::describeStatus(*secondStatus);
    EXPECT_EQ(second.readLine(std::chrono::milliseconds(100)), std::nullopt);  // never started up
    EXPECT_TRUE(first.running());
    EXPECT_TRUE(std::filesystem::exists(home.lock()));
    // The first copy took the second start over (a bare start: its window comes forward).
    EXPECT_NE(home.errorText().find("a later start handed over no flags"), std::string::npos) << home.errorText();

    // A start's flags reach the running copy the same way.
    test::SpawnedProgram third(home.launch({"--preview-dark", "--background"}));
    EXPECT_TRUE(exitedWith(third.stop(0, std::chrono::seconds(60)), 0));
    EXPECT_NE(home.errorText().find("a later start handed over --background --preview-dark"), std::string::npos)
        << home.errorText();
    auto status = first.stop(SIGTERM, std::chrono::seconds(60));
    EXPECT_TRUE(exitedWith(status, 0)) << home.errorText();
    EXPECT_FALSE(std::filesystem::exists(home.lock()));
}

TEST(ShellProgram, ProbeAnswersWithoutStartingTheApplication) {
    ProgramHome home;
    auto launch = home.launch({"--background", "--ax-probe"});
    test::SpawnedProgram program(launch);
    auto line = program.readLine(std::chrono::seconds(30));
    EXPECT_EQ(line, "not trusted");  // no accessibility bus in this environment
    auto status = program.stop(0, std::chrono::seconds(30));
    EXPECT_TRUE(exitedWith(status, 1)) << (status ? test::describeStatus(*status) : "still running");
    EXPECT_TRUE(std::filesystem::is_empty(home.root / "config"));
    EXPECT_TRUE(std::filesystem::is_empty(home.root / "runtime"));
}

}  // namespace
}  // namespace moxel

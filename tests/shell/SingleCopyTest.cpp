#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Shell/SingleCopy.h"

namespace moxel {
namespace {

struct LockFolder {
    std::filesystem::path path;
    LockFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "moxel-copy-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
    }
    ~LockFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

// The number of a process that has ended and been reaped.
int32_t endedProcess() {
    pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

std::string lockFileText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(ShellSingleCopy, LiveOtherCopiesCountAndOthersDoNot) {
    const int32_t self = ::getpid();
    const int32_t parent = ::getppid();
    const int32_t gone = endedProcess();
    struct Case {
        SingleCopy::Copy copy;
        bool counts;
    };
    const Case cases[] = {
        {{parent, false}, true},
        {{parent, true}, false},   // the system reports it terminated
        {{self, false}, false},    // this process
        {{gone, false}, false},    // listed but no longer there
        {{1, false}, true},        // exists, though a null signal is refused for lack of permission
    };
    for (const auto& c : cases) EXPECT_EQ(SingleCopy::counts(c.copy, self), c.counts) << c.copy.pid;
    EXPECT_TRUE(SingleCopy::terminated(gone));
    EXPECT_FALSE(SingleCopy::terminated(self));
}

TEST(ShellSingleCopy, ZombieCountsAsTerminated) {
    pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    // Not reaped yet: the process exists as a zombie once it has exited; wait for that without
    // reaping it.
    siginfo_t info{};
    ASSERT_EQ(::waitid(P_PID, child, &info, WEXITED | WNOWAIT), 0);
    EXPECT_TRUE(SingleCopy::exists(child));
    EXPECT_TRUE(SingleCopy::terminated(child));
    ::waitpid(child, nullptr, 0);
}

TEST(ShellSingleCopy, DevAndReleaseBuildsShareOneLock) {
    EXPECT_EQ(SingleCopy::baseIdentifier("app.ambermoxel.dev"), "app.ambermoxel");
    EXPECT_EQ(SingleCopy::baseIdentifier("app.ambermoxel"), "app.ambermoxel");
    EXPECT_EQ(SingleCopy::baseIdentifier(".dev"), "");
    LockFolder folder;  // private to this user, as a runtime folder is
    ::chmod(folder.path.c_str(), 0700);
    const std::map<std::string, std::string> runtime{{"XDG_RUNTIME_DIR", folder.path.string()}, {"HOME", "/home/u"}};
    EXPECT_EQ(SingleCopyLock::standardPath(runtime, "app.ambermoxel.dev"),
              SingleCopyLock::standardPath(runtime, "app.ambermoxel"));
    EXPECT_EQ(SingleCopyLock::standardPath(runtime, "app.ambermoxel"), folder.path / "app.ambermoxel.lock");
    EXPECT_EQ(SingleCopyLock::standardPath({{"XDG_CACHE_HOME", "/c"}, {"HOME", "/home/u"}}, "app.ambermoxel"),
              std::filesystem::path("/c/ambermoxel/app.ambermoxel.lock"));
    EXPECT_EQ(SingleCopyLock::standardPath({{"XDG_RUNTIME_DIR", ""}, {"HOME", "/home/u"}}, "app.ambermoxel"),
              std::filesystem::path("/home/u/.cache/ambermoxel/app.ambermoxel.lock"));
    EXPECT_EQ(SingleCopyLock::standardPath({}, "app.ambermoxel"), std::nullopt);
}

TEST(ShellSingleCopy, SecondCopySeesTheFirstUntilItLetsGo) {
    LockFolder folder;
    auto path = folder.path / "nested" / "app.ambermoxel.lock";
    // Two copies in one test process: each lock stands for a process of its own number.
    SingleCopyLock first(path, ::getppid());
    SingleCopyLock second(path, ::getpid());
    EXPECT_FALSE(first.otherCopy());
    EXPECT_TRUE(first.held());
    EXPECT_EQ(lockFileText(path), std::to_string(::getppid()) + "\n");
    EXPECT_FALSE(first.otherCopy());  // asking again keeps the lock

    EXPECT_TRUE(second.otherCopy());
    EXPECT_FALSE(second.held());
    EXPECT_TRUE(second.otherCopy());
    EXPECT_EQ(lockFileText(path), std::to_string(::getppid()) + "\n");  // the first copy is not touched

    first.release();
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_FALSE(second.otherCopy());
    EXPECT_TRUE(second.held());
    EXPECT_EQ(lockFileText(path), std::to_string(::getpid()) + "\n");
    second.release();
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(ShellSingleCopy, StaleLocksAreTakenOver) {
    LockFolder folder;
    auto path = folder.path / "app.ambermoxel.lock";
    const int32_t gone = endedProcess();

    // A file left behind by a copy that died: nothing holds it.
    { std::ofstream(path) << gone << "\n"; }
    SingleCopyLock taker(path);
    EXPECT_FALSE(taker.otherCopy());
    EXPECT_TRUE(taker.held());
    EXPECT_EQ(lockFileText(path), std::to_string(::getpid()) + "\n");
    taker.release();

    // Still locked, by a process that inherited the lock, on behalf of a copy that is gone.
    { std::ofstream(path) << gone << "\n"; }
    int inherited = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(inherited, 0);
    ASSERT_EQ(::flock(inherited, LOCK_EX | LOCK_NB), 0);
    SingleCopyLock second(path, ::getppid());
    EXPECT_FALSE(second.otherCopy());
    EXPECT_TRUE(second.held());
    EXPECT_EQ(lockFileText(path), std::to_string(::getppid()) + "\n");
    ::close(inherited);

    // A third copy now sees the second.
    SingleCopyLock third(path);
    EXPECT_TRUE(third.otherCopy());
    ASSERT_TRUE(third.recorded());
    EXPECT_EQ(third.recorded()->pid, ::getppid());
}

TEST(ShellSingleCopy, UnusableFolderSkipsTheTest) {
    SingleCopyLock lock("/proc/no-such-folder/app.ambermoxel.lock");
    EXPECT_FALSE(lock.otherCopy());
    EXPECT_FALSE(lock.held());
    lock.release();
}

}  // namespace
}  // namespace moxel

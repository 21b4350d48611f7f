// The model host with the real llama-server: it starts the server with the runtime's command
// line, the server answers, and every way of stopping leaves nothing running.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "Models/ModelFiles.h"
#include "Platform/HTTPStreaming.h"
#include "Platform/Platform.h"
#include "RealServerFixture.h"
#include "Runtime/HostProcess.h"
#include "Runtime/ServerListener.h"
#include "support/SourceTree.h"

namespace moxel::test::realserver {
namespace {

using namespace std::chrono_literals;

// The state letter follows the command name, which stands in parentheses and may hold spaces or
// parentheses itself, so the search runs from the end: in "42 (a) b) Z 1" the last ")" is the one
// before " Z". A zombie counts as gone, since it runs no more and only waits to be reaped.
bool gone(pid_t pid) {
    std::FILE* file = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
    if (!file) return true;
    char text[512] = {};
    const std::size_t n = std::fread(text, 1, sizeof text - 1, file);
    std::fclose(file);
    const std::string stat(text, n);
    const auto close = stat.rfind(')');
    return close == std::string::npos || close + 2 >= stat.size() || stat[close + 2] == 'Z' ||
           stat[close + 2] == 'X';
}

// Polls every 20 ms. The check runs before the clock is looked at, so it runs at least once, and a
// slow check can overrun the limit.
bool lifecycleEventually(const std::function<bool()>& check, std::chrono::milliseconds limit = 20s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!check()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// The server's "health" answer at the port, or 0 when nothing answers.
int health(int port) {
    HTTPRequest request;
    request.method = "GET";
    request.url = "http://127.0.0.1:" + std::to_string(port) + "/health";
    // A short timeout, so that a port that accepts but does not answer cannot hold up the polling
    // callers for long.
    request.timeout = 1;
    try {
        return Platform::http()->data(request, HTTPSession{}).response.status;
    } catch (const std::exception&) {
        return 0;
    }
}

std::vector<std::string> arguments(int port) {
    return onTinyModel(row("quenta-1b-q4")).serverArguments(port, 1, {}, ModelFiles::hub());
}

// The server the host started, once it answers "health".
pid_t answeringServer(pid_t host, int port) {
    // Kept across polls: 0 comes back only when no child of the host was ever seen. A pid alone
    // does not prove that "health" answered, as the result of the wait is not passed on.
    pid_t server = 0;
    lifecycleEventually([&] {
        const auto children = ServerListener::children(host);
        if (!children.empty()) server = children.front();
        return server != 0 && health(port) == 200;
    }, 60s);
    return server;
}

TEST_F(RealServer, TheHostStartsTheServerAndEveryStopLeavesNothing) {
    enum class Stop { closeInput, terminate };
    for (Stop way : {Stop::closeInput, Stop::terminate}) {
        SCOPED_TRACE(way == Stop::closeInput ? "input closed" : "SIGTERM");
        // A new port for each round, so the second server does not depend on the first one's port
        // being free again.
        const int port = BuiltInRuntime::availablePort();
        auto host = HostProcess::launch(modelHost().string(), arguments(port),
                                        {{"PATH", "/usr/bin:/bin"}, {"LLAMA_API_KEY", "a-key"}});
        const pid_t server = answeringServer(host->pid(), port);
        ASSERT_NE(server, 0) << host->errorOutput();
        EXPECT_EQ(health(port), 200);
        EXPECT_TRUE(ServerListener::ownedBy(port, host->pid()));

        if (way == Stop::closeInput) host->closeInput();
        else ::kill(host->pid(), SIGTERM);
        // The exit is awaited before the exit code is read. The server is then awaited by its own
        // pid, because the host's end alone would not show that its child ended too.
        EXPECT_TRUE(lifecycleEventually([&] { return !host->isRunning(); }));
        EXPECT_EQ(host->exitCode(), 0);
        EXPECT_TRUE(lifecycleEventually([&] { return gone(server); }));
        EXPECT_EQ(health(port), 0);
        // A requested stop reports nothing.
        EXPECT_EQ(host->errorOutput(), "");
    }
}

// The host's parent is killed: the server goes with the host, even while the host's input stays
// open elsewhere.
TEST_F(RealServer, TheParentsDeathEndsTheServer) {
    // Orphaned descendants are now handed to this process instead of init. Without this the
    // waitpid on the host below would fail, as the host is a grandchild. The setting stays for the
    // rest of the process.
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    const int port = BuiltInRuntime::availablePort();
    int output[2];
    // Both ends close on exec in the spawned program; only the copy that dup2 puts on descriptor 1
    // stays open there, since dup2 clears the flag on the copy.
    ASSERT_EQ(pipe2(output, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    std::vector<std::string> texts{MOXEL_HOST_PARENT_PATH, modelHost().string()};
    for (const auto& argument : arguments(port)) texts.push_back(argument);
    // The pointers are taken only once texts is complete: a later push_back could move the strings
    // and leave argv dangling.
    std::vector<char*> argv;
    for (auto& text : texts) argv.push_back(text.data());
    argv.push_back(nullptr);
    char* envp[] = {const_cast<char*>("PATH=/usr/bin:/bin"), const_cast<char*>("LLAMA_API_KEY=a-key"), nullptr};
    pid_t parent = 0;
    // posix_spawn returns the error number itself, not -1 with errno.
    ASSERT_EQ(posix_spawn(&parent, texts[0].c_str(), &actions, nullptr, argv.data(), envp), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(output[1]);
    // This process's write end is closed by now, so the read can meet end of file instead of
    // waiting on its own descriptor. The stream takes over output[0], and fclose closes it.
    std::FILE* reported = fdopen(output[0], "r");
    int host = 0;
    ASSERT_EQ(std::fscanf(reported, "%d", &host), 1);
    std::fclose(reported);

    const pid_t server = answeringServer(host, port);
    ASSERT_NE(server, 0);
    ::kill(parent, SIGKILL);
    int status = 0;
    // SIGKILL cannot be caught, so the parent had no chance to stop the host itself.
    EXPECT_EQ(waitpid(parent, &status, 0), parent);
    EXPECT_TRUE(lifecycleEventually([&] { return gone(server); }));
    // The orphaned host came to this process; it ended with a requested stop.
    EXPECT_EQ(waitpid(host, &status, 0), host);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(health(port), 0);
}

}  // namespace
}  // namespace moxel::test::realserver

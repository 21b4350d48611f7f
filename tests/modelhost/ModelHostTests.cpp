// The model host run as a real process with the stand-in server beside it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "HostFixture.h"
#include "support/SourceTree.h"

using nlohmann::json;

namespace moxel::test {
namespace {

const std::vector<std::string> serverArguments{"--model", "/models/a.gguf", "--host", "127.0.0.1", "--port", "0"};

// Folds a wait status into one number so that one comparison covers each ending: -1 when the wait
// ran out, the exit status for a normal end, and 1000 plus the signal otherwise, so a death by
// SIGKILL (9) gives 1009.
int exitCodeOf(std::optional<int> status) {
    if (!status) return -1;
    return WIFEXITED(*status) ? WEXITSTATUS(*status) : 1000 + WTERMSIG(*status);
}

pid_t serverPid(const json& record) { return record.at("pid").get<pid_t>(); }

// Runs one fresh folder and host per row, does the row's action, then checks the host's exit
// status and that no server is left running.
TEST(ModelHost, ExitsWithTheDefinedStatus) {
    enum class Action { none, closeInput, terminate, interrupt, killServer };
    struct Case {
        const char* name;
        json config;
        bool withServer;
        std::vector<std::string> arguments;
        HostInput input;
        Action action;
        int expected;
        // Whether the server records itself: with the input already at its end the host may
        // stop it before it gets that far.
        enum { no, yes, maybe } serverStarts;
    };
    // A server with this setting records itself and then pauses for good, so the host ends only
    // through what the row does to it.
    const json idle = {{"listen", false}};
    const std::vector<Case> cases{
        {"no arguments", idle, true, {}, HostInput::pipe, Action::none, 2, Case::no},
        {"no server beside the host", idle, false, serverArguments, HostInput::pipe, Action::none, 127, Case::no},
        {"server exits with 3", {{"exit", 3}}, true, serverArguments, HostInput::pipe, Action::none, 3, Case::yes},
        {"server exits with 0", {{"exit", 0}}, true, serverArguments, HostInput::pipe, Action::none, 0, Case::yes},
        {"server killed from outside", idle, true, serverArguments, HostInput::pipe, Action::killServer, 1, Case::yes},
        {"input at its end", idle, true, serverArguments, HostInput::nullDevice, Action::none, 0, Case::maybe},
        {"input not open", idle, true, serverArguments, HostInput::closed, Action::none, 0, Case::maybe},
        {"input pipe closed", idle, true, serverArguments, HostInput::pipe, Action::closeInput, 0, Case::yes},
        {"SIGTERM", idle, true, serverArguments, HostInput::pipe, Action::terminate, 0, Case::yes},
        {"SIGINT", idle, true, serverArguments, HostInput::pipe, Action::interrupt, 0, Case::yes},
        {"SIGTERM, server ignores it", {{"listen", false}, {"ignoreTerm", true}}, true, serverArguments,
         HostInput::pipe, Action::terminate, 0, Case::yes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HostFolder folder(c.config, c.withServer);
        // Without a server the host is still started; it has to notice the absence itself and end
        // with 127, the status shells use for a command not found.
        StartedHost host = startHost(folder, c.arguments, c.input);
        std::optional<json> server;
        // Waiting for the record before acting makes sure the action meets a host whose server
        // runs; a signal sent earlier would test the start instead.
        if (c.serverStarts == Case::yes) {
            server = folder.waitForServer();
            ASSERT_TRUE(server);
        }
        switch (c.action) {
            case Action::none: break;
            // The exchange leaves -1 behind, so the close after the wait does not close the same
            // descriptor number twice.
            case Action::closeInput: ::close(std::exchange(host.input, -1)); break;
            case Action::terminate: ::kill(host.pid, SIGTERM); break;
            case Action::interrupt: ::kill(host.pid, SIGINT); break;
            // Dereferencing is valid because the one row with this action also has Case::yes,
            // which filled `server` above.
            case Action::killServer: ::kill(serverPid(*server), SIGKILL); break;
        }
        EXPECT_EQ(exitCodeOf(waitForExit(host.pid)), c.expected);
        // Closed only after the host has ended: an earlier close would itself ask the host to stop
        // and hide what the row is about.
        if (host.input >= 0) ::close(host.input);
        if (server) {
            EXPECT_TRUE(waitUntilGone(serverPid(*server)));
        } else if (c.serverStarts == Case::maybe) {
            // No record at all is accepted here, but a server that did get as far as recording
            // itself must be gone.
            for (const json& record : folder.servers()) EXPECT_TRUE(waitUntilGone(serverPid(record)));
        } else {
            EXPECT_TRUE(folder.servers().empty());
        }
    }
}

TEST(ModelHost, ServerGetsTheHostsArgumentsEnvironmentAndSignals) {
    HostFolder folder(json{{"listen", false}});
    // The value with a space shows that entries reach the server whole and are not split.
    const std::vector<std::string> environment{"PATH=/usr/bin:/bin", "LLAMA_API_KEY=secret-key", "EXTRA=a b"};
    StartedHost host = startHost(folder, serverArguments, HostInput::pipe, environment);
    auto server = folder.waitForServer();
    ASSERT_TRUE(server);

    std::vector<std::string> expected{folder.server().string()};
    expected.insert(expected.end(), serverArguments.begin(), serverArguments.end());
    EXPECT_EQ((*server)["arguments"].get<std::vector<std::string>>(), expected);
    // The vectors are compared entry by entry, so a variable that the host added, dropped or moved
    // would fail this.
    EXPECT_EQ((*server)["environment"].get<std::vector<std::string>>(), environment);
    EXPECT_EQ((*server)["parent"].get<pid_t>(), host.pid);
    // An ignored signal stays ignored across exec while a handled one returns to its default.
    // SIGPIPE therefore has to be ignored when the server starts, and SIGTERM and SIGINT must not
    // be, or a polite stop would not reach it.
    EXPECT_TRUE((*server)["sigpipeIgnored"].get<bool>());
    EXPECT_TRUE((*server)["sigtermDefault"].get<bool>());
    EXPECT_TRUE((*server)["sigintDefault"].get<bool>());

    ::close(host.input);
    EXPECT_EQ(exitCodeOf(waitForExit(host.pid)), 0);
    EXPECT_TRUE(waitUntilGone(serverPid(*server)));
}

TEST(ModelHost, BytesOnTheInputChangeNothing) {
    HostFolder folder(json{{"listen", false}});
    StartedHost host = startHost(folder, serverArguments, HostInput::pipe);
    auto server = folder.waitForServer();
    ASSERT_TRUE(server);

    // More than the 65536 bytes a Linux pipe holds by default: the last write can finish only
    // after the host has taken at least 34464 bytes out.
    const std::string bytes(100000, 'x');
    std::size_t written = 0;
    while (written < bytes.size()) {
        // A write may take fewer bytes than offered, so the next one continues at `written`.
        const ssize_t n = ::write(host.input, bytes.data() + written, bytes.size() - written);
        ASSERT_GT(n, 0);
        written += static_cast<std::size_t>(n);
    }
    // The host read every byte (a pipe holds less than that) and still runs its server.
    int status = 0;
    // With WNOHANG a result of 0 means that the child exists and has not ended.
    EXPECT_EQ(waitpid(host.pid, &status, WNOHANG), 0);
    EXPECT_FALSE(processGone(serverPid(*server)));
    // A second record would mean that the host had started its server anew.
    EXPECT_EQ(folder.servers().size(), 1u);

    ::close(host.input);
    EXPECT_EQ(exitCodeOf(waitForExit(host.pid)), 0);
    EXPECT_TRUE(waitUntilGone(serverPid(*server)));
}

// What the server writes comes to the host; the host passes the last of it on only when the
// server ended by itself, so that whoever started it can tell why.
TEST(ModelHost, ReportsTheServersLastLinesWhenItEndsByItself) {
    struct Case {
        const char* name;
        json config;
        bool withServer;
        bool stopped;             // the host is asked to stop instead
        std::string expectedEnd;  // what the report ends with
    };
    const std::vector<Case> cases{
        {"server fails to load", {{"exit", 1}, {"say", "loading model\nerror: the model file is damaged\n"}}, true,
         false, "loading model\nerror: the model file is damaged\n"},
        {"server says a lot", {{"exit", 1}, {"sayLines", 2000}}, true, false, "log line 2000\n"},
        {"no server beside the host", {{"exit", 1}}, false, false, ": No such file or directory\n"},
        {"a requested stop", {{"listen", false}, {"say", "loading model\n"}}, true, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HostFolder folder(c.config, c.withServer);
        // The environment equals the default and is spelled out only because `captureErrors` comes
        // after it.
        StartedHost host = startHost(folder, serverArguments, HostInput::pipe, {"PATH=/usr/bin:/bin"}, true);
        if (c.stopped) {
            ASSERT_TRUE(folder.waitForServer());
            ::close(std::exchange(host.input, -1));
        }
        const auto status = waitForExit(host.pid);
        // Reading after the exit works because the short report fits in the pipe, which keeps it
        // after the writer has gone.
        const std::string report = readToEnd(host.errors);
        if (host.input >= 0) ::close(host.input);
        EXPECT_EQ(exitCodeOf(status), c.stopped ? 0 : c.withServer ? 1 : 127);
        EXPECT_TRUE(report.ends_with(c.expectedEnd)) << report.substr(report.size() > 200 ? report.size() - 200 : 0);
        // At most the last 4 KiB, beginning with a whole line.
        EXPECT_LE(report.size(), 4096u);
        // The 2000 lines come to 26893 bytes. The late ones take 14 bytes each, so 292 whole lines
        // (4088 bytes) fit in 4096; the lower bound of 3500 shows that the host keeps nearly all
        // it may.
        if (c.config.contains("sayLines")) {
            EXPECT_GT(report.size(), 3500u);
            EXPECT_TRUE(report.starts_with("log line ")) << report.substr(0, 40);
        }
        if (!c.withServer) EXPECT_TRUE(report.starts_with("llama-server: cannot run " + folder.server().string()));
    }
}

// The host's parent dies by SIGKILL: the server goes, whether the parent held the only write
// end of the host's input or the input stays open elsewhere (then the parent-death signal
// alone must stop it).
TEST(ModelHost, ServerEndsWhenTheParentIsKilled) {
    // Orphaned hosts come to this process, so their exit can be checked.
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    // In the first round the helper makes the host's input pipe and its death closes it; in the
    // second the host inherits a pipe whose write end this test holds.
    for (bool ownPipe : {true, false}) {
        SCOPED_TRACE(ownPipe ? "parent holds the pipe" : "input stays open");
        HostFolder folder(json{{"listen", false}});

        int input[2];
        int output[2];
        // Close-on-exec keeps this test's pipe ends out of the helper; the dup2 actions below give
        // it plain copies as descriptors 0 and 1 only.
        ASSERT_EQ(pipe2(input, O_CLOEXEC), 0);
        ASSERT_EQ(pipe2(output, O_CLOEXEC), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input[0], 0);
        posix_spawn_file_actions_adddup2(&actions, output[1], 1);
        std::vector<std::string> texts{MOXEL_HOST_PARENT_PATH};
        if (ownPipe) texts.push_back("--own-pipe");
        texts.push_back(folder.host().string());
        texts.insert(texts.end(), serverArguments.begin(), serverArguments.end());
        // These pointers lead into `texts`, which must not change from here until the spawn.
        std::vector<char*> argv;
        for (auto& text : texts) argv.push_back(text.data());
        argv.push_back(nullptr);
        char* envp[] = {const_cast<char*>("PATH=/usr/bin:/bin"), nullptr};
        pid_t parent = 0;
        ASSERT_EQ(posix_spawn(&parent, texts[0].c_str(), &actions, nullptr, argv.data(), envp), 0);
        posix_spawn_file_actions_destroy(&actions);
        ::close(input[0]);
        ::close(output[1]);

        // The stream takes over output[0], so fclose closes the descriptor too.
        FILE* reported = fdopen(output[0], "r");
        int hostPid = 0;
        // Blocks until the helper has printed the host's id. This process has closed its copy of
        // the write end, so a helper that fails early gives end of file here and no hang.
        ASSERT_EQ(std::fscanf(reported, "%d", &hostPid), 1);
        std::fclose(reported);
        auto server = folder.waitForServer();
        ASSERT_TRUE(server);

        ::kill(parent, SIGKILL);
        EXPECT_EQ(exitCodeOf(waitForExit(parent)), 1000 + SIGKILL);
        EXPECT_TRUE(waitUntilGone(serverPid(*server)));
        // Reaping the helper first matters: by then its orphaned host has passed to this process,
        // the subreaper, and can be waited for like a child. The input's write end is closed only
        // afterwards, so in the second round it cannot be what stopped the host.
        EXPECT_EQ(exitCodeOf(waitForExit(hostPid)), 0);
        ::close(input[1]);
    }
}

}  // namespace
}  // namespace moxel::test

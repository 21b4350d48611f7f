// The built-in runtime launching real model hosts with the stand-in server.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <future>
#include <thread>

#include "HostFixture.h"
#include "Models/ExtensionModels.h"
#include "Models/ModelFiles.h"
#include "Platform/Clock.h"
#include "Platform/HTTPStreaming.h"
#include "Platform/LocalServerRoutes.h"
#include "Runtime/BuiltInRuntime.h"
#include "support/LoopbackServer.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace moxel::test {
namespace {

using RuntimeError = BuiltInRuntime::RuntimeError;
using Purpose = BuiltInModel::Purpose;

// A hand-driven clock that counts the pauses taken on it.
class CountingClock final : public Clock {
public:
    // Reads the hand-driven clock, so time as the runtime sees it stands still until a test or the
    // driver thread advances it.
    Instant now() const override { return clock.now(); }
    bool sleepUntil(Instant deadline, std::stop_token stop) override {
        // Counted before the sleep begins, so a pause that is still waiting, or that the stop
        // token cuts short, is in the total too.
        ++pauses;
        return clock.sleepUntil(deadline, stop);
    }
    ManualClock clock;
    // Atomic because pauses are taken on whichever thread runs start() or replace(), while the
    // test thread resets and reads the count.
    std::atomic<int> pauses{0};
};

// Gives each test three small installed models, a private folder and a hand-driven clock. Tests
// that need to look at the runtime in the middle of a start run it on a second thread and hold it
// in a pause by leaving the clock alone. The others use the real clock or let startDriving() move
// the hand-driven one.
class RuntimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        tool = installedModel("standin-tool", Purpose::tool, "tool model weights");
        writing = installedModel("standin-writing", Purpose::writing, "writing model weights");
        other = installedModel("standin-other", Purpose::tool, "other model weights");
        // mkdtemp replaces the X's inside this string, so the folder's real name is read back from
        // it afterwards.
        std::string pattern = (fs::temp_directory_path() / "moxel-stamps-XXXXXX").string();
        ASSERT_TRUE(mkdtemp(pattern.data()));
        stamps = pattern;
    }
    void TearDown() override {
        // The driver goes first, so no thread is still advancing the clock while the test is taken
        // apart.
        stopDriving();
        for (const auto& model : {tool, writing, other}) removeModelFile(model);
        // With an error code remove_all reports failure instead of throwing, so a cleanup problem
        // does not end the test with an exception.
        std::error_code error;
        fs::remove_all(stamps, error);
    }

    // A runtime over the host of `folder`. Its pauses between readiness checks run on the
    // hand-driven clock when `manual`, else on the real one (the tests then wait for the
    // server to come up, not for a deadline).
    std::unique_ptr<BuiltInRuntime> make(const HostFolder& folder, bool manual = false,
                                         BuiltInRuntime::Seams seams = {}) {
        if (manual) seams.clock = clock;
        // Only an unset seam is filled in. A function that returns nullopt counts as set, which is
        // how a test asks for a runtime without a socket folder.
        if (!seams.socketFolder) {
            const fs::path sockets = stamps / "sockets";
            fs::create_directories(sockets);
            fs::permissions(sockets, fs::perms::owner_all);
            // The path is captured by value, because the runtime keeps calling this function after
            // make() has returned.
            seams.socketFolder = [sockets] { return std::optional<fs::path>(sockets); };
        }
        // Copied for the same reason: the lambda then holds a path of its own and no reference to
        // the HostFolder.
        const fs::path host = folder.host();
        return std::make_unique<BuiltInRuntime>(stamps, [host] { return std::optional<fs::path>(host); }, seams);
    }

    // Moves the hand-driven clock on each time the runtime pauses, until stopDriving().
    void startDriving() {
        driver = std::jthread([this](std::stop_token stop) {
            while (!stop.stop_requested()) {
                // Time moves only while someone sleeps on the clock. Were it advanced freely, it
                // would run far ahead of the pauses the runtime really takes.
                if (clock->clock.sleepers() > 0) clock->clock.advance(duration(BuiltInRuntime::readyPause));
                std::this_thread::yield();
            }
        });
    }
    // Assigning an empty jthread asks the running one to stop and joins it, so no advance can come
    // after this returns. Without a running driver it does nothing.
    void stopDriving() { driver = {}; }

    // Starts the model on a manual runtime: once the n-th server of the folder listens, the
    // clock moves on until the start ends.
    void serve(BuiltInRuntime& runtime, const BuiltInModel& model, const HostFolder& folder, std::size_t nth) {
        // start() blocks until the model is ready, and on this clock its pauses end only when
        // another thread moves time, so it cannot run on the calling thread.
        auto started = std::async(std::launch::async, [&] { runtime.start(model); });
        // Real processes need real time to come up. Driving the clock before the server has left
        // its record could use up every readiness try first. The count covers all servers the
        // folder has seen, so a second launch there is number 2.
        ASSERT_TRUE(folder.waitForServer(nth));
        startDriving();
        // get() rethrows whatever start() threw, so a failed start ends the test here and is not
        // passed over.
        started.get();
        stopDriving();
    }

    BuiltInModel tool, writing, other;
    fs::path stamps;
    std::shared_ptr<CountingClock> clock = std::make_shared<CountingClock>();
    // Declared last and so destroyed first: the thread uses the clock and has to be joined while
    // that still exists.
    std::jthread driver;
};

// Follows one tool model through a whole life: what the runtime reports, what the server process
// was given, which requests it saw, and that stop() leaves neither process nor socket behind.
TEST_F(RuntimeTest, StartsServesAndStops) {
    HostFolder folder;
    auto runtime = make(folder);
    runtime->start(tool);

    ASSERT_EQ(runtime->loaded(), tool);
    EXPECT_TRUE(runtime->runs(tool));
    EXPECT_FALSE(runtime->runs(other));
    // Base and key are copied out now, since stop() empties both and the checks below still need
    // them.
    const std::string base = *runtime->base();
    const std::string key = runtime->key();
    ASSERT_EQ(key.size(), 72u);
    EXPECT_EQ(key.find_first_not_of("0123456789ABCDEF-"), std::string::npos);

    // The server listens on a socket in the runtime's private folder; no port is named.
    auto server = folder.waitForServer();
    ASSERT_TRUE(server);
    const fs::path socket = (*server)["socket"].get<std::string>();
    EXPECT_EQ(socket.parent_path(), stamps / "sockets");
    EXPECT_EQ(base, LocalServerRoutes::unixSocketBase(socket));
    std::vector<std::string> expected{folder.server().string()};
    for (const auto& argument : tool.serverArguments(socket, BuiltInRuntime::serverThreads(), {}, ModelFiles::hub()))
        expected.push_back(argument);
    EXPECT_EQ(std::count(expected.begin(), expected.end(), "--port"), 0);
    EXPECT_EQ((*server)["arguments"].get<std::vector<std::string>>(), expected);
    // The whole environment is compared, so a variable leaking in from the test program would fail
    // this. The key travels here, and the loop below makes sure that no argument contains it,
    // since command lines show up in process listings.
    EXPECT_EQ((*server)["environment"].get<std::vector<std::string>>(),
              (std::vector<std::string>{"PATH=/usr/bin:/bin", "LLAMA_API_KEY=" + key}));
    for (const auto& argument : expected) EXPECT_EQ(argument.find(key), std::string::npos);
    // A tool model is ready on "health" alone.
    for (const auto& request : folder.requests()) EXPECT_EQ(request["path"], "/health");

    // Taken before stop(), after which the runtime no longer has a process to name.
    const pid_t host = *runtime->hostProcessID();
    runtime->stop();
    EXPECT_EQ(runtime->key(), "");
    EXPECT_FALSE(runtime->base());
    EXPECT_FALSE(runtime->loaded());
    EXPECT_FALSE(runtime->runs(tool));
    EXPECT_TRUE(waitUntilGone((*server)["pid"].get<pid_t>()));
    EXPECT_TRUE(waitUntilGone(host));
    // symlink_status looks at the directory entry itself, so even a dangling link left under this
    // name would be noticed.
    EXPECT_FALSE(fs::exists(fs::symlink_status(socket)));
}

// A writing model with a draft model drafts only where no inline suggestion is asked.
TEST_F(RuntimeTest, TheInlineRuntimeStartsWithoutItsDraftModel) {
    // A fourth model that TearDown() does not know of, hence the removal at the end of this test.
    BuiltInModel drafter = installedModel("standin-drafter", Purpose::part, "draft weights");
    BuiltInModel drafted = writing;
    drafted.draftID = drafter.id;
    drafted.pinnedParts = std::vector<BuiltInModel>{drafter};
    HostFolder folder;
    for (bool inlineRuntime : {false, true}) {
        SCOPED_TRACE(inlineRuntime ? "inline" : "other");
        auto runtime = make(folder);
        runtime->answersInline(inlineRuntime);
        runtime->start(drafted);
        // Both rounds share one folder and its server records pile up, so the second round has to
        // wait for record 2. Asking for the first again would return the arguments of the round
        // before.
        auto server = folder.waitForServer(inlineRuntime ? 2 : 1);
        ASSERT_TRUE(server);
        const auto arguments = (*server)["arguments"].get<std::vector<std::string>>();
        EXPECT_EQ(std::count(arguments.begin(), arguments.end(), "--model-draft"), inlineRuntime ? 0 : 1);
        runtime->stop();
    }
    removeModelFile(drafter);
}

// A file of the user's own is loaded from where it lies and checked by its size alone.
TEST_F(RuntimeTest, ALocalFileStartsFromWhereItLies) {
    // The spaces in the name check that the path reaches the server as one argument. The file lies
    // in the fixture's folder and goes away with it.
    const fs::path file = stamps / "my own model.gguf";
    std::ofstream(file, std::ios::binary) << "local weights";
    BuiltInModel local = ExtensionModels::trial(file);
    local.purpose = Purpose::tool;  // ready on "health" alone
    HostFolder folder;
    auto runtime = make(folder);
    runtime->start(local);
    auto server = folder.waitForServer();
    ASSERT_TRUE(server);
    // Index 0 is the server's own path, so this is the second argument after it.
    EXPECT_EQ((*server)["arguments"].at(2), file.string());
    runtime->stop();

    // The model was described while the file held 13 bytes; the 9 appended here make it 22, so the
    // recorded size no longer fits.
    std::ofstream(file, std::ios::binary | std::ios::app) << " and more";
    try {
        runtime->start(local);
        ADD_FAILURE() << "started";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "The model file my own model.gguf is gone or has changed. Choose it again.");
    }
    // Still the one server of the first start: the changed file was refused before anything was
    // launched.
    EXPECT_EQ(folder.servers().size(), 1u);
}

TEST_F(RuntimeTest, EachLaunchHasItsOwnPortAndKey) {
    HostFolder folder;
    auto runtime = make(folder);
    runtime->start(tool);
    const std::string firstKey = runtime->key();
    const std::string firstBase = *runtime->base();
    const pid_t firstHost = *runtime->hostProcessID();

    // The same model again starts nothing.
    runtime->start(tool);
    // An unchanged process ID shows that the running host was kept and not replaced by an equal
    // one.
    EXPECT_EQ(*runtime->hostProcessID(), firstHost);

    // Starting a different model needs no stop() first: the old host ends and the new launch gets
    // a fresh key and address.
    runtime->start(other);
    EXPECT_EQ(runtime->loaded(), other);
    EXPECT_NE(runtime->key(), firstKey);
    EXPECT_NE(*runtime->base(), firstBase);
    EXPECT_TRUE(waitUntilGone(firstHost));
    runtime->stop();
}

TEST_F(RuntimeTest, WritingModelIsReadyAfterOneTestCompletion) {
    // The empty reply matters as much as the real one: the test completion has to be answered, but
    // its text does not decide whether the model is ready.
    for (const std::string reply : {" you for your help.", ""}) {
        SCOPED_TRACE(reply.empty() ? "nothing usable" : "a reply");
        HostFolder folder(json{{"reply", reply}});
        auto runtime = make(folder);
        runtime->start(writing);
        EXPECT_EQ(runtime->loaded(), writing);

        // Without this flag the loop would also pass if the runtime had sent nothing but health
        // checks.
        bool asked = false;
        for (const auto& request : folder.requests()) {
            if (request["path"] == "/health") {
                EXPECT_EQ(request["authorization"], "");
                continue;
            }
            asked = true;
            EXPECT_EQ(request["authorization"], "Bearer " + runtime->key());
        }
        EXPECT_TRUE(asked);
        runtime->stop();
    }
}

// Runs each way a launch can fail and checks the error, then that no process, key or loaded model
// is left.
TEST_F(RuntimeTest, FailedStartsLeaveTheRuntimeEmpty) {
    const std::string couldNotStart = "The built-in model could not start. Try loading it again.";
    struct Case {
        const char* name;
        json config;
        bool withServer;
        std::string expected;  // what() of the failure
    };
    const std::vector<Case> cases{
        // The server's own reason, reported by the host, follows the sentence.
        {"server exits at once", {{"exit", 3}, {"say", "loading\nerror: unknown model architecture\nbye\n"}}, true,
         couldNotStart + " (error: unknown model architecture)"},
        {"server exits saying nothing", {{"exit", 3}}, true, couldNotStart},
        {"port never bound", {{"listen", false}}, true, couldNotStart},
        {"never healthy", {{"unhealthy", true}}, true, couldNotStart},
        {"no server beside the host", json::object(), false, ""},
    };
    // One driver serves the whole table. It does not disturb the cases on the real clock, because
    // nobody sleeps on the hand-driven one then.
    startDriving();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HostFolder folder(c.config, c.withServer);
        // A server that ends ends within the first pauses; the hand-driven clock would use up
        // every try before that.
        const bool ends = c.config.contains("exit") || !c.withServer;
        auto runtime = make(folder, !ends);
        try {
            runtime->start(tool);
            ADD_FAILURE() << "started";
        } catch (const RuntimeError& error) {
            if (c.withServer) {
                // Equality is expected to hold whether or not the host reported a reason, so the
                // full text is compared separately.
                EXPECT_EQ(error, RuntimeError::failed());
                EXPECT_EQ(error.what(), c.expected);
            } else {
                EXPECT_EQ(error, RuntimeError::missing());
                // Built here and not in the table, because the path lies in a temporary folder
                // that is new for each case.
                EXPECT_EQ(error.reason(), "llama-server: cannot run " + folder.server().string() +
                                              ": No such file or directory");
            }
        }
        EXPECT_FALSE(runtime->hostProcessID());
        EXPECT_EQ(runtime->key(), "");
        EXPECT_FALSE(runtime->loaded());
        // The list is empty where no server could be launched; otherwise each recorded process has
        // to end.
        for (const auto& server : folder.servers()) EXPECT_TRUE(waitUntilGone(server["pid"].get<pid_t>()));
    }
}

// Checks how one line is picked from a server's output: the first that names a cause, else the
// last that is not blank, else nothing.
TEST(RuntimeReason, TheLineThatSaysWhy) {
    struct Case {
        const char* name;
        std::string output;
        std::string reason;
    };
    const std::string key = "KEY-1234";
    const std::vector<Case> cases{
        {"nothing said", "", ""},
        {"only blank lines", "\n  \n", ""},
        {"no error: the last line", "loading\nmain: exiting\n", "main: exiting"},
        {"the first error wins", "a\nllama_model_load: error loading model: bad tensor\nmain: failed to load\n",
         "llama_model_load: error loading model: bad tensor"},
        {"failure, trimmed", "  srv load_model: Failed to load model  \r\n", "srv load_model: Failed to load model"},
        {"the key is blotted out", "error: key KEY-1234 refused\n", "error: key **** refused"},
        // The server's own log: time and level before each line; the first error-level line
        // that names a cause, past the general one of fitting the model to the memory.
        {"the server's log",
         "0.00.312.237 E common_fit_params: encountered an error while trying to fit params: failed to load model\n"
         "0.00.312.268 E gguf_init_from_reader: invalid magic characters: 'not ', expected 'GGUF'\n"
         "0.00.312.275 E llama_model_load: error loading model: failed to load model from /m.gguf\n"
         "0.00.312.286 I srv    operator(): cleaning up before exit...\n",
         "gguf_init_from_reader: invalid magic characters: 'not ', expected 'GGUF'"},
        {"an error-level line without the word", "0.01.000.000 I loading\n0.01.000.001 E couldn't bind HTTP server socket\n",
         "couldn't bind HTTP server socket"},
        {"long lines are cut", "error: " + std::string(400, 'x'), "error: " + std::string(293, 'x') + "…"},
        {"cut before a character", "error: " + std::string(291, 'x') + "\xC3\xA9\xC3\xA9",
         "error: " + std::string(291, 'x') + "\xC3\xA9…"},
    };
    // Both long rows keep 300 bytes before the ellipsis. In the first these are 7 for "error: "
    // and 293 x's out of 400. In the second they are 7, 291 and the 2 bytes of one é; the second é
    // would make it 302 and is dropped whole.
    for (const Case& c : cases) EXPECT_EQ(BuiltInRuntime::reasonIn(c.output, key), c.reason) << c.name;
}

// The layouts are built up step by step under one root, so each lookup sees the files placed
// before it. The order therefore matters: the copy beside the program has to come after the lookup
// that finds the one in libexec.
TEST(RuntimeHost, FoundInTheProgramsOwnLayout) {
    std::string pattern = (fs::temp_directory_path() / "moxel-layout-XXXXXX").string();
    ASSERT_TRUE(mkdtemp(pattern.data()));
    const fs::path root = pattern;
    // Writes a tiny script and sets its mode. Without `executable` the owner may only read and
    // write it, so it exists but cannot be run.
    auto place = [&](const fs::path& file, bool executable = true) {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << "#!/bin/sh\n";
        fs::permissions(file, executable ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_write);
    };
    // Build tree: build/AmberMoxel/ambermoxel and build/model-host/moxel-model-host.
    place(root / "build" / "model-host" / "moxel-model-host");
    // The argument is the folder of the program, not the program itself. From build/AmberMoxel the
    // host is found one level up, in model-host.
    EXPECT_EQ(BuiltInRuntime::hostIn(root / "build" / "AmberMoxel"), root / "build" / "model-host" / "moxel-model-host");
    // Installed tree: bin/ambermoxel and libexec/ambermoxel/moxel-model-host.
    place(root / "usr" / "libexec" / "ambermoxel" / "moxel-model-host");
    EXPECT_EQ(BuiltInRuntime::hostIn(root / "usr" / "bin"), root / "usr" / "libexec" / "ambermoxel" / "moxel-model-host");
    // Beside the program comes first; a file that cannot run does not count.
    place(root / "usr" / "bin" / "moxel-model-host", false);
    EXPECT_EQ(BuiltInRuntime::hostIn(root / "usr" / "bin"), root / "usr" / "libexec" / "ambermoxel" / "moxel-model-host");
    // The same file again, now executable, so the only thing that changed since the last lookup is
    // its mode.
    place(root / "usr" / "bin" / "moxel-model-host");
    EXPECT_EQ(BuiltInRuntime::hostIn(root / "usr" / "bin"), root / "usr" / "bin" / "moxel-model-host");
    // Neither this folder nor the root above it holds a host in one of the known places.
    EXPECT_EQ(BuiltInRuntime::hostIn(root / "elsewhere"), std::nullopt);
    fs::remove_all(root);
}

TEST_F(RuntimeTest, NeverHealthyGivesUpAfterItsTries) {
    startDriving();
    for (const auto& model : {tool, writing}) {
        HostFolder folder(json{{"unhealthy", true}});
        auto runtime = make(folder, true);
        // Both rounds share the clock, so the count has to start again before the next runtime
        // takes its first pause.
        clock->pauses = 0;
        EXPECT_THROW(runtime->start(model), RuntimeError);
        // A start that never succeeds pauses a fixed number of times, and a tool model is given
        // three times as many tries as a writing model. Changing the runtime's limits means
        // changing these numbers too.
        EXPECT_EQ(clock->pauses, model.purpose == Purpose::tool ? 900 : 300);
        // Only "health" was asked: the key never went out.
        for (const auto& request : folder.requests()) EXPECT_EQ(request["path"], "/health");
    }
}

TEST_F(RuntimeTest, MissingHostOrFilesLaunchNothing) {
    HostFolder folder;
    {
        // Built directly, because make() always supplies a host path and this case needs a lookup
        // that finds none.
        BuiltInRuntime runtime(stamps, [] { return std::optional<fs::path>(); });
        EXPECT_THROW(runtime.start(tool), RuntimeError);
    }
    // Removes just the execute bits. The host is still there, so this shows that one which cannot
    // run is reported in the same way as one which is absent.
    fs::permissions(folder.host(), fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                    fs::perm_options::remove);
    try {
        make(folder)->start(tool);
        ADD_FAILURE() << "started";
    } catch (const RuntimeError& error) {
        EXPECT_EQ(error, RuntimeError::missing());
        EXPECT_STREQ(error.what(), "The built-in engine is missing. Rebuild or reinstall Amber Moxel.");
    }

    // A second folder, since the host in the first can no longer run and would hide the failure
    // looked for here.
    HostFolder good;
    BuiltInModel damaged = tool;
    // File and size stay as installed and only the expected digest differs, so it is the content
    // check that has to refuse the model, before any launch.
    damaged.sha256 = std::string(64, '0');
    EXPECT_THROW(make(good)->start(damaged), ModelDownloadError);
    EXPECT_TRUE(good.servers().empty());
}

TEST_F(RuntimeTest, StopDuringTheWaitFailsTheStart) {
    HostFolder folder(json{{"unhealthy", true}});
    auto runtime = make(folder, true);
    auto started = std::async(std::launch::async, [&] { runtime->start(tool); });
    // Returns once the start is asleep between two checks. The host is running by then, so its
    // process ID can be read, and nothing moves on until the clock does.
    clock->clock.waitForSleepers(1);
    const pid_t host = *runtime->hostProcessID();
    runtime->stop();
    // Lets a start still asleep on the hand-driven clock wake up and find that its host has been
    // taken away.
    clock->clock.advance(duration(BuiltInRuntime::readyPause));
    EXPECT_THROW(started.get(), RuntimeError);
    EXPECT_FALSE(runtime->hostProcessID());
    EXPECT_TRUE(waitUntilGone(host));
}

TEST_F(RuntimeTest, CancelledStartEndsItsChild) {
    HostFolder folder(json{{"unhealthy", true}});
    auto runtime = make(folder, true);
    std::stop_source cancel;
    auto started = std::async(std::launch::async, [&] { runtime->start(tool, cancel.get_token()); });
    // The clock is never advanced in this test, so only the stop token can end the pause. A
    // runtime that failed to pass the token to its sleep would hang here.
    clock->clock.waitForSleepers(1);
    const pid_t host = *runtime->hostProcessID();
    cancel.request_stop();
    try {
        started.get();
        ADD_FAILURE() << "started";
    } catch (const HTTPError& error) {
        // Cancelling has an error of its own, so callers can tell it from an engine that failed to
        // start.
        EXPECT_EQ(error.kind(), HTTPError::Kind::cancelled);
    }
    EXPECT_FALSE(runtime->hostProcessID());
    EXPECT_TRUE(waitUntilGone(host));
}

TEST_F(RuntimeTest, ReplaceKeepsTheOldServerUntilTheNewOneIsReady) {
    HostFolder folder;
    auto runtime = make(folder, true);
    serve(*runtime, tool, folder, 1);
    const std::string oldBase = *runtime->base();
    const std::string oldKey = runtime->key();
    const pid_t oldHost = *runtime->hostProcessID();

    // Changed after the first server is up, so that the second is not ready at once and replace()
    // has to pause.
    folder.configure(json{{"healthyAfter", 1}});
    auto replaced = std::async(std::launch::async, [&] { runtime->replace(other); });
    // With the clock at rest replace() stays in this pause, so the checks below cannot race with
    // the switch to the new server.
    clock->clock.waitForSleepers(1);
    // The new server is not ready: the old one still serves.
    EXPECT_EQ(*runtime->base(), oldBase);
    EXPECT_EQ(runtime->key(), oldKey);
    EXPECT_EQ(runtime->loaded(), tool);
    EXPECT_FALSE(processGone(oldHost));
    // As in serve(), the new process has to be up before the clock is driven, or the tries could
    // run out first.
    ASSERT_TRUE(folder.waitForServer(2));
    startDriving();
    replaced.get();

    EXPECT_EQ(runtime->loaded(), other);
    EXPECT_NE(*runtime->base(), oldBase);
    EXPECT_NE(runtime->key(), oldKey);
    EXPECT_TRUE(waitUntilGone(oldHost));
    runtime->stop();
}

TEST_F(RuntimeTest, ReplaceFailuresKeepTheOldServer) {
    HostFolder folder;
    auto runtime = make(folder, true);
    serve(*runtime, tool, folder, 1);
    const pid_t oldHost = *runtime->hostProcessID();

    // The new server dies: the old one keeps serving.
    folder.configure(json{{"exit", 4}});
    // Whether the runtime notices the exit or runs out of tries on the fast clock, the outcome is
    // the same RuntimeError.
    startDriving();
    EXPECT_THROW(runtime->replace(other), RuntimeError);
    // The next part has to hold replace() in a pause, which a running driver would keep ending.
    stopDriving();
    EXPECT_EQ(runtime->loaded(), tool);
    EXPECT_EQ(*runtime->hostProcessID(), oldHost);
    EXPECT_TRUE(runtime->runs(tool));

    // The old server dies during the wait: the new one is ended and the call fails.
    folder.configure(json{{"unhealthy", true}});
    auto second = std::async(std::launch::async, [&] { runtime->replace(other); });
    clock->clock.waitForSleepers(1);
    ::kill(oldHost, SIGTERM);
    // The old host has to be really gone before the clock moves, so that the runtime finds it dead
    // when it wakes.
    ASSERT_TRUE(waitUntilGone(oldHost));
    clock->clock.advance(duration(BuiltInRuntime::readyPause));
    EXPECT_THROW(second.get(), RuntimeError);
    // The records cover all servers launched in this folder, the old one included, and none may
    // outlive the failed call.
    for (const auto& server : folder.servers()) EXPECT_TRUE(waitUntilGone(server["pid"].get<pid_t>()));
}

TEST_F(RuntimeTest, ReplaceWithoutAServerStarts) {
    HostFolder folder;
    auto runtime = make(folder);
    // With nothing running there is nothing to keep, so replace() acts as a plain start. The real
    // clock is used, as no pause has to be held.
    runtime->replace(tool);
    EXPECT_EQ(runtime->loaded(), tool);
    // A runtime whose server died starts afresh.
    const pid_t host = *runtime->hostProcessID();
    ::kill(host, SIGTERM);
    ASSERT_TRUE(waitUntilGone(host));
    // No stop() was called: runs() has to notice by itself that the process has died, or the start
    // below would take the model as already running.
    EXPECT_FALSE(runtime->runs(tool));
    runtime->start(tool);
    EXPECT_NE(*runtime->hostProcessID(), host);
    EXPECT_TRUE(runtime->runs(tool));
}

TEST_F(RuntimeTest, StopDuringReplaceLeavesTheRuntimeEmpty) {
    HostFolder folder;
    auto runtime = make(folder, true);
    serve(*runtime, tool, folder, 1);
    folder.configure(json{{"unhealthy", true}});
    auto replaced = std::async(std::launch::async, [&] { runtime->replace(other); });
    clock->clock.waitForSleepers(1);
    // Unlike a replacement that fails, stop() ends both sides: the old server is not kept and the
    // new one never takes over.
    runtime->stop();
    clock->clock.advance(duration(BuiltInRuntime::readyPause));
    EXPECT_THROW(replaced.get(), RuntimeError);
    EXPECT_FALSE(runtime->hostProcessID());
    EXPECT_FALSE(runtime->loaded());
    for (const auto& server : folder.servers()) EXPECT_TRUE(waitUntilGone(server["pid"].get<pid_t>()));
}

// Another program takes the port before the server binds it and answers "health" itself: the
// start fails, and the key and the prompt never reach that program.
TEST_F(RuntimeTest, RefusesAPortTakenByAnotherProgram) {
    LoopbackServer squatter;
    // Answers each request with a healthy status, so the health reply alone cannot tell this
    // program from the real server.
    squatter.otherwise([](const RecordedRequest&) { return Reply::json(200, R"({"status":"ok"})"); });
    HostFolder folder(json{{"listen", false}});
    BuiltInRuntime::Seams seams;
    // The port seam names the squatter's port, and without a socket folder the runtime falls back
    // to using a port. The squatter is declared before the runtime and so outlives this reference
    // to it.
    seams.port = [&] { return squatter.port(); };
    seams.socketFolder = [] { return std::nullopt; };
    auto runtime = make(folder, false, seams);

    // A writing model is used because it would send the key and a prompt right after a good health
    // reply; a tool model sends neither.
    EXPECT_THROW(runtime->start(writing), RuntimeError);
    EXPECT_FALSE(runtime->hostProcessID());
    // At least one request has to arrive, or the loop below would check nothing.
    ASSERT_GE(squatter.requestCount(), 1u);
    for (const auto& request : squatter.requests()) {
        EXPECT_EQ(request.path, "/health");
        EXPECT_FALSE(request.header("Authorization"));
    }
    for (const auto& server : folder.servers()) EXPECT_TRUE(waitUntilGone(server["pid"].get<pid_t>()));
}

}  // namespace
}  // namespace moxel::test

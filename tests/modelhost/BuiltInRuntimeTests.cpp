// The built-in runtime launching real model hosts with the stand-in server.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <thread>

#include "HostFixture.h"
#include "Models/ModelFiles.h"
#include "Platform/Clock.h"
#include "Platform/HTTPStreaming.h"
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
    Instant now() const override { return clock.now(); }
    bool sleepUntil(Instant deadline, std::stop_token stop) override {
        ++pauses;
        return clock.sleepUntil(deadline, stop);
    }
    ManualClock clock;
    std::atomic<int> pauses{0};
};

class RuntimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        tool = installedModel("standin-tool", Purpose::tool, "tool model weights");
        writing = installedModel("standin-writing", Purpose::writing, "writing model weights");
        other = installedModel("standin-other", Purpose::tool, "other model weights");
        std::string pattern = (fs::temp_directory_path() / "moxel-stamps-XXXXXX").string();
        ASSERT_TRUE(mkdtemp(pattern.data()));
        stamps = pattern;
    }
    void TearDown() override {
        stopDriving();
        for (const auto& model : {tool, writing, other}) removeModelFile(model);
        std::error_code error;
        fs::remove_all(stamps, error);
    }

    // A runtime over the host of `folder`. Its pauses between readiness checks run on the
    // hand-driven clock when `manual`, else on the real one (the tests then wait for the
    // server to come up, not for a deadline).
    std::unique_ptr<BuiltInRuntime> make(const HostFolder& folder, bool manual = false,
                                         BuiltInRuntime::Seams seams = {}) {
        if (manual) seams.clock = clock;
        const fs::path host = folder.host();
        return std::make_unique<BuiltInRuntime>(stamps, [host] { return std::optional<fs::path>(host); }, seams);
    }

    // Moves the hand-driven clock on each time the runtime pauses, until stopDriving().
    void startDriving() {
        driver = std::jthread([this](std::stop_token stop) {
            while (!stop.stop_requested()) {
                if (clock->clock.sleepers() > 0) clock->clock.advance(duration(BuiltInRuntime::readyPause));
                std::this_thread::yield();
            }
        });
    }
    void stopDriving() { driver = {}; }

    // Starts the model on a manual runtime: once the n-th server of the folder listens, the
    // clock moves on until the start ends.
    void serve(BuiltInRuntime& runtime, const BuiltInModel& model, const HostFolder& folder, std::size_t nth) {
        auto started = std::async(std::launch::async, [&] { runtime.start(model); });
        ASSERT_TRUE(folder.waitForServer(nth));
        startDriving();
        started.get();
        stopDriving();
    }

    static int portOf(const std::string& base) { return std::stoi(base.substr(base.rfind(':') + 1)); }

    BuiltInModel tool, writing, other;
    fs::path stamps;
    std::shared_ptr<CountingClock> clock = std::make_shared<CountingClock>();
    std::jthread driver;
};

TEST_F(RuntimeTest, StartsServesAndStops) {
    HostFolder folder;
    auto runtime = make(folder);
    runtime->start(tool);

    ASSERT_EQ(runtime->loaded(), tool);
    EXPECT_TRUE(runtime->runs(tool));
    EXPECT_FALSE(runtime->runs(other));
    const std::string base = *runtime->base();
    const std::string key = runtime->key();
    EXPECT_EQ(base, "http://127.0.0.1:" + std::to_string(portOf(base)));
    ASSERT_EQ(key.size(), 72u);
    EXPECT_EQ(key.find_first_not_of("0123456789ABCDEF-"), std::string::npos);

    auto server = folder.waitForServer();
    ASSERT_TRUE(server);
    std::vector<std::string> expected{folder.server().string()};
    for (const auto& argument : tool.serverArguments(portOf(base), 4, {}, ModelFiles::hub()))
        expected.push_back(argument);
    EXPECT_EQ((*server)["arguments"].get<std::vector<std::string>>(), expected);
    EXPECT_EQ((*server)["environment"].get<std::vector<std::string>>(),
              (std::vector<std::string>{"PATH=/usr/bin:/bin", "LLAMA_API_KEY=" + key}));
    for (const auto& argument : expected) EXPECT_EQ(argument.find(key), std::string::npos);
    // A tool model is ready on "health" alone.
    for (const auto& request : folder.requests()) EXPECT_EQ(request["path"], "/health");

    const pid_t host = *runtime->hostProcessID();
    runtime->stop();
    EXPECT_EQ(runtime->key(), "");
    EXPECT_FALSE(runtime->base());
    EXPECT_FALSE(runtime->loaded());
    EXPECT_FALSE(runtime->runs(tool));
    EXPECT_TRUE(waitUntilGone((*server)["pid"].get<pid_t>()));
    EXPECT_TRUE(waitUntilGone(host));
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
    EXPECT_EQ(*runtime->hostProcessID(), firstHost);

    runtime->start(other);
    EXPECT_EQ(runtime->loaded(), other);
    EXPECT_NE(runtime->key(), firstKey);
    EXPECT_NE(*runtime->base(), firstBase);
    EXPECT_TRUE(waitUntilGone(firstHost));
    runtime->stop();
}

TEST_F(RuntimeTest, WritingModelIsReadyAfterOneTestCompletion) {
    for (const std::string reply : {" you for your help.", ""}) {
        SCOPED_TRACE(reply.empty() ? "nothing usable" : "a reply");
        HostFolder folder(json{{"reply", reply}});
        auto runtime = make(folder);
        runtime->start(writing);
        EXPECT_EQ(runtime->loaded(), writing);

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

TEST_F(RuntimeTest, FailedStartsLeaveTheRuntimeEmpty) {
    const std::vector<std::pair<const char*, json>> cases{
        {"server exits at once", {{"exit", 3}}},
        {"port never bound", {{"listen", false}}},
        {"never healthy", {{"unhealthy", true}}},
    };
    startDriving();
    for (const auto& [name, config] : cases) {
        SCOPED_TRACE(name);
        HostFolder folder(config);
        auto runtime = make(folder, true);
        try {
            runtime->start(tool);
            ADD_FAILURE() << "started";
        } catch (const RuntimeError& error) {
            EXPECT_EQ(error, RuntimeError::failed());
            EXPECT_STREQ(error.what(), "The built-in model could not start. Try loading it again.");
        }
        EXPECT_FALSE(runtime->hostProcessID());
        EXPECT_EQ(runtime->key(), "");
        EXPECT_FALSE(runtime->loaded());
        for (const auto& server : folder.servers()) EXPECT_TRUE(waitUntilGone(server["pid"].get<pid_t>()));
    }
}

TEST_F(RuntimeTest, NeverHealthyGivesUpAfterItsTries) {
    startDriving();
    for (const auto& model : {tool, writing}) {
        HostFolder folder(json{{"unhealthy", true}});
        auto runtime = make(folder, true);
        clock->pauses = 0;
        EXPECT_THROW(runtime->start(model), RuntimeError);
        EXPECT_EQ(clock->pauses, model.purpose == Purpose::tool ? 900 : 300);
        // Only "health" was asked: the key never went out.
        for (const auto& request : folder.requests()) EXPECT_EQ(request["path"], "/health");
    }
}

TEST_F(RuntimeTest, MissingHostOrFilesLaunchNothing) {
    HostFolder folder;
    {
        BuiltInRuntime runtime(stamps, [] { return std::optional<fs::path>(); });
        EXPECT_THROW(runtime.start(tool), RuntimeError);
    }
    fs::permissions(folder.host(), fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                    fs::perm_options::remove);
    try {
        make(folder)->start(tool);
        ADD_FAILURE() << "started";
    } catch (const RuntimeError& error) {
        EXPECT_EQ(error, RuntimeError::missing());
        EXPECT_STREQ(error.what(), "The built-in engine is missing. Rebuild or reinstall Amber Moxel.");
    }

    HostFolder good;
    BuiltInModel damaged = tool;
    damaged.sha256 = std::string(64, '0');
    EXPECT_THROW(make(good)->start(damaged), ModelDownloadError);
    EXPECT_TRUE(good.servers().empty());
}

TEST_F(RuntimeTest, StopDuringTheWaitFailsTheStart) {
    HostFolder folder(json{{"unhealthy", true}});
    auto runtime = make(folder, true);
    auto started = std::async(std::launch::async, [&] { runtime->start(tool); });
    clock->clock.waitForSleepers(1);
    const pid_t host = *runtime->hostProcessID();
    runtime->stop();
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
    clock->clock.waitForSleepers(1);
    const pid_t host = *runtime->hostProcessID();
    cancel.request_stop();
    try {
        started.get();
        ADD_FAILURE() << "started";
    } catch (const HTTPError& error) {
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

    folder.configure(json{{"healthyAfter", 1}});
    auto replaced = std::async(std::launch::async, [&] { runtime->replace(other); });
    clock->clock.waitForSleepers(1);
    // The new server is not ready: the old one still serves.
    EXPECT_EQ(*runtime->base(), oldBase);
    EXPECT_EQ(runtime->key(), oldKey);
    EXPECT_EQ(runtime->loaded(), tool);
    EXPECT_FALSE(processGone(oldHost));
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
    startDriving();
    EXPECT_THROW(runtime->replace(other), RuntimeError);
    stopDriving();
    EXPECT_EQ(runtime->loaded(), tool);
    EXPECT_EQ(*runtime->hostProcessID(), oldHost);
    EXPECT_TRUE(runtime->runs(tool));

    // The old server dies during the wait: the new one is ended and the call fails.
    folder.configure(json{{"unhealthy", true}});
    auto second = std::async(std::launch::async, [&] { runtime->replace(other); });
    clock->clock.waitForSleepers(1);
    ::kill(oldHost, SIGTERM);
    ASSERT_TRUE(waitUntilGone(oldHost));
    clock->clock.advance(duration(BuiltInRuntime::readyPause));
    EXPECT_THROW(second.get(), RuntimeError);
    for (const auto& server : folder.servers()) EXPECT_TRUE(waitUntilGone(server["pid"].get<pid_t>()));
}

TEST_F(RuntimeTest, ReplaceWithoutAServerStarts) {
    HostFolder folder;
    auto runtime = make(folder);
    runtime->replace(tool);
    EXPECT_EQ(runtime->loaded(), tool);
    // A runtime whose server died starts afresh.
    const pid_t host = *runtime->hostProcessID();
    ::kill(host, SIGTERM);
    ASSERT_TRUE(waitUntilGone(host));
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
    squatter.otherwise([](const RecordedRequest&) { return Reply::json(200, R"({"status":"ok"})"); });
    HostFolder folder(json{{"listen", false}});
    BuiltInRuntime::Seams seams;
    seams.port = [&] { return squatter.port(); };
    auto runtime = make(folder, false, seams);

    EXPECT_THROW(runtime->start(writing), RuntimeError);
    EXPECT_FALSE(runtime->hostProcessID());
    ASSERT_GE(squatter.requestCount(), 1u);
    for (const auto& request : squatter.requests()) {
        EXPECT_EQ(request.path, "/health");
        EXPECT_FALSE(request.header("Authorization"));
    }
    for (const auto& server : folder.servers()) EXPECT_TRUE(waitUntilGone(server["pid"].get<pid_t>()));
}

}  // namespace
}  // namespace moxel::test

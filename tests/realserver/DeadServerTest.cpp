// The real model server killed while the user types: the runtime notices at once, the model is
// started again as a failed load is, and another user waiting for the server's place gets
// nothing.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <thread>

#include "Completion/CompletionRequest.h"
#include "RealServerFixture.h"
#include "Runtime/ServerListener.h"
#include "SecondUser.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace moxel::test::realserver {
namespace {

// Polls `check` every 20 ms until it holds. The deadline is looked at only after a failed check,
// so `check` runs at least once, and one that blocks can overrun `limit`.
bool eventually(const std::function<bool()>& check, std::chrono::seconds limit = 120s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!check()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// The digits 4711 are a marker: the test searches for them at the end in what the second user
// received.
CompletionRequest typing() {
    return CompletionRequest{.context = TextContext("My account number is 4711 and I would like to", "", "", ""),
                             .remaining = 60};
}

TEST_F(RealServer, AServerKilledMidTypingComesBackAndReachesNoSquatter) {
    const BuiltInModel model = onTinyModel(row("quenta-1b-q4"));
    // The socket pass comes first, so it has already run in full when a missing second user skips
    // the port pass.
    for (const bool onPort : {false, true}) {
        SCOPED_TRACE(onPort ? "loopback port" : "socket");
        if (onPort && secondUserUnavailable()) GTEST_SKIP() << *secondUserUnavailable();
        const fs::path sockets = stamps / "sockets";
        fs::create_directories(sockets);
        fs::permissions(sockets, fs::perms::owner_all);
        const int firstPort = BuiltInRuntime::availablePort();
        int launches = 0;
        BuiltInRuntime::Seams seams;
        seams.threads = 1;
        if (onPort) {
            seams.socketFolder = [] { return std::nullopt; };
            // Only the first launch gets `firstPort`. Later launches take another available port,
            // so the restart does not need the one the second user is holding by then.
            seams.port = [&] { return ++launches == 1 ? firstPort : BuiltInRuntime::availablePort(); };
        } else {
            seams.socketFolder = [sockets] { return std::optional<fs::path>(sockets); };
        }
        const fs::path host = modelHost();
        auto runtime = std::make_unique<BuiltInRuntime>(stamps, [host] { return std::optional<fs::path>(host); }, seams);
        runtime->answersInline(true);

        // As the app does: a server that ended is loaded again.
        std::promise<void> ended;
        // Declared after `runtime` and `ended`, so an early return from a failed assertion joins
        // this thread before the objects it uses are destroyed.
        std::jthread restart;
        runtime->whenServerEnds([&](const BuiltInModel& gone) {
            // `gone` is captured by value because the thread can outlive the callback's reference.
            restart = std::jthread([&, gone] {
                try {
                    runtime->start(gone);
                } catch (...) {
                }
            });
            // Set only after `restart` holds its thread, so once the wait on `ended` returns, the
            // test can join `restart`.
            ended.set_value();
        });
        runtime->start(model);
        ASSERT_TRUE(runtime->runs(model));
        const std::string key = runtime->key();
        // The process killed is the host's first child, not the host itself; `at(0)` throws if
        // there is none.
        const pid_t server = ServerListener::children(*runtime->hostProcessID()).at(0);

        // Typing goes on while the server is killed.
        std::atomic<bool> typingOn{true};
        std::jthread typist([&] {
            while (typingOn) {
                try {
                    runtime->completion(typing());
                } catch (...) {
                }
            }
        });
        std::this_thread::sleep_for(200ms);
        ::kill(server, SIGKILL);
        ASSERT_EQ(ended.get_future().wait_for(30s), std::future_status::ready);
        std::unique_ptr<SecondUser> squatter;
        if (onPort) {
            // Taking the port is retried with a new `SecondUser` each time, for up to 30 seconds.
            ASSERT_TRUE(eventually([&] {
                squatter = std::make_unique<SecondUser>(std::vector<std::string>{"listen4", std::to_string(firstPort)});
                return squatter->succeeded();
            }, 30s));
        }

        EXPECT_TRUE(eventually([&] { return runtime->runs(model); }));
        std::this_thread::sleep_for(300ms);  // typing on the model that came back
        // Cleared before the join, since the typist's loop ends only on this flag.
        typingOn = false;
        typist.join();
        // Waits for `start` to return, so the last completion and `stop` do not overlap with it.
        restart.join();
        EXPECT_NO_THROW(runtime->completion(typing()));
        // Null in the socket pass, where no second user listens.
        if (squatter) {
            const std::string got = squatter->received();
            EXPECT_EQ(got.find(key), std::string::npos);
            EXPECT_EQ(got.find("4711"), std::string::npos);
            EXPECT_EQ(got.find("Bearer"), std::string::npos);
        }
        runtime->stop();
    }
}

}  // namespace
}  // namespace moxel::test::realserver

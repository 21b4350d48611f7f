// The worker the spelling and grammar checks run on: the main thread goes on while a check works,
// the answer comes through the main queue, a check replaced before it started never runs, and
// nothing is answered once the worker is gone.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "Platform/MainQueue.h"
#include "Typing/CheckWorker.h"

namespace moxel {
namespace {

using namespace std::chrono_literals;

// Waits (bounded) for a condition another thread makes true.
bool checkWorkerEventually(const std::function<bool()>& holds) {
    auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!holds()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

TEST(CheckWorker, AChecksAnswerComesLaterOnTheMainQueueAndOnlyTheNewestWaitingOneRuns) {
    auto main = std::make_shared<ManualMainQueue>();
    CheckWorker worker(main, "test check");
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> started{false};
    std::vector<std::string> ran;  // on the worker, read after its answers came
    std::vector<std::string> answered;
    const auto mainThread = std::this_thread::get_id();
    std::thread::id answeredOn;

    worker.ask<std::string>(
        [&] {
            started = true;
            released.wait_for(10s);
            ran.push_back("first");
            return std::string("first");
        },
        [&](std::string s) {
            answeredOn = std::this_thread::get_id();
            answered.push_back(s);
        });
    ASSERT_TRUE(checkWorkerEventually([&] { return started.load(); }));
    // The check is blocked on the worker; the main thread asks again meanwhile.
    worker.ask<std::string>([&] { ran.push_back("second"); return std::string("second"); },
                            [&](std::string s) { answered.push_back(s); });
    worker.ask<std::string>([&] { ran.push_back("third"); return std::string("third"); },
                            [&](std::string s) { answered.push_back(s); });
    EXPECT_EQ(worker.waiting(), 2) << "the running check and the newest waiting one";
    EXPECT_EQ(main->pending(), 0u);
    EXPECT_TRUE(answered.empty());

    release.set_value();
    main->runNext();
    main->runNext();
    EXPECT_EQ(answered, (std::vector<std::string>{"first", "third"}));
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "third"})) << "the replaced check never ran";
    EXPECT_EQ(answeredOn, mainThread);
    EXPECT_EQ(worker.waiting(), 0);
}

TEST(CheckWorker, NothingIsAnsweredOnceTheWorkerIsGone) {
    auto main = std::make_shared<ManualMainQueue>();
    bool answered = false;
    {
        CheckWorker worker(main, "test check");
        worker.ask<int>([] { return 1; }, [&](int) { answered = true; });
        ASSERT_TRUE(checkWorkerEventually([&] { return main->pending() > 0; }));
    }
    main->drain();
    EXPECT_FALSE(answered);

    // A check that throws is logged and answered by nothing; the worker takes the next.
    CheckWorker worker(main, "test check");
    worker.ask<int>([]() -> int { throw std::runtime_error("broken"); }, [&](int) { answered = true; });
    int value = 0;
    worker.ask<int>([] { return 7; }, [&](int v) { value = v; });
    ASSERT_TRUE(checkWorkerEventually([&] { return main->pending() > 0; }));
    while (value == 0) main->runNext();
    EXPECT_FALSE(answered);
    EXPECT_EQ(value, 7);
}

}  // namespace
}  // namespace moxel

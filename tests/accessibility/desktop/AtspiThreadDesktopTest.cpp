// The thread that owns every accessibility call takes its posted jobs one turn of its loop at a
// time, so what arrives from the bus in the meantime (focus moves above all) is handled between
// jobs rather than after a stream of field reads has ended.
#include <gtest/gtest.h>

#include <glib.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Linux/AtspiThread.h"

namespace moxel {
namespace {

struct Order {
    std::mutex mutex;
    std::vector<std::string> seen;
    void note(std::string what) {
        std::lock_guard lock(mutex);
        seen.push_back(std::move(what));
    }
    std::vector<std::string> all() {
        std::lock_guard lock(mutex);
        return seen;
    }
};

// A source made ready on the owner thread's loop while a job runs, as an incoming bus message is.
void arriveDuringJob(Order& order) {
    GSource* source = g_idle_source_new();
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    g_source_set_callback(
        source,
        [](gpointer data) -> gboolean {
            static_cast<Order*>(data)->note("event");
            return G_SOURCE_REMOVE;
        },
        &order, nullptr);
    g_source_attach(source, g_main_context_get_thread_default());
    g_source_unref(source);
}

TEST(AtspiThreadTurns, AnEventThatArrivesDuringAJobIsHandledBeforeTheJobsQueuedBehindIt) {
    auto thread = std::make_shared<AtspiThread>();
    Order order;
    std::promise<void> arrived;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    thread->post([&order, &arrived, released] {
        arriveDuringJob(order);
        order.note("job 0");
        arrived.set_value();
        released.wait();
    });
    arrived.get_future().wait();
    // Queued while the first job still runs: one burst of reads behind it.
    for (int i = 1; i <= 3; ++i) thread->post([&order, i] { order.note("job " + std::to_string(i)); });
    release.set_value();
    auto last = thread->run<bool>([] { return true; }, std::chrono::seconds(20));
    ASSERT_TRUE(last) << "the owner thread did not finish its jobs";
    EXPECT_EQ(order.all(), (std::vector<std::string>{"job 0", "event", "job 1", "job 2", "job 3"}));
    thread->stop();
}

// Every posted job still runs, once, in the order it was posted, and waiting callers get their
// answers.
TEST(AtspiThreadTurns, JobsRunOnceEachInTheOrderPosted) {
    auto thread = std::make_shared<AtspiThread>();
    Order order;
    for (int i = 0; i < 20; ++i) thread->post([&order, i] { order.note(std::to_string(i)); });
    auto answer = thread->run<int>([] { return 7; }, std::chrono::seconds(20));
    ASSERT_EQ(answer, std::optional<int>(7));
    std::vector<std::string> expected;
    for (int i = 0; i < 20; ++i) expected.push_back(std::to_string(i));
    EXPECT_EQ(order.all(), expected);
    thread->stop();
}

}  // namespace
}  // namespace moxel

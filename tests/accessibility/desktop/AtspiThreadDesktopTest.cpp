// The thread that owns every accessibility call takes its posted jobs one turn of its loop at a
// time, so what arrives from the bus in the meantime (focus moves above all) is handled between
// jobs rather than after a stream of field reads has ended.
#include <gtest/gtest.h>

#include <atspi/atspi.h>
#include <glib.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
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

// Work that uses the caller's state, or writes into another application, is waited for once it
// is under way, however long it runs past the limit; work that had not started by the limit is
// skipped for good, so nothing of it happens after the caller gave up.
TEST(AtspiThreadTurns, WorkUnderWayIsWaitedForAndWorkNotStartedInTimeNeverRuns) {
    auto thread = std::make_shared<AtspiThread>();
    constexpr auto limit = std::chrono::milliseconds(50);

    // Under way at once, running three limits long: its answer comes back.
    auto answer = thread->runIfStarted<int>(
        [limit] {
            std::this_thread::sleep_until(std::chrono::steady_clock::now() + 3 * limit);
            return 7;
        },
        limit);
    EXPECT_EQ(answer, std::optional<int>(7)) << "the caller gave up on work under way";

    // Behind a job that holds the thread past the limit: skipped, and never run afterwards.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::promise<void> holding;
    thread->post([&holding, released] {
        holding.set_value();
        released.wait();
    });
    holding.get_future().wait();
    std::atomic<bool> ran{false};
    auto skipped = thread->runIfStarted<bool>([&ran] { return ran = true; }, limit);
    EXPECT_FALSE(skipped);
    release.set_value();
    ASSERT_TRUE(thread->run<bool>([] { return true; }, std::chrono::seconds(20))) << "the thread did not go on";
    EXPECT_FALSE(ran) << "work the caller gave up on ran later";
    thread->stop();
}

// A direct connection opened on the owner thread and set up for the default context (as the
// accessibility library does for an application's own bus) is watched from the owner thread:
// its replies come in there, never on a thread that runs the default context. Nothing runs the
// default context here, so a connection left on it would never see its reply.
TEST(AtspiThreadTurns, AConnectionSetUpForTheDefaultContextOnTheOwnerThreadIsWatchedThere) {
    auto thread = std::make_shared<AtspiThread>();
    struct Reply {
        std::promise<std::thread::id> where;
    } reply;
    std::thread::id owner;
    DBusConnection* connection = nullptr;
    auto sent = thread->run<bool>(
        [&] {
            owner = std::this_thread::get_id();
            DBusError error;
            dbus_error_init(&error);
            connection = dbus_bus_get_private(DBUS_BUS_SESSION, &error);
            dbus_error_free(&error);
            if (!connection) return false;
            dbus_connection_set_exit_on_disconnect(connection, FALSE);
            atspi_dbus_connection_setup_with_g_main(connection, g_main_context_default());
            DBusMessage* message = dbus_message_new_method_call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                                "org.freedesktop.DBus", "GetId");
            DBusPendingCall* pending = nullptr;
            bool ok = dbus_connection_send_with_reply(connection, message, &pending, 10000) && pending;
            dbus_message_unref(message);
            if (!ok) return false;
            dbus_pending_call_set_notify(
                pending,
                [](DBusPendingCall* call, void* data) {
                    static_cast<Reply*>(data)->where.set_value(std::this_thread::get_id());
                    dbus_pending_call_unref(call);
                },
                &reply, nullptr);
            return true;
        },
        std::chrono::seconds(20));
    ASSERT_EQ(sent, std::optional<bool>(true)) << "no session bus to ask";
    auto answered = reply.where.get_future();
    bool came = answered.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    EXPECT_TRUE(came) << "the reply was never taken off the connection";
    if (came) EXPECT_EQ(answered.get(), owner);
    thread->run<bool>(
        [&] {
            dbus_connection_close(connection);
            dbus_connection_unref(connection);
            return true;
        },
        std::chrono::seconds(20));
    thread->stop();
}

}  // namespace
}  // namespace moxel

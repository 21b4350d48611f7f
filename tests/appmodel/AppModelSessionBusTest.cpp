// The desktop's session events on a private session bus: they reach the program through the
// GLib context its event loop already runs, so listening makes no thread.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include <QCoreApplication>

#include "App/SessionEvents.h"
#include "Updater/SystemEnding.h"
#include "support/QtTestApp.h"
#include "support/SecretServiceSession.h"

using namespace moxel;

namespace {

// This process's threads by name, without those GLib makes for any bus connection. A thread
// still carrying the process's own name has not named itself yet (GLib's bus thread, just made,
// under load); the program's threads are named as they start.
std::map<std::string, int> sessionBusThreads() {
    std::string process;
    std::ifstream("/proc/self/comm") >> process;
    std::map<std::string, int> names;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string line;
        if (!std::getline(comm, line) || line == process || line == "gdbus" || line == "gmain" ||
            line.rfind("pool-", 0) == 0)
            continue;
        ++names[line];
    }
    return names;
}

}  // namespace

TEST(AppModelSessionBus, SessionEventsArriveOnTheMainThreadWithoutAThreadOfTheirOwn) {
    moxel::testing::qtApp();
    auto& bus = test::SecretServiceSession::shared();
    ASSERT_TRUE(bus.ready()) << bus.failure();
    const auto before = sessionBusThreads();
    const auto mainThread = std::this_thread::get_id();

    std::mutex lock;
    std::vector<std::pair<SessionEvents::Event, bool>> heard;  // the event, whether on the main thread
    auto events = makeSessionEvents();
    events->subscribe([&](SessionEvents::Event event) {
        std::lock_guard guard(lock);
        heard.push_back({event, std::this_thread::get_id() == mainThread});
    });
    auto ending = makeSystemEnding();
    ending->watch([] {});
    EXPECT_EQ(sessionBusThreads(), before) << "listening made a thread";

    // The screen saver turns on; told again until heard (the bus may take the subscription
    // after the first signal went out).
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    auto anyHeard = [&] {
        std::lock_guard guard(lock);
        return !heard.empty();
    };
    while (!anyHeard() && std::chrono::steady_clock::now() < bound) {
        ASSERT_EQ(std::system("gdbus emit --session --object-path /org/freedesktop/ScreenSaver "
                              "--signal org.freedesktop.ScreenSaver.ActiveChanged true >/dev/null 2>&1"),
                  0);
        const auto turn = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
        while (!anyHeard() && std::chrono::steady_clock::now() < turn) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    events->unsubscribe();
    ending->stop();
    std::lock_guard guard(lock);
    ASSERT_FALSE(heard.empty()) << "the screen saver's signal never arrived";
    EXPECT_EQ(heard.front().first, SessionEvents::Event::screenLocked);
    EXPECT_TRUE(heard.front().second) << "delivered off the main thread";
}

/*
 * Checks the process-wide table of platform services, reached through static getters and setters.
 * On Linux the getters supply a default without any setup, except for the system model, which is
 * absent. A setter replaces the service for later reads, and null is a value it accepts. First
 * reads, later reads and assignments may come from several threads at once, which the two threaded
 * tests provoke.
 */
#include "Platform/Platform.h"

#include <gtest/gtest.h>

#include <barrier>
#include <thread>
#include <vector>

#include "Platform/HTTPStreaming.h"
#include "Platform/MemoryPreferences.h"
#include "Platform/Preferences.h"
#include "Platform/ScriptEngine.h"
#include "Platform/SmallSeams.h"
#include "Platform/SpellChecking.h"
#include "Platform/SystemModel.h"
#include "Platform/TextAnalysis.h"

using namespace moxel;

// Each test runs in its own process, so every member starts untouched.

TEST(Platform, LinuxDefaultsArePresentButTheSystemModel) {
    EXPECT_NE(Platform::text(), nullptr);
    EXPECT_NE(Platform::http(), nullptr);
    EXPECT_NE(Platform::addresses(), nullptr);
    EXPECT_NE(Platform::disk(), nullptr);
    EXPECT_NE(Platform::cursors(), nullptr);
    EXPECT_NE(Platform::apps(), nullptr);
    EXPECT_NE(Platform::folders(), nullptr);
    EXPECT_NE(Platform::scripts(), nullptr);
    EXPECT_NE(Platform::spelling(), nullptr);  // the build installs en_GB and en_US
    EXPECT_EQ(Platform::systemModel(), nullptr);
}

TEST(Platform, ConcurrentFirstReadsShareOneDefault) {
    constexpr int threads = 8;
    // The barrier lets all eight threads go together, so their first reads collide. If the default
    // were built twice, the pointers would differ.
    std::barrier start(threads);
    // Sized in advance, so each thread writes its own element and the vector never reallocates
    // under them.
    std::vector<std::shared_ptr<HTTPStreaming>> seen(threads);
    {
        // The enclosing scope ends by joining the threads, so the results below are read after all
        // writes.
        std::vector<std::jthread> readers;
        for (int i = 0; i < threads; ++i)
            readers.emplace_back([&, i] {
                start.arrive_and_wait();
                seen[i] = Platform::http();
            });
    }
    for (const auto& s : seen) EXPECT_EQ(s, seen.front());
    EXPECT_NE(seen.front(), nullptr);
}

TEST(Platform, AssignmentReplacesTheMemberForLaterReads) {
    auto store = std::make_shared<MemoryPreferences>(PreferenceTable{{"a", PreferenceValue(int64_t(1))}});
    Platform::setPreferences(store);
    EXPECT_EQ(Platform::preferences(), store);
    EXPECT_EQ(Platform::preferences()->integer("a"), 1);

    // An optional member can be made absent and given back.
    auto engine = Platform::scripts();
    // A null assignment has to stick: the next read returns null and does not bring the default
    // back.
    Platform::setScripts(nullptr);
    EXPECT_EQ(Platform::scripts(), nullptr);
    Platform::setScripts(engine);
    EXPECT_EQ(Platform::scripts(), engine);
}

TEST(Platform, ReadsAndAssignmentsFromManyThreadsAreSafe) {
    auto first = std::make_shared<MemoryPreferences>(PreferenceTable{});
    auto second = std::make_shared<MemoryPreferences>(PreferenceTable{});
    {
        std::vector<std::jthread> workers;
        for (int i = 0; i < 4; ++i)
            workers.emplace_back([&, i] {
                for (int n = 0; n < 2000; ++n) {
                    // Threads 0 and 2 assign, threads 1 and 3 read.
                    if (i % 2 == 0)
                        Platform::setPreferences(n % 2 ? first : second);
                    else
                        ASSERT_NE(Platform::preferences(), nullptr);
                }
            });
    }
    // The last turn of each writer is n = 1999, an odd number, which assigns `first`; the check
    // accepts either store.
    auto last = Platform::preferences();
    EXPECT_TRUE(last == first || last == second);
}

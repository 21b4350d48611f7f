// Thread names: what the system keeps of a name, and the name a started thread shows.
#include <gtest/gtest.h>

#include <pthread.h>

#include <thread>

#include "Platform/ThreadName.h"

using namespace moxel;

TEST(ThreadName, KeepsWhatTheSystemShows) {
    struct Case {
        const char* given;
        const char* kept;
    };
    const Case cases[] = {
        {"atspi", "atspi"},
        {"app.ambermoxel.accessibility", "accessibility"},      // a queue label loses our start
        {"app.ambermoxel.accessibility.fix", "accessibility.f"},  // then 15 bytes at most
        {"permission poll", "permission poll"},                  // exactly 15
        {"a name far longer than fifteen", "a name far long"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(threadNameFor(c.given), c.kept) << c.given;
}

TEST(ThreadName, AStartedThreadShowsItsName) {
    char shown[16] = {};
    std::thread([&] {
        nameThisThread("app.ambermoxel.model warm-up");
        pthread_getname_np(pthread_self(), shown, sizeof shown);
    }).join();
    EXPECT_STREQ(shown, "model warm-up");
}

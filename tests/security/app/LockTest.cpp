// The single-copy lock: in a runtime folder anyone may write to, another user could plant a link
// or a locked file at its name.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "Platform/PrivateFiles.h"
#include "SecondUser.h"
#include "Shell/SingleCopy.h"

namespace fs = std::filesystem;

namespace moxel::test {
namespace {

std::string readWhole(const fs::path& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// In a runtime folder anyone may write to, another user plants a link at the lock's name and
// holds a locked file there: the lock goes to the cache folder instead, no link is followed and
// no planted file makes the program quit as "another copy".
TEST(SingleCopyLock, TheLockIsNotOpenToOtherUsers) {
    MOXEL_NEEDS_SECOND_USER();
    SharedFolder runtime(01777);
    SharedFolder cache(0700);
    const std::map<std::string, std::string> environment{{"XDG_RUNTIME_DIR", runtime.path().string()},
                                                         {"XDG_CACHE_HOME", cache.path().string()}};
    const auto path = SingleCopyLock::standardPath(environment, "app.ambermoxel");
    ASSERT_TRUE(path);
    EXPECT_EQ(*path, cache.path() / "ambermoxel" / "app.ambermoxel.lock");

    // Where the lock is given such a folder all the same, a planted link is not followed.
    const fs::path victim = cache.path() / "precious.txt";
    std::ofstream(victim) << "keep me";
    const fs::path planted = runtime.path() / "app.ambermoxel.lock";
    SecondUser link({"link", victim.string(), planted.string()});
    ASSERT_TRUE(link.succeeded()) << link.ready;
    {
        SingleCopyLock lock(planted);
        EXPECT_FALSE(lock.otherCopy());
        EXPECT_TRUE(lock.held());
    }
    EXPECT_EQ(readWhole(victim), "keep me");
    link.received();

    // A locked file of another user's at the lock's name is not a copy of the program.
    SharedFolder runtime2(01777);
    const fs::path lockPath = runtime2.path() / "app.ambermoxel.lock";
    SecondUser holder({"lock", lockPath.string()});
    ASSERT_TRUE(holder.succeeded()) << holder.ready;
    {
        SingleCopyLock lock(lockPath);
        EXPECT_FALSE(lock.otherCopy());
        EXPECT_TRUE(lock.held());
        EXPECT_TRUE(PrivateFiles::ownedByUser(lockPath));
    }
    holder.received();
}

}  // namespace
}  // namespace moxel::test

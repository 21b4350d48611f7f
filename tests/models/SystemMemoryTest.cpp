/*
 * Checks how the machine's memory figure is obtained: MemTotal is parsed from text, a reported
 * size is rounded up to whole gibibytes, and an injected figure takes the place of the real one
 * until it is cleared.
 */
#include <gtest/gtest.h>

#include "Models/BuiltInModel.h"
#include "Models/SystemMemory.h"

namespace moxel {
namespace {

constexpr uint64_t gibibyte = uint64_t{1} << 30;

TEST(SystemMemory, RoundsUpToWholeGibibytes) {
    struct Case {
        uint64_t reported;
        uint64_t counted;
    };
    // One byte over a whole count is enough to reach the next, and 8'000'000'000 bytes, about 7.45
    // GiB, count as 8.
    for (const Case& c : std::vector<Case>{
             {0, 0},
             {1, gibibyte},
             {gibibyte, gibibyte},
             {gibibyte + 1, 2 * gibibyte},
             {16'750'000'000ull, 16 * gibibyte},  // a 16 GiB machine as Linux reports it, about 15.6 GiB
             {16 * gibibyte, 16 * gibibyte},
             {16 * gibibyte + 1, 17 * gibibyte},
             {8'000'000'000ull, 8 * gibibyte},
             {UINT64_MAX, UINT64_MAX},  // no whole gibibyte count fits: the figure stays as it is
         }) {
        EXPECT_EQ(SystemMemory::rounded(c.reported), c.counted) << c.reported;
    }
}

TEST(SystemMemory, ReadsMemTotal) {
    EXPECT_EQ(SystemMemory::memTotal("MemTotal:       16318480 kB\nMemFree:  1 kB\n"), 16318480ull * 1024);
    // The line is found wherever it stands, even without a final newline. A kB is 1024 bytes, so 8
    // kB give 8192, while a number without a unit is taken as bytes.
    EXPECT_EQ(SystemMemory::memTotal("MemFree:  1 kB\nMemTotal: 8 kB"), 8192u);
    EXPECT_EQ(SystemMemory::memTotal("MemTotal: 2048\n"), 2048u);
    EXPECT_EQ(SystemMemory::memTotal("MemFree:  1 kB\n"), std::nullopt);
    EXPECT_EQ(SystemMemory::memTotal("MemTotal: lots kB\n"), std::nullopt);
    EXPECT_EQ(SystemMemory::memTotal("MemTotal: 12 MB\n"), std::nullopt);
    // The number is too large for 64 bits and must give no value, not a wrapped one.
    EXPECT_EQ(SystemMemory::memTotal("MemTotal: 99999999999999999999999 kB\n"), std::nullopt);
    EXPECT_EQ(SystemMemory::memTotal(""), std::nullopt);
}

TEST(SystemMemory, ThisMachineAndAnInjectedFigure) {
    uint64_t reported = SystemMemory::reported();
    EXPECT_GT(reported, 0u);
    EXPECT_EQ(SystemMemory::physical(), SystemMemory::rounded(reported));
    EXPECT_EQ(SystemMemory::physical() % gibibyte, 0u);

    // One byte short of 16 GiB is no whole count, so getting it back unchanged shows that an
    // injected figure is not rounded.
    SystemMemory::inject(16 * gibibyte - 1);
    EXPECT_EQ(SystemMemory::physical(), 16 * gibibyte - 1);
    EXPECT_EQ(BuiltInModel::recommendedWritingID(SystemMemory::physical()), "quenta-1b-q4");
    // The injected figure outlasts the call that set it, so it is cleared before later tests in
    // the same process ask for the memory.
    SystemMemory::inject(std::nullopt);
    EXPECT_EQ(SystemMemory::physical(), SystemMemory::rounded(reported));
}

}  // namespace
}  // namespace moxel

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Models/ByteCount.h"

namespace moxel {
namespace {

// The one file-style text that the model texts, the download meter and the wizard share.
TEST(ByteCount, FileStyleInDecimalUnitsCarryingAtTheRoundingEdge) {
    const std::vector<std::pair<int64_t, std::string>> cases = {
        {-5, "Zero KB"},          {0, "Zero KB"},           {1, "1 byte"},
        {999, "999 bytes"},       {1'000, "1 KB"},          {1'500, "2 KB"},
        {999'499, "999 KB"},      {999'500, "1 MB"},        {1'250'000, "1.2 MB"},
        {999'900'000, "999.9 MB"}, {999'950'000, "1 GB"},   {1'100'000'000, "1.1 GB"},
        {1'234'567'890, "1.23 GB"}, {2'000'000'000, "2 GB"}, {16'000'000'000, "16 GB"},
        {999'994'000'000, "999.99 GB"}, {999'995'000'000, "1 TB"},
        {9'223'372'036'854'775'807, "9.22 EB"}};
    for (const auto& [bytes, text] : cases) EXPECT_EQ(ByteCount::file(bytes), text) << bytes;
}

}  // namespace
}  // namespace moxel

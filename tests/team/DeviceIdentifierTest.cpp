// The device identifier against systemd's own app-specific machine id, and its refusals.
#include <gtest/gtest.h>

#include <cstdio>

#include "Team/DeviceIdentifier.h"

using namespace moxel;

namespace {

// Returns what the command writes to standard output, without its trailing line breaks. The exit
// status is dropped and a pipe that can't open gives an empty string, so callers must judge
// success by the text alone.
std::string commandOutput(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[256];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    pclose(pipe);
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

}  // namespace

TEST(DeviceIdentifier, MatchesSystemdsAppSpecificMachineId) {
    std::string oracle = commandOutput(std::string("systemd-id128 machine-id --app-specific=") + DeviceIdentifier::applicationID + " 2>/dev/null");
    // An id is 32 hex digits, so any other length, such as the empty output of a missing tool,
    // skips the test.
    if (oracle.size() != 32) GTEST_SKIP() << "systemd-id128 cannot read a machine id here";
    auto ours = DeviceIdentifier::fromFile();
    ASSERT_TRUE(ours.has_value());
    EXPECT_EQ(*ours, oracle);
    // An unreadable file fails here too, since finding an empty string gives 0, not npos.
    EXPECT_EQ(ours->find(commandOutput("tr -d '\\n' < /etc/machine-id")), std::string::npos);
}

// In the expected value the thirteenth digit is 4 and the seventeenth is b: those are the v4 bits.
TEST(DeviceIdentifier, KnownValuesAndRefusals) {
    // Python: hmac.new(bytes.fromhex(m), bytes.fromhex(a), sha256), first 16 bytes, v4 bits.
    EXPECT_EQ(DeviceIdentifier::appSpecific("3d1219c7c4c5404aaa1f6d2a48adfda4\n", "4d86f679d31a8a91777dcf97e0308cc3"),
              "680ee582951b4843b53774dfb6c0fe43");
    // Capitals and a missing line break must not change the result.
    EXPECT_EQ(DeviceIdentifier::appSpecific("3D1219C7C4C5404AAA1F6D2A48ADFDA4", "4d86f679d31a8a91777dcf97e0308cc3"),
              "680ee582951b4843b53774dfb6c0fe43");
    for (const char* bad : {"", "00000000000000000000000000000000", "3d1219c7c4c5404aaa1f6d2a48adfda", "3d1219c7-c4c5-404a-aa1f-6d2a48adfda4x"})
        EXPECT_EQ(DeviceIdentifier::appSpecific(bad), std::nullopt) << bad;
    EXPECT_NE(DeviceIdentifier::appSpecific("3d1219c7c4c5404aaa1f6d2a48adfda4"),
              DeviceIdentifier::appSpecific("3d1219c7c4c5404aaa1f6d2a48adfda5"));
}

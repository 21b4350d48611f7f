#pragma once
// The identifier this program gives the team service for this computer: the machine id hashed
// for this program (HMAC-SHA256 keyed by the machine id over the program's own 128-bit id, cut
// to 128 bits and marked as a version 4 UUID), as systemd advises, so the raw machine id never
// leaves the computer and other programs' identifiers cannot be matched with ours. Any thread.
#include <filesystem>
#include <optional>
#include <string>

namespace moxel {

class DeviceIdentifier {
public:
    DeviceIdentifier() = delete;

    // The program's own id (32 hexadecimal digits).
    static constexpr const char* applicationID = "6e5f398ccf994cf689cb9b383662d566";

    // 32 lower-case hexadecimal digits; nothing unless `machineID` is 32 hexadecimal digits
    // (surrounding white space ignored) and not all zero.
    static std::optional<std::string> appSpecific(const std::string& machineID, const std::string& appID = applicationID);
    // From a machine-id file (/etc/machine-id); nothing when it does not read.
    static std::optional<std::string> fromFile(const std::filesystem::path& file = "/etc/machine-id");
};

}  // namespace moxel

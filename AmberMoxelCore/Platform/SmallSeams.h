#pragma once
// Small one- or two-operation seams that keep the core away from platform calls.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace moxel {

// Where a file shipped with the application lies.
class Folders {
public:
    virtual ~Folders() = default;
    // A name (one path component, or a relative path) → the existing file or folder, or nothing.
    virtual std::optional<std::filesystem::path> resource(const std::string& name) const = 0;
};

// How much room a volume has for work the user asked for.
class DiskSpace {
public:
    virtual ~DiskSpace() = default;
    // Free bytes on the volume of `path`, or nothing; throws std::filesystem::filesystem_error
    // (or std::system_error) when the platform's lookup fails.
    virtual std::optional<int64_t> available(const std::filesystem::path& path) const = 0;
};

// Numeric addresses and host name lookup.
class NetworkAddresses {
public:
    using Bytes = std::vector<uint8_t>;
    virtual ~NetworkAddresses() = default;
    // 4 bytes for IPv4, 16 for IPv6, or nothing (strict forms only).
    virtual std::optional<Bytes> parse(const std::string& text) const = 0;
    // The addresses a host name resolves to, in the resolver's order, or nothing.
    virtual std::optional<std::vector<Bytes>> resolve(const std::string& host) const = 0;
};

// Whether a pointer shape of a given name can be shown.
class Cursors {
public:
    virtual ~Cursors() = default;
    virtual bool accepts(const std::string& name) const = 0;
    // The image file of a symbol name (one `accepts` takes that is no standard or newer shape),
    // or nothing. Shared answer: nothing.
    virtual std::optional<std::filesystem::path> symbolImage(const std::string& name) const {
        (void)name;
        return std::nullopt;
    }
};

// The display name of an installed application.
class AppDirectory {
public:
    virtual ~AppDirectory() = default;
    // An application identifier (desktop entry id on Linux) → display name, or nothing.
    virtual std::optional<std::string> name(const std::string& bundleIdentifier) const = 0;
};

}  // namespace moxel

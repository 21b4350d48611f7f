#pragma once
// Recovers the cloud providers' API keys exported in shell start-up files, by reading the file
// as text: no shell runs, nothing is expanded or sourced, and a value counts only when the text
// states it literally.
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace moxel {

class ShellAPIKeyReader {
public:
    ShellAPIKeyReader() = delete;

    using Keys = std::map<std::string, std::string>;

    // The largest start-up file read (256 KiB).
    static constexpr std::size_t maximumBytes = 262'144;

    // The provider key variables that a start-up file assigns. Empty when the file is missing,
    // is not a regular file (after resolving links), is larger than 256 KiB, is not UTF-8 or
    // cannot be read. Never fails.
    static Keys read(const std::filesystem::path& file);
    // The provider key variables that the text of a start-up file assigns plainly.
    static Keys parse(std::string_view text);
};

}  // namespace moxel

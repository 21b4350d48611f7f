#pragma once
// Recovers the cloud providers' API keys exported in shell start-up files, by reading the file
// as text: no shell runs, nothing is expanded or sourced, and a value counts only when the text
// states it literally.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

    // The start-up files to read, in order (a later file's key wins): ".profile",
    // ".bash_profile", ".bash_login", ".bashrc" in `home`, then ".zshenv", ".zprofile", ".zshrc",
    // ".zlogin" in the folder named by ZDOTDIR (`zdotdir`) when it is an absolute path, else in
    // `home`.
    static std::vector<std::filesystem::path> startupFiles(const std::filesystem::path& home,
                                                           const std::optional<std::string>& zdotdir);
};

}  // namespace moxel

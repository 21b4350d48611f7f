#pragma once
// The program's command-line vocabulary. Flags are exact, case-sensitive whole arguments; a flag
// that takes a value takes the argument after it; unknown arguments are ignored.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace moxel::CommandLine {

inline constexpr const char* axProbe = "--ax-probe";
inline constexpr const char* relaunchAfter = "--relaunch-after";
inline constexpr const char* background = "--background";
inline constexpr const char* previewDark = "--preview-dark";
inline constexpr const char* libraryLink = "--library-link";
inline constexpr const char* eject = "--eject";
inline constexpr const char* smokeTest = "--smoke-test";
// Passed by the desktop's autostart entry: the session started this copy as a login item.
inline constexpr const char* loginItem = "--login-item";

inline constexpr const char* smokeTestLine =
    "Amber Moxel launch smoke test passed (arm64, native menu bar and main window).";

std::vector<std::string> arguments(int argc, char** argv);

// Whether any argument (the program's own path included) equals `flag`.
bool has(const std::vector<std::string>& arguments, std::string_view flag);

// A 32-bit signed decimal: optional leading "+" or "-", at least one digit, nothing else.
std::optional<int32_t> processID(std::string_view text);

// The process named after the first "--relaunch-after"; nothing when it is the last argument
// or its value does not read.
std::optional<int32_t> relaunchAfterProcess(const std::vector<std::string>& arguments);

}  // namespace moxel::CommandLine

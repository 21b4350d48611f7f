#pragma once
// What the launch reads of the machine and the session: the boot time, whether a process is
// still running, and the desktop's autostart entry that makes the application a login item.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace moxel {

namespace BootTime {
// The "btime" line of /proc/stat: whole seconds since 1970; nothing when absent or unreadable.
std::optional<int64_t> parse(std::string_view procStat);
// The machine's boot time read from /proc/stat.
std::optional<int64_t> read();
}  // namespace BootTime

// The XDG autostart entry of the application. The entry starts the program with "--login-item",
// so a copy started by the session knows it is a login-item start.
class AutostartLoginItem {
public:
    // $XDG_CONFIG_HOME/autostart/<identifier>.desktop (default ~/.config/autostart).
    static std::filesystem::path standardEntry(const std::map<std::string, std::string>& environment,
                                               const std::string& bundleIdentifier);

    AutostartLoginItem(std::filesystem::path entry, std::string executable);

    // The entry exists and is not hidden or switched off.
    bool enabled() const;
    // Writes (whole, atomically) or removes the entry; answers the failure's description.
    std::optional<std::string> setEnabled(bool on) const;
    // The entry's text.
    std::string contents() const;

    const std::filesystem::path& entry() const { return entry_; }

private:
    std::filesystem::path entry_;
    std::string executable_;
};

}  // namespace moxel

#pragma once
// Display names of installed applications from the desktop entries (.desktop files) in the
// "applications" folders of the XDG data directories. The identifier is the desktop entry id
// ("org.example.Editor.desktop"; the ".desktop" ending may be left off).
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Platform/SmallSeams.h"

namespace moxel {

class DesktopAppDirectory final : public AppDirectory {
public:
    // The XDG data directories in precedence order and the locale of the messages.
    DesktopAppDirectory();
    DesktopAppDirectory(std::vector<std::filesystem::path> dataDirectories, std::string locale);

    // The entry's Name (localised when the entry has the locale's name) with every ".app"
    // removed; nothing for an unknown or hidden entry or an identifier that is not an entry id.
    // A program's name (no full stop: what a running application is known by) without an
    // entry of that id names the entry that starts that program ("mousepad" is Mousepad, whose
    // entry is org.xfce.mousepad.desktop), an entry shown in menus before one that is not.
    std::optional<std::string> name(const std::string& bundleIdentifier) const override;

    // $XDG_DATA_HOME, then $XDG_DATA_DIRS (defaults ~/.local/share; /usr/local/share:/usr/share).
    static std::vector<std::filesystem::path> standardDataDirectories();
    // $LC_ALL, $LC_MESSAGES or $LANG, the first that is set.
    static std::string standardLocale();

private:
    std::optional<std::filesystem::path> find(const std::string& fileId) const;
    std::optional<std::filesystem::path> startingProgram(const std::string& program) const;

    std::vector<std::filesystem::path> dataDirectories_;
    std::string locale_;
    // The entries found for programs, each looked for once.
    mutable std::mutex programsLock_;
    mutable std::map<std::string, std::optional<std::filesystem::path>> programs_;
};

}  // namespace moxel

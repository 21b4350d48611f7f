#pragma once
// Code editors that show their editor text to accessibility only while their own accessibility
// mode is on. Such an editor is recognised by "resources/app/product.json" in its install
// folder; its user settings live in <config>/<nameShort>/User/settings.json, and switching the
// mode on edits that file as text, keeping every other byte, with one backup of the file as it
// was before the first change.
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace moxel {

class EditorAccessibility {
public:
    // The install folder of an application (the folder holding "resources/app/product.json"),
    // or nothing when it is not installed.
    using Locator = std::function<std::optional<std::filesystem::path>(const std::string& appID)>;

    static constexpr const char* settingKey = "editor.accessibilitySupport";
    static constexpr const char* backupExtension = ".amber-moxel-backup";

    EditorAccessibility(std::filesystem::path supportRoot, Locator locator);

    // The user's configuration folder ($XDG_CONFIG_HOME, else ~/.config) and the desktop-entry
    // locator, made once.
    static EditorAccessibility& shared();

    // The editor's settings file, or nothing when the application is no such editor. Answers
    // are kept for the life of the object, including "no such editor".
    std::optional<std::filesystem::path> settingsFile(const std::string& appID);
    // The settings file can be read, is a settings document and does not set the mode "on".
    bool isDisabled(const std::string& appID);
    // Sets the mode "on" in the settings file; true when the file now says so and was written.
    bool enable(const std::string& appID);

    // Where a desktop entry's program is installed: the entry's Exec program (searched on PATH,
    // symbolic links resolved) and up to three folders above it, the first that holds
    // "resources/app/product.json".
    static std::optional<std::filesystem::path> installFolder(const std::string& appID,
                                                              const std::vector<std::filesystem::path>& dataDirectories);

    // The setting found in a settings text (JSON with comments and trailing commas): the byte
    // range of its value and the value itself when it is a string. `parsed` is false when the
    // text is no such document (the other fields are then empty).
    struct Scan {
        bool parsed = false;
        std::size_t objectStart = 0;  // offset of the top-level "{"
        struct Found {
            std::size_t start = 0;
            std::size_t end = 0;
            std::optional<std::string> text;  // the value when it is a string
        };
        std::vector<Found> values;  // every top-level member with the key, in order
    };
    static Scan scan(std::string_view text);
    // The text with the mode set "on", or nothing when the text is no settings document.
    static std::optional<std::string> enabled(std::string_view text);

private:
    std::filesystem::path supportRoot_;
    Locator locator_;
    std::mutex mutex_;
    std::map<std::string, std::optional<std::string>> folders_;
};

}  // namespace moxel

#pragma once
// The Apps section's rules: one application's entry (its status line and the notes that explain
// it) from what the records say of it, the list grouped into "Needs setup", "On" and "Off" after
// the search, and the preview band's tiles and sentence. Pure; any thread.
#include <optional>
#include <string>
#include <vector>

namespace moxel {

struct AppEntry {
    // What the records say of one application.
    struct Facts {
        std::string id;
        std::string name;
        bool off = false;
        bool needsEnabling = false;      // a code editor whose accessibility mode is off
        bool editorConfigured = false;   // switched on this launch
        bool canvas = false;             // read from the screen
        bool working = false;
        bool unreadable = false;
        bool ownSpelling = false;
        bool moxelSpelling = false;
        bool richSignature = false;
        bool screenRecording = true;     // the screen can be read
        bool screenNeedsReopen = false;
    };

    std::string id;
    std::string name;
    bool off = false;
    bool needsEnabling = false;
    bool needsScreen = false;
    // The popover's button while the screen can't be read: the copy started afresh once it may
    // read the screen, else asking for it; none when the screen is not needed.
    std::string screenButton;
    bool ownSpelling = false;
    bool moxelSpelling = false;
    std::string status;
    bool setup = false;
    std::vector<std::string> notes;

    static AppEntry make(const Facts& facts);
    static std::string spellingNote(const std::string& name, bool moxel);
    bool operator==(const AppEntry&) const = default;
};

namespace AppsList {

struct Group {
    std::string title;  // "Needs setup", "On", "Off"
    std::vector<AppEntry> entries;
};
// Entries whose name or identifier holds the search (letter case aside, as typed), sorted by
// name as a file manager sorts, grouped; empty groups left out.
std::vector<Group> groups(std::vector<AppEntry> entries, const std::string& search);
bool matches(const AppEntry& entry, const std::string& search);

}  // namespace AppsList

namespace AppsPreview {

// The applications on first, then those off, each part by name; at most six.
std::vector<AppEntry> tiles(std::vector<AppEntry> entries);
// "None met yet", "On in 1 app", "On in 4 apps, off in Mail", "On in 4 apps, off in 2".
std::string sentence(int on, const std::vector<std::string>& offNames);

}  // namespace AppsPreview

}  // namespace moxel

#pragma once
// What an extension command asks the notice center for: a notice (now or after a delay), the
// short acknowledgement played on the menu-bar icon, and a menu-bar item that stays for a number
// of seconds, with a fixed text or a label its script renders.
#include <cstdint>
#include <optional>
#include <string>

namespace moxel {

struct ExtensionNotice {
    std::string title;
    std::string message;  // may be empty
    std::string symbol;   // a symbol name for its icon
    int64_t after = 0;    // seconds before the notice is due; 0 means at once
    std::optional<std::string> motion;  // one of ExtensionAck::motions, played with the notice
    std::optional<std::string> time;    // a time of day as the script wrote it (previews only)
    bool operator==(const ExtensionNotice&) const = default;
};

struct ExtensionAck {
    std::string symbol;
    std::string motion;
    bool operator==(const ExtensionAck&) const = default;
};

struct ExtensionBar {
    std::string scriptID;             // the package whose script put the item up
    std::string symbol;
    int64_t seconds = 0;              // how long the item shows
    std::string tip;                  // the item's tool tip; may be empty
    std::optional<std::string> text;  // a fixed text, when the script gave no label function
    int64_t label = -1;               // the script's label function; -1 for an item with fixed text
    bool operator==(const ExtensionBar&) const = default;
};

}  // namespace moxel

/*
 * Routes the global typing and spelling switches to one shared settings object that keeps nothing,
 * so a read gives no value whatever was written before.
 */
#include "Linux/DesktopSystemTextSettings.h"


namespace moxel {

std::optional<bool> DesktopSystemTextSettings::read(const std::string&) const { return std::nullopt; }

void DesktopSystemTextSettings::write(const std::string&, std::optional<bool>, bool) {}

DesktopSystemTextSettings& DesktopSystemTextSettings::shared() {
    static DesktopSystemTextSettings settings;
    return settings;
}

namespace SystemTyping {

std::optional<bool> readGlobal(const std::string& key) { return DesktopSystemTextSettings::shared().read(key); }

void writeGlobal(const std::string& key, std::optional<bool> value) {
    // These three keys ask for an announcement and other keys do not. The write here ignores the
    // flag along with the value.
    bool announce = key == prediction || key == expansion || key == replacements;
    DesktopSystemTextSettings::shared().write(key, value, announce);
}

}  // namespace SystemTyping

namespace SystemSpelling {

void writeGlobal(const std::string& key, std::optional<bool> value) {
    DesktopSystemTextSettings::shared().write(key, value, key == correction);
}

}  // namespace SystemSpelling

}  // namespace moxel

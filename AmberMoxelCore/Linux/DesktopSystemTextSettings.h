#pragma once
// Linux desktops keep no system-wide inline prediction, text replacement or automatic spelling
// correction settings that every application follows. The desktop's settings therefore read as
// absent and writes go nowhere: the switches change nothing outside our own settings.
#include "Platform/SystemTextSettings.h"

namespace moxel {

class DesktopSystemTextSettings final : public SystemTextSettings {
public:
    std::optional<bool> read(const std::string& key) const override;
    void write(const std::string& key, std::optional<bool> value, bool announce) override;

    // The one instance the global read and write functions use.
    static DesktopSystemTextSettings& shared();
};

}  // namespace moxel

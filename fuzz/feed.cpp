// Update feeds (hostile: the feed is not signed): reading the items and picking the newest.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Updater/Updater.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view xml(reinterpret_cast<const char*>(data), size);
    try {
        const auto items = moxel::Appcast::parse(xml);
        for (const auto& item : items)
            if (item.url.empty()) __builtin_trap();
        const auto newest = moxel::Appcast::newest(items, "1.0");
        if (newest && moxel::Appcast::compareVersions(newest->version, "1.0") <= 0) __builtin_trap();
    } catch (const moxel::UpdateError&) {
    }
    return 0;
}

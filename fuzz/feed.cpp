// Update feeds (hostile: the feed is not signed): reading the items and picking the newest.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Updater/Updater.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using moxel::Appcast::compareVersions;
    const std::string_view xml(reinterpret_cast<const char*>(data), size);
    try {
        const auto items = moxel::Appcast::parse(xml);
        for (const auto& item : items)
            if (item.url.empty()) __builtin_trap();
        // The running version is a shown version: the newest item is the one whose shown version
        // is highest above it (the build number tells items of one shown version apart), and
        // there is one whenever any item's shown version is above it.
        const auto newest = moxel::Appcast::newest(items, "1.0");
        if (newest && compareVersions(newest->shortVersion, "1.0") <= 0) __builtin_trap();
        for (const auto& item : items) {
            if (compareVersions(item.shortVersion, "1.0") <= 0) continue;
            if (!newest) __builtin_trap();
            const int byVersion = compareVersions(item.shortVersion, newest->shortVersion);
            if (byVersion > 0 || (byVersion == 0 && compareVersions(item.version, newest->version) > 0)) __builtin_trap();
        }
    } catch (const moxel::UpdateError&) {
    }
    return 0;
}

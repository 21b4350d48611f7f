/*
 * The launch flags decide first; boot times are compared only when login start is enabled.
 */
#include "Platform/LaunchStart.h"

namespace moxel::LaunchStart {

bool inBackground(bool background, bool loginItemEvent, bool loginEnabled, Time boot,
                  std::optional<Time> lastBoot) {
    if (background || loginItemEvent) return true;
    if (!loginEnabled) return false;
    // With no recorded boot, this counts as a login start.
    if (!lastBoot) return true;
    auto difference = boot > *lastBoot ? boot - *lastBoot : *lastBoot - boot;
    return difference > std::chrono::seconds(2);
}

}  // namespace moxel::LaunchStart

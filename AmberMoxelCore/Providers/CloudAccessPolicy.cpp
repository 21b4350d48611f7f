#include "Providers/CloudAccessPolicy.h"

namespace moxel {

bool CloudAccessPolicy::allows(const std::optional<std::string>& bundleID) const {
    if (!enabled) return false;
    // A request that names no application is never among the allowed ones.
    if (!bundleID || bundleID->empty()) return false;
    return allowedBundles.contains(*bundleID);
}

}  // namespace moxel

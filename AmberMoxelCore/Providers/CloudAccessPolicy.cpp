#include "Providers/CloudAccessPolicy.h"

namespace moxel {

bool CloudAccessPolicy::allows(const std::optional<std::string>& bundleID) const {
    if (!enabled) return false;
    if (!bundleID) return true;
    return allowedBundles.contains(*bundleID);
}

}  // namespace moxel

#include "Providers/CloudAccessPolicy.h"

namespace moxel {

bool CloudAccessPolicy::allows(const std::optional<std::string>& bundleID) const {
    if (!enabled) return false;
    // A request that names no application is the program's own; an application is allowed by
    // name (an empty name is none of the allowed ones).
    if (!bundleID) return true;
    return allowedBundles.contains(*bundleID);
}

}  // namespace moxel

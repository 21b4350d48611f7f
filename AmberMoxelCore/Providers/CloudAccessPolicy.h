#pragma once
// The user's decision which applications may send their text to a remote model.
#include <optional>
#include <set>
#include <string>

namespace moxel {

struct CloudAccessPolicy {
    bool enabled = false;                    // the user agreed to send text to this remote source
    std::set<std::string> allowedBundles;    // the applications whose text may be sent

    // False when not enabled; true for a request without an application identifier; otherwise
    // whether the identifier is listed (exact, case-sensitive).
    bool allows(const std::optional<std::string>& bundleID) const;

    friend bool operator==(const CloudAccessPolicy&, const CloudAccessPolicy&) = default;
};

}  // namespace moxel

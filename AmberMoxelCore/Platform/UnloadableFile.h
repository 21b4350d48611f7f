#pragma once
// A file that could not be loaded, as listed for the user.
#include <optional>
#include <string>

namespace moxel {

struct UnloadableFile {
    std::string id;                   // identifies the entry within a list
    std::optional<std::string> name;  // a display name, when one could be read
    std::string reason;               // the sentence shown about why it could not be loaded

    bool operator==(const UnloadableFile&) const = default;
};

}  // namespace moxel

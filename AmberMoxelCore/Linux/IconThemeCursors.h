#pragma once
// Pointer shapes on Linux: the standard and newer shape names always, and a symbol name when an
// icon of that name is installed in the freedesktop icon themes. A symbol name matches an icon
// named the same, or with its full stops as hyphens ("document.save" → "document-save"), with or
// without the "-symbolic" suffix. A symbol's image is that icon's file: a scalable one before a
// bitmap, a larger bitmap before a smaller one; of equal files, the first in the icon folders'
// order.
#include <filesystem>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "Platform/SmallSeams.h"

namespace moxel {

class IconThemeCursors final : public Cursors {
public:
    explicit IconThemeCursors(std::vector<std::filesystem::path> iconRoots = {"/usr/share/icons"});
    bool accepts(const std::string& name) const override;
    std::optional<std::filesystem::path> symbolImage(const std::string& name) const override;

    // The icon names of the themes, read once on first use.
    bool hasIcon(const std::string& iconName) const;

private:
    struct Icon {
        std::filesystem::path file;
        int rank = 0;  // higher is better
    };
    const std::unordered_map<std::string, Icon>& icons() const;
    // The icon of a symbol name, under the names it may go by.
    const Icon* iconOf(const std::string& name) const;

    std::vector<std::filesystem::path> roots_;
    mutable std::once_flag once_;
    mutable std::unordered_map<std::string, Icon> icons_;
};

}  // namespace moxel

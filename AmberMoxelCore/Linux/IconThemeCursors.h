#pragma once
// Pointer shapes on Linux: the standard and newer shape names always, and a symbol name when an
// icon of that name is installed in the freedesktop icon themes. A symbol name matches an icon
// named the same, or with its full stops as hyphens ("document.save" → "document-save"), with or
// without the "-symbolic" suffix.
#include <filesystem>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "Platform/SmallSeams.h"

namespace moxel {

class IconThemeCursors final : public Cursors {
public:
    explicit IconThemeCursors(std::vector<std::filesystem::path> iconRoots = {"/usr/share/icons"});
    bool accepts(const std::string& name) const override;

    // The icon names of the themes, read once on first use.
    bool hasIcon(const std::string& iconName) const;

private:
    std::vector<std::filesystem::path> roots_;
    mutable std::once_flag once_;
    mutable std::unordered_set<std::string> icons_;
};

}  // namespace moxel

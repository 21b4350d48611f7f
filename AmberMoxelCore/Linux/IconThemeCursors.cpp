#include "Linux/IconThemeCursors.h"

#include <algorithm>
#include <system_error>

#include "Platform/ExtensionCursor.h"

namespace moxel {
namespace fs = std::filesystem;

IconThemeCursors::IconThemeCursors(std::vector<fs::path> iconRoots) : roots_(std::move(iconRoots)) {}

bool IconThemeCursors::hasIcon(const std::string& iconName) const {
    std::call_once(once_, [this] {
        for (const auto& root : roots_) {
            std::error_code error;
            fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, error);
            for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
                const auto& path = it->path();
                auto extension = path.extension();
                if (extension == ".svg" || extension == ".png" || extension == ".xpm")
                    icons_.insert(path.stem().string());
            }
        }
    });
    return icons_.contains(iconName);
}

bool IconThemeCursors::accepts(const std::string& name) const {
    if (ExtensionCursor::system().contains(name)) return true;
    if (ExtensionCursor::newer().contains(name)) return true;
    if (!ExtensionCursor::isSymbolName(name)) return false;
    std::string dashed = name;
    std::replace(dashed.begin(), dashed.end(), '.', '-');
    for (const auto& candidate : {name, dashed, name + "-symbolic", dashed + "-symbolic"})
        if (hasIcon(candidate)) return true;
    return false;
}

}  // namespace moxel

#include "Linux/IconThemeCursors.h"

#include <algorithm>
#include <system_error>

#include "Platform/ExtensionCursor.h"

namespace moxel {
namespace fs = std::filesystem;

IconThemeCursors::IconThemeCursors(std::vector<fs::path> iconRoots) : roots_(std::move(iconRoots)) {}

namespace {

// How good an icon file is for drawing a symbol: a scalable image first, then bitmaps by the
// size their folder names (such as "48x48" or "48x48@2"), then any other; 0 for no image.
int rankOf(const fs::path& path) {
    const auto extension = path.extension();
    if (extension == ".svg") return 1'000'000;
    if (extension != ".png" && extension != ".xpm") return 0;
    int size = 0;
    for (const auto& part : path.parent_path()) {
        const std::string folder = part.string();
        const auto x = folder.find('x');
        if (x == 0 || x == std::string::npos) continue;
        int width = 0;
        bool digits = true;
        for (std::size_t i = 0; i < x; ++i) {
            if (folder[i] < '0' || folder[i] > '9') {
                digits = false;
                break;
            }
            width = std::min(width * 10 + (folder[i] - '0'), 100'000);
        }
        if (digits) size = std::max(size, width);
    }
    return 1 + size;
}

}  // namespace

const std::unordered_map<std::string, IconThemeCursors::Icon>& IconThemeCursors::icons() const {
    std::call_once(once_, [this] {
        for (const auto& root : roots_) {
            // Within one folder the walk's order is the file system's: sort, so that the
            // choice between equal files does not change from one run to the next.
            std::vector<fs::path> files;
            std::error_code error;
            fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, error);
            for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
                if (rankOf(it->path()) > 0) files.push_back(it->path());
            }
            std::sort(files.begin(), files.end());
            for (const auto& file : files) {
                const int rank = rankOf(file);
                auto [found, fresh] = icons_.try_emplace(file.stem().string(), Icon{file, rank});
                if (!fresh && rank > found->second.rank) found->second = Icon{file, rank};
            }
        }
    });
    return icons_;
}

bool IconThemeCursors::hasIcon(const std::string& iconName) const { return icons().contains(iconName); }

const IconThemeCursors::Icon* IconThemeCursors::iconOf(const std::string& name) const {
    std::string dashed = name;
    std::replace(dashed.begin(), dashed.end(), '.', '-');
    const auto& all = icons();
    for (const auto& candidate : {name, dashed, name + "-symbolic", dashed + "-symbolic"}) {
        if (auto found = all.find(candidate); found != all.end()) return &found->second;
    }
    return nullptr;
}

bool IconThemeCursors::accepts(const std::string& name) const {
    if (ExtensionCursor::system().contains(name)) return true;
    if (ExtensionCursor::newer().contains(name)) return true;
    if (!ExtensionCursor::isSymbolName(name)) return false;
    return iconOf(name) != nullptr;
}

std::optional<fs::path> IconThemeCursors::symbolImage(const std::string& name) const {
    if (ExtensionCursor::system().contains(name) || ExtensionCursor::newer().contains(name)) return std::nullopt;
    if (!ExtensionCursor::isSymbolName(name)) return std::nullopt;
    if (const Icon* icon = iconOf(name)) return icon->file;
    return std::nullopt;
}

}  // namespace moxel

#pragma once
// Tells when files in a few folders change (a sync tool wrote, renamed or removed one). The
// callback comes on the watcher's own thread; a caller hands it to its main thread itself.
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

namespace moxel {

class FolderWatch {
public:
    virtual ~FolderWatch() = default;
    // Replaces what was watched before. Folders that do not exist are passed over.
    virtual void watch(const std::vector<std::filesystem::path>& folders, std::function<void()> changed) = 0;
    virtual void stop() = 0;
};

// The desktop's watcher (inotify), defined beside its Linux implementation.
std::shared_ptr<FolderWatch> makeFolderWatch();

}  // namespace moxel

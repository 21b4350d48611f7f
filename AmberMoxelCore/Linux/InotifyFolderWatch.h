#pragma once
// Folder changes through inotify: files closed after writing, moved in or out, created or
// removed. One thread waits on the inotify descriptor and an event descriptor that `stop` uses.
#include <atomic>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "TemplateStore/FolderWatch.h"

namespace moxel {

class InotifyFolderWatch final : public FolderWatch {
public:
    InotifyFolderWatch() = default;
    ~InotifyFolderWatch() override;
    void watch(const std::vector<std::filesystem::path>& folders, std::function<void()> changed) override;
    void stop() override;

private:
    std::mutex mutex_;
    std::thread thread_;
    int inotify_ = -1;
    int wake_ = -1;
};

}  // namespace moxel

#pragma once
// One worker thread, started with the first work, that runs posted work in order; stopped and
// joined by its destructor.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace moxel {

class PermissionQueue {
public:
    explicit PermissionQueue(std::string label);
    ~PermissionQueue();
    PermissionQueue(const PermissionQueue&) = delete;
    PermissionQueue& operator=(const PermissionQueue&) = delete;

    const std::string& label() const { return label_; }
    void post(std::function<void()> work);

private:
    void run(std::stop_token stop);

    std::string label_;
    std::mutex mutex_;
    std::condition_variable_any cv_;
    std::deque<std::function<void()>> work_;
    std::jthread worker_;  // none until the first work
};

}  // namespace moxel

#pragma once
// One worker thread that runs posted work in order. It starts with the first work and ends once
// nothing is left to run, so a queue polled now and then holds no thread between its checks;
// the next work starts another. The destructor waits for the work already posted.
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
    void run();

    std::string label_;
    std::mutex mutex_;
    std::deque<std::function<void()>> work_;
    bool running_ = false;  // the worker has work or is about to end with none
    std::thread worker_;    // the latest worker; none until the first work
};

}  // namespace moxel

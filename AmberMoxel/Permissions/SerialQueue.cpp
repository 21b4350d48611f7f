#include "Permissions/SerialQueue.h"
#include "Platform/ThreadName.h"

namespace moxel {

PermissionQueue::PermissionQueue(std::string label)
    : label_(std::move(label)) {}

PermissionQueue::~PermissionQueue() {
    std::jthread worker;
    {
        std::lock_guard lock(mutex_);
        worker = std::move(worker_);
    }
    worker.request_stop();
    cv_.notify_all();
}

void PermissionQueue::post(std::function<void()> work) {
    {
        std::lock_guard lock(mutex_);
        work_.push_back(std::move(work));
        if (!worker_.joinable()) worker_ = std::jthread([this](std::stop_token stop) { run(stop); });
    }
    cv_.notify_one();
}

void PermissionQueue::run(std::stop_token stop) {
    nameThisThread(label_);
    while (true) {
        std::function<void()> work;
        {
            std::unique_lock lock(mutex_);
            if (!cv_.wait(lock, stop, [this] { return !work_.empty(); })) return;
            work = std::move(work_.front());
            work_.pop_front();
        }
        work();
    }
}

}  // namespace moxel

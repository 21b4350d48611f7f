#include "Permissions/SerialQueue.h"
#include "Platform/ThreadName.h"

namespace moxel {

PermissionQueue::PermissionQueue(std::string label)
    : label_(std::move(label)) {}

PermissionQueue::~PermissionQueue() {
    std::thread worker;
    {
        std::lock_guard lock(mutex_);
        worker = std::move(worker_);
    }
    if (worker.joinable()) worker.join();
}

void PermissionQueue::post(std::function<void()> work) {
    std::thread ended;
    {
        std::lock_guard lock(mutex_);
        work_.push_back(std::move(work));
        if (running_) return;
        // The worker before, if any, found nothing left and is ending: it is joined below.
        ended = std::move(worker_);
        running_ = true;
        worker_ = std::thread([this] { run(); });
    }
    if (ended.joinable()) ended.join();
}

void PermissionQueue::run() {
    nameThisThread(label_);
    while (true) {
        std::function<void()> work;
        {
            std::lock_guard lock(mutex_);
            if (work_.empty()) {
                running_ = false;
                return;
            }
            work = std::move(work_.front());
            work_.pop_front();
        }
        work();
    }
}

}  // namespace moxel

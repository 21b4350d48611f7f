#include "Screen/Bounded.h"

#include <algorithm>

#include "Platform/ThreadName.h"

namespace moxel {

BoundedWork::BoundedWork(std::size_t workers) : workerCount_(std::max<std::size_t>(workers, 1)) {}

void BoundedWork::startWorkers() {
    for (std::size_t i = 0; i < workerCount_; ++i)
        workers_.emplace_back([this] {
            nameThisThread("bounded work");
            for (;;) {
                std::function<void()> job;
                {
                    std::unique_lock hold(lock_);
                    wake_.wait(hold, [this] { return stopping_ || !jobs_.empty(); });
                    if (jobs_.empty()) return;
                    job = std::move(jobs_.front());
                    jobs_.pop_front();
                }
                job();
            }
        });
}

BoundedWork::~BoundedWork() {
    {
        std::lock_guard hold(lock_);
        stopping_ = true;
    }
    wake_.notify_all();
    workers_.clear();  // joins once the queued work has run
}

bool BoundedWork::post(std::function<void()> job) {
    {
        std::lock_guard hold(lock_);
        if (stopping_) return false;
        jobs_.push_back(std::move(job));
        if (workers_.empty()) startWorkers();
    }
    wake_.notify_one();
    return true;
}

}  // namespace moxel

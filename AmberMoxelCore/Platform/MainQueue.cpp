/*
 * Keeps posted work in a locked deque and runs it on whichever thread asks, oldest first. take()
 * removes an item under the lock and its caller runs it after release, so work may itself post
 * more.
 */
#include "Platform/MainQueue.h"

#include <utility>

namespace moxel {

void ManualMainQueue::post(std::function<void()> work) {
    // An empty function is dropped, because runOne() reads one from take() as nothing waiting.
    if (!work) return;
    {
        std::lock_guard lock(mutex_);
        waiting_.push_back(std::move(work));
    }
    posted_.notify_all();
}

std::function<void()> ManualMainQueue::take(bool wait) {
    std::unique_lock lock(mutex_);
    if (wait) posted_.wait(lock, [&] { return !waiting_.empty(); });
    if (waiting_.empty()) return {};
    std::function<void()> work = std::move(waiting_.front());
    waiting_.pop_front();
    return work;
}

bool ManualMainQueue::runOne() {
    std::function<void()> work = take(false);
    if (!work) return false;
    work();
    return true;
}

size_t ManualMainQueue::drain() {
    size_t ran = 0;
    while (runOne()) ++ran;
    return ran;
}

void ManualMainQueue::runNext() {
    std::function<void()> work = take(true);
    work();
}

size_t ManualMainQueue::pending() const {
    std::lock_guard lock(mutex_);
    return waiting_.size();
}

}  // namespace moxel

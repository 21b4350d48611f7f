#pragma once
// The hand-back to the main thread: work that ends elsewhere posts its result here, and the
// main thread runs it in order. The application posts through its event loop; tests run the
// queue by hand.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace moxel {

class MainQueue {
public:
    virtual ~MainQueue() = default;
    // Runs `work` later on the main thread, after what was posted before it. Callable from any thread.
    virtual void post(std::function<void()> work) = 0;
};

// A queue that runs only when told, on the thread that tells it.
class ManualMainQueue final : public MainQueue {
public:
    void post(std::function<void()> work) override;

    // Runs the oldest waiting work, if any; answers whether something ran.
    bool runOne();
    // Runs waiting work, including what it posts, until nothing waits; answers how much ran.
    size_t drain();
    // Blocks until some work waits, then runs it (for work that another thread will post).
    void runNext();
    size_t pending() const;

private:
    std::function<void()> take(bool wait);

    mutable std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<std::function<void()>> waiting_;
};

}  // namespace moxel

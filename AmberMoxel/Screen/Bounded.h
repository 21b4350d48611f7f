#pragma once
// Time-limited waits for screen-side work (captures, permission answers, typeface hints): the
// work runs on a worker of this object and the caller gets its value, or nothing once the limit
// has passed first. Work is never cancelled: it runs to its end and a late value is dropped, so a
// stuck capture or a slow answer never holds up typing. At most `workers` pieces of work run at
// once; later ones wait their turn inside their own limit. The workers start with the first
// work. Any thread. Destroying the object waits for the work under way.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace moxel {

class BoundedWork {
public:
    explicit BoundedWork(std::size_t workers = 1);
    ~BoundedWork();
    BoundedWork(const BoundedWork&) = delete;
    BoundedWork& operator=(const BoundedWork&) = delete;

    // The work's value, or nothing when `seconds` pass before it ends (or when this object is
    // being destroyed).
    template <class T>
    std::optional<T> bounded(double seconds, std::function<std::optional<T>()> work) {
        auto answer = std::make_shared<std::promise<std::optional<T>>>();
        auto value = answer->get_future();
        if (!post([answer, work = std::move(work)] { answer->set_value(work ? work() : std::nullopt); }))
            return std::nullopt;
        if (!(seconds > 0) || value.wait_for(std::chrono::duration<double>(seconds)) != std::future_status::ready)
            return std::nullopt;
        return value.get();
    }

    // Queues work whose end nobody waits for; false once this object is being destroyed.
    bool post(std::function<void()> job);

private:
    void startWorkers();  // under lock_

    const std::size_t workerCount_;
    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::vector<std::jthread> workers_;
};

}  // namespace moxel

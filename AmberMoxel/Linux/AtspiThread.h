#pragma once
// The one thread that owns every AT-SPI call. libatspi is not thread-safe: other threads post
// work here and wait for it within a time limit. The thread runs its own GLib main context, so
// it does not compete with a toolkit's loop on the default context.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace moxel {

class AtspiThread : public std::enable_shared_from_this<AtspiThread> {
public:
    // The process's thread, started on first use.
    static std::shared_ptr<AtspiThread> shared();

    AtspiThread();
    ~AtspiThread();
    AtspiThread(const AtspiThread&) = delete;
    AtspiThread& operator=(const AtspiThread&) = delete;

    // Whether the accessibility bus could be reached when the thread started.
    bool available() const { return available_; }
    bool isOwner() const { return std::this_thread::get_id() == thread_.get_id(); }

    // Runs `work` on the owner thread (directly when called there). Fire and forget.
    void post(std::function<void()> work);
    // Runs `work` on the owner thread once `delay` has passed (dropped when the thread stops).
    void postAfter(std::chrono::milliseconds delay, std::function<void()> work);

    // Runs `work` on the owner thread and waits at most `limit` for it. Nothing when the limit
    // passed first: work that had not started by then is skipped, work under way finishes
    // and its answer is dropped.
    template <typename T>
    std::optional<T> run(std::function<T()> work, std::chrono::milliseconds limit);

    // Runs `work` on the owner thread when it starts within `startLimit`, then waits for its end
    // however long that takes (every call in it carries its own time limit). Nothing when it had
    // not started by then: it is skipped and never runs later. For work that uses the caller's
    // own state, or whose effect must not come after the caller gave up on it (a write).
    template <typename T>
    std::optional<T> runIfStarted(std::function<T()> work, std::chrono::milliseconds startLimit);

    // Ends the loop and joins the thread; later work is refused (answers nothing). Searches
    // under way are interrupted first.
    void stop();

    // Searches of the accessibility tree under way stop at their next step (a reset, a focus
    // change, quit). A search compares the count it started with against the current one.
    void interrupt() { interruptions_.fetch_add(1); }
    uint64_t interruptions() const { return interruptions_.load(); }

private:
    struct Job;
    bool enqueue(std::shared_ptr<Job> job);
    void loop();
    void drain();
    // Runs the oldest job that is still wanted; false when there was none.
    bool runOne();

    std::thread thread_;
    std::mutex mutex_;
    std::mutex joinMutex_;
    std::condition_variable started_;
    std::deque<std::shared_ptr<Job>> jobs_;
    bool running_ = false;
    bool stopping_ = false;
    bool available_ = false;
    std::atomic<uint64_t> interruptions_{0};
    void* context_ = nullptr;  // GMainContext*
    void* mainLoop_ = nullptr;  // GMainLoop*
};

struct AtspiThread::Job {
    std::function<void()> work;
    std::mutex mutex;
    std::condition_variable done;
    bool started = false;
    bool finished = false;
    bool abandoned = false;
};

template <typename T>
std::optional<T> AtspiThread::run(std::function<T()> work, std::chrono::milliseconds limit) {
    if (isOwner()) return work();
    auto result = std::make_shared<std::optional<T>>();
    auto job = std::make_shared<Job>();
    job->work = [result, work = std::move(work)] { *result = work(); };
    if (!enqueue(job)) return std::nullopt;
    std::unique_lock lock(job->mutex);
    if (!job->done.wait_for(lock, limit, [&] { return job->finished; })) {
        job->abandoned = true;
        return std::nullopt;
    }
    return std::move(*result);
}

template <typename T>
std::optional<T> AtspiThread::runIfStarted(std::function<T()> work, std::chrono::milliseconds startLimit) {
    if (isOwner()) return work();
    auto result = std::make_shared<std::optional<T>>();
    auto job = std::make_shared<Job>();
    job->work = [result, work = std::move(work)] { *result = work(); };
    if (!enqueue(job)) return std::nullopt;
    std::unique_lock lock(job->mutex);
    if (!job->done.wait_for(lock, startLimit, [&] { return job->started; })) {
        job->abandoned = true;
        return std::nullopt;
    }
    job->done.wait(lock, [&] { return job->finished; });
    return std::move(*result);
}

}  // namespace moxel

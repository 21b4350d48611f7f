#pragma once
// A serial work queue on a thread of its own: work items run one after another in the order
// they were posted. Work that throws is logged and ends alone; the queue goes on.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>

#include "Platform/ThreadName.h"

namespace moxel {

class SerialQueue {
public:
    // The thread starts with the first work: a queue never used keeps no thread.
    explicit SerialQueue(std::string label) : label_(std::move(label)) {}
    ~SerialQueue() { stop(); }
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    const std::string& label() const { return label_; }
    bool isCurrent() const { return std::this_thread::get_id() == running_.load(); }
    // No work waiting and none running: a test driving a fake clock holds it still while the
    // queue works, as a real read takes next to no time on the road's timers.
    bool idle() const { return outstanding_.load() == 0; }

    // Runs `work` later on the queue. Work posted after `stop()` is dropped.
    void async(std::function<void()> work) {
        {
            std::lock_guard lock(mutex_);
            if (stopping_) return;
            startLocked();
            items_.push_back(std::move(work));
            ++outstanding_;
        }
        wake_.notify_one();
    }

    // Runs `work` on the queue and waits for it (directly when called on the queue).
    template <typename F>
    auto sync(F work) -> decltype(work()) {
        using T = decltype(work());
        if (isCurrent()) return work();
        auto task = std::make_shared<std::packaged_task<T()>>(std::move(work));
        auto answer = task->get_future();
        bool queued = false;
        {
            std::lock_guard lock(mutex_);
            if (!stopping_) {
                startLocked();
                items_.push_back([task] { (*task)(); });
                ++outstanding_;
                queued = true;
            }
        }
        if (!queued) (*task)();  // a stopped queue runs nothing else: run it here
        else wake_.notify_one();
        return answer.get();
    }

    // Finishes the work already posted, then ends the thread.
    void stop() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable() && !isCurrent()) thread_.join();
    }

private:
    // Logs work of the queue that threw (`what`: its message, if any).
    static void logFailure(const std::string& label, const char* what);

    // Under `mutex_`; the thread takes the lock before its first work, so it finds `running_` set.
    void startLocked() {
        if (thread_.joinable()) return;
        thread_ = std::thread([this] {
            nameThisThread(label_);
            loop();
        });
        running_ = thread_.get_id();
    }

    void loop() {
        for (;;) {
            std::function<void()> work;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [&] { return stopping_ || !items_.empty(); });
                if (items_.empty()) return;
                work = std::move(items_.front());
                items_.pop_front();
            }
            try {
                work();
            } catch (const std::exception& e) {
                logFailure(label_, e.what());
            } catch (...) {
                logFailure(label_, nullptr);
            }
            --outstanding_;
        }
    }

    std::string label_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> items_;
    bool stopping_ = false;
    std::thread thread_;
    std::atomic<std::thread::id> running_{};
    std::atomic<int> outstanding_{0};  // posted and not yet finished
};

}  // namespace moxel

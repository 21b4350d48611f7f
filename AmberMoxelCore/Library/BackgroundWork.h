#pragma once
// The worker threads of one owner: each job runs on a thread of its own with a stop token; the
// owner's stop() asks every job to stop and joins them all, so nothing outlives the owner.
// Threads that have ended are joined as new jobs start. Any thread may start jobs.
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>

namespace moxel {

class BackgroundWork {
public:
    BackgroundWork() = default;
    ~BackgroundWork() { stop(); }
    BackgroundWork(const BackgroundWork&) = delete;
    BackgroundWork& operator=(const BackgroundWork&) = delete;

    // Starts `job` on a thread of its own; false (and nothing runs) once stopped.
    bool run(std::function<void(std::stop_token)> job);
    // Asks every job to stop and waits for them all; later run() calls start nothing.
    void stop();
    // Jobs started and not yet ended.
    size_t running() const;

private:
    struct Job {
        std::jthread thread;
        std::shared_ptr<bool> ended;
    };
    void reap();

    mutable std::mutex lock_;
    std::list<Job> jobs_;
    bool stopped_ = false;
};

}  // namespace moxel

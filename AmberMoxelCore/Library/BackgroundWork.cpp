/*
 * Runs each job on a thread of its own and pairs it with a shared flag, set under lock_ when the
 * job returns, from which reap() and running() tell the ended jobs.
 */
#include "Library/BackgroundWork.h"
#include "Platform/ThreadName.h"

#include <vector>

namespace moxel {

bool BackgroundWork::run(std::function<void(std::stop_token)> job) {
    std::lock_guard guard(lock_);
    if (stopped_) return false;
    reap();
    auto ended = std::make_shared<bool>(false);
    jobs_.push_back(Job{std::jthread([this, job = std::move(job), ended](std::stop_token stop) {
                            nameThisThread("extension work");
                            job(stop);
                            // Setting the flag is the thread's last use of lock_, so reap(), which
                            // joins while holding lock_, cannot wait for a thread that still needs
                            // it.
                            std::lock_guard done(lock_);
                            *ended = true;
                        }),
                        ended});
    return true;
}

void BackgroundWork::stop() {
    // The list is taken out of the lock first, because an ending job must take lock_ before its
    // thread can be joined.
    std::list<Job> joining;
    {
        std::lock_guard guard(lock_);
        stopped_ = true;
        joining.swap(jobs_);
    }
    for (Job& job : joining) job.thread.request_stop();
    joining.clear();  // joins
}

size_t BackgroundWork::running() const {
    std::lock_guard guard(lock_);
    size_t count = 0;
    for (const Job& job : jobs_) count += !*job.ended;
    return count;
}

// Under lock_: joins the threads whose jobs have ended.
void BackgroundWork::reap() {
    for (auto job = jobs_.begin(); job != jobs_.end();) {
        if (*job->ended) {
            job->thread.join();
            job = jobs_.erase(job);
        } else {
            ++job;
        }
    }
}

}  // namespace moxel

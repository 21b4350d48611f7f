#pragma once
// Checks of written text that may take their time (the spelling and grammar checkers each wait
// up to a second for their answer), run on one thread of their own so that the main thread never
// waits for one. Only the newest check matters: one asked while another still waits to start
// takes its place, and the one replaced is never answered. Each answer is posted to the main
// queue; none is given once the worker is gone. Asked and destroyed on the main thread.
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <utility>

namespace moxel {

class MainQueue;

class CheckWorker {
public:
    // `main` gets the answers (null: the event loop's queue); `name` names the thread.
    explicit CheckWorker(std::shared_ptr<MainQueue> main, std::string name);
    // Waits for the check that is running (the checkers bound their own time).
    ~CheckWorker();
    CheckWorker(const CheckWorker&) = delete;
    CheckWorker& operator=(const CheckWorker&) = delete;

    // Runs `work` on the worker's thread, then `answer` with its value on the main thread.
    template <class T>
    void ask(std::function<T()> work, std::function<void(T)> answer) {
        run([work = std::move(work), answer = std::move(answer)]() mutable -> std::function<void()> {
            auto value = std::make_shared<T>(work());
            return [answer = std::move(answer), value]() mutable { answer(std::move(*value)); };
        });
    }

    // Checks asked and not answered, the running one counted (main thread).
    int waiting() const { return *unanswered_; }

private:
    // `work` runs on the worker's thread and gives what runs on the main thread.
    void run(std::function<std::function<void()>()> work);
    void loop(std::stop_token stop);

    std::shared_ptr<MainQueue> main_;
    std::string name_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);      // main thread only
    std::shared_ptr<int> unanswered_ = std::make_shared<int>(0);      // main thread only
    std::mutex lock_;
    std::condition_variable_any changed_;
    std::optional<std::function<std::function<void()>()>> next_;  // under `lock_`
    std::jthread thread_;  // started by the first check
};

}  // namespace moxel

#include "Typing/CheckWorker.h"

#include <exception>

#include <QCoreApplication>
#include <QMetaObject>

#include "Platform/Log.h"
#include "Platform/MainQueue.h"
#include "Platform/ThreadName.h"

namespace moxel {

namespace {

// The event loop's queue: work posted from the worker runs on the application's thread.
class CheckWorkerLoopQueue final : public MainQueue {
public:
    void post(std::function<void()> work) override {
        auto* app = QCoreApplication::instance();
        if (!app) return;
        QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
    }
};

}  // namespace

CheckWorker::CheckWorker(std::shared_ptr<MainQueue> main, std::string name)
    : main_(main ? std::move(main) : std::make_shared<CheckWorkerLoopQueue>()), name_(std::move(name)) {}

CheckWorker::~CheckWorker() {
    *alive_ = false;
    if (thread_.joinable()) {
        thread_.request_stop();
        changed_.notify_all();
        thread_.join();
    }
}

void CheckWorker::run(std::function<std::function<void()>()> work) {
    auto alive = alive_;
    auto unanswered = unanswered_;
    {
        std::lock_guard guard(lock_);
        // A check that has not started is replaced: its answer would be stale on arrival.
        if (next_) --*unanswered_;
        ++*unanswered_;
        next_ = [work = std::move(work), alive, unanswered]() -> std::function<void()> {
            std::function<void()> answer;
            try {
                answer = work();
            } catch (const std::exception& e) {
                Log::error("CHECK", std::string("A check failed: ") + e.what());
            } catch (...) {
                Log::error("CHECK", "A check failed.");
            }
            return [alive, unanswered, answer = std::move(answer)] {
                if (!*alive) return;
                --*unanswered;
                if (answer) answer();
            };
        };
    }
    if (!thread_.joinable())
        thread_ = std::jthread([this](std::stop_token stop) { loop(std::move(stop)); });
    changed_.notify_one();
}

void CheckWorker::loop(std::stop_token stop) {
    nameThisThread(name_);
    while (true) {
        std::function<std::function<void()>()> work;
        {
            std::unique_lock guard(lock_);
            if (!changed_.wait(guard, stop, [&] { return next_.has_value(); })) return;
            work = std::move(*next_);
            next_.reset();
        }
        main_->post(work());
    }
}

}  // namespace moxel

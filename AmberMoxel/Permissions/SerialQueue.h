#pragma once
// One worker thread that runs posted work in order; stopped and joined by its destructor.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace moxel {

class SerialQueue {
public:
    explicit SerialQueue(std::string label);
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    const std::string& label() const { return label_; }
    void post(std::function<void()> work);

private:
    void run(std::stop_token stop);

    std::string label_;
    std::mutex mutex_;
    std::condition_variable_any cv_;
    std::deque<std::function<void()>> work_;
    std::jthread worker_;
};

}  // namespace moxel

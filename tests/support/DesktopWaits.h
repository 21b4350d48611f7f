#pragma once
// Waiting for what a desktop suite watches: a window, a field's text, a file written.
#include <chrono>
#include <functional>
#include <thread>

namespace moxel::test {

// Polls `check` every 50 ms until it holds or `limit` passes.
inline bool eventually(const std::function<bool()>& check, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (check()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

}  // namespace moxel::test

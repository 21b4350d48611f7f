#include "Linux/PostedKeys.h"

#include <algorithm>
#include <mutex>

namespace moxel::PostedKeys {

namespace {

struct State {
    std::mutex mutex;
    int count = 0;
    std::chrono::steady_clock::time_point last{};
};

State& state() {
    static State s;
    return s;
}

// Call with the mutex held.
void expire(State& s, std::chrono::steady_clock::time_point now) {
    if (s.count > 0 && now - s.last > lifetime) s.count = 0;
}

}  // namespace

void announce(int events) {
    if (events <= 0) return;
    auto& s = state();
    std::lock_guard lock(s.mutex);
    auto now = std::chrono::steady_clock::now();
    expire(s, now);
    s.count += events;
    s.last = now;
}

void withdraw(int events) {
    if (events <= 0) return;
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.count = std::max(0, s.count - events);
}

bool claim() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    auto now = std::chrono::steady_clock::now();
    expire(s, now);
    if (s.count == 0) return false;
    --s.count;
    s.last = now;
    return true;
}

int pending() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    expire(s, std::chrono::steady_clock::now());
    return s.count;
}

void reset() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.count = 0;
}

}  // namespace moxel::PostedKeys

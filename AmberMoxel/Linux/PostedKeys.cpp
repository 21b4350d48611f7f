#include "Linux/PostedKeys.h"

#include <algorithm>
#include <deque>
#include <mutex>
#include <optional>

namespace moxel::PostedKeys {

namespace {

struct State {
    std::mutex mutex;
    // Announced events in posting order; no key code for a counted one.
    std::deque<std::optional<Event>> queue;
    std::chrono::steady_clock::time_point last{};
    int heldBack = 0;
};

State& state() {
    static State s;
    return s;
}

// Call with the mutex held.
void expire(State& s, std::chrono::steady_clock::time_point now) {
    if (!s.queue.empty() && now - s.last > lifetime) s.queue.clear();
}

}  // namespace

void announce(const std::vector<Event>& events) {
    if (events.empty()) return;
    auto& s = state();
    std::lock_guard lock(s.mutex);
    auto now = std::chrono::steady_clock::now();
    expire(s, now);
    for (const Event& e : events) s.queue.emplace_back(e);
    s.last = now;
}

void announce(int events) {
    if (events <= 0) return;
    auto& s = state();
    std::lock_guard lock(s.mutex);
    auto now = std::chrono::steady_clock::now();
    expire(s, now);
    for (int i = 0; i < events; ++i) s.queue.emplace_back(std::nullopt);
    s.last = now;
}

void withdraw(int events) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    for (; events > 0 && !s.queue.empty(); --events) s.queue.pop_back();
}

bool claim(int keycode, bool press) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    auto now = std::chrono::steady_clock::now();
    expire(s, now);
    if (s.queue.empty()) return false;
    const auto& next = s.queue.front();
    if (next && !(*next == Event{keycode, press})) return false;
    s.queue.pop_front();
    s.last = now;
    return true;
}

bool claim() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    auto now = std::chrono::steady_clock::now();
    expire(s, now);
    if (s.queue.empty()) return false;
    s.queue.pop_front();
    s.last = now;
    return true;
}

int pending() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    expire(s, std::chrono::steady_clock::now());
    return int(s.queue.size());
}

void holdBack(int keys) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.heldBack = std::max(0, s.heldBack + keys);
}

int heldBack() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return s.heldBack;
}

void reset() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.queue.clear();
}

}  // namespace moxel::PostedKeys

#pragma once
// Named intervals and moments for profiling costly, user-visible work. Off unless
// MOXEL_SIGNPOSTS=1 (or setEnabled(true)); then each goes to the log as a debug line of the
// area "SIGNPOST" (shown with MOXEL_LOG=debug). Off, every operation is one flag test.
// Names are string literals written at the call sites. Callable from any thread.
#include <atomic>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "Platform/Clock.h"

namespace moxel {

class Perf {
public:
    Perf() = delete;

    // An interval in flight; `id` 0 means nothing was emitted for it.
    struct Interval {
        uint64_t id = 0;
        Clock::Instant start{};
    };

    static bool enabled() { return flag().load(std::memory_order_relaxed); }
    static void setEnabled(bool on) { flag().store(on, std::memory_order_relaxed); }

    // Runs `work` inside an interval named `name` and answers its value; the interval ends
    // whether the work returns or throws, and a throw reaches the caller unchanged.
    template <class Work>
    static decltype(auto) interval(const char* name, Work&& work) {
        if (!enabled()) return std::forward<Work>(work)();
        Ender ender{name, begin(name)};
        return std::forward<Work>(work)();
    }

    static Interval begin(const char* name) {
        if (!enabled()) return {};
        return beginOn(name);
    }
    // Ends the interval `begin(name)` answered; the name must be the same.
    static void end(const char* name, Interval state) {
        if (state.id != 0) endOn(name, state);
    }
    // One moment.
    static void event(const char* name) {
        if (enabled()) eventOn(name);
    }

private:
    struct Ender {
        const char* name;
        Interval state;
        ~Ender() { end(name, state); }
    };

    static std::atomic<bool>& flag() {
        static std::atomic<bool> on{switchFromEnvironment()};
        return on;
    }
    static bool switchFromEnvironment();
    static Interval beginOn(const char* name);
    static void endOn(const char* name, Interval state);
    static void eventOn(const char* name);
};

}  // namespace moxel

/*
 * Turns intervals and moments into log lines numbered from one shared counter. beginOn() files the
 * name under its id and endOn() takes it out again, so a second end finds no entry and is
 * reported. The table's lock is released before anything is logged.
 */
#include "Platform/Perf.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>

#include "Platform/Log.h"

namespace moxel {

namespace {

constexpr const char* area = "SIGNPOST";

std::atomic<uint64_t> lastId{0};

// Intervals begun and not yet ended, so that an interval ended twice (or under another name)
// is reported. Only touched while signposts are on.
std::mutex openMutex;
std::unordered_map<uint64_t, const char*> openIntervals;

std::string numbered(const char* what, const char* name, uint64_t id) {
    return std::string(what) + " " + name + " #" + std::to_string(id);
}

}  // namespace

bool Perf::switchFromEnvironment() {
    const char* value = std::getenv("MOXEL_SIGNPOSTS");
    return value && std::strcmp(value, "1") == 0;
}

Perf::Interval Perf::beginOn(const char* name) {
    // Adding one to the counter's old value makes the first id 1, as 0 marks an interval that was
    // not emitted.
    Interval state{lastId.fetch_add(1, std::memory_order_relaxed) + 1, Clock::uptime()->now()};
    {
        std::lock_guard lock(openMutex);
        // Only the pointer is kept, so the name must outlive the interval, as a literal does.
        openIntervals[state.id] = name;
    }
    Log::debug(area, numbered("begin", name, state.id));
    return state;
}

void Perf::endOn(const char* name, Interval state) {
    const char* begunAs = nullptr;
    {
        std::lock_guard lock(openMutex);
        if (auto it = openIntervals.find(state.id); it != openIntervals.end()) {
            begunAs = it->second;
            openIntervals.erase(it);
        }
    }
    // Tested after the removal, so an interval ended once signposts are off leaves no entry
    // behind.
    if (!enabled()) return;
    if (!begunAs) {
        Log::warning(area, numbered("end", name, state.id) + " ended twice");
        return;
    }
    // Compares the text, since equal literals may have different addresses. A mismatch only warns;
    // the time is still logged.
    if (std::strcmp(begunAs, name) != 0) {
        Log::warning(area, numbered("end", name, state.id) + " ends an interval begun as " + begunAs);
    }
    double ms = seconds(Clock::uptime()->now() - state.start) * 1000.0;
    char elapsed[32];
    std::snprintf(elapsed, sizeof elapsed, " %.3f ms", ms);
    Log::debug(area, numbered("end", name, state.id) + elapsed);
}

void Perf::eventOn(const char* name) {
    Log::debug(area, numbered("event", name, lastId.fetch_add(1, std::memory_order_relaxed) + 1));
}

}  // namespace moxel

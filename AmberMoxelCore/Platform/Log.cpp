/*
 * Writes log lines one at a time under a single lock, to an installed sink or else to standard
 * error. The lock, sink and threshold are function-local statics, built on first use, so other
 * files may log during their own static initialisation.
 */
#include "Platform/Log.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace moxel {
namespace {

std::mutex& logMutex() {
    static std::mutex m;
    return m;
}

Log::Sink& sink() {
    static Log::Sink s;
    return s;
}

Log::Level& threshold() {
    static Log::Level level = [] {
        const char* env = std::getenv("MOXEL_LOG");
        return env && std::strcmp(env, "debug") == 0 ? Log::Level::debug : Log::Level::info;
    }();
    return level;
}

const char* name(Log::Level level) {
    switch (level) {
    case Log::Level::debug: return "debug";
    case Log::Level::info: return "info";
    case Log::Level::warning: return "warning";
    case Log::Level::error: return "error";
    }
    return "";
}

}  // namespace

void Log::write(Level level, std::string_view area, std::string_view message) {
    std::lock_guard lock(logMutex());
    // A sink gets every line, whatever the threshold. It runs with the lock held, so it must not
    // call Log itself.
    if (sink()) {
        sink()(level, area, message);
        return;
    }
    if (level < threshold()) return;
    std::fprintf(stderr, "%.*s: %s: %.*s\n", int(area.size()), area.data(), name(level), int(message.size()),
                 message.data());
}

void Log::setSink(Sink s) {
    std::lock_guard lock(logMutex());
    sink() = std::move(s);
}

void Log::setLevel(Level level) {
    std::lock_guard lock(logMutex());
    threshold() = level;
}

}  // namespace moxel

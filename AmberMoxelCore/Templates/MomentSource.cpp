/*
 * Keeps the process's moment source in one slot behind a mutex, filled on first read and
 * replaceable later.
 */
#include "Templates/MomentSource.h"

#include <atomic>
#include <mutex>

namespace moxel {

namespace {

std::mutex& lock() {
    static std::mutex m;
    return m;
}

std::shared_ptr<MomentSource>& slot() {
    static std::shared_ptr<MomentSource> source;
    return source;
}

}  // namespace

std::shared_ptr<MomentSource> MomentSource::shared() {
    std::lock_guard guard(lock());
    // Setting a null source therefore brings the default back on the next read.
    if (!slot()) slot() = moment_defaults::source();
    return slot();
}

void MomentSource::setShared(std::shared_ptr<MomentSource> source) {
    std::lock_guard guard(lock());
    slot() = std::move(source);
}

}  // namespace moxel
